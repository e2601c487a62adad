/*
 * Shows the business projects as a searchable list, first from the local store and then from the
 * server's reply. Two arrays carry the state: categoryArray holds the full list, and
 * searchedCategoryArray holds the rows on show, which is what the table methods read. A reply
 * replaces the full list, is written to the store, and showAll copies it across before the table
 * reloads; a search fills the second array from the first. Each cell gets its texts from the
 * record and its picture address from the stored object with the same id, so both the arrays and
 * the store have to be current when rows are drawn.
 */
#include "Application/Project/Controller/Business/BusinessViewController.h"

#include "Application/Block/FrameworkElements/Widgets/PmSearchBar.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/Business/BusinessItemViewCell.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "Application/UI/SearchBarEditing.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageNamed.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;

namespace {

// Finds the stored object whose businessId equals the record's param1. The result is null when
// nothing matches or the object is of another type; the cell accepts that and keeps its default
// picture. The lookup runs for each row as it is filled.
std::shared_ptr<datastore::BusinessItemModel> modelOf(
    const std::shared_ptr<platform::ManagedObjectContext>& moc, const Value& record) {
    const std::int64_t id = record["param1"].intValue();
    auto object = tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
        moc, datastore::BusinessItemModel::kEntityName,
        platform::FetchRequest::Predicate{"businessId == id",
                                          [id](const platform::ManagedObject& o) {
                                              return o.value("businessId").intValue() == id;
                                          }});
    return std::dynamic_pointer_cast<datastore::BusinessItemModel>(object);
}

}  // namespace

BusinessViewController::BusinessViewController(Context moc)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), true, false, 0) {
    noNeedBackButton = true;
}

std::shared_ptr<BusinessViewController> BusinessViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto screen = std::make_shared<BusinessViewController>(std::move(moc));
    screen->parentVC = parent;
    return screen;
}

void BusinessViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle(platform::Settings::instance().string("businessListTitle"));
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The search bar becomes the table's header, and the list is scrolled down by the bar's height
    // so it opens with the bar out of sight. searchBar() has already sized the bar, so the height
    // read here is the real one; with an unsized bar the offset would be zero.
    auto bar = searchBar();
    tableView->setTableHeaderView(bar);
    tableView->setContentOffset(Point(0, bar->frame().size.height));
    const auto screen = GlobalInfo::getDeviceSize();
    const double status = UIApplication::sharedApplication().statusBarFrame().size.height;
    // A 568-point screen with a 20-point status bar gives a height of 568 - 44 - 48 - 20 = 456.
    view()->setFrame(Rect(0, 0, screen.width, screen.height - 44 - 48 - status));

    searchedCategoryArray.clear();
    // Stored projects appear at once, without waiting for the network. The request below goes out
    // whether or not there were any, so the list is refreshed on each load of the view.
    categoryArray = datastore::OffLineDBCacheManager::handleBusinessCategoryDB(MOC);
    if (!categoryArray.empty()) {
        showAll();
        tableView->reloadData();
    }
    loadListData(1, true);
}

// The store is checked at every appearance, so a first load that failed is tried again when the
// user comes back. Once projects are stored, this override sends no further request.
void BusinessViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // On the first showing with nothing cached this asks again, besides the request sent as the
    // view loaded; both answers are handled.
    if (datastore::OffLineDBCacheManager::handleBusinessCategoryDB(MOC).empty())
        loadListData(1, true);
}

void BusinessViewController::viewDidAppear(bool animated) {
    BaseListViewController::viewDidAppear(animated);
    if (animated && tableView) tableView->flashScrollIndicators();
}

// Built on first use and then kept, so later calls return the same bar with its text. It starts
// with an empty frame and takes its size from sizeToFit at the end.
std::shared_ptr<UISearchBar> BusinessViewController::searchBar() {
    if (searchBar_) return searchBar_;
    searchBar_ = PmSearchBar::create(Rect());
    searchBar_->setDelegate(sharedAs<BusinessViewController>());
    searchBar_->setBarStyle(UIBarStyle::Default);
    if (CommonMethod::is7System()) searchBar_->setTintColor(UIColor::fromHex("0xe64125"));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setBackgroundImage(imageNamed("information_list_searchview_bg.png"));
    searchBar_->sizeToFit();
    return searchBar_;
}

// Selects every stored project, with no predicate, sorted by businessId. The visible rows are not
// read from this fetch but from searchedCategoryArray.
void BusinessViewController::configureMOCFetchConditions() {
    entityName = datastore::BusinessItemModel::kEntityName;
    predicate.reset();
    descriptors = {{"businessId", true}};
}

void BusinessViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    // Set before the connector is created, since this type is handed to it and connectDone uses
    // the type to recognise the answer.
    currentType = datastore::LOAD_BUSINESS_CATEGORY_TY;
    if (!forNew) ++currentStartIndex;
    reloading = false;
    // The start time is zero and the page is 1 whatever triggerType and forNew say. That is why
    // connectDone replaces the list instead of appending to it.
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern},
         {"startTime", CommonMethod::convertLongTimeToString(0)},
         {"endTime", ""},
         {"specifiedID", ""},
         {"keyword", ""},
         {"pageNo", "1"},
         {"categoryType", "3"}});
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "Category", AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

// Ends any filtering by putting the full list on show. It has to follow each change of
// categoryArray, and it does not redraw: callers reload the table themselves.
void BusinessViewController::showAll() {
    searchedCategoryArray = categoryArray;
    categoryCount = static_cast<std::int32_t>(searchedCategoryArray.size());
}

bool BusinessViewController::searchBarShouldBeginEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, true);
}

bool BusinessViewController::searchBarShouldEndEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, false);
}

void BusinessViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    const std::string text = bar.text();
    searchedCategoryArray.clear();
    // Each search starts from the full list, so a second search is not limited to the hits of the
    // first. The match is an exact, case-sensitive substring: "plaza" does not find "Plaza". Empty
    // text is found at position 0 and so keeps every record whose name is a string; records
    // without a string name drop out.
    for (const auto& record : categoryArray) {
        const Value& name = record["param3"];
        if (name.isString() && name.stringValue().find(text) != std::string::npos)
            searchedCategoryArray.push_back(record);
    }
    tableView->reloadData();
}

void BusinessViewController::searchBarCancelButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    searchedCategoryArray = categoryArray;
    tableView->reloadData();
}

void BusinessViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void BusinessViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t contentType) {
    // The type is tested first, so the parser runs only for this screen's own request. After it
    // returns 200 the body is decoded a second time here, because the rows are kept as raw
    // records; a body that does not decode becomes an empty value and fails the array test below.
    if (contentType == datastore::LOAD_BUSINESS_CATEGORY_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url, 0) ==
            200) {
        const Value reply =
            Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
        const Value& list = reply["content"]["list1"];
        // An error reply parses too but brings no list: the projects on show stay.
        if (list.isArray()) {
            // An empty array passes the test too, so a reply listing no projects clears the
            // screen.
            categoryArray.clear();
            for (std::size_t i = 0; i < list.size(); ++i) categoryArray.push_back(list[i]);
            // Storing comes before the reload because the cells look up their picture address in
            // the store through modelOf. In the opposite order, projects new in this reply would
            // be drawn with the default picture.
            datastore::PelmarDBManager::instance().upinsertBusinessCategories(
                list, CommonUtils::validateResult(reply, "timestamp"), MOC);
            showAll();
            tableView->reloadData();
        }
    }
    // Reached on every path, including other content types and rejected replies, so the base class
    // can finish the request.
    BaseListViewController::connectDone(data, url, contentType);
}

void BusinessViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t contentType) {
    // Supplies a general message only when the error brings none, and does so before the base
    // class handles the failure. The rows on show are left alone.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

int BusinessViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(searchedCategoryArray.size());
}

std::shared_ptr<UITableViewCell> BusinessViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<BusinessItemViewCell>(
        table.dequeueReusableCellWithIdentifier("BusinessItemViewCell"));
    if (!cell)
        cell = BaseTextBoardCell::make<BusinessItemViewCell>(
            "BusinessItemViewCell", sharedAs<BusinessViewController>(), MOC);
    // A row outside the current array returns the cell unfilled instead of reading past the end.
    if (path.row < 0 || path.row >= static_cast<int>(searchedCategoryArray.size())) return cell;
    const Value& record = searchedCategoryArray[static_cast<std::size_t>(path.row)];
    cell->updateItemInfo(modelOf(MOC, record), record);
    return cell;
}

void BusinessViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& path) {
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, path);
    // The id is taken from the cell, so the screen that opens is for the project the row displays.
    // The table returns no cell for a row that is off screen, and then nothing opens.
    auto cell = std::dynamic_pointer_cast<BusinessItemViewCell>(table.cellForRowAtIndexPath(path));
    if (!cell) return;
    CommonMethod::pushViewController(
        std::make_shared<BusinessItemDetailViewController>(MOC, cell->projectID), true);
}

void BusinessViewController::initBusinessItemDetailViewController() {
    businessItemDetailViewController = std::make_shared<BusinessItemDetailViewController>(MOC, 0);
}

}  // namespace application
