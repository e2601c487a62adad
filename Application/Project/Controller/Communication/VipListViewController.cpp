/*
 * Shows the store's customers as rows and refreshes them from the message service. loadListData
 * sends the request; connectDone parses the reply into the managed object context, fetches the
 * entries, writes them to the customer and message tables and only then copies the customers into
 * vipArrays_. The row count and each row's customer come from that copy, while the preview and the
 * unread count are read from the database whenever a row is drawn. The fetched results carry data
 * from the parser to the database and do not set the order of the rows.
 */
#include "Application/Project/Controller/Communication/VipListViewController.h"

#include "Application/Project/Controller/Communication/VipChatViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/QMessageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::Value;
using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

// Parses the body a second time to read the status in the reply's envelope. A body that is not
// JSON gives false, because && stops before the empty optional is used.
bool envelopeSaysOK(const platform::Bytes& data) {
    const std::optional<Value> reply =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return reply && datastore::JSONParser::parserResponseDic(*reply, nullptr, "") == 200;
}

}  // namespace

VipListViewController::VipListViewController(Context moc,
                                             std::weak_ptr<tpvlib::TpvRootViewController> parent)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), false, false, 0) {
    parentVC = std::move(parent);
    noNeedDisplayEmptyMsg = true;
}

// The observer is registered under this pointer, so it has to be removed before the object is
// gone.
VipListViewController::~VipListViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VipListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (!CommonMethod::is7System()) {
        Rect f = view()->frame();
        f.origin.y -= 20;
        view()->setFrame(f);
    }
    if (tableView) {
        Rect t = tableView->frame();
        const double statusBar =
            platform::ui::UIApplication::sharedApplication().statusBarFrame().size.height;
        // The height is taken off the frame's current value, so running this twice on one table
        // would shrink it twice. With a status bar of 20 it removes 48 + 44 + 20 = 112, which
        // turns 568 into 456.
        t.size.height -= 48 + 44 + statusBar;
        tableView->setFrame(t);
        if (!CommonMethod::is7System()) tableView->setBackgroundColor(UIColor::whiteColor());
    }
    // The flag keeps a repeated viewDidLoad from adding a second observer, which would send two
    // requests per activation. The block holds a weak pointer, so the notification centre does not
    // keep the controller alive.
    if (!observingActive_) {
        observingActive_ = true;
        std::weak_ptr<VipListViewController> weak = sharedAs<VipListViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::ui::UIApplicationDidBecomeActiveNotification, nullptr,
            [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->didBecomeActive();
            });
    }
}

void VipListViewController::viewDidAppear(bool animated) {
    BaseListViewController::viewDidAppear(animated);
    view()->setUserInteractionEnabled(true);
    loadListData(1, true);
    updateLastSelectedCell();
    registerListener();
}

void VipListViewController::viewDidDisappear(bool animated) {
    BaseListViewController::viewDidDisappear(animated);
    unRegisterListener();
}

// The reload makes drawEventCell read previews and unread counts from the database again, so the
// rows are current on return from a conversation without waiting for the reply. vipArrays_ is not
// refilled here.
void VipListViewController::registerListener() {
    PushListener::defaultListener().registerListener(sharedAs<VipListViewController>());
    if (tableView) tableView->reloadData();
}

void VipListViewController::unRegisterListener() {
    PushListener::defaultListener().unRegisterListener(sharedAs<VipListViewController>());
}

void VipListViewController::didBecomeActive() { loadListData(1, true); }

void VipListViewController::hasNewMessage() {
    loadListData(1, true);
    // connectDone sets this back to true when it accepts a reply.
    autoLoaded = false;
}

void VipListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_VIP_MESSAGE_TY;
    std::int64_t time = 0;
    if (!forNew) {
        // The test needs the index as it was before the increment. From -1, the first call asks
        // with time 0 and leaves the index at 0; the next call sees 0 and asks with the timestamp
        // from the database.
        const std::int32_t before = currentStartIndex++;
        if (before != -1) time = datastore::PelmarDBManager::instance().getLatestMessageListTimestamp();
    }
    auto& manager = AppManager::instance();
    const std::string url = CommonMethod::URLForGetUserMessageList(
        manager.customerID(), "", manager.userId().value_or(""), time, kPageSize, 0);
    setupAsyncConnectorForUrl(url, datastore::LOAD_VIP_MESSAGE_TY)->fetchGets(url);
}

// Without a predicate the fetch is not narrowed to one customer, so connectDone can pass the
// entries of all of them to the database in one go.
void VipListViewController::configureMOCFetchConditions() {
    entityName = datastore::MessageList::kEntityName;
    predicate.reset();
    descriptors = {{"vipId", false}};
    sectionNameKeyPath.clear();
}

void VipListViewController::getVipLists() {
    vipArrays_ = datastore::PelmarDBManager::instance().allVipsFromCustomerDB();
}

// The refill has to come before the reload, because the table takes its row count and its
// customers from vipArrays_.
void VipListViewController::reloadWXMessageData() {
    getVipLists();
    if (tableView) tableView->reloadData();
}

int VipListViewController::tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) {
    return static_cast<int>(vipArrays_.size());
}

std::shared_ptr<platform::ui::UITableViewCell> VipListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    return drawEventCell(table, indexPath);
}

std::shared_ptr<platform::ui::UITableViewCell> VipListViewController::drawEventCell(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the snapshot gets no cell instead of an access outside the vector.
    if (row >= vipArrays_.size()) return nullptr;
    // The identifier contains the row number, so row 3 asks for "communication_cell_3" and a cell
    // is only ever reused for the row number it was made for.
    const std::string identifier = "communication_cell_" + std::to_string(indexPath.row);
    auto cell =
        std::dynamic_pointer_cast<VipListCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        // A table that has no width yet would give a cell of width 0, hence the fallback to 320.
        cell = VipListCell::create(identifier, table.bounds().size.width > 0
                                                   ? table.bounds().size.width
                                                   : 320);
        cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::Gray);
        cell->setListDelegate(sharedAs<VipListViewController>());
    }
    const datastore::VipObject& vip = vipArrays_[row];
    auto& db = datastore::PelmarDBManager::instance();
    const std::string vipId = vip.vipId.value_or("");
    cell->updateCellInfo(vip, db.lastMessageFromVIP(vipId, AppManager::instance().userId()));
    cell->updateMessageCount(db.newMessageCountOfMessageByVip(vipId));
    return cell;
}

void VipListViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const std::size_t fetched = fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
    if (static_cast<std::size_t>(indexPath.row) == fetched) return;
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

// Clears the unread badge on the tapped row before the chat is pushed. Only the cell changes here;
// the next drawEventCell shows whatever count the database then holds. A missing user id is passed
// on as 0.
void VipListViewController::startToChat(VipListCell& cell, const datastore::VipObject& vip,
                                        std::int32_t) {
    const auto userId =
        static_cast<std::int32_t>(Value(AppManager::instance().userId().value_or("0")).intValue());
    auto chat = VipChatViewController::create(MOC, vip, userId);
    cell.updateMessageCount(0);
    CommonMethod::pushViewController(chat, true);
}

void VipListViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    BaseListViewController::connectStarted(url, contentType);
}

void VipListViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                        std::int32_t contentType) {
    if (contentType == datastore::LOAD_VIP_MESSAGE_TY) {
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        // Both the parser's result and the envelope's own status must be 200; otherwise vipArrays_
        // and the table stay untouched and only the notice appears.
        if (result == 200 && envelopeSaysOK(data)) {
            // The fetch has to run after the parser and before fetchedObjects() is read below, or
            // the new entries would be missing from the upserts.
            fetchContentFromMOC();
            autoLoaded = true;
            if (tableView) tableView->setAlpha(1.0);
            datastore::PelmarDBManager::List<datastore::MessageList> entries;
            if (fetchedRC)
                for (const auto& object : fetchedRC->fetchedObjects())
                    if (auto entry = std::dynamic_pointer_cast<datastore::MessageList>(object))
                        entries.push_back(entry);
            auto& db = datastore::PelmarDBManager::instance();
            db.upinsertCustomer(entries);
            db.upinsertMessage(entries);
            // This comes after both upserts because it reads the customers back from the database.
            // It is also the only place that fills vipArrays_, so the list is empty until a first
            // reply is accepted.
            reloadWXMessageData();
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
                tpvlib::TpvTextPool::textForKey("actionFaildMsg"), 1, true);
        }
    }
    // The base class is told about every finished request, including failed replies and other
    // content types.
    BaseListViewController::connectDone(data, url, contentType);
}

void VipListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                          const std::string& url, std::int32_t contentType) {
    // The fallback text is set before the base class handles the failure, and only when the error
    // brings no message of its own.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

}  // namespace application
