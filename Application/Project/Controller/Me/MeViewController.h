#pragma once
// MeViewController: the home container's "我" tab: the member's header (leading to the personal
// card), clear cache and version update, a logout button and the version text. The header is
// rebuilt from the database on the next display after the member's profile changed
// ("CHANGE_USER_NOTIFY"). Its parentVC is the home container (a MeAreaHost). Main thread only;
// create with std::make_shared.

#include <cstdint>
#include <memory>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "platform/uikit/UIActionSheet.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"

namespace platform::ui {
class UIButton;
}
namespace tpvlib {
class TpvLabel;
}

namespace application {

class MeViewController : public BaseListViewController,
                         public CircleMarkegingApplyWindowDelegate,
                         public platform::ui::UIActionSheetDelegate {
  public:
    static constexpr const char* kChangeUserNotify = "CHANGE_USER_NOTIFY";

    MeViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent);
    ~MeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addLogout();
    void loadDataUserProfile();

    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& path) override;

    void clearCache();
    void loadVersion(std::int32_t, bool);
    void logout();
    void shareAndInvite();
    void shareBySMS();
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet, int index) override;
    // The clear-cache and version prompts: OK runs their command; either answer lets go of it.
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    bool needReLoad = false;
    std::int32_t asOwnerType = 0;
    std::shared_ptr<platform::ui::UIButton> logoutButton;
    // The prompt on screen, until it is answered.
    std::shared_ptr<CircleMarkegingApplyWindow> promptWindow;
    std::shared_ptr<tpvlib::TpvLabel> versionLabel;
};

}  // namespace application
