#pragma once
// TaskTransferView: one transfer item with its own transfer: a state line ("Downloading a.zip",
// "Failed ErrorCode:307", "Finished"), a progress bar that cannot be touched, and the
// Start/Stop and Pause/Resume buttons that drive the transfer. Made with initWithFrame (through
// create) and fed with setTransferItem; viewHeight is its height for a layout.
//
// No screen shows it; it serves whatever code lists transfer items.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
class UILabel;
class UISlider;
}  // namespace platform::ui

namespace training {

class TaskTransferView : public platform::ui::UIView, public TzFTPTransferDelegate {
  public:
    explicit TaskTransferView(const platform::ui::Rect& frame);
    // initWithFrame: the view with its subviews laid out.
    static std::shared_ptr<TaskTransferView> create(const platform::ui::Rect& frame);

    // A new slider's height plus 50 points.
    static double viewHeight();

    const std::shared_ptr<TzFTPTransferItem>& transferItem() const { return transferItem_; }
    // Keeps the item and makes its transfer, reporting to this view (the earlier transfer goes).
    void setTransferItem(const std::shared_ptr<TzFTPTransferItem>& item);
    const std::shared_ptr<TzFTPTransfer>& itemTransfer() const { return itemTransfer_; }

    void startOrStop(platform::ui::UIButton& sender);
    void pauseOrResume(platform::ui::UIButton& sender);

    void updateUIWithState(std::int32_t state, float percent, const std::string& transferDes);
    std::string transferInfoStr() const;
    // The word shown for a state; empty for values that are no state.
    static std::string stateWord(std::int32_t state);
    // file:// URL of the name in the Documents folder.
    static std::string localFileURLForRemoteFileName(const std::string& name);

    std::int32_t transferState() const { return transferState_; }
    float transferPercent() const { return transferPercent_; }
    const std::string& transferDes() const { return transferDes_; }
    const std::shared_ptr<platform::ui::UILabel>& transferDesLabel() const {
        return transferDesLabel_;
    }
    const std::shared_ptr<platform::ui::UISlider>& progressSlider() const {
        return progressSlider_;
    }
    const std::shared_ptr<platform::ui::UIButton>& startOrStopBtn() const {
        return startOrStopBtn_;
    }
    const std::shared_ptr<platform::ui::UIButton>& pauseOrResumeBtn() const {
        return pauseOrResumeBtn_;
    }

    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

  private:
    void layoutUI();
    static float fractionOf(const TzFTPTransferItem& item);

    std::shared_ptr<TzFTPTransferItem> transferItem_;
    std::shared_ptr<TzFTPTransfer> itemTransfer_;
    std::int32_t transferState_ = 0;
    float transferPercent_ = 0;
    std::string transferDes_;
    std::shared_ptr<platform::ui::UILabel> transferDesLabel_;
    std::shared_ptr<platform::ui::UISlider> progressSlider_;
    std::shared_ptr<platform::ui::UIButton> startOrStopBtn_;
    std::shared_ptr<platform::ui::UIButton> pauseOrResumeBtn_;
};

}  // namespace training
