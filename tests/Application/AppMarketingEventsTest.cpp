// The marketing event screens against the stand-in application server, driven as a member
// would: the event detail by id (rows, dates, the sign-up button by status and end time), the
// sign-up form in the shared popup and its submit, the votes and the vote form (with the pop
// after the banner, also when another banner is up), the comments (posted, listed, a failed
// post not sent again), and the member grid.

#include <map>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewCell.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewCell.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMemberListViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMoreDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteCommitViewController.h"
#include "Application/Project/Controller/CircleMarketing/CirleMarketingVoteViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/FileUtils.h"
#include "Application/Project/Utils/NSDateUtils.h"
#include "Application/UI/ImageViewer.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/foundation/Dates.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

// Event detail reply with the two values that the tests vary, the sign-up status and the end time;
// the end is pasted in unescaped, so it must hold no quotes. The questions come with applyId 2
// before 1, and the first has an answer while the second has none, so the form's sorting and its
// handling of a missing answer both show. Some tests replace the image list or the question list
// by searching for its exact text, so a change here must be carried over to them.
std::string detailReply(int status, const std::string& end) {
    return R"({"code":"200","content":{"eventId":7,"eventTitle":"Spring fair","applyCount":3,)"
           R"("applyStatus":)" +
           std::to_string(status) + R"(,"startTimeStr":"2014-05-01 09:00","endTimeStr":")" + end +
           R"(","param1":"Growth","param2":"Meet","param3":"Members","eventAddress":"Hall 2",)"
           R"("eventDescription":"<p>All</p>","imageList":[{"imageUrl":"http://img/a.jpg"}],)"
           R"("applyList":[{"applyId":2,"applyTitle":"Phone","applyResult":"555"},)"
           R"({"applyId":1,"applyTitle":"Name"}]}})";
}

// Fixture for the event screens. A test sets the server's reply for a path, opens a screen, and
// lets waitFor() run the loop until the requests have arrived and their replies have been handled,
// after which it can check the screen and what was sent.
class AppMarketingEventsTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // The entities must be registered before any test inserts event objects into a context.
        datastore::EntityModel::registerEntities();
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        // CommonMethod is a single shared object, so the root set here outlives the test unless it
        // is cleared again. TearDown does that before the base class takes the screens down.
        CommonMethod::getInstance().setNavigationRootViewController(home);
    }
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppScreenTest::TearDown();
    }
    // The special part of a GET's envelope or of a POST's body.
    static Value special(const Request& r) {
        const std::string json =
            r.method == "GET" ? r.queryValue("ReqContent").value_or("") : r.body;
        return Value::fromJSON(json).value_or(Value())["special"];
    }
    // Copies the matching requests in the order they are listed by the server, so index 0 is the
    // first since the last clearRequests().
    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Waits in two steps: first until n requests for the path have arrived, then until the top
    // screen has no open connection left, which means that the replies were taken in. n is the
    // total since the last clearRequests(), not the number of further requests. The top screen is
    // looked up again on each check, because a reply may push or pop screens; a top screen of
    // another type counts as idle.
    bool waitFor(const std::string& path, std::size_t n) {
        return loop().runUntil([&] {
            return requestsTo(path).size() >= n;
        }) && loop().runUntil([&] {
            auto top =
                std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(nav->topViewController());
            return !top || top->connDic.empty();
        });
    }
    // Opens the detail of event 7 by its id with this reply. The request count is checked before
    // the connections, as a screen that has not yet sent anything could also have none open.
    std::shared_ptr<CircleMarketingDetailViewController> openDetail(const std::string& reply) {
        server.route("GET", "/EventService/GetEventDetail", Reply::json(reply));
        // The request goes out at creation; its reply, handled before the first appearance,
        // spares that appearance a second one.
        auto screen = CircleMarketingDetailViewController::create(moc, home, 7, 0);
        EXPECT_TRUE(loop().runUntil([&] {
            return requestsTo("/EventService/GetEventDetail").size() >= 1 &&
                   screen->connDic.empty();
        }));
        push(screen);
        ui.layout();
        return screen;
    }
    std::shared_ptr<CircleMarketingDetailTitleCell> titleCell() {
        return ui.find<CircleMarketingDetailTitleCell>();
    }
};

// Runs the reply through five pairs of status and end time. The clock stands at 2013-12-08, so an
// end on 2013-12-01 is past and hides the button, while the ends in 2014 leave it visible.
// Statuses 1 and 2 change its title and stop it from taking taps.
TEST_F(AppMarketingEventsTest, DetailByIdShowsTheReplyAndTheSignUpButtonByStatusAndEndTime) {
    // A start and an end on the same day give one date; different days are joined by "~". An end
    // that cannot be read as a time is shown as it came, so "soon" gives "2014-05-01~soon".
    struct Case {
        int status;
        const char* end;
        const char* title;  // of the right button; "" when it is hidden
        const char* dates;
    } cases[] = {
        {0, "2014-05-01 17:00", "报名参加", "2014-05-01"},
        {1, "2014-05-03 17:00", "已报名", "2014-05-01~2014-05-03"},
        {2, "2014-05-03 17:00", "已审核", "2014-05-01~2014-05-03"},
        {0, "2013-12-01 17:00", "", "2014-05-01~2013-12-01"},  // ended before the clock's now
        {0, "soon", "报名参加", "2014-05-01~soon"},            // an unreadable end is not past
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end + std::string(" ") + std::to_string(c.status));
        server.clearRequests();
        // A fresh context for each case keeps the event stored by the previous reply from being
        // found under the same id 7.
        moc = platform::ManagedObjectContext::create();
        // Month-day texts made elsewhere in between leave the end-time check to its own pattern.
        EXPECT_EQ(NSDateUtils::defaultDateWipeYearWithType(platform::fromUnix(1386466867.0), 0)
                      .find("2013"),
                  std::string::npos);
        auto screen = openDetail(detailReply(c.status, c.end));
        const auto r = requestsTo("/EventService/GetEventDetail");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(special(r[0])["eventId"].intValue(), 7);
        EXPECT_EQ(screen->title(), "活动详情");
        for (const char* text : {"Spring fair", "Growth"})
            EXPECT_TRUE(ui.isTextVisible(text)) << text;
        EXPECT_EQ(screen->eventDates(), c.dates);
        EXPECT_EQ(screen->eventText("eventAddress"), "Hall 2");
        auto cell = titleCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->leftButton->isHidden());
        if (*c.title) {
            EXPECT_FALSE(cell->rightButton->isHidden());
            EXPECT_EQ(cell->rightButton->currentTitle(), c.title);
            EXPECT_EQ(cell->rightButton->isUserInteractionEnabled(), c.status == 0);
        } else {
            EXPECT_TRUE(cell->rightButton->isHidden());
        }
        // The strip took the detail's picture.
        ASSERT_EQ(screen->imageArray.size(), 1u);
        EXPECT_EQ(screen->imageURLAtIndex(0), "http://img/a.jpg");
        // A later appearance does not ask again once a reply was handled.
        screen->viewWillAppear(false);
        loop().runUntilIdle();
        EXPECT_EQ(requestsTo("/EventService/GetEventDetail").size(), 1u);
        nav->popToRootViewControllerAnimated(false);
    }
}

// Each of the five detail rows shows its icon beside its title: the screen's pixels where the
// icon stands hold its glyph, on the row's white.
TEST_F(AppMarketingEventsTest, TheFiveDetailRowsShowTheirIcons) {
    auto screen = openDetail(detailReply(0, "2014-05-01 17:00"));
    auto table = screen->tableView;
    for (int row = 2; row <= 6; ++row) {
        SCOPED_TRACE(row);
        // Brings the row on screen first, since the check reads drawn pixels and a row outside the
        // visible part would have neither a cell nor pixels.
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                      UITableViewScrollPosition::Middle, false);
        ui.layout();
        auto cell = std::dynamic_pointer_cast<CircleMarketingDetailViewCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        // The rectangle is converted to window coordinates, because the picture it is checked
        // against shows the whole screen.
        const Rect icon = cell->iconView->convertRectToView(cell->iconView->bounds(), nullptr);
        EXPECT_EQ(icon.size, Size(18, 18));
        const auto shot = UIViewRenderer::renderScreen(2);
        ASSERT_TRUE(shot);
        int ink = 0;
        // The screen is drawn at scale 2, so half-point steps visit each pixel once: an icon of 18
        // by 18 points gives 36 x 36 = 1296 samples. More than 60 of them must be darker than 180
        // in all three channels, which a blank white row cannot reach.
        for (double y = icon.minY(); y < icon.maxY(); y += 0.5)
            for (double x = icon.minX(); x < icon.maxX(); x += 0.5) {
                const auto p = testing::pixelAtPoint(*shot, {x, y});
                ink += p.r < 180 && p.g < 180 && p.b < 180;
            }
        EXPECT_GT(ink, 60) << "no icon drawn beside " << cell->titleLabel->text();
    }
}

// Follows a tap from the picture strip into the full-screen viewer. The three pictures have widths
// of 60, 80 and 100, so the width of the image on a page tells which picture was loaded there,
// whatever the order of loading.
TEST_F(AppMarketingEventsTest, ThePictureViewerPagesThroughEveryPictureFromTheOneTapped) {
    // Three pictures of different widths, served by the stand-in.
    const int widths[] = {60, 80, 100};
    std::map<std::string, int> widthOf;
    std::string list;
    for (int i = 0; i < 3; ++i) {
        const auto png = *platform::graphics::ImageIO::encodePNG(*platform::graphics::Image::filled(
            platform::graphics::Color::fromRGB8(200, 40 * i, 20), widths[i], 40));
        const std::string path = "/pics/fair" + std::to_string(i) + ".png";
        server.route("GET", path,
                     Reply::text(std::string(png.begin(), png.end()), 200, "image/png"));
        widthOf[server.url(path)] = widths[i];
        list += std::string(i ? "," : "") + R"({"imageUrl":")" + server.url(path) + R"("})";
    }
    std::string reply = detailReply(0, "2014-05-01 17:00");
    const std::string old = R"([{"imageUrl":"http://img/a.jpg"}])";
    // Swaps the single picture of the reply for the three served ones. The searched text must
    // match detailReply() to the letter; if it is not found, replace() throws for a position past
    // the end.
    reply.replace(reply.find(old), old.size(), "[" + list + "]");
    auto screen = openDetail(reply);
    ASSERT_TRUE(screen->imageWallScrollView);
    ASSERT_EQ(screen->imageArray.size(), 3u);
    ASSERT_EQ(screen->numberImagesForImageViewer(), 3u);

    // The member swipes the strip to its second picture and taps it.
    auto wall = screen->imageWallScrollView;
    // One width of the strip is one page, so this offset stands for the second picture, index 1.
    ui.scrollTo(wall->scrollView, Point(wall->frame().size.width, 0), Point(-1, 0));
    ui.settle(0.5);
    ASSERT_EQ(wall->currentPageIndex, 1);
    ui.tap(wall);
    ui.settle(0.5);
    auto browserNav =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(browserNav);
    auto viewer = std::dynamic_pointer_cast<ImageViewer>(browserNav->topViewController());
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->pages.size(), 3u);
    EXPECT_EQ(viewer->currentPageIndex, 1u);
    // Gives 0 while a page has no image yet. Pictures arrive over the network, so the test runs
    // the loop until the width is above 0 before it compares it.
    auto shownWidth = [&](std::size_t page) {
        auto image = viewer->pages[page]->image();
        return image ? image->size().width : 0.0;
    };
    // How much of a page the member sees across.
    const double W = viewer->scrollView->bounds().size.width;
    // Measures the part of a page inside the visible screen. A page fully in view gives W and its
    // neighbours 0, so a viewer that stopped between two pages would be noticed even if its index
    // were right.
    auto seenAcross = [&](std::size_t page) {
        return ui.visibleRect(*viewer->pages[page]).size.width;
    };
    ASSERT_TRUE(loop().runUntil([&] { return shownWidth(1) > 0; }));
    EXPECT_EQ(shownWidth(1), widthOf[screen->imageURLAtIndex(1)]);
    EXPECT_EQ(seenAcross(1), W);
    EXPECT_EQ(seenAcross(0), 0);

    // A swipe in the viewer brings the third picture.
    ui.scrollTo(viewer->scrollView, Point(W * 2 - W / 3, 0), Point(1, 0));
    ui.settle(0.5);
    EXPECT_EQ(viewer->currentPageIndex, 2u);
    ASSERT_TRUE(loop().runUntil([&] { return shownWidth(2) > 0; }));
    EXPECT_EQ(shownWidth(2), widthOf[screen->imageURLAtIndex(2)]);
    EXPECT_EQ(seenAcross(2), W);
    EXPECT_EQ(seenAcross(1), 0);
    testing::ScreenShots::captureIfRequested("EventDetail_PictureViewerThirdPicture");

    // The member sees the way back: the bar's Back title stands out light on the black bar.
    ASSERT_TRUE(viewer->leftButton);
    const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    const Rect back = viewer->leftButton->convertRectToView(viewer->leftButton->bounds(), nullptr);
    // Counts nearly white pixels within the Back button. At scale 1 a pixel is a point, so the
    // button's rectangle can be used directly; the left edge is held at 0 in case the button
    // reaches beyond the screen. More than 8 light pixels are taken as a visible title.
    int light = 0;
    for (int y = int(back.minY()); y < int(back.maxY()); ++y)
        for (int x = std::max(0, int(back.minX())); x < int(back.maxX()); ++x) {
            const auto p = shot->pixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
        }
    EXPECT_GT(light, 8);

    viewer->back();
    ui.settle(0.5);
    EXPECT_FALSE(nav->presentedViewController());
}

// The list entry has two pictures and the detail reply three, in different colours. The strip
// keeps showing the entry's two, so the viewer must open on those as well. Index 1 would be green
// in the entry's list and blue in the reply's, which makes a mix-up of the two lists visible in
// the drawn screen.
TEST_F(AppMarketingEventsTest, AnEventListedWithPicturesShowsTheStripsPicturesInTheViewer) {
    // The list entry's two pictures (red, green) and the detail reply's three others (blue).
    auto servePicture = [&](const std::string& path, int r, int g, int b) {
        const auto png = *platform::graphics::ImageIO::encodePNG(*platform::graphics::Image::filled(
            platform::graphics::Color::fromRGB8(r, g, b), 60, 40));
        server.route("GET", path, Reply::text(std::string(png.begin(), png.end()), 200, "image/png"));
        return server.url(path);
    };
    auto entry = moc->insert<datastore::EventList>(datastore::EventList::kEntityName);
    entry->setEventId(7);
    entry->setEventTitle("From the list");
    // The second value is the green part and also picks the red one: 0 gives red (220, 0, 0), and
    // 200 gives green (0, 200, 0).
    for (const auto& [path, g] : {std::pair{"/pics/list0.png", 0}, std::pair{"/pics/list1.png", 200}}) {
        auto picture =
            moc->insert<datastore::EventImageList>(datastore::EventImageList::kEntityName);
        picture->setImageUrl(servePicture(path, g ? 0 : 220, g, 0));
        entry->addEventImageListObject(picture);
    }
    std::string list;
    for (int i = 0; i < 3; ++i)
        list += std::string(i ? "," : "") + R"({"imageUrl":")" +
                servePicture("/pics/detail" + std::to_string(i) + ".png", 0, 0, 220) + R"("})";
    std::string reply = detailReply(0, "2014-05-03 17:00");
    const std::string old = R"([{"imageUrl":"http://img/a.jpg"}])";
    reply.replace(reply.find(old), old.size(), "[" + list + "]");
    server.route("GET", "/EventService/GetEventDetail", Reply::json(reply));

    // Opened from the list's first tab: the strip shows the entry's pictures at once, and the
    // detail reply comes after.
    auto screen = CircleMarketingDetailViewController::create(moc, home, entry, 0);
    push(screen);
    ASSERT_TRUE(waitFor("/EventService/GetEventDetail", 1));
    ui.layout();
    auto wall = screen->imageWallScrollView;
    ASSERT_TRUE(wall);
    ASSERT_EQ(wall->imageListArray.size(), 2u);

    // The second picture of the strip tapped.
    ui.scrollTo(wall->scrollView, Point(wall->frame().size.width, 0), Point(-1, 0));
    ui.settle(0.5);
    ASSERT_EQ(wall->currentPageIndex, 1);
    ui.tap(wall);
    ui.settle(0.5);
    auto browserNav =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(browserNav);
    auto viewer = std::dynamic_pointer_cast<ImageViewer>(browserNav->topViewController());
    ASSERT_TRUE(viewer);
    // Samples one pixel near the middle of a screen drawn at scale 1, where the full-screen
    // picture lies. If the drawing fails, it gives an empty colour that matches none of the
    // expected ones.
    auto centre = [&] {
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        return shot ? shot->pixel(160, 260) : platform::graphics::Rgba8{};
    };
    // Allows each channel to be off by less than 12, so small differences from drawing do not
    // count while red, green and blue stay far apart.
    auto isColour = [](platform::graphics::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) < 12 && std::abs(p.g - g) < 12 && std::abs(p.b - b) < 12;
    };
    // The member sees the green picture he tapped, full screen.
    ASSERT_TRUE(loop().runUntil([&] { return isColour(centre(), 0, 200, 0); })) << int(centre().b);
    testing::ScreenShots::captureIfRequested("EventDetail_ViewerOnTheListsPicture");
    EXPECT_EQ(viewer->pages.size(), 2u);

    // A swipe back brings the strip's first picture, the red one.
    const double W = viewer->scrollView->bounds().size.width;
    // Ends a third of a page from the first picture, so the paging has to finish the way back to
    // index 0.
    ui.scrollTo(viewer->scrollView, Point(W / 3, 0), Point(-1, 0));
    ui.settle(0.5);
    EXPECT_EQ(viewer->currentPageIndex, 0u);
    EXPECT_TRUE(loop().runUntil([&] { return isColour(centre(), 220, 0, 0); }));
    viewer->back();
    ui.settle(0.5);
}

// Goes through the four actions of the bottom bar on one detail screen and comes back from each
// page before the next. The replies for the votes and the comments are set before their screens
// open, because these screens ask for their lists by themselves.
TEST_F(AppMarketingEventsTest, BottomBarAndDescriptionPage) {
    auto screen = openDetail(detailReply(0, "2014-05-03 17:00"));
    // Share only says it is not ready.
    screen->share();
    auto alert = ui.topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), std::optional<std::string>("制作中，敬请期待"));
    ui.pressAlertButton(0);
    ui.settle(0.5);
    // The description, without its scripts.
    screen->lookMore();
    ui.settle(0.5);
    auto more = std::dynamic_pointer_cast<CircleMarketingMoreDetailViewController>(
        nav->topViewController());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->title(), "更多详情");
    EXPECT_EQ(more->content, "<p>All</p>");
    // The description is HTML from the server, so the page that shows it must keep scripts
    // switched off.
    EXPECT_FALSE(more->webview->javaScriptEnabled());
    nav->popViewControllerAnimated(false);
    // Votes and discussion open for the event shown.
    server.route("GET", "/EventService/GetEventVoteList",
                 Reply::json(R"({"code":"200","content":{"eventList":[]}})"));
    screen->vote();
    ui.settle(0.5);
    auto votes =
        std::dynamic_pointer_cast<CirleMarketingVoteViewController>(nav->topViewController());
    ASSERT_NE(votes, nullptr);
    EXPECT_EQ(votes->eventID, 7);
    ASSERT_TRUE(waitFor("/EventService/GetEventVoteList", 1));
    nav->popViewControllerAnimated(false);
    server.route("GET", "/EventService/GetEventCommentList",
                 Reply::json(R"({"code":"200","content":{"eventList":[]}})"));
    screen->comment();
    ui.settle(0.5);
    auto comments = std::dynamic_pointer_cast<CircleMarketingEventCommentViewController>(
        nav->topViewController());
    ASSERT_NE(comments, nullptr);
    // Type 2 marks comments on an event; the paramId beside it is then the event's id.
    EXPECT_EQ(comments->commentType, 2);
    EXPECT_EQ(comments->paramId, 7);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", 1));
}

// autoLoaded records whether a reply was handled, not whether it was a good one. The counts follow
// from it: request 1 on creation and request 2 on the first appearance, both failing with 503;
// request 3 gets an error reply that still counts as handled; the last appearance sends none.
TEST_F(AppMarketingEventsTest, AppearancesAskAgainOnlyUntilAReplyWasHandled) {
    // A transport failure: the next appearance asks again; an error reply: it does not.
    server.route("GET", "/EventService/GetEventDetail", Reply::text("busy", 503));
    auto screen = CircleMarketingDetailViewController::create(moc, home, 7, 0);
    ASSERT_TRUE(loop().runUntil([&] {
        return requestsTo("/EventService/GetEventDetail").size() >= 1 && screen->connDic.empty();
    }));
    EXPECT_FALSE(screen->autoLoaded);
    // Creation alone made the first request, and its failure left autoLoaded false, so the
    // appearance must ask again.
    push(screen);  // the first appearance asks again
    ASSERT_TRUE(waitFor("/EventService/GetEventDetail", 2));
    EXPECT_EQ(bannerText(), "The operation failed. Please try again.");
    EXPECT_FALSE(screen->autoLoaded);
    server.route("GET", "/EventService/GetEventDetail", Reply::json(R"({"code":"500"})"));
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitFor("/EventService/GetEventDetail", 3));
    EXPECT_TRUE(screen->autoLoaded);
    screen->viewWillAppear(false);
    loop().runUntilIdle();
    EXPECT_EQ(requestsTo("/EventService/GetEventDetail").size(), 3u);
}

// From the second tab the entry's own title, theme and picture must stay, although the detail
// reply has other values for them. The reply is handled before the screen is pushed, so the
// missing "Spring fair" cannot be put down to a reply still on its way.
TEST_F(AppMarketingEventsTest, OpenedFromTheSecondListTabKeepsShowingTheListEntry) {
    auto entry = moc->insert<datastore::EventList>(datastore::EventList::kEntityName);
    entry->setEventId(7);
    entry->setEventTitle("From the list");
    entry->setEventTheme("List theme");
    auto picture = moc->insert<datastore::EventImageList>(datastore::EventImageList::kEntityName);
    picture->setImageUrl("http://img/list.jpg");
    entry->addEventImageListObject(picture);
    server.route("GET", "/EventService/GetEventDetail",
                 Reply::json(detailReply(0, "2014-05-03 17:00")));
    auto screen = CircleMarketingDetailViewController::create(moc, home, entry, 1);
    EXPECT_EQ(screen->currentType, datastore::LOAD_EVENT_DETAIL_2_TY);
    ASSERT_TRUE(loop().runUntil([&] {
        return requestsTo("/EventService/GetEventDetail").size() >= 1 && screen->connDic.empty();
    }));
    push(screen);
    EXPECT_TRUE(ui.isTextVisible("From the list"));
    EXPECT_TRUE(ui.isTextVisible("List theme"));
    EXPECT_FALSE(ui.isTextVisible("Spring fair"));
    ASSERT_EQ(screen->imageArray.size(), 1u);
    EXPECT_EQ(screen->imageURLAtIndex(0), "http://img/list.jpg");
}

// The whole way through the sign-up: form, answers, request, thanks, reload. The reply lists Phone
// (applyId 2) before Name (applyId 1), and both the form and the request must have them by
// applyId, Name first. The stored answer "555" is filled in and travels unchanged.
TEST_F(AppMarketingEventsTest, SignUpFormSendsTheAnswersInQuestionOrderThenThanksAndReloads) {
    auto screen = openDetail(detailReply(0, "2014-05-03 17:00"));
    server.route("POST", "/EventService/SubmitEventApplyInfo",
                 Reply::json(R"({"code":"200","content":{}})"));
    ui.tap(titleCell()->rightButton);
    ASSERT_NE(screen->applyWindow, nullptr);
    // A pointer of the test's own, because the screen drops applyWindow once the form has been
    // sent.
    auto popup = screen->applyWindow;
    EXPECT_EQ(popup->messageLabel()->text(), "报名信息");
    testing::ScreenShots::captureIfRequested("EventDetail_SignUpForm");
    ASSERT_EQ(popup->formCells().size(), 2u);
    EXPECT_EQ(popup->formCells()[0]->titleLabel->text(), "Name:");
    EXPECT_EQ(popup->formCells()[0]->valueTextField->text(), "");  // no stored answer
    EXPECT_EQ(popup->formCells()[1]->valueTextField->text(), "555");
    ASSERT_TRUE(ui.typeText(popup->formCells()[0]->valueTextField, "Ann"));
    ui.tap(popup->okButton());
    ASSERT_TRUE(waitFor("/EventService/SubmitEventApplyInfo", 1));
    EXPECT_EQ(screen->applyWindow, nullptr);

    const Value sent = special(requestsTo("/EventService/SubmitEventApplyInfo").at(0));
    EXPECT_EQ(sent["eventId"].intValue(), 7);
    EXPECT_EQ(sent["keyApiURL"].stringValue(), server.baseURL());
    ASSERT_EQ(sent["applyList"].size(), 2u);
    EXPECT_EQ(sent["applyList"][0]["applyId"].intValue(), 1);
    EXPECT_EQ(sent["applyList"][0]["applyTitle"].stringValue(), "Name");
    EXPECT_EQ(sent["applyList"][0]["applyResult"].stringValue(), "Ann");
    EXPECT_EQ(sent["applyList"][1]["applyResult"].stringValue(), "555");
    // Thanked, and the detail asked for again.
    ASSERT_NE(screen->successAlert, nullptr);
    EXPECT_TRUE(ui.isTextVisible("报名成功"));
    // The second request in total: the first came from opening the screen, this one from the
    // reload after the thanks.
    ASSERT_TRUE(waitFor("/EventService/GetEventDetail", 2));
}

// A question with neither title nor answer must show as empty text and be sent as empty text, not
// left out or sent as null. The server's refusal then shows that thanks and reload depend on the
// reply's code.
TEST_F(AppMarketingEventsTest, MissingQuestionTextsReadAndTravelAsEmptyTexts) {
    std::string reply = detailReply(0, "2014-05-03 17:00");
    // Cuts the reply off at the question list and closes it again with a single bare question; the
    // two closing braces end the content and the reply.
    const auto at = reply.find(R"("applyList":)");
    reply = reply.substr(0, at) + R"("applyList":[{"applyId":3}]}})";
    auto screen = openDetail(reply);
    server.route("POST", "/EventService/SubmitEventApplyInfo",
                 Reply::json(R"({"code":"500","content":{}})"));
    ui.tap(titleCell()->rightButton);
    auto popup = screen->applyWindow;
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->formCells().size(), 1u);
    EXPECT_EQ(popup->formCells()[0]->titleLabel->text(), ":");
    ui.tap(popup->okButton());
    ASSERT_TRUE(waitFor("/EventService/SubmitEventApplyInfo", 1));
    const Value sent = special(requestsTo("/EventService/SubmitEventApplyInfo").at(0));
    ASSERT_EQ(sent["applyList"].size(), 1u);
    // The type is checked apart from the value, as a null could also read as an empty string.
    EXPECT_TRUE(sent["applyList"][0]["applyTitle"].isString());
    EXPECT_EQ(sent["applyList"][0]["applyTitle"].stringValue(), "");
    EXPECT_EQ(sent["applyList"][0]["applyResult"].stringValue(), "");
    // Not taken in: no thanks and no reload.
    EXPECT_EQ(screen->successAlert, nullptr);
    loop().runUntilIdle();
    EXPECT_EQ(requestsTo("/EventService/GetEventDetail").size(), 1u);
}

// Cancel must close the popup and let go of it without a request to the submit path.
TEST_F(AppMarketingEventsTest, CancellingTheFormSendsNothing) {
    auto screen = openDetail(detailReply(0, "2014-05-03 17:00"));
    ui.tap(titleCell()->rightButton);
    ASSERT_NE(screen->applyWindow, nullptr);
    ui.tap(screen->applyWindow->cancelButton());
    loop().runUntilIdle();
    EXPECT_EQ(screen->applyWindow, nullptr);
    EXPECT_TRUE(requestsTo("/EventService/SubmitEventApplyInfo").empty());
}

// Three votes out of order and one of them for event 8, so the list has to sort by voteId and
// leave out the foreign one. A voteFlag of 1 means already voted. The options of a vote come in
// displayIndex, here with optionId 12 before 11, so their sorting shows too.
constexpr const char* kVotes =
    R"({"code":"200","content":{"eventList":[)"
    R"({"voteId":2,"voteTitle":"Venue","voteFlag":1,"eventId":7,"displayIndex":[]},)"
    R"({"voteId":1,"voteTitle":"Date","voteFlag":0,"eventId":7,"displayIndex":[)"
    R"({"optionId":12,"optionTitle":"Sat"},{"optionId":11,"optionTitle":"Fri"}]},)"
    R"({"voteId":3,"voteTitle":"Other","voteFlag":0,"eventId":8,"displayIndex":[]}]}})";

// Votes on the same question three times: accepted, refused, and accepted while another banner is
// up. In all three the form must go back to the list, and the list must ask for the votes again.
// In the third the form's own banner does not appear, so the way back must not depend on it.
TEST_F(AppMarketingEventsTest, VotesListAndTheFormPopsAfterTheBannerEvenWhenItCannotShow) {
    struct Case {
        bool otherBanner;
        const char* reply;
        const char* banner;
    } cases[] = {
        {false, R"({"code":"200"})", "提交成功！"},
        {false, R"({"code":"500"})", "提交失败！"},
        {true, R"({"code":"200"})", "Other"},  // the form still goes back
    };
    for (const Case& c : cases) {
        const bool otherBanner = c.otherBanner;
        SCOPED_TRACE(std::string(c.reply) + (otherBanner ? " another banner up" : ""));
        server.clearRequests();
        // Clears the banner left from the case before, which could otherwise block the banner of
        // this one.
        tpvlib::TpvUIUtils::resetForTesting();
        moc = platform::ManagedObjectContext::create();
        server.route("GET", "/EventService/GetEventVoteList", Reply::json(kVotes));
        server.route("POST", "/EventService/SubmitEventVoteOption", Reply::json(c.reply));
        auto list = std::make_shared<CirleMarketingVoteViewController>(moc, home, 7);
        push(list);
        ASSERT_TRUE(waitFor("/EventService/GetEventVoteList", 1));
        ui.layout();
        EXPECT_EQ(special(requestsTo("/EventService/GetEventVoteList")[0])["eventId"].intValue(),
                  7);
        EXPECT_TRUE(ui.isTextVisible("1. Date"));
        EXPECT_TRUE(ui.isTextVisible("2. Venue"));
        EXPECT_FALSE(ui.isTextVisible("3. Other"));  // another event's vote
        EXPECT_TRUE(ui.isTextVisible("已投票"));
        EXPECT_TRUE(ui.isTextVisible("未投票"));
        testing::ScreenShots::captureIfRequested("EventVotes");

        ui.tapText("2. Venue");  // voted: nothing opens
        ui.settle(0.5);
        EXPECT_EQ(nav->topViewController(), list);
        ui.tapText("1. Date");
        ui.settle(0.5);
        auto form = std::dynamic_pointer_cast<CircleMarketingVoteCommitViewController>(
            nav->topViewController());
        ASSERT_NE(form, nullptr);
        ui.layout();
        auto cell = ui.find<CircleMarketingVoteCommitCell>();
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->optionButtons.size(), 2u);
        EXPECT_EQ(cell->optionButtons[0]->currentTitle(), "Fri");  // optionId order
        // Two taps in a row check that the choice is single: "Fri" must take over from "Sat", and
        // the request below must carry 11, the optionId of "Fri".
        ui.tapText("Sat");
        ui.tapText("Fri");
        EXPECT_FALSE(cell->optionButtons[1]->isSelected());
        EXPECT_TRUE(cell->optionButtons[0]->isSelected());

        // Shown before the submit, so the form finds the place taken when its reply arrives.
        if (otherBanner) tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("Other", 1, true);
        ui.settle(0.5);
        ui.tapText("提交");
        ASSERT_TRUE(waitFor("/EventService/SubmitEventVoteOption", 1));
        const Value sent = special(requestsTo("/EventService/SubmitEventVoteOption")[0]);
        EXPECT_EQ(sent["optionId"].intValue(), 11);
        EXPECT_EQ(sent["voteId"].intValue(), 1);
        EXPECT_EQ(sent["eventId"].intValue(), 7);
        EXPECT_EQ(bannerText(), c.banner);
        // Time enough for the banner to go and for the form to be popped after it.
        ui.settle(3);
        // Back on the list, which asks for the votes again.
        EXPECT_EQ(nav->topViewController(), list);
        ASSERT_TRUE(waitFor("/EventService/GetEventVoteList", 2));
        // Lets late banners and animations run out before the next case resets the shared banner
        // state.
        ui.settle(5);
        nav->popToRootViewControllerAnimated(false);
    }
}

// The form's chosen option keeps its highlight whenever its table is drawn again: the colour
// under each option button, as drawn, after a reload of the table.
TEST_F(AppMarketingEventsTest, TheChosenOptionStaysHighlightedWhenTheFormsTableIsReloaded) {
    server.route("GET", "/EventService/GetEventVoteList", Reply::json(kVotes));
    auto list = std::make_shared<CirleMarketingVoteViewController>(moc, home, 7);
    push(list);
    ASSERT_TRUE(waitFor("/EventService/GetEventVoteList", 1));
    ui.layout();
    ui.tapText("1. Date");
    ui.settle(0.5);
    auto form = std::dynamic_pointer_cast<CircleMarketingVoteCommitViewController>(
        nav->topViewController());
    ASSERT_NE(form, nullptr);
    ui.layout();
    // The colour drawn at the left inside edge of each option's button, in option order.
    auto shownColours = [&] {
        ui.layout();
        std::vector<platform::graphics::Rgba8> out;
        auto cell = ui.find<CircleMarketingVoteCommitCell>();
        auto shot = UIViewRenderer::renderScreen(1.0);
        if (!cell || !shot) return out;
        for (const auto& button : cell->optionButtons) {
            const Rect r = button->convertRectToView(button->bounds(), nullptr);
            // Three points in from the left at half height lies on the button's background, clear
            // of a centred title, so the colour read is the highlight itself.
            out.push_back(testing::pixelAtPoint(*shot, Point(r.minX() + 3, r.midY())));
        }
        return out;
    };
    const platform::graphics::Rgba8 chosen{0xe8, 0x3e, 0x0b, 0xff};
    const platform::graphics::Rgba8 plain{0xcc, 0xcc, 0xcc, 0xff};
    auto before = shownColours();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_TRUE(testing::near(before[0], plain, 6));
    EXPECT_TRUE(testing::near(before[1], plain, 6));

    ui.tapText("Sat");
    EXPECT_EQ(form->optID, 12);
    // The first pass checks the highlight straight after the tap, the second after a reload. The
    // choice lives in the form's optID and must be put back on the button when the cell is made
    // again.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        if (reload) form->tableView->reloadData();
        auto shown = shownColours();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(testing::near(shown[0], plain, 6));   // Fri
        EXPECT_TRUE(testing::near(shown[1], chosen, 6));  // Sat
    }
    // A tap after the reload moves the highlight as before.
    ui.tapText("Fri");
    EXPECT_EQ(form->optID, 11);
    auto moved = shownColours();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_TRUE(testing::near(moved[0], chosen, 6));
    EXPECT_TRUE(testing::near(moved[1], plain, 6));
}

// Comment list reply with count comments, numbered upwards from first: comments(1, 3) gives the
// ids 1, 2 and 3 with the texts "Text 1" to "Text 3". The oldest comes first, so a list that shows
// the newest on top must have sorted them. A count of 0 gives a valid reply with an empty list.
std::string comments(int first, int count) {
    std::string list;
    for (int i = first; i < first + count; ++i) {
        if (!list.empty()) list += ",";
        list += R"({"commentId":)" + std::to_string(i) + R"(,"userId":5,"userName":"U)" +
                std::to_string(i) + R"(","content":"Text )" + std::to_string(i) +
                R"(","createTime":"2013-12-01"})";
    }
    return R"({"code":"200","content":{"eventList":[)" + list + "]}}";
}

// Keeps the reported counts in order, so a test can check both their values and how often the
// screen reported one.
class CountSpy : public CircleMarketingEventCommentViewControllerDelegate {
  public:
    void updateCommentCount(std::int32_t count) override { counts.push_back(count); }
    std::vector<int> counts;
};

// One long run through the comment screen: load, accepted post, failed post, sending again on the
// next appearance, and a pull to refresh. The steps build on each other, since the request counts
// in waitFor() go on from the start of the test.
TEST_F(AppMarketingEventsTest, CommentsListedNewestFirstPostedAndAFailedPostSentOnTheNextLoad) {
    // The whole phone screen: the comment bar stands where the phone's full height has it.
    window()->setFrame(UIScreen::mainScreen().bounds());
    server.route("GET", "/EventService/GetEventCommentList", Reply::json(comments(1, 3)));
    auto spy = std::make_shared<CountSpy>();
    auto screen = std::make_shared<CircleMarketingEventCommentViewController>(
        moc, home, CircleMarketingEventCommentViewController::kEventComment, 7);
    screen->setDelegate(spy);
    push(screen);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", 1));
    ui.layout();
    const Value asked = special(requestsTo("/EventService/GetEventCommentList")[0]);
    EXPECT_EQ(asked["eventId"].intValue(), 7);
    EXPECT_EQ(asked["commentType"].intValue(), 2);
    // The footer takes a row of its own, so the row count is the number of comments plus one;
    // after the accepted post it must be 5.
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 4);  // three and the footer
    EXPECT_TRUE(ui.isTextVisible("Text 3"));
    testing::ScreenShots::captureIfRequested("EventComments");
    {
        auto top = std::dynamic_pointer_cast<CircleMarketingEventCommentViewCell>(
            screen->tableView->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->nameLabel->text(), "U3");  // highest commentId first
        EXPECT_EQ(top->contentLabel->text(), "Text 3");
        EXPECT_EQ(top->composLabel->text(), "");  // the commenter is not stored locally
    }

    // A post that is taken in: the count at once, the list again after the banner.
    server.route("POST", "/EventService/SubmitEventComment",
                 Reply::json(R"({"code":"200","commentCount":4})"));
    server.route("GET", "/EventService/GetEventCommentList", Reply::json(comments(1, 4)));
    // The member taps the bar's "发布评论".
    auto tapBar = [&] {
        auto reached = std::dynamic_pointer_cast<UIButton>(ui.tapText("发布评论"));
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(reached->isDescendantOfView(screen->commentView.get()));
    };
    tapBar();
    ASSERT_NE(screen->applyWindow, nullptr);
    ASSERT_TRUE(ui.typeText(screen->applyWindow->textView(), "Nice"));
    ui.tap(screen->applyWindow->okButton());
    ASSERT_TRUE(waitFor("/EventService/SubmitEventComment", 1));
    const Value posted = special(requestsTo("/EventService/SubmitEventComment")[0]);
    EXPECT_EQ(posted["content"].stringValue(), "Nice");
    EXPECT_EQ(posted["commentType"].intValue(), 2);
    EXPECT_EQ(posted["eventId"].intValue(), 7);
    // Taken from commentCount in the reply to the post and reported at once, before the list has
    // been loaded again.
    EXPECT_EQ(spy->counts, std::vector<int>{4});
    EXPECT_EQ(bannerText(), "提交成功！");
    ui.settle(3);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", 2));
    ui.layout();
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 5);

    // A post that never reaches the server: the error banner, and the comment is kept; the
    // next appearance sends it again in place of asking for the list.
    server.route("POST", "/EventService/SubmitEventComment", Reply::text("busy", 503));
    tapBar();
    ASSERT_TRUE(ui.typeText(screen->applyWindow->textView(), "Again"));
    ui.tap(screen->applyWindow->okButton());
    ASSERT_TRUE(waitFor("/EventService/SubmitEventComment", 2));
    EXPECT_EQ(bannerText(), "The operation failed. Please try again.");
    ui.settle(5);
    // Taken as a base and not assumed to be 2, so the checks below measure just the list requests
    // that come after the kept comment is sent.
    const std::size_t listsAsked = requestsTo("/EventService/GetEventCommentList").size();
    server.route("POST", "/EventService/SubmitEventComment",
                 Reply::json(R"({"code":"200","commentCount":5})"));
    server.route("GET", "/EventService/GetEventCommentList", Reply::json(comments(1, 5)));
    // Covering the comment screen with another and popping that one makes it appear again, which
    // is what sends the kept comment.
    push(std::make_shared<tpvlib::TpvRootViewController>(moc));
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor("/EventService/SubmitEventComment", 3));
    const auto posts = requestsTo("/EventService/SubmitEventComment");
    EXPECT_EQ(special(posts[2])["content"].stringValue(), "Again");
    // No list request so far: on this appearance the post stood in for it. The list follows once
    // the banner has gone.
    EXPECT_EQ(requestsTo("/EventService/GetEventCommentList").size(), listsAsked);
    EXPECT_EQ(spy->counts, (std::vector<int>{4, 5}));
    EXPECT_EQ(bannerText(), "提交成功！");
    // Taken in: the list comes after the banner, and a pull asks for the list alone.
    ui.settle(3);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", listsAsked + 1));
    ui.pullDown(screen->tableView, 70);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", listsAsked + 2));
    // Still three posts after the pull: once the server had accepted the kept comment, the screen
    // forgot it and loaded the list alone.
    EXPECT_EQ(requestsTo("/EventService/SubmitEventComment").size(), 3u);
}

// The same screen for comments on information instead of an event. The request differs in
// commentType, 1 in place of 2, while the id still travels as eventId. An empty list leaves the
// footer row by itself.
TEST_F(AppMarketingEventsTest, InformationCommentsUseTheirOwnTypes) {
    server.route("GET", "/EventService/GetEventCommentList", Reply::json(comments(1, 0)));
    auto screen = std::make_shared<CircleMarketingEventCommentViewController>(
        moc, home, CircleMarketingEventCommentViewController::kInformationComment, 57);
    push(screen);
    ASSERT_TRUE(waitFor("/EventService/GetEventCommentList", 1));
    EXPECT_EQ(screen->currentType, datastore::LOAD_EVENT_COMMENT_TY);
    const Value asked = special(requestsTo("/EventService/GetEventCommentList")[0]);
    EXPECT_EQ(asked["commentType"].intValue(), 1);
    EXPECT_EQ(asked["eventId"].intValue(), 57);
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 1);  // only the footer
}

// Five members with the ids 101 to 105, of whom just the first has a picture address. The test
// covers both kinds of tile, the wrap to a further row, and the page behind a tile.
TEST_F(AppMarketingEventsTest, MembersGridAndTheirInformationPage) {
    std::string users;
    for (int i = 1; i <= 5; ++i) {
        if (!users.empty()) users += ",";
        users += R"({"userId":)" + std::to_string(100 + i) + R"(,"eventId":7,"displayIndex":)" +
                 std::to_string(i) + R"(,"userName":"M)" + std::to_string(i) +
                 R"(","userImageUrl":")" + (i == 1 ? "http://img.test/m1.png" : "") + R"("})";
    }
    server.route("GET", "/EventService/GetEventApplyUserList",
                 Reply::json(R"({"code":"200","content":{"userList":[)" + users + "]}}"));
    // The first member's avatar was downloaded before.
    const auto stored =
        CommonMethod::getLocalDownloadFileName(Value("http://img.test/m1.png"), "101");
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(FileUtils::mkdir(CommonMethod::getLocalImageFolder()));
    ASSERT_TRUE(CommonMethod::writeImage(
        platform::graphics::Image::filled(UIColor::fromHex(0xe83e0b), 4, 4), *stored + ".png"));
    // The picture is written under a name ending in ".png" and then moved to the stored name,
    // which has no such ending, so that the screen finds it where a download would have left it.
    ASSERT_EQ(std::rename((*stored + ".png").c_str(), stored->c_str()), 0);
    auto screen = std::make_shared<CircleMarketingMemberListViewController>(moc, home, 7);
    push(screen);
    ASSERT_TRUE(waitFor("/EventService/GetEventApplyUserList", 1));
    ui.layout();
    const Value asked = special(requestsTo("/EventService/GetEventApplyUserList")[0]);
    EXPECT_EQ(asked["eventId"].intValue(), 7);
    EXPECT_EQ(asked["pageNo"].intValue(), 1);
    EXPECT_EQ(screen->title(), "已报名成员列表");
    ASSERT_NE(screen->memberGrid, nullptr);
    EXPECT_EQ(screen->memberGrid->frame().size.height, 175);
    testing::ScreenShots::captureIfRequested("EventMembers");
    const auto tiles = ui.findAll<CircleMarketingMemberBriefView>();
    ASSERT_EQ(tiles.size(), 5u);
    // The fifth tile has wrapped to a lower row, 90 points down; the grid's height of 175 above
    // has to make room for it.
    EXPECT_EQ(tiles[4]->frame().origin.y, 90);
    EXPECT_EQ(tiles[0]->nameLabel->text(), "M1");
    auto avatar = tiles[0]->headerImageButton->backgroundImageForState(UIControlStateNormal);
    ASSERT_NE(avatar, nullptr);
    // The width of 4 pixels is that of the picture put on disk above, which shows that the tile
    // took the stored file.
    EXPECT_EQ(avatar->pixelWidth(), 4);
    // No address: an empty button with the name.
    EXPECT_EQ(tiles[1]->headerImageButton->backgroundImageForState(UIControlStateNormal), nullptr);
    EXPECT_EQ(tiles[1]->headerImageButton->frame(), Rect(0, 0, 60, 60));
    ui.tap(tiles[1]->headerImageButton);
    ui.settle(0.5);
    auto page = std::dynamic_pointer_cast<CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_NE(page, nullptr);
    // The second tile belongs to member 100 + 2, so the page must open for 102 and not for the
    // tile's position or for the user who is logged in.
    EXPECT_EQ(page->userId, 102);
    EXPECT_FALSE(page->isFromChatVC);
}

}  // namespace
