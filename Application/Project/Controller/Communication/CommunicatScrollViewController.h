#pragma once
// CommunicatScrollViewController: one picture of a chat message, full screen, enlarged or
// shrunk with two fingers in steps of 10 points of width (between 50 and 1000 points), the
// picture keeping its first shape and its centre. Left like any pushed screen.
//
// Main thread only; create with std::make_shared.

#include <memory>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class CommunicatScrollViewController : public tpvlib::TpvRootViewController {
  public:
    static constexpr double kStep = 10;
    static constexpr double kDeadZone = 2;
    static constexpr double kMinWidth = 50;
    static constexpr double kMaxWidth = 1000;

    // initWithMOC:parentVC:withImages: (the parent is not used).
    CommunicatScrollViewController(Context moc, std::vector<platform::ui::UIImagePtr> images);
    ~CommunicatScrollViewController() override;

    void viewDidLoad() override;
    void initImageView(const std::vector<platform::ui::UIImagePtr>& images);

    void touchesMoved(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    const std::shared_ptr<platform::ui::UIImageView>& imageView() const { return imageView_; }
    double lastDistance() const { return lastDistance_; }

  private:
    std::vector<platform::ui::UIImagePtr> imageArray_;
    std::shared_ptr<platform::ui::UIImageView> imageView_;
    double imgStartWidth_ = 0;
    double imgStartHeight_ = 0;
    double lastDistance_ = 0;
};

}  // namespace application
