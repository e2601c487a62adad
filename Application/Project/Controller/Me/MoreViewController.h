#pragma once
// MoreViewController: the settings list the home container can show as its more content:
// personal card and download manager, then clear cache, feedback and version update (with a
// red dot when the login offered an update), a logout button and the version text below.
// Logging out forgets the remembered password (not the name) and switches the container to the
// information home. Its parentVC is the home container (a MeAreaHost). Main thread only; create
// with std::make_shared.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIButton;
}

namespace application {

class MoreViewController : public tpvlib::TpvRootViewController,
                           public platform::ui::UITableViewDataSource,
                           public platform::ui::UITableViewDelegate,
                           public CircleMarkegingApplyWindowDelegate,
                           public CustomeAlertViewDelegate {
  public:
    MoreViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                       std::int32_t viewHeight);

    void viewDidLoad() override;
    void initData();
    void addMoreTable();

    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 48.0;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 10.0;
    }
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView&,
                                                            int section) override {
        return section == 1 ? 120.0 : 10.0;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView& tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& path) override;

    void clearCache();
    void loadVersion(std::int32_t, bool);
    void logout();
    // The clear-cache and version prompts: OK runs their command; either answer lets go of it.
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;
    // A one-button notice shown on the screen's behalf: its OK lets go of it.
    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // The row at index i of the list shows imageArr[i] and titleArr[i].
    static int indexOfRow(const platform::ui::NSIndexPath& path);

    std::shared_ptr<platform::ui::UITableView> moreTable;
    std::array<std::string, 6> imageArr;
    std::array<std::string, 6> titleArr;
    std::int32_t viewHeight = 0;
    std::shared_ptr<platform::ui::UIButton> logoutButton;
    // The prompt on screen, until it is answered.
    std::shared_ptr<CircleMarkegingApplyWindow> promptWindow;
    // A notice shown with this screen as its delegate, held until its OK.
    std::shared_ptr<CustomeAlertView> notice;
};

}  // namespace application
