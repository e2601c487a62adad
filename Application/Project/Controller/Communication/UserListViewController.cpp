#include "Application/Project/Controller/Communication/UserListViewController.h"

#include "Application/Project/Controller/Communication/UserListCell.h"
#include "Application/Project/Controller/Information/InformationListCell.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/UI/SearchBarEditing.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using datastore::Alumni;
using namespace platform::ui;
using platform::Value;

namespace {

std::string timeText(double milliseconds) {
    return CommonMethod::convertLongTimeToString(milliseconds / 1000);
}

// An id as the reply gives it (a number or a text), as the entry keeps it.
std::optional<std::string> idText(const Value& value) {
    if (value.isInteger()) return std::to_string(value.intValue());
    if (value.isString() && !value.stringValue().empty()) return value.stringValue();
    return std::nullopt;
}

std::optional<std::string> textOf(const Value& value) {
    if (value.isString()) return value.stringValue();
    return std::nullopt;
}

}  // namespace

std::shared_ptr<UserListViewController> UserListViewController::create(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent) {
    auto screen = std::make_shared<UserListViewController>(std::move(moc));
    screen->parentVC = std::move(parent);
    return screen;
}

UserListViewController::UserListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true) {}

void UserListViewController::configureMOCFetchConditions() {
    entityName = Alumni::kEntityName;
    descriptors = {{"userName", true}};
    predicate.reset();
}

void UserListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (CommonMethod::is7System()) {
        tableView->setSeparatorInset(EdgeInsets{0, 20, 0, 20});
    } else {
        Rect frame = view()->frame();
        frame.origin.y -= 20;
        view()->setFrame(frame);
    }
    tableView->setShowsVerticalScrollIndicator(false);
    tableView->setShowsHorizontalScrollIndicator(false);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    const std::int32_t loaded =
        datastore::OffLineDBCacheManager::handleInformationListDB(0, kCachedItems, MOC);
    if (loaded == 200 || loaded == -1) {
        refreshTable();
        tableView->setHidden(false);
    }
    loadListData(1, true);
}

void UserListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    updateLastSelectedCell();
}

std::size_t UserListViewController::entryCount() const {
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

// ---- Request ----

void UserListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    loadListData(triggerType, forNew, std::nullopt);
}

void UserListViewController::loadListData(std::int32_t triggerType, bool forNew,
                                          const std::optional<std::string>& keyword) {
    BaseListViewController::loadListData(triggerType, forNew);
    auto& db = datastore::PelmarDBManager::instance();
    Value special = Value::dictionary({{"pageNo", 1}, {"informationType", 1}});
    if (forNew) {
        special.set("startTime", timeText(db.getLatestInfomationTimestamp()));
        special.set("endTime", "");
    } else {
        special.set("startTime", "");
        special.set("endTime", timeText(db.getOldestInfomationTimestamp()));
    }
    if (keyword) {
        special.set("startTime", "");
        special.set("keyword", *keyword);
    }
    for (const char* key :
         {"distanceScope", "nearbyTimeScope", "nearbyOrderType", "longitude", "latitude", "locationType"})
        special.set(key, "1");
    special.set("page", "0");
    special.set("pageSize", "20");
    currentType = datastore::LOAD_NEARBY_USER_TY;
    const std::string url = CommonUtils::geneJSONUrl(special, datastore::LOAD_NEARBY_USER_TY);
    // Its failures show no banner, the connector's network banner included.
    setupAsyncConnectorForUrl(url, datastore::LOAD_NEARBY_USER_TY)->fetchGetsWithoutAlert(url);
}

// ---- Replies ----

void UserListViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void UserListViewController::storeNearbyUsers(const platform::Bytes& data) {
    if (!MOC) return;
    const auto reply =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!reply) return;
    const platform::Array* users = (*reply)["content"]["userList"].arrayItems();
    if (!users) return;
    for (const Value& user : *users) {
        const auto id = idText(user["userId"]);
        if (!id) continue;
        platform::FetchRequest request(Alumni::kEntityName);
        request.predicate = platform::FetchRequest::equals("userId", Value(*id));
        std::shared_ptr<Alumni> entry;
        if (auto found = MOC->execute(request); found && !found->empty())
            entry = std::dynamic_pointer_cast<Alumni>(found->front());
        if (!entry) entry = MOC->insert<Alumni>(Alumni::kEntityName);
        if (!entry) continue;
        entry->setUserId(*id);
        entry->setUserName(textOf(user["userName"]));
        entry->setCompanyName(textOf(user["companyName"]));
        entry->setImageUrl(textOf(user["imageUrl"]));
    }
}

void UserListViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t contentType) {
    if (contentType == datastore::LOAD_NEARBY_USER_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        storeNearbyUsers(data);
        refreshTable();
    }
    noNeedDisplayEmptyMsg = isSearched;
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void UserListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t contentType) {
    // No banner for this list: the empty-list message says enough.
    connectionErrorMsg.clear();
    BaseListViewController::connectFailed(error, url, contentType);
}

// ---- Rows ----

int UserListViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(entryCount()) + 1;
}

std::shared_ptr<UITableViewCell> UserListViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= entryCount()) return drawFooterCell();
    auto cell = std::dynamic_pointer_cast<UserListCell>(
        table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) cell = UserListCell::create(kReuseIdentifier);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->updateCell(std::dynamic_pointer_cast<Alumni>(fetchedRC->fetchedObjects().at(row)));
    return cell;
}

std::shared_ptr<InformationListCell> UserListViewController::drawInformationListCell(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<InformationListCell>(
        table.dequeueReusableCellWithIdentifier("information_cell"));
    if (!cell) cell = BaseTextBoardCell::make<InformationListCell>("information_cell");
    cell->setBackgroundColor(UIColor::clear());
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (fetchedRC && row < fetchedRC->fetchedObjects().size())
        if (auto item = std::dynamic_pointer_cast<datastore::InformationList>(
                fetchedRC->fetchedObjects()[row]))
            cell->drawInformationList(*item);
    return cell;
}

// ---- Search bar ----

bool UserListViewController::searchBarShouldBeginEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, true);
}

bool UserListViewController::searchBarShouldEndEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, false);
}

void UserListViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    if (!CommonUtils::searchTextCanBeSent(bar.text())) return;
    countBeforeSearch = static_cast<std::int32_t>(entryCount());
    bar.resignFirstResponder();
    isSearched = true;
    loadListData(1, true, bar.text());
}

void UserListViewController::searchBarCancelButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    bar.setText("");
    if (datastore::OffLineDBCacheManager::handleInformationListDB(0, countBeforeSearch, MOC) != 0) {
        isSearched = false;
        fetchContentFromMOC();
        tableView->setHidden(false);
        tableView->reloadData();
    }
}

}  // namespace application
