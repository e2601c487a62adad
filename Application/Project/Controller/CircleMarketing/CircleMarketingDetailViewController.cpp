/*
 * Loads one event's detail, shows it in a table and sends the member's sign-up. Row 0 is the
 * picture strip, row 1 the title with its button, rows 2 to 6 are labelled fields and row 7 leads
 * to more detail. Answers arrive in connectDone, which tells them apart by content type, parses
 * them into the object context and refreshes the table. The rows read their texts by field name
 * from eventList, which starts as the list's entry, if one was given, and is later replaced by the
 * loaded detail. A successful sign-up deletes the stored detail and loads it again.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"

#include <algorithm>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewCell.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMemberListViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMoreDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CirleMarketingVoteViewController.h"
#include "Application/Project/Controller/CircleMarketing/EventRequests.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/NSDateUtils.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

// Uses the same width and wrapping with which the title and detail cells measure their texts, so
// the row heights computed here follow the height of those labels. The font sizes passed in must
// match the cells' too: 17 for the title, 13 for a value.
double textHeight(const std::string& text, double fontSize) {
    return TpvCommonUtils::sizeForText(text, UIFont::systemFont(fontSize), {270, 1e9},
                                       platform::graphics::LineBreakMode::CharWrap)
        .height;
}

// Keeps what stands before the first space. Without a space, find returns npos and substr keeps
// the whole text.
std::string datePart(const std::string& time) { return time.substr(0, time.find(' ')); }

// Indexed by row - 2, in step with eventImages and eventTitles. The null entry is row 3, the time,
// which is made from two fields; callers must handle that row before looking here.
constexpr const char* kRowFields[5] = {"eventTheme", nullptr, "eventAddress", "eventPurpose",
                                       "partakes"};

}  // namespace

CircleMarketingDetailViewController::CircleMarketingDetailViewController(Context moc,
                                                                         std::int32_t eventId,
                                                                         std::int32_t type)
    : BaseListViewController(std::move(moc), false, false), eventId(eventId), type(type) {}

std::shared_ptr<CircleMarketingDetailViewController> CircleMarketingDetailViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent, std::int32_t eventId,
    std::int32_t detailType) {
    auto screen =
        std::make_shared<CircleMarketingDetailViewController>(std::move(moc), eventId, detailType);
    screen->parentVC = parent;
    // The request goes out at creation, before the screen is shown.
    screen->loadListData(1, true);
    return screen;
}

std::shared_ptr<CircleMarketingDetailViewController> CircleMarketingDetailViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
    const std::shared_ptr<datastore::EventList>& entry, std::int32_t detailType) {
    // A null entry gives event id 0.
    auto screen = std::make_shared<CircleMarketingDetailViewController>(
        std::move(moc), entry ? entry->eventId() : 0, detailType);
    screen->parentVC = parent;
    // Kept so that the rows have texts to show while the detail is still loading.
    screen->eventList = entry;
    screen->loadListData(1, true);
    return screen;
}

void CircleMarketingDetailViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle("活动详情");
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    imageArray.clear();
    // These pictures and the titles below follow the order of kRowFields; a new field has to go
    // into all three lists at the same place.
    eventImages = {
        "circleMarketing_eventDetail_eventTheme", "circleMarketing_eventDetail_eventTime",
        "circleMarketing_eventDetail_eventLocation", "circleMarketing_eventDetail_eventComment",
        "circleMarketing_eventDetail_eventContact"};
    eventTitles = {"活动主题", "活动时间", "活动地点", "活动目的", "参加人员"};
    const Size v = view()->frame().size;
    // Leaves 10 points on either side and 44 at the foot for the bottom bar: a view 320 wide gets
    // a table 300 wide.
    tableView->setFrame(Rect(10, 0, v.width - 20, v.height - 44));
    tableView->setBackgroundColor(UIColor::clear());
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setShowsVerticalScrollIndicator(false);
    addBottomView();
    tableView->setAlpha(1);
}

void CircleMarketingDetailViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // autoLoaded is set once an answer has been handled. Coming back from a pushed screen after
    // that keeps the data, while appearing before it clears the stored detail and asks again.
    if (!autoLoaded) reloadViewData();
    updateLastSelectedCell();
}

void CircleMarketingDetailViewController::loadListData(std::int32_t, bool) {
    // Both types ask the same URL. The difference lies in connectDone, where only
    // LOAD_EVENT_DETAIL_TY takes over the event and its pictures, and the other just parses and
    // refreshes.
    currentType = type != 0 ? datastore::LOAD_EVENT_DETAIL_2_TY : datastore::LOAD_EVENT_DETAIL_TY;
    const std::string url = eventGetURL("GetEventDetail", eventSpecial({{"eventId", eventId}}));
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

void CircleMarketingDetailViewController::reloadViewData() {
    // The call names only the entity, with no event id, so it is not narrowed to this screen's
    // event.
    tpvlib::TpvCoreDataUtils::doDelete(MOC, datastore::EventDetailList::kEntityName);
    loadListData(1, true);
}

void CircleMarketingDetailViewController::configureMOCFetchConditions() {
    entityName = datastore::EventDetailList::kEntityName;
    // Restricts the table's fetch to this event's record, which connectDone then looks up in
    // fetchedRC.
    predicate = platform::FetchRequest::equals("eventId", eventId);
    descriptors = {{"eventId", true}};
}

void CircleMarketingDetailViewController::connectStarted(const std::string& url,
                                                         std::int32_t contentType) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void CircleMarketingDetailViewController::connectDone(const platform::Bytes& data,
                                                      const std::string& url,
                                                      std::int32_t contentType) {
    // Each branch acts only when the parser returns 200. Parsing comes before any refresh because
    // it is what puts the new records into the object context.
    if (contentType == datastore::LOAD_EVENT_DETAIL_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) ==
            200) {
            // The table is refreshed before fetchedRC is read, and again after eventList has
            // changed, since the rows take their texts from eventList and not from the fetched
            // objects.
            refreshTable();
            if (fetchedRC) {
                for (const auto& object : fetchedRC->fetchedObjects()) {
                    auto detail = std::dynamic_pointer_cast<datastore::EventDetailList>(object);
                    if (detail && detail->eventId() == eventId) {
                        eventDetailList = detail;
                        eventList = detail;
                        refreshTable();
                    }
                }
            }
            // The detail's pictures replace those taken from the list's entry. The strip does not
            // exist until row 0 has first been drawn, hence the check.
            imageArray.clear();
            if (eventDetailList)
                for (const auto& image : eventDetailList->eventImageDetailList())
                    imageArray.push_back(image);
            if (imageWallScrollView) imageWallScrollView->updateImageListArray(imageArray);
        }
    } else if (contentType == datastore::LOAD_EVENT_DETAIL_2_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200)
            refreshTable();
    } else if (contentType == datastore::SUBMIT_APPLY_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) ==
            200) {
            noNeedDisplayEmptyMsg = true;
            popupSuccessAlertView();
            autoLoaded = true;
            // Loading again brings the new applyStatus, from which the title row decides how its
            // sign-up button looks.
            reloadViewData();
        }
    }
    // Set whatever the parser returned, so an answer that could not be used does not make
    // viewWillAppear load again.
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void CircleMarketingDetailViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // A message that came with the error is kept; the general text fills in only when there is
    // none. It is set before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

// ---- Values ----

std::string CircleMarketingDetailViewController::eventText(const char* field) const {
    // No event, or a field without a value, gives the empty text, so rows can be drawn before
    // anything has loaded.
    return eventList ? eventList->textAttribute(field).value_or("") : "";
}

// Without an event the number is 0, which as applyStatus means not signed up.
std::int32_t CircleMarketingDetailViewController::eventNumber(const char* field) const {
    return eventList ? eventList->int32Attribute(field) : 0;
}

std::string CircleMarketingDetailViewController::eventDates() const {
    if (!eventList) return "";
    const auto start = eventList->textAttribute("startTimeStr");
    const auto end = eventList->textAttribute("endTimeStr");
    // Both ends are needed; with one missing the row shows no date at all.
    if (!start || !end) return "";
    const std::string s = datePart(*start);
    const std::string e = datePart(*end);
    // An event that starts and ends on the same day shows that day once, otherwise both days
    // joined by "~". The hours are dropped.
    return s == e ? s : s + "~" + e;
}

bool CircleMarketingDetailViewController::eventHasEnded() const {
    const auto end = NSDateUtils::dateTimeByEndMiniuteFromString(eventText("endTimeStr"));
    // An end time that cannot be read counts as not ended, so sign-up stays open.
    return end && end->secondsSince1970 < platform::Clock::now();
}

// ---- Table ----

double CircleMarketingDetailViewController::calculateCellHeight(const NSIndexPath& path) const {
    // Row 0 is the sum of its parts: 10 above the strip, 150 for the strip and 8 for the wave. A
    // title 20 high makes row 1 80 + 10 = 90, and a value 16 high makes a field row 16 + 47 = 63.
    switch (path.row) {
        case 0:
            return 168;
        case 1:
            return 80 + textHeight(eventText("eventTitle"), 17) / 2;
        case 3:
            // Row 3 has no field of its own in kRowFields, so its height is taken from the end
            // time.
            return textHeight(eventText("endTimeStr"), 13) + 47;
        case 2:
        case 4:
        case 5:
        case 6:
            // Row 5, for example, reads index 3, eventPurpose.
            return textHeight(eventText(kRowFields[path.row - 2]), 13) + 47;
        default:
            // Matches the height of the box that drawMoreCell builds.
            return 60;
    }
}

std::optional<double> CircleMarketingDetailViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    return calculateCellHeight(indexPath);
}

std::shared_ptr<UITableViewCell>
CircleMarketingDetailViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const NSIndexPath& indexPath) {
    // Rows 0, 1 and 7 must be taken out first, because the last function indexes five-element
    // lists with row - 2.
    if (indexPath.row == 0) return drawVideoCell(table, indexPath);
    if (indexPath.row == 1) return drawCircleMarketingDetailTitleCell(table, indexPath);
    if (indexPath.row == 7) return drawMoreCell(table, indexPath);
    return drawCirleMarketingDetailCell(table, indexPath);
}

std::shared_ptr<UITableViewCell> CircleMarketingDetailViewController::drawVideoCell(
    UITableView& table, const NSIndexPath&) {
    const double width = table.frame().size.width;
    // The strip and the buttons on this screen refer back to it weakly, since the screen itself
    // owns them through its views.
    std::weak_ptr<CircleMarketingDetailViewController> weak =
        sharedAs<CircleMarketingDetailViewController>();
    auto cell = table.dequeueReusableCellWithIdentifier("videoCell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "videoCell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clear());
        // Kept as a member as well as in the cell, because connectDone feeds it new pictures later
        // and the full-screen viewer asks it for the current page.
        imageWallScrollView =
            ImageWallScrollView::create(Rect(0, 10, width, 150), "defaultLoadingImage.png");
        imageWallScrollView->setDelegate(weak);
        // With an EventList entry at hand its pictures are shown at once, without waiting for the
        // detail. An entry with no pictures leaves the strip as it was created.
        if (auto entry = std::dynamic_pointer_cast<datastore::EventList>(eventList)) {
            const auto pictures = entry->eventImageList();
            if (!pictures.empty()) {
                imageArray.assign(pictures.begin(), pictures.end());
                imageWallScrollView->updateImageListArray(imageArray);
            }
        }
        cell->contentView()->addSubview(imageWallScrollView);
        auto wave = std::make_shared<UIImageView>(imageNamed("event_detail_wave.png"));
        wave->setFrame(Rect(0, imageWallScrollView->frame().maxY(), width, 8));
        cell->contentView()->addSubview(wave);
    }
    return cell;
}

std::shared_ptr<UITableViewCell>
CircleMarketingDetailViewController::drawCircleMarketingDetailTitleCell(UITableView& table,
                                                                        const NSIndexPath&) {
    std::weak_ptr<CircleMarketingDetailViewController> weak =
        sharedAs<CircleMarketingDetailViewController>();
    auto cell = std::dynamic_pointer_cast<CircleMarketingDetailTitleCell>(
        table.dequeueReusableCellWithIdentifier("title_cell_id"));
    if (!cell) {
        cell = BaseTextBoardCell::make<CircleMarketingDetailTitleCell>("title_cell_id");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->delegate = weak;
    }
    // Texts and button state are set on every draw, not only for a new cell, as both the cell and
    // the event may have changed since.
    cell->titleLabel->setText(eventText("eventTitle"));
    cell->leftButton->setTitle("已报名:" + std::to_string(eventNumber("applyCount")) + "人",
                               UIControlStateNormal);
    auto& right = *cell->rightButton;
    // Undoes what an earlier draw may have left on a reused cell; the cases below only switch
    // things off.
    right.setHidden(false);
    right.setUserInteractionEnabled(true);
    switch (eventNumber("applyStatus")) {
        case 0:
            right.setTitle("报名参加", UIControlStateNormal);
            right.setBackgroundColor(UIColor::fromHex(0xe83e0b));
            break;
        // Signed up and approved differ only in their title. Both are grey and take no taps, so
        // the member cannot apply twice from here.
        case 1:
        case 2:
            right.setTitle(eventNumber("applyStatus") == 1 ? "已报名" : "已审核",
                           UIControlStateNormal);
            right.setBackgroundColor(UIColor::fromHex(0x949494));
            right.setUserInteractionEnabled(false);
            break;
        default:
            break;
    }
    // Comes after the switch so that an ended event overrides any sign-up state.
    if (eventHasEnded()) {
        right.setTitle("已过期", UIControlStateNormal);
        right.setBackgroundColor(UIColor::fromHex(0x949494));
        right.setUserInteractionEnabled(false);
        right.setHidden(true);
    }
    // The button's position depends on the height of the new title, so the cell has to be laid out
    // again.
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<UITableViewCell> CircleMarketingDetailViewController::drawMoreCell(
    UITableView& table, const NSIndexPath&) {
    const double width = table.frame().size.width;
    std::weak_ptr<CircleMarketingDetailViewController> weak =
        sharedAs<CircleMarketingDetailViewController>();
    auto cell = table.dequeueReusableCellWithIdentifier("more_cell_id");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "more_cell_id");
        cell->setBackgroundColor(UIColor::whiteColor());
        auto box = UIView::create(Rect(0, 0, width, 60));
        box->setBackgroundColor(UIColor::clear());
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // Centred: a table 300 wide puts the button at (300 - 150) / 2 = 75.
        button->setFrame(Rect((width - 150) / 2, 15, 150, 30));
        button->setTitle("查看更多活动详情", UIControlStateNormal);
        button->setTitleColor(UIColor::fromHex(0x3678b5), UIControlStateNormal);
        button->titleLabel()->setFont(TpvCommonUtils::fontWithSize(18));
        button->addTarget(
            weak,
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->lookMore();
            },
            UIControlEventTouchUpInside);
        box->addSubview(button);
        cell->contentView()->addSubview(box);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> CircleMarketingDetailViewController::drawCirleMarketingDetailCell(
    UITableView& table, const NSIndexPath& indexPath) {
    // The same function answers the table's height question, so the line that fill draws falls on
    // the row's bottom edge.
    const double height = calculateCellHeight(indexPath);
    auto cell = std::dynamic_pointer_cast<CircleMarketingDetailViewCell>(
        table.dequeueReusableCellWithIdentifier("CIRCLEMARKETING_CELL"));
    if (!cell)
        cell = BaseTextBoardCell::make<CircleMarketingDetailViewCell>("CIRCLEMARKETING_CELL");
    // Rows 2 to 6 become 0 to 4, the range of the three lists used below.
    const int i = indexPath.row - 2;
    // The time row is answered by eventDates, which keeps the null entry in kRowFields from being
    // read.
    const std::string value = indexPath.row == 3 ? eventDates() : eventText(kRowFields[i]);
    cell->fill(eventImages[i], eventTitles[i], value, height);
    return cell;
}


// ---- Bottom bar ----

void CircleMarketingDetailViewController::addBottomView() {
    const Size screen = GlobalInfo::getDeviceSize();
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    const double W = view()->frame().size.width;
    // One 44 is the bar's own height. On a screen 480 high with a status bar of 20 the bar starts
    // at 480 - 88 - 20 = 372.
    bottomView = UIView::create(Rect(0, screen.height - 44 - 44 - statusBar, W, 44));
    bottomView->setBackgroundColor(UIColor::pattern(imageNamed("bottomBg.png")));
    std::weak_ptr<CircleMarketingDetailViewController> weak =
        sharedAs<CircleMarketingDetailViewController>();
    auto label = [&](const std::string& text, const Rect& frame) {
        auto l = UILabel::create(frame);
        l->setText(text);
        l->setBackgroundColor(UIColor::clear());
        l->setFont(UIFont::systemFont(15));
        l->setTextColor(UIColor::fromHex(0x666666));
        bottomView->addSubview(l);
        return l;
    };
    auto icon = [&](const char* name, const Rect& frame) {
        auto v = std::make_shared<UIImageView>(imageNamed(name));
        v->setFrame(frame);
        bottomView->addSubview(v);
        return v;
    };
    // These buttons have no title or picture; they are tap areas laid over an icon and its label.
    // The action is a member pointer, called only while the screen is alive.
    auto button = [&](const Rect& frame, void (CircleMarketingDetailViewController::*action)()) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(frame);
        b->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
        bottomView->addSubview(b);
    };
    auto voteIcon = icon("information_vote.png", Rect(13, 9.5, 25, 20));
    auto voteLabel = label("投票", Rect(voteIcon->frame().maxX() + 8, 9.5, 90, 25));
    // Covers 13 to 128, so it ends before the next tap area begins at 132.
    button(Rect(13, 9.5, 25 + 90, 25), &CircleMarketingDetailViewController::vote);
    auto commentIcon = icon("information_comment.png", Rect(132, 9.5, 25, 25));
    commentLabel = label("讨论", Rect(commentIcon->frame().maxX() + 8, 9.5, 90, 25));
    button(Rect(132, 9.5, 25 + 90, 25), &CircleMarketingDetailViewController::comment);
    // Sharing is laid out from the right edge, so the text is measured first. With W 320 and a
    // text 30 wide, the label starts at 275, the icon at 247, and the button runs from 247 to 305,
    // where the label ends.
    const double textWidth = CommonMethod::sizeWithText("分享", UIFont::systemFont(15)).width;
    auto shareLabel = label("分享", Rect(W - 15 - textWidth, 8, textWidth, 25));
    auto shareIcon =
        icon("information_share.png", Rect(shareLabel->frame().origin.x - 28, 8, 20, 29));
    button(Rect(shareIcon->frame().origin.x, 0, textWidth + 28, 44),
           &CircleMarketingDetailViewController::share);
    (void)voteLabel;
    view()->addSubview(bottomView);
}

void CircleMarketingDetailViewController::vote() {
    CommonMethod::pushViewController(std::make_shared<CirleMarketingVoteViewController>(
                                         MOC, sharedAs<tpvlib::TpvRootViewController>(), eventId),
                                     true);
}

void CircleMarketingDetailViewController::comment() {
    auto screen = std::make_shared<CircleMarketingEventCommentViewController>(
        MOC, sharedAs<tpvlib::TpvRootViewController>(),
        CircleMarketingEventCommentViewController::kEventComment, eventId);
    screen->setDelegate(sharedAs<CircleMarketingDetailViewController>());
    CommonMethod::pushViewController(screen, true);
}

void CircleMarketingDetailViewController::share() {
    // Shares nothing yet: it shows a notice that the function is still being made. The empty
    // delegate means nobody is told when the notice closes.
    auto alert = std::make_shared<UIAlertView>(
        TpvTextPool::textForKey("commonWarning"), "制作中，敬请期待",
        std::weak_ptr<UIAlertViewDelegate>(), TpvTextPool::textForKey("sureTitle"));
    alert->show();
}

void CircleMarketingDetailViewController::lookMore() {
    // The description is read at the time of the tap, so it comes from the list's entry until the
    // detail has replaced it, and is empty without an event.
    CommonMethod::pushViewController(std::make_shared<CircleMarketingMoreDetailViewController>(
                                         MOC, eventText("eventDescription")),
                                     true);
}

// ---- Title row and sign-up ----

void CircleMarketingDetailViewController::circleMarketingDetailTitleCellLeftButtonClicked(
    CircleMarketingDetailTitleCell&, UIButton&) {
    CommonMethod::pushViewController(std::make_shared<CircleMarketingMemberListViewController>(
                                         MOC, sharedAs<tpvlib::TpvRootViewController>(), eventId),
                                     true);
}

void CircleMarketingDetailViewController::circleMarketingDetailTitleCellRightButtonClicked(
    CircleMarketingDetailTitleCell&, UIButton&) {
    // The window is held in applyWindow until one of the two dismiss callbacks below releases it.
    // It is given the event before it is shown.
    applyWindow = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kFormType);
    applyWindow->setApplyDelegate(sharedAs<CircleMarketingDetailViewController>());
    applyWindow->updateInfo(eventList);
    applyWindow->show();
}

void CircleMarketingDetailViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) {
    applyWindow.reset();
    // Only this callback sends anything; the cancel one just lets the window go.
    loadSubmitApplyData(1, false, applyList);
}

void CircleMarketingDetailViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&) {
    applyWindow.reset();
}

void CircleMarketingDetailViewController::loadSubmitApplyData(
    std::int32_t, bool, const std::vector<std::shared_ptr<datastore::EventApplyList>>& list) {
    // An empty list is still sent, as an empty array, so a sign-up without questions goes through
    // the same path.
    platform::Value entries = platform::Value::array();
    for (const auto& item : list) {
        // A question or an answer the server left out travels as the empty text.
        entries.append(
            platform::Value::dictionary({{"applyId", item->applyId()},
                                         {"applyResult", item->applyResult().value_or("")},
                                         {"applyTitle", item->applyTitle().value_or("")}}));
    }
    platform::Value special = eventSpecial({{"eventId", eventId}, {"applyList", entries}});
    const std::string url = eventPostURL("SubmitEventApplyInfo");
    const std::string body = eventEnvelope(special);
    // Marks the request as a sign-up, so that its answer reaches the branch of connectDone that
    // shows the success alert and reloads.
    currentType = datastore::SUBMIT_APPLY_TY;
    setupAsyncConnectorForUrl(url, currentType)
        ->post(url, platform::Bytes(body.begin(), body.end()));
}

void CircleMarketingDetailViewController::popupSuccessAlertView() {
    // Kept in a member while on show and released in CustomeAlertViewDismiss.
    successAlert = CustomeAlertView::create();
    successAlert->setDelegate(sharedAs<CircleMarketingDetailViewController>());
    // One sentence is cut into pieces, each with its own colour, so that the part about waiting
    // for approval stands out. Their order in the array is the order of the sentence.
    auto tip = [](const char* text, const char* colour) {
        return platform::Value::dictionary({{"tip", text}, {"color", colour}});
    };
    successAlert->updateInfoWithColor(platform::Value::dictionary(
        {{"title", "报名成功"},
         {"tipArray", platform::Value::array(
                          {tip("您的报名已成功,", "0x979797"), tip("请等待管理员审核", "0xe83e0b"),
                           tip("，审核通过后，我们会通过私信的方式通知您！", "0x979797")})}}));
    successAlert->show();
}

void CircleMarketingDetailViewController::CustomeAlertViewDismiss(
    const std::shared_ptr<CustomeAlertView>&) {
    successAlert.reset();
}

// ---- Pictures ----

void CircleMarketingDetailViewController::clickedImageWithImage(UIImageView*) {
    // Without a strip or pictures there is nothing to open. The page index is signed, so it is
    // held at 0 or above before the cast; -1 would otherwise become a huge index.
    if (!imageWallScrollView || numberImagesForImageViewer() == 0) return;
    // Every picture, full screen over this screen, from the one on show.
    ImageViewer::presentOver(*this, sharedAs<CircleMarketingDetailViewController>(),
                             static_cast<std::size_t>(
                                 std::max<std::int32_t>(0, imageWallScrollView->currentPageIndex)));
}

const std::vector<std::shared_ptr<datastore::EntityObject>>&
CircleMarketingDetailViewController::viewerPictures() const {
    // The strip keeps the first pictures it was given; the viewer goes through the same ones.
    if (imageWallScrollView && !imageWallScrollView->imageListArray.empty())
        return imageWallScrollView->imageListArray;
    // Used while the strip has not been built or has no pictures. Both returns are references to
    // members, so a caller must not keep one across a change of the pictures.
    return imageArray;
}

std::string CircleMarketingDetailViewController::imageURLAtIndex(std::size_t index) const {
    const auto& pictures = viewerPictures();
    // An index past the end or an empty place gives an empty address instead of reading outside
    // the list.
    if (index >= pictures.size() || !pictures[index]) return {};
    return platform::strings::percentEscape(ImageWallScrollView::tileURL(*pictures[index]));
}

}  // namespace application
