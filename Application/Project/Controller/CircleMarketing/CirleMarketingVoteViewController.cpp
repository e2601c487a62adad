/*
 * Loads one event's votes from the server into the managed object context and shows them from
 * there, so rows come from the stored objects and not from the reply itself. Each appearance runs
 * loadListData, whose request ends in connectDone; a reply parsed with code 200 refreshes the
 * table. The row methods then read fetchedRC, whose entity, filter and order are set in
 * configureMOCFetchConditions. A tap comes back from the cell through selecteVoteCell, which opens
 * the form.
 */
#include "Application/Project/Controller/CircleMarketing/CirleMarketingVoteViewController.h"

#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteCommitViewController.h"
#include "Application/Project/Controller/CircleMarketing/EventRequests.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;

// The event id is fixed here, before any load or fetch, since both the request and the predicate
// read it.
CirleMarketingVoteViewController::CirleMarketingVoteViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent, std::int32_t eventID)
    : BaseListViewController(std::move(moc), false, false), eventID(eventID) {
    parentVC = parent;
}

void CirleMarketingVoteViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    setTitle("活动投票");
    tableView->setBackgroundColor(UIColor::clear());
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
}

void CirleMarketingVoteViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    loadListData(1, true);
    updateLastSelectedCell();
}

// The type given to the connector comes back as contentType in the connect callbacks, so it must
// stay the one connectDone tests for. eventSpecial adds the URL keys, leaving just eventId to be
// named here.
void CirleMarketingVoteViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_EVENT_VOTE_TY;
    platform::Value special = eventSpecial({{"eventId", eventID}});
    const std::string url = eventGetURL("GetEventVoteList", special);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

void CirleMarketingVoteViewController::configureMOCFetchConditions() {
    entityName = datastore::EventVoteList::kEntityName;
    // The context can hold votes of other events too, so the rows are narrowed to this event's id.
    predicate = platform::FetchRequest::equals("eventId", eventID);
    descriptors = {{"voteId", true}};
}

void CirleMarketingVoteViewController::connectStarted(const std::string& url,
                                                      std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void CirleMarketingVoteViewController::connectDone(const platform::Bytes& data,
                                                   const std::string& url,
                                                   std::int32_t contentType) {
    if (contentType == datastore::LOAD_EVENT_VOTE_TY) {
        // The parser writes the votes into MOC. Any code other than 200 skips the refresh, yet the
        // base handler below still runs.
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200)
            refreshTable();
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CirleMarketingVoteViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                     const std::string& url,
                                                     std::int32_t contentType) {
    // The general text is a fallback for errors that bring no message of their own; it is put in
    // place before the base handler runs.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

int CirleMarketingVoteViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    // Gives 0 before the first fetch and for a section beyond the fetched ones: with one section,
    // section 1 fails the test as 1 <= 1. The cast is needed to compare with the unsigned size.
    if (!fetchedRC || fetchedRC->sections().size() <= static_cast<std::size_t>(section)) return 0;
    return static_cast<int>(fetchedRC->sections()[section].numberOfObjects());
}

std::shared_ptr<UITableViewCell> CirleMarketingVoteViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    return drawCircleMarketingVoteViewCell(table, indexPath);
}

std::shared_ptr<UITableViewCell> CirleMarketingVoteViewController::drawCircleMarketingVoteViewCell(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CircleMarketingVoteViewCell>(
        table.dequeueReusableCellWithIdentifier("vote_cell"));
    if (!cell) {
        cell = BaseTextBoardCell::make<CircleMarketingVoteViewCell>("vote_cell");
        // Set once at creation, as a reused cell keeps it. The cell holds it weakly, so the cells
        // do not keep this screen alive.
        cell->delegate = sharedAs<CirleMarketingVoteViewController>();
    }
    cell->drawEventVoteList(std::dynamic_pointer_cast<datastore::EventVoteList>(
        fetchedRC->objectAtIndexPath({static_cast<std::size_t>(indexPath.section),
                                      static_cast<std::size_t>(indexPath.row)})));
    return cell;
}

// Reads fetchedRC without a null test, so it may be called just for rows that
// tableViewNumberOfRowsInSection has reported. An object of another class casts to null and gets
// the minimum height of 52.
std::optional<double> CirleMarketingVoteViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    auto vote = std::dynamic_pointer_cast<datastore::EventVoteList>(fetchedRC->objectAtIndexPath(
        {static_cast<std::size_t>(indexPath.section), static_cast<std::size_t>(indexPath.row)}));
    return vote ? CircleMarketingVoteViewCell::heightForVote(*vote)
                : CircleMarketingVoteViewCell::kMinHeight;
}

void CirleMarketingVoteViewController::selecteVoteCell(
    const std::shared_ptr<datastore::EventVoteList>& vote) {
    // A flag of 0 means not yet voted; with any other value the tap does nothing, so a member
    // cannot open the form again from a voted row.
    if (!vote || vote->voteFlag() != 0) return;
    CommonMethod::pushViewController(std::make_shared<CircleMarketingVoteCommitViewController>(
                                         MOC, sharedAs<tpvlib::TpvRootViewController>(), vote),
                                     true);
}

}  // namespace application
