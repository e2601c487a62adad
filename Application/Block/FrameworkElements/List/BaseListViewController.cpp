/*
 * Runs a table screen whose rows come from fetched results and whose loads are started by pulls,
 * by the footer or by code. A pull or a scroll sets `reloading` and calls loadListData, which
 * records the load; the report later comes back through connectDone or connectFailed with an
 * address, and the address picks which recorded load to wind down. Both ends then choose between
 * table and placeholder from what fetchedRC holds, so new rows must be fetched before the report
 * reaches this class. The rest refreshes or deletes the last selected row, runs fetches, and
 * builds and measures cells for subclasses.
 */
#include "Application/Block/FrameworkElements/List/BaseListViewController.h"

#include <limits>

#include "Application/Block/FrameworkElements/List/BaseUITableViewCell.h"
#include "Application/Block/FrameworkElements/List/ConfigurableTextCell.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Block/FrameworkElements/List/VerticalLayoutItemInfoCell.h"
#include "Application/Block/FrameworkElements/List/WithTitleImageCell.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvPullRefreshTableFooterView;
using tpvlib::TpvPullRefreshTableHeaderView;
using tpvlib::TpvUIUtils;

namespace {

// Used both to look up and to create the footer cell, so the two must stay equal. A subclass
// should not give this identifier to another kind of cell, because drawFooterCell takes whatever
// the table hands back without checking its type.
constexpr const char* kFooterCellId = "footerCell";

// A null controller counts as zero sections, so callers treat "never fetched" and "fetched
// nothing" alike.
std::size_t sectionCount(const tpvlib::TpvRootViewController::Controller& rc) {
    return rc ? rc->sections().size() : 0;
}

}  // namespace

BaseListViewController::BaseListViewController(Context moc, bool header, bool footer,
                                               std::int32_t style)
    : TpvRootViewController(std::move(moc)),
      needRefreshHeaderView(header),
      needRefreshFooterView(footer),
      tableStyle(style) {}

BaseListViewController::BaseListViewController(NoEmptyMessage, Context moc, bool header,
                                               bool footer, std::int32_t style)
    : BaseListViewController(std::move(moc), header, footer, style) {
    // Set in the body because a constructor that delegates to another cannot also initialize
    // members in its list. It has to be set before initTableView runs, which reads it to decide
    // whether the table starts invisible.
    noNeedDisplayEmptyMsg = true;
}

// The table is shared, and the fade block in checkListWhetherEmpty holds it too, so it can outlive
// this controller. Unhooking both roles keeps it from asking a destroyed object for rows.
BaseListViewController::~BaseListViewController() {
    if (tableView) {
        tableView->setDelegate({});
        tableView->setDataSource({});
    }
}

void BaseListViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    // The parent is held weakly and may be gone or never set, in which case there is no title view
    // to clear.
    if (auto parent = parentVC.lock()) parent->navigationItem()->setTitleView(nullptr);
    initTableView();
}

// Must run after the controller is owned by a shared_ptr, since it hands itself to the table
// through sharedAs; that is why the table is built here and not in the constructor.
void BaseListViewController::initTableView() {
    const Rect bounds = view()->bounds();
    // Style 1 is grouped and any other value is plain. calculateCellHeightWithTitle tests the same
    // field to choose its text widths, so the two have to agree.
    tableView =
        UITableView::create(Rect(0, 0, bounds.size.width, bounds.size.height),
                            tableStyle == 1 ? UITableViewStyle::Grouped : UITableViewStyle::Plain);
    tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
    tableView->setBackgroundView(nullptr);
    tableView->setBackgroundColor(UIColor::clear());
    tableView->setDelegate(sharedAs<BaseListViewController>());
    tableView->setDataSource(sharedAs<BaseListViewController>());
    // The separator inset only exists from iOS 7 on, so older systems must not receive this call.
    if (TpvCommonUtils::currentOSVersion() >= 7) tableView->setSeparatorInset(EdgeInsets{});

    if (needRefreshHeaderView) {
        // The header lies directly above the first row, outside the visible area until the user
        // pulls down. With a table 480 points high it starts at y = -480 and ends at 0, where the
        // content begins.
        const double h = tableView->bounds().size.height;
        headerRefreshView = TpvPullRefreshTableHeaderView::create(
            Rect(0, -h, bounds.size.width, tableView->frame().size.height));
        headerRefreshView->setBackgroundColor(UIColor::clear());
        tableView->addSubview(headerRefreshView);
        headerRefreshView->setCurrentDate();
    }
    // The footer view is created with no height and is not attached to the table here;
    // drawFooterCell places it inside the footer row when that row is drawn.
    if (needRefreshFooterView) {
        footerRefreshView =
            TpvPullRefreshTableFooterView::create(Rect(0, 0, view()->frame().size.width, 0));
        footerRefreshView->setBackgroundColor(UIColor::clear());
    }
    // Alpha 0 hides the table until checkListWhetherEmpty, run at the end of a load, fades it in
    // or puts the placeholder in its place. A subclass that shows cached rows without loading can
    // call removeEmptyMessageIfNeeded to make it visible.
    if (!noNeedDisplayEmptyMsg) tableView->setAlpha(0);
    view()->addSubview(tableView);
}

// ---- Loading ----

void BaseListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    // Comes first because it still needs the previous load and its snapshot, both of which are
    // overwritten below.
    noteConnectorOfStartingLoad();
    currentLoadTriggerType = triggerType;
    loadForNewItem = forNew;
    startingLoad_ = Load{triggerType, forNew};
    // The snapshot is taken before the subclass sets up its connector, so whatever differs from it
    // later belongs to this load. A subclass that sends its request before calling this method
    // would hide its connector in the snapshot.
    connectorsBeforeStart_ = connDic;
}

// Finds the connector of the last started load by comparing connDic with the snapshot taken at its
// start. If the snapshot held address A with connector c1 and connDic now holds A with c1 and B
// with c2, the load is filed under B. Had A been given a new connector c3 instead, it would be
// filed under A.
void BaseListViewController::noteConnectorOfStartingLoad() {
    if (!startingLoad_) return;
    for (const auto& [url, connector] : connDic) {
        auto before = connectorsBeforeStart_.find(url);
        // Same address and same connector means it was there before the load started, so it cannot
        // be this load's.
        if (before != connectorsBeforeStart_.end() && before->second == connector) continue;
        loadsByUrl_[url].push_back(*startingLoad_);
        startingLoad_.reset();
        // One load takes one connector, so the search ends at the first difference. If nothing
        // differs, startingLoad_ stays set and loadListData replaces it right after.
        break;
    }
    connectorsBeforeStart_.clear();
}

// The fetch has to precede the reload, because the table asks for its row counts and cells again
// and would otherwise be answered from the old results.
void BaseListViewController::refreshTable() {
    fetchContentFromMOC();
    if (tableView) tableView->reloadData();
}

// ---- Scrolling ----

void BaseListViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    userBeginDrag = true;
    if (needRefreshHeaderView && headerRefreshView &&
        TpvUIUtils::shouldLoadNewItems(scrollView, *headerRefreshView, reloading)) {
        // Only a note for subclasses: the base starts the load of newer items when the drag ends,
        // not while the user is still pulling.
        shouldTriggerLoadLatestItems = true;
    }
    if (needRefreshFooterView && footerRefreshView &&
        TpvUIUtils::shouldLoadOlderItems(scrollView, scrollView.contentSize().height,
                                         *footerRefreshView, reloading)) {
        // Set before the load is started, as scroll events keep arriving while the finger moves
        // and each one passes this flag to the check above.
        reloading = true;
        loadListData(0, false);
    }
}

void BaseListViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    // An offset of -65 or lower on release starts the load, while -64 lets the table spring back.
    // The load is user triggered (0) and asks for newer items (true).
    if (needRefreshHeaderView && headerRefreshView && tableView &&
        scrollView.contentOffset().y <= -kPullDistance && !reloading) {
        reloading = true;
        loadListData(0, true);
        TpvUIUtils::animationForScrollViewDidEndDraggingHeader(&scrollView, *tableView,
                                                               *headerRefreshView);
    }
    userBeginDrag = false;
}

// ---- End of a load ----

void BaseListViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t contentType) {
    // The refresh views are released first, then the list is judged empty or not, and the base
    // closes the loading view last.
    resetUIElementsForLoadOfUrl(url);
    if (!noNeedDisplayEmptyMsg) checkListWhetherEmpty();
    TpvRootViewController::connectDoneCloseAsyncLoadingView(data, url, contentType, true);
}

void BaseListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t contentType) {
    // Same order as connectDone. The emptiness check reads the cached results, so a failed load
    // over existing rows still shows the table.
    resetUIElementsForLoadOfUrl(url);
    if (!noNeedDisplayEmptyMsg) checkListWhetherEmpty();
    TpvRootViewController::connectFailed(error, url, contentType);
}

// Winds down the loads filed under this address, falling back to the last started load and then to
// the latest trigger fields. For example, a pull filed under A and an automatic load filed under B
// each undo only their own effects when A or B reports.
void BaseListViewController::resetUIElementsForLoadOfUrl(const std::string& url) {
    auto it = loadsByUrl_.find(url);
    if (it == loadsByUrl_.end()) {
        // Not a load started before the last one: the last one, whose connector was not
        // looked for yet (or a report of a request the list did not start as a load).
        if (startingLoad_) {
            // Copied out before the reset, which destroys the value held in the optional.
            const Load load = *startingLoad_;
            startingLoad_.reset();
            connectorsBeforeStart_.clear();
            resetUIElementsForLoad(load);
        } else {
            resetUIElementsForConnectDoneOrFailed();
        }
        return;
    }
    // Loads sent to the same address share the connector, so one report ends them all.
    const std::vector<Load> loads = std::move(it->second);
    // The list was moved out above, so the entry can go before the resets run and a later load to
    // this address starts with a fresh one.
    loadsByUrl_.erase(it);
    for (const Load& load : loads) resetUIElementsForLoad(load);
}

// Uses the fields of the load started last, so with overlapping loads it may not describe the one
// that ended; resetUIElementsForLoadOfUrl is the way to end a particular load.
void BaseListViewController::resetUIElementsForConnectDoneOrFailed() {
    resetUIElementsForLoad(Load{currentLoadTriggerType, loadForNewItem});
}

// Trigger 0 ends the header or footer by direction, 1 and 2 only mark autoLoaded, and other values
// change nothing. An automatic load that ends during a pull therefore leaves `reloading` and the
// spinning header alone.
void BaseListViewController::resetUIElementsForLoad(const Load& load) {
    if (load.triggerType == 0) {
        if (load.forNew)
            resetHeaderRefreshViewStatus();
        else
            resetFooterRefreshViewStatus();
    } else if (load.triggerType == 1 || load.triggerType == 2) {
        autoLoaded = true;
    }
}

// Chooses by direction only and does not look at the trigger, unlike resetUIElementsForLoad.
void BaseListViewController::resetHeaderOrFooterViewStatus() {
    if (loadForNewItem) {
        resetHeaderRefreshViewStatus();
    } else {
        resetFooterRefreshViewStatus();
    }
}

void BaseListViewController::resetHeaderRefreshViewStatus() {
    // Cleared even when there is no table or header view; if it stayed true, no further pull could
    // start a load.
    reloading = false;
    if (tableView && headerRefreshView)
        TpvUIUtils::dataSourceDidFinishLoadingNewData(*tableView, *headerRefreshView);
}

void BaseListViewController::resetFooterRefreshViewStatus() {
    // Cleared ahead of the view check for the same reason as in the header reset.
    reloading = false;
    if (tableView && footerRefreshView)
        TpvUIUtils::dataSourceDidFinishLoadingOldData(*tableView, *footerRefreshView);
}

void BaseListViewController::setFooterRefreshViewStatus(std::int32_t status) {
    if (footerRefreshView) footerRefreshView->setState(status);
}

// Without a footer view the answer is 0, so a caller cannot tell that case from a footer whose
// state is 0.
std::int32_t BaseListViewController::getFooterRefreshViewStatus() const {
    return footerRefreshView ? footerRefreshView->state() : 0;
}

// ---- Footer row ----

std::shared_ptr<UITableViewCell> BaseListViewController::drawFooterCell() {
    std::shared_ptr<UITableViewCell> cell;
    if (tableView) cell = tableView->dequeueReusableCellWithIdentifier(kFooterCellId);
    if (!cell) {
        cell = UITableViewCell::create(UITableViewCellStyle::Default, kFooterCellId);
        cell->setBackgroundColor(UIColor::clear());
        cell->contentView()->setBackgroundColor(UIColor::clear());
    }
    if (footerRefreshView) {
        // Detached from the cell that showed it before, since a view has one superview and that
        // old cell may be reused elsewhere in the table.
        footerRefreshView->removeFromSuperview();
        cell->contentView()->addSubview(footerRefreshView);
    }
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return cell;
}

// The footer row sits one past the last object of the last section. With 3 objects there, rows 0
// to 2 are data and row 3 is the footer, so a subclass with a footer has to report 4 rows for that
// section. With no sections at all, every row counts as the footer.
bool BaseListViewController::currentCellIsFooter(const NSIndexPath& indexPath) const {
    const std::size_t sections = sectionCount(fetchedRC);
    if (sections == 0) return true;
    if (indexPath.section != static_cast<int>(sections) - 1) return false;
    return indexPath.row == static_cast<int>(fetchedRC->sections().back().numberOfObjects());
}

// ---- Empty-list placeholder ----

bool BaseListViewController::listIsEmpty() const {
    const std::size_t sections = sectionCount(fetchedRC);
    if (sections == 0) return true;
    // Two or more sections count as content without looking at their objects; only a single
    // section is checked for being empty.
    if (sections >= 2) return false;
    return fetchedRC->sections().front().numberOfObjects() == 0;
}

void BaseListViewController::checkListWhetherEmpty() {
    if (listIsEmpty()) {
        displayEmptyMessage();
        return;
    }
    // The completion runs after the fade, when the screen may already be popped, so it holds the
    // controller weakly. The views are held strongly so that the fade itself can finish.
    std::weak_ptr<BaseListViewController> weak = sharedAs<BaseListViewController>();
    auto placeholder = emptyMessageView;
    auto table = tableView;
    UIView::animateWithDuration(
        0.1,
        [placeholder, table] {
            if (placeholder) placeholder->setAlpha(0);
            if (table) table->setAlpha(1);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->clearEmptyMessage();
        });
}

void BaseListViewController::displayEmptyMessage() {
    if (!tableView) return;
    tableView->setAlpha(0);
    // The existing placeholder is kept, so repeated empty loads do not stack several of them.
    if (emptyMessageView) return;
    const Rect t = tableView->frame();
    emptyMessageView = EmptyMessageView::create(Rect(0, t.origin.y, t.size.width, t.size.height));
    view()->addSubview(emptyMessageView);
    // Placed behind the table, which is transparent at this point but remains the front view.
    view()->sendSubviewToBack(emptyMessageView);
}

void BaseListViewController::clearEmptyMessage() {
    if (!emptyMessageView) return;
    emptyMessageView->removeFromSuperview();
    emptyMessageView.reset();
}

// Switches from placeholder to table at once, without the fade, and also reveals a table that has
// not been shown since initTableView.
void BaseListViewController::removeEmptyMessageIfNeeded() {
    clearEmptyMessage();
    if (tableView) tableView->setAlpha(1);
}

// ---- Selection ----

std::optional<NSIndexPath> BaseListViewController::tableViewWillSelectRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // The cast gives null both for a row without a visible cell and for a cell of another class,
    // and the shadow step is then skipped.
    if (auto cell = std::dynamic_pointer_cast<BaseUITableViewCell>(
            table.cellForRowAtIndexPath(indexPath))) {
        cell->hideLabelShadow();
    }
    // Returning the path lets the selection go on; an empty result would cancel it.
    return indexPath;
}

void BaseListViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& indexPath) {
    // Kept after the highlight is removed so that updateLastSelectedCell and
    // deleteLastSelectedCell can find the row when the user comes back from a detail screen.
    lastSelectedIndexPath = indexPath;
    table.deselectRowAtIndexPath(indexPath, true);
}

// Redraws the row from the results already held and does not fetch again, in contrast to
// deleteLastSelectedCell.
void BaseListViewController::updateLastSelectedCell() {
    if (!lastSelectedIndexPath || !tableView) return;
    const std::size_t objects = fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
    if (lastSelectedIndexPath->row > static_cast<int>(objects)) return;
    tableView->beginUpdates();
    tableView->reloadRowsAtIndexPaths({*lastSelectedIndexPath}, UITableViewRowAnimation::None);
    tableView->endUpdates();
}

void BaseListViewController::deleteLastSelectedCell() {
    // Fetched before the row is removed, because the table compares its row counts before and
    // after the update and raises an error unless they differ by exactly the deleted row. The
    // object must already be gone from the store by then.
    fetchContentFromMOC();
    if (!lastSelectedIndexPath || !tableView) return;
    tableView->beginUpdates();
    tableView->deleteRowsAtIndexPaths({*lastSelectedIndexPath}, UITableViewRowAnimation::None);
    tableView->endUpdates();
}

// ---- Fetching ----

void BaseListViewController::fetchContentFromMOCForFetchedRC(
    Controller& controller, const std::string& entity, const std::string& sectionKey,
    const std::vector<platform::FetchRequest::SortDescriptor>& sortDescriptors,
    const std::optional<platform::FetchRequest::Predicate>& conditions) {
    // The old controller and the caches are dropped before the conditions are rebuilt, so the new
    // fetch cannot be answered from a cache made for a different predicate or order.
    controller.reset();
    platform::FetchedResultsController::deleteCache(std::nullopt);
    // The sort descriptors and conditions arrive by reference, so if the caller passed this
    // object's own members, changes made by this hook are used in the fetch below.
    configureMOCFetchConditions();
    controller = tpvlib::TpvCoreDataUtils::fetchObject(MOC, nullptr, entity, sectionKey,
                                                       sortDescriptors, conditions);
    if (!controller) return;
    platform::ManagedObjectContext::Error error;
    // A failed fetch is only logged, and the caller still receives the controller; a non-null
    // controller is no proof that the fetch worked.
    if (!controller->performFetch(&error)) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
    }
}

// Fetches with the entity, sort and predicate members as they stand, without calling
// configureMOCFetchConditions, so these must be set beforehand. The argument is ignored and
// fetchedRC is not touched; the caller stores the result.
tpvlib::TpvRootViewController::Controller BaseListViewController::performFetchByFetchedRC(
    const Controller&) {
    platform::FetchedResultsController::deleteCache(std::nullopt);
    auto controller = tpvlib::TpvCoreDataUtils::fetchObject(
        MOC, nullptr, entityName, sectionNameKeyPath, descriptors, predicate);
    if (!controller) return controller;
    platform::ManagedObjectContext::Error error;
    if (!controller->performFetch(&error)) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
    }
    return controller;
}

// ---- Cell builders ----

std::string BaseListViewController::badgeText(std::int32_t badgeCount) {
    return badgeCount >= 1 ? std::to_string(badgeCount) : std::string();
}

// Null means no table, no cell to reuse, or a cell of another class under that identifier; the
// builders answer each case by making a new cell.
template <class Cell>
static std::shared_ptr<Cell> dequeue(const std::shared_ptr<UITableView>& table,
                                     const std::string& id) {
    if (!table) return nullptr;
    return std::dynamic_pointer_cast<Cell>(table->dequeueReusableCellWithIdentifier(id));
}

static std::shared_ptr<VerticalLayoutItemInfoCell> newInfoCell(const std::string& id) {
    auto cell =
        BaseTextBoardCell::make<VerticalLayoutItemInfoCell>(UITableViewCellStyle::Default, id);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    return cell;
}

std::shared_ptr<VerticalLayoutItemInfoCell> BaseListViewController::drawNoShadowVerticalInfoCell(
    const std::string& title, const std::string& subTitle, const std::string& content,
    const std::string& cellIdentifier, bool clickable) {
    auto cell = dequeue<VerticalLayoutItemInfoCell>(tableView, cellIdentifier);
    if (!cell) cell = newInfoCell(cellIdentifier);
    cell->drawNoShadowInfoCell(title, subTitle, content, clickable);
    return cell;
}

std::shared_ptr<VerticalLayoutItemInfoCell> BaseListViewController::drawShadowVerticalInfoCell(
    const std::string& title, const std::string& subTitle, const std::string& content,
    const std::string& cellIdentifier, double height, bool clickable) {
    auto cell = dequeue<VerticalLayoutItemInfoCell>(tableView, cellIdentifier);
    if (!cell) cell = newInfoCell(cellIdentifier);
    cell->drawShadowInfoCell(title, subTitle, content, height, clickable);
    return cell;
}

// The shadow and radius are not applied here: they are set once, when a cell is created. A reused
// cell keeps the look it was made with, so each look needs its own identifier.
void BaseListViewController::setUpFetchedCell(ConfigurableTextCell& cell,
                                              const NSIndexPath& indexPath, bool dropShadow,
                                              double cornerRadius) {
    (void)dropShadow;
    (void)cornerRadius;
    if (tableView) cell.prepareForTableView(*tableView, indexPath);
}

// The badge count is unused at this stage; callers turn it into text when they draw the cell.
std::shared_ptr<ConfigurableTextCell> BaseListViewController::prepareCommonCell(
    const std::string& cellIdentifier, const NSIndexPath& indexPath, std::int32_t, bool dropShadow,
    double cornerRadius) {
    auto cell = dequeue<ConfigurableTextCell>(tableView, cellIdentifier);
    if (!cell) {
        cell = BaseTextBoardCell::make<ConfigurableTextCell>(UITableViewCellStyle::Default,
                                                             cellIdentifier);
        cell->setDropShadow(dropShadow);
        cell->setCornerRadius(cornerRadius);
    }
    setUpFetchedCell(*cell, indexPath, dropShadow, cornerRadius);
    return cell;
}

std::shared_ptr<ConfigurableTextCell> BaseListViewController::configureCommonGroupedCell(
    const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
    const std::string& content, const NSIndexPath& indexPath, bool clickable, bool dropShadow,
    double cornerRadius) {
    auto cell = prepareCommonCell(cellIdentifier, indexPath, badgeCount, dropShadow, cornerRadius);
    // Asks the overridable height method, so the drawing matches the row the table lays out. 44 is
    // used when there is no table or no height is given.
    const double height =
        tableView ? tableViewHeightForRowAtIndexPath(*tableView, indexPath).value_or(44) : 44;
    cell->drawCommonCellWithTitle(title, badgeText(badgeCount), content, 0, height, clickable);
    return cell;
}

std::shared_ptr<ConfigurableTextCell> BaseListViewController::configurePlainCell(
    const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
    const std::string& content, const NSIndexPath& indexPath, bool clickable,
    UITableViewCellSelectionStyle selectionStyle) {
    auto cell = configureCommonGroupedCell(cellIdentifier, title, badgeCount, content, indexPath,
                                           clickable, false, 0);
    // Applied after the common drawing, so these settings win over whatever it set.
    cell->setSelectionStyle(selectionStyle);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->layer().setBorderColor(UIColor::clear());
    cell->setSeparatorColor(UIColor::clear());
    return cell;
}

std::shared_ptr<ConfigurableTextCell> BaseListViewController::configureHeaderCell(
    const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
    const std::string& content, const NSIndexPath& indexPath, bool dropShadow,
    double cornerRadius) {
    auto cell = prepareCommonCell(cellIdentifier, indexPath, badgeCount, dropShadow, cornerRadius);
    const double height =
        tableView ? tableViewHeightForRowAtIndexPath(*tableView, indexPath).value_or(44) : 44;
    cell->drawHeaderCellWithTitle(title, badgeText(badgeCount), content, height);
    return cell;
}

std::shared_ptr<WithTitleImageCell> BaseListViewController::configureWithTitleImageCell(
    const std::string& cellIdentifier, const std::string& title, std::int32_t badgeCount,
    const std::string& content, const UIImagePtr& image, const NSIndexPath& indexPath,
    bool clickable, bool dropShadow, double cornerRadius) {
    auto cell = dequeue<WithTitleImageCell>(tableView, cellIdentifier);
    if (!cell) {
        cell = BaseTextBoardCell::make<WithTitleImageCell>(UITableViewCellStyle::Default,
                                                           cellIdentifier);
        cell->setDropShadow(dropShadow);
        cell->setCornerRadius(cornerRadius);
    }
    setUpFetchedCell(*cell, indexPath, dropShadow, cornerRadius);
    const double height =
        tableView ? tableViewHeightForRowAtIndexPath(*tableView, indexPath).value_or(44) : 44;
    cell->drawWithTitleImageCellWithTitle(title, badgeText(badgeCount), content, image, 0, height,
                                          clickable);
    return cell;
}

// Adds 10 points above, the wrapped title, the wrapped content with a 10 point gap, and 10 below,
// then applies the minimum. A title of 18 and content of 32 give 10 + 18 + 32 + 10 + 10 = 80; the
// title alone gives 38, which a minimum of 44 raises to 44.
double BaseListViewController::calculateCellHeightWithTitle(
    const std::optional<std::string>& title, const platform::graphics::Font& titleFont,
    const std::string& content, const platform::graphics::Font& contentFont,
    const NSIndexPath& indexPath, bool clickable, double minHeight) {
    const bool grouped = tableStyle == 1;
    // Clickable rows get narrower text, and grouped tables narrower still: 216 against 266 when
    // clickable, 270 against 300 when not. Narrower text wraps sooner and makes the row taller.
    const double w = clickable ? (grouped ? 216 : 266) : (grouped ? 270 : 300);
    constexpr double kUnlimited = std::numeric_limits<double>::max();
    double h = 10;
    if (title) {
        h +=
            TpvCommonUtils::sizeForText(*title, titleFont, {w, kUnlimited}, LineBreakMode::WordWrap)
                .height;
    }
    if (!content.empty()) {
        h += TpvCommonUtils::sizeForText(content, contentFont, {w, kUnlimited},
                                         LineBreakMode::WordWrap)
                 .height +
             10;
    }
    h += 10;
    h = std::max(h, minHeight);
    if (!tableView) return h;
    // The table's own extra for this position is added after the minimum, so it is never swallowed
    // by it.
    return h + ConfigurableTextCell::tableViewNeededHeightForIndexPath(*tableView, indexPath);
}

double BaseListViewController::calculateCommonCellHeightWithTitle(
    const std::optional<std::string>& title, const std::string& content,
    const NSIndexPath& indexPath, bool clickable) {
    return calculateCellHeightWithTitle(title, TpvCommonUtils::boldFontWithSize(14), content,
                                        TpvCommonUtils::boldFontWithSize(13), indexPath, clickable,
                                        44);
}

double BaseListViewController::calculateHeaderCellHeightWithTitle(
    const std::optional<std::string>& title, const std::string& content,
    const NSIndexPath& indexPath) {
    // Measured as not clickable, which selects the wider text widths, with a minimum of 20 in
    // place of the 44 for common cells.
    return calculateCellHeightWithTitle(title, TpvCommonUtils::boldFontWithSize(13), content,
                                        TpvCommonUtils::boldFontWithSize(13), indexPath, false, 20);
}

}  // namespace application
