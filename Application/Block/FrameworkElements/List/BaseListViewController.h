#pragma once
// BaseListViewController: the base of the app's list screens. On top of the screens' base it
// owns a full-size table fed by the screen's fetched results, an optional pull-to-refresh
// header (newer items), an optional load-older footer row, and the empty-list placeholder.
//
// The contract with a subclass:
//   - loadListData(trigger, forNew) is the hook: call the base first (it records what started
//     the load and its direction), then build the request and send it through
//     setupAsyncConnectorForUrl. Trigger 0 is a user pull (header or footer); 1 and 2 are
//     automatic loads.
//   - On a reply, parse, store and refetch first, then call the base connectDone: it resets
//     the header or footer (user loads) or marks autoLoaded (automatic loads), decides between
//     table and placeholder, and closes the loading bar. A failure does the same, then shows the
//     error banner; the cached rows stay.
//   - A last page is told by setFooterRefreshViewStatus(kNoMoreResults) after the base call.
//   - While a user load runs (`reloading`) no further pull or footer load starts. Cancelling a
//     load (popping the screen) resets nothing.
//   - Loads may overlap (an automatic load while a pull runs): each load is known by the address
//     of the connector the subclass set up for it (found when the next load starts or its report
//     comes), and its report resets what its own trigger set (the header
//     or footer and `reloading` for a user load, autoLoaded for an automatic one).
//     currentLoadTriggerType and loadForNewItem name the load started last.
// The table stays invisible (alpha 0) until the first load ends, unless the screen was made
// with NoEmptyMessage. Main thread only; create with std::make_shared.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform {
class Timer;
}
namespace platform::graphics {
class Font;
}
namespace platform::ui {
class UITableViewCell;
}
namespace tpvlib {
class TpvPullRefreshTableFooterView;
class TpvPullRefreshTableHeaderView;
}  // namespace tpvlib

namespace application {

class ConfigurableTextCell;
class EmptyMessageView;
class VerticalLayoutItemInfoCell;
class WithTitleImageCell;

class BaseListViewController : public tpvlib::TpvRootViewController,
                               public platform::ui::UITableViewDataSource,
                               public platform::ui::UITableViewDelegate {
  public:
    // The pull distance (points above the top) at which letting go loads newer items.
    static constexpr double kPullDistance = 65;
    struct NoEmptyMessage {};

    BaseListViewController(Context moc, bool needRefreshHeaderView, bool needRefreshFooterView,
                           std::int32_t tableStyle = 0);
    // initNoNeedDisplayEmptyMessageTable...: the table shows at once, never the placeholder.
    BaseListViewController(NoEmptyMessage, Context moc, bool needRefreshHeaderView,
                           bool needRefreshFooterView, std::int32_t tableStyle);
    ~BaseListViewController() override;

    void viewDidLoad() override;
    void initTableView() override;

    // ---- Loading ----
    virtual void loadListData(std::int32_t triggerType, bool forNew);
    void refreshTable();

    // ---- Scrolling ----
    void scrollViewDidScroll(platform::ui::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ui::UIScrollView& scrollView, bool decelerate) override;

    // ---- End of a load ----
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;
    // Resets what the loads sent to that address set; the last started load when none was.
    void resetUIElementsForLoadOfUrl(const std::string& url);
    void resetUIElementsForConnectDoneOrFailed();
    void resetHeaderOrFooterViewStatus();
    void resetHeaderRefreshViewStatus();
    void resetFooterRefreshViewStatus();
    void setFooterRefreshViewStatus(std::int32_t status);
    std::int32_t getFooterRefreshViewStatus() const;

    // ---- Footer row ----
    std::shared_ptr<platform::ui::UITableViewCell> drawFooterCell();
    bool currentCellIsFooter(const platform::ui::NSIndexPath& indexPath) const;

    // ---- Empty-list placeholder ----
    virtual bool listIsEmpty() const;
    void checkListWhetherEmpty();
    void displayEmptyMessage();
    void clearEmptyMessage();
    void removeEmptyMessageIfNeeded();

    // ---- Selection ----
    std::optional<platform::ui::NSIndexPath> tableViewWillSelectRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;
    void clearLastSelectedIndexPath() { lastSelectedIndexPath.reset(); }
    void updateLastSelectedCell();
    void deleteLastSelectedCell();

    // ---- Defaults for subclasses ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 0; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return nullptr;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 44.0;
    }

    // ---- Fetching ----
    void fetchContentFromMOCForFetchedRC(
        Controller& controller, const std::string& entityName,
        const std::string& sectionNameKeyPath,
        const std::vector<platform::FetchRequest::SortDescriptor>& sortDescriptors,
        const std::optional<platform::FetchRequest::Predicate>& predicate);
    Controller performFetchByFetchedRC(const Controller& ignored);

    // ---- Cell builders ----
    // The badge text: the count in decimal when it is 1 or more, else none.
    static std::string badgeText(std::int32_t badgeCount);
    std::shared_ptr<VerticalLayoutItemInfoCell> drawNoShadowVerticalInfoCell(
        const std::string& title, const std::string& subTitle, const std::string& content,
        const std::string& cellIdentifier, bool clickable);
    std::shared_ptr<VerticalLayoutItemInfoCell> drawShadowVerticalInfoCell(
        const std::string& title, const std::string& subTitle, const std::string& content,
        const std::string& cellIdentifier, double height, bool clickable);
    std::shared_ptr<ConfigurableTextCell> prepareCommonCell(
        const std::string& cellIdentifier, const platform::ui::NSIndexPath& indexPath,
        std::int32_t badgeCount, bool dropShadow, double cornerRadius);
    std::shared_ptr<ConfigurableTextCell> configureCommonGroupedCell(
        const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
        const std::string& content, const platform::ui::NSIndexPath& indexPath, bool clickable,
        bool dropShadow, double cornerRadius);
    std::shared_ptr<ConfigurableTextCell> configurePlainCell(
        const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
        const std::string& content, const platform::ui::NSIndexPath& indexPath, bool clickable,
        platform::ui::UITableViewCellSelectionStyle selectionStyle);
    std::shared_ptr<ConfigurableTextCell> configureHeaderCell(
        const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
        const std::string& content, const platform::ui::NSIndexPath& indexPath, bool dropShadow,
        double cornerRadius);
    std::shared_ptr<WithTitleImageCell> configureWithTitleImageCell(
        const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
        const std::string& content, const platform::ui::UIImagePtr& image,
        const platform::ui::NSIndexPath& indexPath, bool clickable, bool dropShadow,
        double cornerRadius);
    double calculateCellHeightWithTitle(const std::optional<std::string>& title,
                                        const platform::graphics::Font& titleFont,
                                        const std::string& content,
                                        const platform::graphics::Font& contentFont,
                                        const platform::ui::NSIndexPath& indexPath, bool clickable,
                                        double minHeight);
    double calculateCommonCellHeightWithTitle(const std::optional<std::string>& title,
                                              const std::string& content,
                                              const platform::ui::NSIndexPath& indexPath,
                                              bool clickable);
    double calculateHeaderCellHeightWithTitle(const std::optional<std::string>& title,
                                              const std::string& content,
                                              const platform::ui::NSIndexPath& indexPath);

    // ---- Fields ----
    std::shared_ptr<tpvlib::TpvPullRefreshTableFooterView> footerRefreshView;
    std::shared_ptr<tpvlib::TpvPullRefreshTableHeaderView> headerRefreshView;
    bool needRefreshHeaderView = false;
    bool needRefreshFooterView = false;
    bool userBeginDrag = false;
    std::optional<platform::ui::NSIndexPath> lastSelectedIndexPath;
    bool userFirstUseThisList = false;
    std::int32_t currentStartIndex = 0;
    // Kept for subclasses; the base reads neither.
    bool showNewLoadedItemCount = false;
    bool shouldTriggerLoadLatestItems = false;
    bool shouldTriggerLoadOlderItems = false;
    bool noNeedDisplayEmptyMsg = false;
    bool loadForNewItem = false;
    std::int32_t currentLoadTriggerType = 0;
    bool autoLoaded = false;
    bool reloading = false;
    // A timer slot kept for subclasses; the base never starts one.
    std::shared_ptr<platform::Timer> timer;
    std::int32_t tableStyle = 0;
    std::shared_ptr<EmptyMessageView> emptyMessageView;

  private:
    struct Load {
        std::int32_t triggerType;
        bool forNew;
    };
    void resetUIElementsForLoad(const Load& load);
    // Gives the last started load the connector the subclass set up for it since.
    void noteConnectorOfStartingLoad();

    // The load started last whose connector is not known yet, and the connectors there were
    // when it started.
    std::optional<Load> startingLoad_;
    ConnectorMap connectorsBeforeStart_;
    // The loads under way by the address of their connector.
    std::map<std::string, std::vector<Load>> loadsByUrl_;

    void setUpFetchedCell(ConfigurableTextCell& cell, const platform::ui::NSIndexPath& indexPath,
                          bool dropShadow, double cornerRadius);
};

}  // namespace application
