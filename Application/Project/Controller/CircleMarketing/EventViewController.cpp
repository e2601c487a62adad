/*
 * Shows two tabs of events from one fetched list and keeps the device's cache in step with the
 * server. currentFlag holds the chosen tab (0 or 1) and goes into the request, while currentType
 * holds the matching content type and picks the rows in configureMOCFetchConditions; the two must
 * change together. Choosing a tab brings in its cached events, refreshes the table and then sends
 * a request. connectDone parses the reply into MOC, refreshes, and hands the fetched events to the
 * cache database. Row methods go through eventCount and eventAt, which also deal with the extra
 * footer row.
 */
#include "Application/Project/Controller/CircleMarketing/EventViewController.h"

#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/EventListCell.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIFont.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;

EventViewController::EventViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true, 0) {
    // Holds back the empty message at first; updateBackground lifts this when it meets an empty
    // list.
    noNeedDisplayEmptyMsg = true;
}

std::shared_ptr<EventViewController> EventViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto screen = std::make_shared<EventViewController>(std::move(moc));
    screen->parentVC = parent;
    return screen;
}

// The table exists once the base method has run, so the layout follows it. currentType must be set
// before refreshTable, since the fetch's predicate is chosen by it, and the cached events are
// brought in before the refresh so that it can find them.
void EventViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    updateBackground(true);
    addTabSwitch();
    Rect table = tableView->frame();
    // Makes room for the tab bar while the bottom edge stays put: a table at y 0 with height 460
    // moves to y 40 with height 420.
    table.origin.y += kTabHeight;
    table.size.height -= kTabHeight;
    tableView->setFrame(table);
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    // Separator insets came with iOS 7; on older systems the call must be skipped.
    if (CommonMethod::is7System()) tableView->setSeparatorInset(EdgeInsets{0, 20, 0, 20});
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    currentType = datastore::LOAD_EVENT_LIST_TY;
    datastore::OffLineDBCacheManager::handleCircleMarketingDB(0, MOC);
    refreshTable();
}

// Runs from viewDidLoad and not from the constructor, because sharedAs needs the object to be
// owned by a shared_ptr already.
void EventViewController::addTabSwitch() {
    tabBar =
        SwitchTabBar::create(Rect(0, 0, view()->frame().size.width, kTabHeight),
                             {kComingTitle, kPastTitle}, false, sharedAs<EventViewController>());
    tabBar->setBackgroundColor(UIColor::fromHex("0xd5d5d5"));
    view()->addSubview(tabBar);
}

std::optional<UIColor> EventViewController::selectedButtonColor() { return UIColor::whiteColor(); }
std::optional<UIColor> EventViewController::selectedButtonTextColor() {
    return UIColor::fromHex("0x3678b5");
}

void EventViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // connectDone sets autoLoaded, so coming back from a detail screen after a reply does not by
    // itself send another request; the stored rows are still refreshed.
    if (!autoLoaded) loadListData(1, true, currentFlag);
    refreshTable();
    updateLastSelectedCell();
}

// Called from the row count, so it follows the data on every reload. Once an empty list has
// allowed the empty message, a filled one does not hold it back again.
void EventViewController::updateBackground(bool hasEvents) {
    if (hasEvents) {
        view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
        tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
        tableView->setHidden(false);
    } else {
        tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        tableView->setHidden(true);
        noNeedDisplayEmptyMsg = false;
    }
}

void EventViewController::configureMOCFetchConditions() {
    entityName = datastore::EventList::kEntityName;
    descriptors = {{"displayIndex", true}};
    // The two content types map to the stored eventType: LOAD_EVENT_LIST_2_TY to 1, anything else
    // to 0.
    const std::int32_t type = currentType == datastore::LOAD_EVENT_LIST_2_TY ? 1 : 0;
    // The text and the lambda state the same condition and must be changed together. Events marked
    // as deleted stay in the store but are left out of the rows.
    predicate = platform::FetchRequest::Predicate{
        "eventType == " + std::to_string(type) + " and isDelete = 0",
        [type](const platform::ManagedObject& o) {
            return o.value("eventType").intValue() == type && o.value("isDelete").intValue() == 0;
        }};
}

// The flag and the type are switched before refreshTable, which would otherwise fetch the rows of
// the tab just left. The cached events show first, and the request follows.
void EventViewController::tabBarSelectedAtIndex(int index) {
    currentFlag = index;
    if (index == 1) {
        currentType = datastore::LOAD_EVENT_LIST_2_TY;
        datastore::OffLineDBCacheManager::handleCircleMarketingDB(1, MOC);
    } else if (index == 0) {
        currentType = datastore::LOAD_EVENT_LIST_TY;
        datastore::OffLineDBCacheManager::handleCircleMarketingDB(0, MOC);
    }
    refreshTable();
    loadListData(1, true, currentFlag);
}

// Calls through the base signature carry no tab, so the current one is filled in.
void EventViewController::loadListData(std::int32_t triggerType, bool forNew) {
    loadListData(triggerType, forNew, currentFlag);
}

void EventViewController::loadListData(std::int32_t triggerType, bool forNew, std::int32_t flag) {
    BaseListViewController::loadListData(triggerType, forNew);
    // Set again from the flag, so that the type sent with the request fits the tab asked for.
    currentType = flag != 0 ? datastore::LOAD_EVENT_LIST_2_TY : datastore::LOAD_EVENT_LIST_TY;
    // The newest stored time is kept per tab. It is in milliseconds and is divided by 1000 below
    // before being turned into text. As this time moves the start of the request forward, pageNo
    // can stay at 1.
    const double latest = datastore::PelmarDBManager::instance().getLatestCircleMarketingTime(flag);
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern},
         {"pageNo", 1},
         {"eventsType", flag},
         {"startTime", CommonMethod::convertLongTimeToString(latest / 1000)},
         {"endTime", ""}});
    const std::string url = ProjectAPI::getRequestURL("EventService", "GetEventList",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

void EventViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void EventViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                      std::int32_t contentType) {
    // The type is tested first, so a reply of another kind is never parsed here. A code other than
    // 200 leaves both the table and the cache database untouched.
    if ((contentType == datastore::LOAD_EVENT_LIST_TY ||
         contentType == datastore::LOAD_EVENT_LIST_2_TY) &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        autoLoaded = true;
        // Must come before the events are gathered: eventAt reads fetchedRC, which has to hold the
        // newly parsed events by then.
        refreshTable();
        // The text is parsed a second time just for the server's timestamp, which is stored along
        // with the events. Text that is not valid JSON gives a null value.
        const Value reply =
            Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
        const double timestamp = CommonUtils::validateResult(reply, "timestamp").doubleValue();
        std::vector<std::shared_ptr<datastore::EventList>> events;
        // Gathers every event now fetched, not just those in the reply, so events already known
        // are passed to the database again. An object of another class casts to null and is left
        // out.
        for (std::size_t i = 0; i < eventCount(); ++i)
            if (auto event = eventAt(i)) events.push_back(event);
        datastore::PelmarDBManager::instance().upinsertCircleMarketing(events, timestamp);
    }
    // Also set when the reply was refused or was of another type, so such a reply too ends the
    // automatic loading in viewWillAppear.
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void EventViewController::connectCancelled(const std::string& url, std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
}

void EventViewController::connectFailed(const std::optional<platform::URLError>& error,
                                        const std::string& url, std::int32_t contentType) {
    // Errors that have their own message keep it; the general text fills in for the rest.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

std::size_t EventViewController::eventCount() const {
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

// The count is 0 without a controller, so the range test covers that case as well. With 3 events,
// index 3 is the footer and gives null, which callers use to tell it from an event.
std::shared_ptr<datastore::EventList> EventViewController::eventAt(std::size_t index) const {
    if (index >= eventCount()) return nullptr;
    return std::dynamic_pointer_cast<datastore::EventList>(fetchedRC->fetchedObjects()[index]);
}

// One more than the events, for the footer: 3 events make 4 rows, and an empty list makes 1, in a
// table that updateBackground has just hidden. Asking for the count thus also changes the view.
int EventViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    const std::size_t n = eventCount();
    updateBackground(n > 0);
    return static_cast<int>(n) + 1;
}

// Half of the title's measured height is added to a fixed 235: a title 36 high gives 18 + 235 =
// 253. The height limit of 100000 is there so that long titles are measured in full.
double EventViewController::calculateCellHeight(const NSIndexPath& indexPath) {
    auto event = eventAt(static_cast<std::size_t>(indexPath.row));
    if (!event) return 0;
    const Size t = tpvlib::TpvCommonUtils::sizeForText(event->eventTitle().value_or(""),
                                                       UIFont::systemFont(15), Size(220, 100000),
                                                       platform::graphics::LineBreakMode::CharWrap);
    return t.height * 0.5 + 235;
}

std::optional<double> EventViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    // Tested before the event height, which would be 0 for the footer.
    if (static_cast<std::size_t>(indexPath.row) >= eventCount()) return kFooterHeight;
    return calculateCellHeight(indexPath);
}

std::shared_ptr<UITableViewCell> EventViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row) >= eventCount()) return drawFooterCell();
    return drawCircleMarketingViewCell(table, indexPath);
}

std::shared_ptr<UITableViewCell> EventViewController::drawCircleMarketingViewCell(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CircleMarketingViewCell>(
        table.dequeueReusableCellWithIdentifier("information_cell"));
    if (!cell) {
        cell = BaseTextBoardCell::make<CircleMarketingViewCell>(
            "information_cell", sharedAs<tpvlib::TpvImageDisplayerDelegate>(), MOC);
        // The delegate and the fixed looks are set once, when the cell is made; a reused cell
        // keeps them and just gets a new event below.
        cell->delegate = sharedAs<EventViewController>();
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clear());
    }
    cell->drawEventList(eventAt(static_cast<std::size_t>(indexPath.row)));
    // Both cases are needed, because the tabs share one reuse identifier: a cell whose time label
    // was hidden in the past tab can return in the coming one.
    if (currentFlag != 0)
        cell->hideTimeLabel();
    else
        cell->showTimeLabel();
    return cell;
}

std::shared_ptr<UITableViewCell> EventViewController::drawEventViewCell(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<EventListCell>(
        table.dequeueReusableCellWithIdentifier("event_cell"));
    if (!cell) {
        cell = BaseTextBoardCell::make<EventListCell>("event_cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clear());
    }
    if (auto event = eventAt(static_cast<std::size_t>(indexPath.row))) cell->drawEvent(*event);
    return cell;
}

void EventViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) {
    auto event = eventAt(static_cast<std::size_t>(indexPath.row));
    // A tap on the footer finds no event and ends here, before anything is opened.
    if (!event) return;
    auto detail = CircleMarketingDetailViewController::create(
        MOC, sharedAs<tpvlib::TpvRootViewController>(), event, currentFlag);
    CommonMethod::pushViewController(detail, true);
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

}  // namespace application
