#pragma once
// EventViewController: the marketing events in two tabs, "活动预告" (coming) and "活动回顾"
// (past). Each tab shows its events cached on the device at once, ordered by display index,
// and asks the application server for newer ones (always page 1, from the newest stored time
// of that tab); a reply's events are shown and stored. A row opens the event's detail. An
// empty tab hides the table, and the list's empty message shows after the next load. Main
// thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingViewCell.h"

namespace datastore {
class EventList;
}

namespace application {

class EventViewController : public BaseListViewController,
                            public SwitchTabBarDelegate,
                            public CircleMarketingViewCellDelegate {
  public:
    static constexpr const char* kComingTitle = "活动预告";
    static constexpr const char* kPastTitle = "活动回顾";
    static constexpr double kTabHeight = 40;
    static constexpr double kFooterHeight = 40;

    explicit EventViewController(Context moc);
    // initWithMOC:parentVC:
    static std::shared_ptr<EventViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadListData(std::int32_t triggerType, bool forNew, std::int32_t flag);
    void configureMOCFetchConditions() override;
    void addTabSwitch();
    void updateBackground(bool hasEvents);

    void tabBarSelectedAtIndex(int index) override;
    std::optional<platform::ui::UIColor> selectedButtonColor() override;
    std::optional<platform::ui::UIColor> selectedButtonTextColor() override;
    void cellTapped() override {}

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;

    double calculateCellHeight(const platform::ui::NSIndexPath& indexPath);
    std::shared_ptr<platform::ui::UITableViewCell> drawCircleMarketingViewCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    std::shared_ptr<platform::ui::UITableViewCell> drawEventViewCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);

    std::size_t eventCount() const;
    std::shared_ptr<datastore::EventList> eventAt(std::size_t index) const;

    std::int32_t currentFlag = 0;
    std::shared_ptr<SwitchTabBar> tabBar;
};

}  // namespace application
