/*
 * Shows an event's members in three steps: a request for the list, a fetch of the stored records,
 * and a grid of tiles built from them. viewWillAppear creates the scroll area before it sends the
 * request, and connectDone puts the grid into it. Tiles report taps back through the delegate
 * method, which opens the member's page.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMemberListViewController.h"

#include <cmath>

#include "Application/Project/Controller/CircleMarketing/EventRequests.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;

CircleMarketingMemberListViewController::CircleMarketingMemberListViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&, std::int32_t eventId)
    : TpvRootViewController(std::move(moc)), eventId(eventId) {}

void CircleMarketingMemberListViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    marginX = 10;
}

void CircleMarketingMemberListViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    // The scroll area must exist before the request is sent, because connectDone adds the grid to
    // whatever scrollView points to.
    scrollView = initScrollView();
    view()->addSubview(scrollView);
    loadListData(1, true);
    setTitle("已报名成员列表");
}

// Both parameters are ignored: every call asks for page 1 of this event.
void CircleMarketingMemberListViewController::loadListData(std::int32_t, bool) {
    platform::Value special = eventSpecial({{"eventId", eventId}, {"pageNo", 1}});
    const std::string url = eventGetURL("GetEventApplyUserList", special);
    currentType = datastore::LOAD_APPLY_MEMBER_TY;
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

// Keeps stored members of other events out of the grid and orders the rest by rising displayIndex,
// which becomes the tile order.
void CircleMarketingMemberListViewController::configureMOCFetchConditions() {
    entityName = datastore::EventApplyMemberList::kEntityName;
    predicate = platform::FetchRequest::equals("eventId", eventId);
    descriptors = {{"displayIndex", true}};
}

// The area leaves marginX free on both sides. A 320 x 568 screen gives a width of 320 - 20 = 300
// and a height of 568 + 20 - 44 = 544. The zero content size leaves the real one to connectDone.
std::shared_ptr<UIScrollView> CircleMarketingMemberListViewController::initScrollView() {
    const Size screen = GlobalInfo::getDeviceSize();
    auto area = initScrollView(Rect(marginX, 0, std::floor(screen.width - 2 * marginX),
                                    std::floor(screen.height + 20 - 44)),
                               Size(0, 0));
    area->setPagingEnabled(false);
    area->setBackgroundColor(UIColor::clear());
    return area;
}

std::shared_ptr<UIScrollView> CircleMarketingMemberListViewController::initScrollView(
    const Rect& frame, const Size& contentSize) {
    auto area = std::make_shared<UIScrollView>(frame);
    area->setAlwaysBounceVertical(false);
    area->setBounces(false);
    area->setShowsVerticalScrollIndicator(false);
    area->setShowsHorizontalScrollIndicator(false);
    // A content size with a zero side is not applied.
    if (contentSize.width != 0 && contentSize.height != 0) area->setContentSize(contentSize);
    return area;
}

// Lays tiles of 60 x 80 out four to a row. On a screen 320 wide with margins of 10, the gap is
// (320 - 20 - 240) / 3 = 20, so the step is 80 and the fourth tile ends at 240 + 60 = 300, the
// grid's full width.
std::shared_ptr<UIView> CircleMarketingMemberListViewController::initMemberList(
    const std::vector<std::shared_ptr<datastore::EventApplyMemberList>>& members,
    std::size_t count) {
    const double W = GlobalInfo::getDeviceSize().width;
    const double step = std::floor((W - 2 * marginX - 240) / 3) + 60;
    // Rows are 85 apart with 5 above the first: 4 members give a height of 90, 5 give 175. Zero is
    // handled apart because count is unsigned and count - 1 would wrap round to a huge value.
    const double height = count == 0 ? 0 : static_cast<double>((count - 1) / 4) * 85 + 90;
    auto grid = UIView::create(Rect(0, 0, W - 2 * marginX, height));
    grid->setBackgroundColor(UIColor::clear());
    std::weak_ptr<CircleMarketingMemberListViewController> weak =
        sharedAs<CircleMarketingMemberListViewController>();
    // The second test keeps the index inside the vector if count is larger than the list.
    for (std::size_t i = 0; i < count && i < members.size(); ++i) {
        grid->addSubview(CircleMarketingMemberBriefView::create(
            Rect(step * static_cast<double>(i % 4), static_cast<double>(i / 4) * 85 + 5, 60, 80),
            members[i], weak));
    }
    return grid;
}

void CircleMarketingMemberListViewController::connectStarted(const std::string& url,
                                                             std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CircleMarketingMemberListViewController::connectDone(const platform::Bytes& data,
                                                          const std::string& url,
                                                          std::int32_t contentType) {
    if (contentType == datastore::LOAD_APPLY_MEMBER_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        // The fetch has to follow the parser, which is given MOC to store the members, so that the
        // grid shows the new records. A reply with another code builds no grid.
        fetchContentFromMOC();
        std::vector<std::shared_ptr<datastore::EventApplyMemberList>> members;
        if (fetchedRC) {
            for (const auto& object : fetchedRC->fetchedObjects())
                if (auto m = std::dynamic_pointer_cast<datastore::EventApplyMemberList>(object))
                    members.push_back(m);
        }
        memberGrid = initMemberList(members, members.size());
        if (scrollView) {
            scrollView->addSubview(memberGrid);
            // The content is exactly as wide as the area, so it scrolls only up and down, and only
            // once the grid is taller than the area.
            scrollView->setContentSize(
                Size(scrollView->frame().size.width, memberGrid->frame().size.height));
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void CircleMarketingMemberListViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // The general failure text is set only when there is no message for the error, and before the
    // base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

// The tile hands over only the id, so the page is opened from that and not from the member record.
// This controller passes itself along as well.
void CircleMarketingMemberListViewController::memberHeaderBriefViewClicked(
    CircleMarketingMemberBriefView&, std::int32_t userID) {
    CommonMethod::pushViewController(
        std::make_shared<CommunicationPersonalInfoViewController>(
            MOC, nullptr, userID, sharedAs<CircleMarketingMemberListViewController>(), false),
        true);
}

}  // namespace application
