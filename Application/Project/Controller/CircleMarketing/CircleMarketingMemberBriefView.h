#pragma once
// CircleMarketingMemberBriefView: one signed-up member as a 60 x 80 tile: the avatar (a button,
// read from its local copy or downloaded to it first) over the name. A tap on the avatar hands
// the member's id to the delegate. Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/FileDownload.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class EventApplyMemberList;
}
namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

class CircleMarketingMemberBriefView;

class CircleMarketingMemberBriefViewDelegate {
  public:
    virtual ~CircleMarketingMemberBriefViewDelegate() = default;
    virtual void memberHeaderBriefViewClicked(CircleMarketingMemberBriefView& view,
                                              std::int32_t userID) = 0;
};

class CircleMarketingMemberBriefView : public platform::ui::UIView,
                                       public platform::FileDownloadDelegate {
  public:
    explicit CircleMarketingMemberBriefView(const platform::ui::Rect& frame);
    // initWithFrame:withUserProfile:
    static std::shared_ptr<CircleMarketingMemberBriefView> create(
        const platform::ui::Rect& frame,
        const std::shared_ptr<datastore::EventApplyMemberList>& member,
        std::weak_ptr<CircleMarketingMemberBriefViewDelegate> delegate);

    void initControls(const std::shared_ptr<datastore::EventApplyMemberList>& member);
    void loadProductImage(const std::string& url, const std::string& itemId);
    void updateImage();
    void viewTapped();

    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload&, const std::string&) override {}

    std::weak_ptr<datastore::EventApplyMemberList> userProfile;
    std::int32_t userID = 0;
    std::shared_ptr<platform::ui::UIButton> headerImageButton;
    std::shared_ptr<platform::ui::UILabel> nameLabel;
    std::optional<std::string> downloadFile;
    std::weak_ptr<CircleMarketingMemberBriefViewDelegate> delegate;

  private:
    std::shared_ptr<platform::FileDownload> download_;
};

}  // namespace application
