#include "Application/Project/Controller/Information/TradeInformationViewController.h"

#include "Application/Block/FrameworkElements/Widgets/PmSearchBar.h"
#include "Application/Project/Controller/Information/InformationListCell.h"
#include "Application/Project/Controller/Information/List.h"
#include "Application/Project/Controller/Information/ListDataManager.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "Application/UI/SearchBarEditing.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
namespace strings = platform::strings;

namespace {

// An item's update time in milliseconds, read from its stored text.
std::int64_t updateTimeOf(const platform::ManagedObject& object) {
    const Value v = object.value("lastUpdateTime");
    return strings::leadingInteger(v.stringValue());
}

std::string timeText(double milliseconds) {
    return CommonMethod::convertLongTimeToString(milliseconds / 1000);
}

}  // namespace

TradeInformationViewController::TradeInformationViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true) {}

std::shared_ptr<TradeInformationViewController> TradeInformationViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto screen = std::make_shared<TradeInformationViewController>(std::move(moc));
    screen->parentVC = parent;
    return screen;
}

void TradeInformationViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    if (CommonMethod::is7System()) tableView->setSeparatorInset(EdgeInsets{0, 20, 0, 20});
    initSearchBar();
    tableView->setTableHeaderView(searchBar);
    tableView->setShowsVerticalScrollIndicator(false);
    tableView->setShowsHorizontalScrollIndicator(false);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setContentOffset(Point(0, searchBar->frame().size.height));
    datastore::OffLineDBCacheManager::handleInformationListDB(0, kCachedItems, MOC);
    refreshTable();
    tableView->setAlpha(1);
    tableView->setHidden(false);
    loadListData(1, true);
}

void TradeInformationViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    updateLastSelectedCell();
}

void TradeInformationViewController::initSearchBar() {
    searchBar = PmSearchBar::create(Rect());
    searchBar->setDelegate(sharedAs<TradeInformationViewController>());
    searchBar->setTintColor(UIColor::fromHex("0xe64125"));
    searchBar->setPlaceholder(kPlaceholder);
    searchBar->setBackgroundImage(imageNamed("information_list_searchview_bg.png"));
    searchBar->sizeToFit();
}

void TradeInformationViewController::configureMOCFetchConditions() {
    entityName = datastore::InformationList::kEntityName;
    if (isSearched) {
        // The keyword is a value the test compares with, never part of an expression.
        const std::string needle = strings::foldCaseAndDiacritics(keywords);
        predicate = platform::FetchRequest::Predicate{
            "title CONTAINS[cd] keyword and isDelete == 0",
            [needle](const platform::ManagedObject& o) {
                const Value title = o.value("title");
                const Value deleted = o.value("isDelete");
                return deleted.intValue() == 0 && title.isString() &&
                       strings::contains(strings::foldCaseAndDiacritics(title.stringValue()),
                                         needle);
            }};
    } else {
        predicate = platform::FetchRequest::Predicate{
            "isDelete == 0 and informationID != 0", [](const platform::ManagedObject& o) {
                return o.value("isDelete").intValue() == 0 &&
                       o.value("informationID").intValue() != 0;
            }};
    }
    descriptors = {{"lastUpdateTime", false}};
}

void TradeInformationViewController::loadListData(std::int32_t triggerType, bool forNew) {
    loadListData(triggerType, forNew, std::nullopt);
}

void TradeInformationViewController::loadListData(std::int32_t triggerType, bool forNew,
                                                  const std::optional<std::string>& keyword) {
    BaseListViewController::loadListData(triggerType, forNew);
    const bool search = keyword && !keyword->empty();
    currentType = search ? datastore::SEARCH_INFORMATION_TY : datastore::LOAD_INFORMATION_TY;
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern},
         {"pageNo", 1},
         {"informationType", 1}});
    auto& db = datastore::PelmarDBManager::instance();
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
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "List", AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

bool TradeInformationViewController::searchBarShouldBeginEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, true);
}

bool TradeInformationViewController::searchBarShouldEndEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, false);
}

void TradeInformationViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    if (!CommonUtils::searchTextCanBeSent(bar.text())) return;
    countBeforeSearch = static_cast<std::int32_t>(itemCount());
    bar.resignFirstResponder();
    isSearched = true;
    keywords = bar.text();
    loadListData(1, true, bar.text());
}

void TradeInformationViewController::searchBarCancelButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    bar.setText("");
    datastore::OffLineDBCacheManager::handleInformationListDB(0, countBeforeSearch, MOC);
    isSearched = false;
    fetchContentFromMOC();
    tableView->setAlpha(1);
    tableView->reloadData();
}

void TradeInformationViewController::connectStarted(const std::string& url,
                                                    std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void TradeInformationViewController::purgeOlderThan(const std::string& marker) {
    // Times compare as numbers of milliseconds, whatever their texts look like.
    const std::int64_t time = strings::leadingInteger(marker);
    tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(
        MOC, datastore::InformationList::kEntityName,
        platform::FetchRequest::Predicate{
            "lastUpdateTime < marker",
            [time](const platform::ManagedObject& o) { return updateTimeOf(o) < time; }});
    datastore::PelmarDBManager::instance().deleteOldInfomationFromTimestamp(time);
    refreshTable();
}

void TradeInformationViewController::connectDone(const platform::Bytes& data,
                                                 const std::string& url, std::int32_t contentType) {
    if ((contentType == datastore::SEARCH_INFORMATION_TY ||
         contentType == datastore::LOAD_INFORMATION_TY) &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url, 0) ==
            200) {
        if (contentType == datastore::SEARCH_INFORMATION_TY) {
            refreshTable();
        } else {
            const Value reply =
                Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
            const Value& content = reply["content"];
            const Value& entries = content["list1"];
            if (content.isDictionary() && content["param1"].isString() &&
                content["param1"].stringValue() == "0" && entries.isArray() && entries.size() > 0) {
                const Value& marker = entries[entries.size() - 1]["param10"];
                purgeOlderThan(marker.stringValue());
            }
            fetchContentFromMOC();
            std::vector<std::shared_ptr<datastore::InformationList>> items;
            if (fetchedRC)
                for (const auto& object : fetchedRC->fetchedObjects())
                    if (auto item = std::dynamic_pointer_cast<datastore::InformationList>(object))
                        items.push_back(item);
            datastore::PelmarDBManager::instance().upinsertInfomationInfo(
                items, CommonUtils::validateResult(reply, "timestamp").doubleValue());
            refreshTable();
        }
    }
    noNeedDisplayEmptyMsg = isSearched;
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void TradeInformationViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                   const std::string& url,
                                                   std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

std::size_t TradeInformationViewController::itemCount() const {
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

int TradeInformationViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(itemCount()) + 1;
}

std::shared_ptr<UITableViewCell> TradeInformationViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row) >= itemCount()) return drawFooterCell();
    auto cell = std::dynamic_pointer_cast<InformationListCell>(
        table.dequeueReusableCellWithIdentifier("information_cell"));
    if (!cell) {
        cell = BaseTextBoardCell::make<InformationListCell>("information_cell");
        cell->setBackgroundColor(UIColor::clear());
    }
    auto item = std::dynamic_pointer_cast<datastore::InformationList>(
        fetchedRC->fetchedObjects().at(static_cast<std::size_t>(indexPath.row)));
    if (item) cell->drawInformationList(*item);
    return cell;
}

void TradeInformationViewController::tableViewDidSelectRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row) >= itemCount()) return;
    auto cell =
        std::dynamic_pointer_cast<InformationListCell>(table.cellForRowAtIndexPath(indexPath));
    if (cell) {
        auto page = TradeInformationContentViewController::create(
            MOC, parentVC.lock(), cell->zipURL, cell->titleLabel->text(), cell->informationID);
        CommonMethod::pushViewController(page, true);
    }
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

}  // namespace application
