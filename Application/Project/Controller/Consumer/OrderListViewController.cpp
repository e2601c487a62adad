/*
 * Shows the stored orders through a fetched result and refreshes them from the network. Each
 * trigger leads to loadListData(), which builds the address and starts the request; the reply is
 * parsed into the object context, fetched again, copied to the offline database and only then
 * shown. The table reads its rows from the fetched result, so a failed request leaves the earlier
 * rows in place.
 */
#include "Application/Project/Controller/Consumer/OrderListViewController.h"

#include "Application/Project/Controller/Consumer/OrderListCell.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using datastore::OrderList;

OrderListViewController::OrderListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true, 0) {
    noNeedBackButton = true;
    noNeedDisplayEmptyMsg = true;
}

OrderListViewController::~OrderListViewController() {
    // The observer is registered under this pointer in viewDidLoad(), so the entry has to go
    // before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<OrderListViewController> OrderListViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto list = std::make_shared<OrderListViewController>(std::move(moc));
    list->parentVC = parent;
    return list;
}

void OrderListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (!CommonMethod::is7System()) tableView->setBackgroundColor(UIColor::whiteColor());
    // The notification centre holds the callback for as long as the observer is registered. A
    // strong pointer in it would keep this screen alive, and the destructor that removes the
    // observer would never run.
    std::weak_ptr<OrderListViewController> weak = sharedAs<OrderListViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::ui::UIApplicationDidBecomeActiveNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->didBecomeActive();
        });
}

void OrderListViewController::viewDidAppear(bool animated) {
    BaseListViewController::viewDidAppear(animated);
    loadListData(1, true);
    updateLastSelectedCell();
    registerListener();
}

void OrderListViewController::viewDidDisappear(bool animated) {
    BaseListViewController::viewDidDisappear(animated);
    unRegisterListener();
}

void OrderListViewController::configureMOCFetchConditions() {
    entityName = OrderList::kEntityName;
    // With no predicate the fetch takes every stored order, not just those of the last page
    // received.
    predicate.reset();
    descriptors = {{"orderDate", false}};
}

void OrderListViewController::registerListener() {
    PushListener::defaultListener().registerListener(sharedAs<OrderListViewController>());
    // The table does not exist until the view is loaded, and registration may be asked for before
    // that.
    if (tableView) tableView->reloadData();
}

void OrderListViewController::unRegisterListener() {
    PushListener::defaultListener().unRegisterListener(sharedAs<OrderListViewController>());
}

void OrderListViewController::hasNewOrder() {
    loadListData(1, true);
    // Cleared after the request is started; connectDone() sets it again when the order list reply
    // arrives.
    autoLoaded = false;
}

void OrderListViewController::didBecomeActive() { loadListData(1, true); }

void OrderListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_ORDER_LIST_TY;
    // Older pages count on from currentStartIndex: at 0 the footer asks page 2, at 1 page 3. Page
    // 1 sends timestamp 0, and later pages send the time kept in the offline database.
    const int page = forNew ? 1 : currentStartIndex + 2;
    const std::int64_t timestamp =
        page == 1 ? 0 : datastore::PelmarDBManager::instance().getLatestOrderListTimestamp();
    const std::string url = CommonMethod::URLForGetOrderList(AppManager::instance().customerID(),
                                                             page, kPageSize, timestamp, 0);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

std::size_t OrderListViewController::orderCount() const {
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

// Null when nothing has been fetched, the index is past the end or the object is not an OrderList,
// so callers check before use.
std::shared_ptr<OrderList> OrderListViewController::orderAt(std::size_t index) const {
    if (!fetchedRC) return nullptr;
    const auto objects = fetchedRC->fetchedObjects();
    return index < objects.size() ? std::dynamic_pointer_cast<OrderList>(objects[index]) : nullptr;
}

int OrderListViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    // The extra row is the footer: 10 orders give 11 rows, with row 10 as the footer, and an empty
    // list still has one row.
    return static_cast<int>(orderCount()) + 1;
}

std::shared_ptr<UITableViewCell> OrderListViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    if (path.row >= static_cast<int>(orderCount())) return drawFooterCell();
    return drawOrderListCell(table, path);
}

std::shared_ptr<UITableViewCell> OrderListViewController::drawOrderListCell(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<OrderListCell>(
        table.dequeueReusableCellWithIdentifier("customer_cell"));
    if (!cell) cell = BaseTextBoardCell::make<OrderListCell>("customer_cell");
    // Cleared first because the cell may still hold another order's values, which would remain if
    // orderAt() returns null.
    cell->resetViews();
    if (auto order = orderAt(static_cast<std::size_t>(path.row))) cell->drawOrderListCell(*order);
    return cell;
}

void OrderListViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void OrderListViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                          std::int32_t contentType) {
    if (contentType == datastore::LOAD_ORDER_LIST_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url, 0) ==
            200) {
            // Fetching comes right after parsing because orderCount() and orderAt() below read the
            // fetched result; without it they would still describe the list before this reply.
            fetchContentFromMOC();
            autoLoaded = true;
            tableView->setAlpha(1);
            std::vector<std::shared_ptr<OrderList>> orders;
            // Collects the whole fetched list rather than the new page: with 10 orders stored and
            // 10 more received, all 20 are handed to the database.
            for (std::size_t i = 0; i < orderCount(); ++i)
                if (auto order = orderAt(i)) orders.push_back(order);
            datastore::PelmarDBManager::instance().upinsertOrderList(orders);
            tableView->reloadData();
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
                tpvlib::TpvTextPool::textForKey("actionFaildMsg"), 1, true);
        }
        autoLoaded = true;
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void OrderListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                            const std::string& url, std::int32_t contentType) {
    // The general text is filled in only when the error brings no message of its own, and before
    // the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

}  // namespace application
