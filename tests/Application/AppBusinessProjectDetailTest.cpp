// The business project detail against the stand-in application server and the offline
// database: the picture and section replies shown, stored and used as the next opening's
// start (the stored times sent back as start times); the folding "更多" section with the last
// two sections; rows opening document pages and sub-entry lists down the tree; a failed
// request over the cached sections; and a common parameter holding "=" that still stores the
// sections under the project.

#include <cstdlib>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Business/BusinessItemCellDetailWebViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailCells.h"
#include "Application/Project/Controller/Business/BusinessItemDetailMoreExpandViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/UI/ImageViewer.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// The first address holds a character outside ASCII, so the tests can see it come back
// percent-encoded. The timestamp is in milliseconds; the next opening sends it back in seconds,
// 1700000000000 becoming 1700000000.
constexpr const char* kPictures = R"({"code":"200","timestamp":"1700000000000","content":{"list1":[
    {"param1":"31","param2":"http://img.test/p/一.jpg","param3":"Front","param4":"1"},
    {"param1":"32","param2":"http://img.test/p/2.jpg","param3":"Side","param4":"2"}]}})";

// Three sections make the smallest reply that fills both the plain rows (3 - 2 = 1) and the more
// section. "Archive" has children instead of a param8 address, so its tap leads to a list and not
// to a page. The timestamp lies 500 seconds after that of the pictures, which shows that each
// reply's time is stored on its own.
constexpr const char* kSections = R"({"code":"200","timestamp":"1700000500000","content":{"list1":[
    {"param1":"71","param2":"1","param3":"Overview","param8":"http://127.0.0.1:9/overview.html","param10":"Harbour works"},
    {"param1":"72","param2":"1","param3":"Contacts","param8":"http://127.0.0.1:9/contacts.html","param10":"Harbour works"},
    {"param1":"73","param2":"1","param3":"Archive","param10":"Harbour works","list1":[
        {"param1":"81","param2":"2","param3":"Plans","param8":"http://127.0.0.1:9/plans.html"},
        {"param1":"82","param2":"2","param3":"Permits","param8":"http://127.0.0.1:9/permits.html"}]}]}})";

class AppBusinessProjectDetailTest : public AppScreenTest {
  protected:
    // The entities are registered and any earlier connection is closed before the database is
    // prepared. A failed preparation ends the set-up there, so the settings and routes below it
    // are not made.
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        // Rows open their pages through this shared controller: openBusinessNode is handed only
        // the node, not a screen to push from.
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/InformationService/SlideImage", Reply::json(kPictures));
        server.route("GET", "/InformationService/Category", Reply::json(kSections));
    }
    // The shared navigation root and the database connection outlive a single test, so both are
    // given up before the base fixture takes down its own state.
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // Pushes the detail screen for a project and returns once its two replies are handled. It
    // can't serve a test that looks at the screen before the replies.
    std::shared_ptr<BusinessItemDetailViewController> open(std::int32_t project) {
        auto screen = std::make_shared<BusinessItemDetailViewController>(moc, project);
        // Counted before the push, because the push itself sets off the requests; a later count
        // could include them and the wait would then ask for two more.
        const auto before = server.requestCount();
        push(screen);
        awaitReplies(*screen, before);
        return screen;
    }
    // Every appearance asks for the pictures and the sections again; until both replies are
    // in, the loading bar lies over the bottom rows and takes their taps.
    void awaitReplies(const BusinessItemDetailViewController& screen, std::size_t before) {
        // Both conditions are needed: connDic can be empty before a request has started, and the
        // server counts a request before the screen has handled its reply. A timeout is recorded
        // as a failure, but the test goes on.
        EXPECT_TRUE(loop().runUntil(
            [&] { return server.requestCount() >= before + 2 && screen.connDic.empty(); }));
        ui.layout();
    }
    // Reads back what the screen sent: the JSON in the ReqContent parameter of the nth request to
    // a path, counted from 0. A missing request or unreadable JSON gives an empty Value, so the
    // caller's comparison fails.
    Value envelope(const std::string& path, std::size_t nth = 0) const {
        std::size_t seen = 0;
        for (const auto& request : server.requests()) {
            if (request.path != path) continue;
            // Only requests to the path reach this count. With nth 1 the first match compares 0
            // and is passed over, the second compares 1 and is returned.
            if (seen++ == nth)
                return Value::fromJSON(request.queryValue("ReqContent").value_or(""))
                    .value_or(Value());
        }
        return Value();
    }
    bool shown(const std::string& text) const { return ui.findByText(text) != nullptr; }
    // Null when the top screen is of another type, so callers assert on the result before they use
    // it.
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
};

TEST_F(AppBusinessProjectDetailTest, RepliesAreShownStoredAndStartTheNextOpening) {
    auto screen = open(7);
    EXPECT_EQ(screen->title(), "Harbour works");
    const Value pictures = envelope("/InformationService/SlideImage");
    EXPECT_EQ(pictures["special"]["ImageType"].intValue(), 5);
    EXPECT_EQ(pictures["special"]["objectID"].intValue(), 7);
    // Nothing is stored for the project yet, so the start time is time zero in the service's text
    // form.
    EXPECT_EQ(pictures["special"]["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(pictures["special"]["endTime"].stringValue(), "");
    EXPECT_EQ(pictures["common"]["userId"].stringValue(), "1042");
    const Value sections = envelope("/InformationService/Category");
    EXPECT_EQ(sections["special"]["specifiedCategoryID"].intValue(), 7);
    EXPECT_EQ(sections["special"]["level"].intValue(), 2);
    EXPECT_EQ(sections["special"]["categoryType"].intValue(), 3);
    EXPECT_EQ(sections["special"]["pageNo"].intValue(), 1);
    EXPECT_EQ(sections["special"]["keyword"].stringValue(), "");

    // Three sections: the first as a row, the last two in the folded more section.
    EXPECT_TRUE(shown("Overview"));
    EXPECT_TRUE(shown("查看详情 >"));
    EXPECT_TRUE(shown("更多"));
    EXPECT_FALSE(shown("Contacts"));
    // Selected stands for folded here: the button starts selected and the tap that brings out the
    // two rows clears it.
    EXPECT_TRUE(screen->expandButton->isSelected());
    ui.tapText("更多");
    ui.layout();
    EXPECT_EQ(screen->expandRowCount, 2);
    EXPECT_FALSE(screen->expandButton->isSelected());
    EXPECT_TRUE(shown("Contacts"));
    EXPECT_TRUE(shown("Archive"));
    ASSERT_TRUE(screen->imageWallScrollView);
    EXPECT_EQ(screen->imageWallScrollView->imageListArray.size(), 2u);
    EXPECT_EQ(screen->numberImagesForImageViewer(), 2u);
    // The address is given out ready for a request: 一 is the UTF-8 bytes E4 B8 80, hence
    // %E4%B8%80.
    EXPECT_EQ(screen->imageURLAtIndex(0), "http://img.test/p/%E4%B8%80.jpg");
    // The second picture tapped: the viewer opens over the screen on it, with both pictures.
    auto wall = screen->imageWallScrollView;
    // One wall width along is the second picture, so the tap that follows must open the viewer at
    // index 1.
    ui.scrollTo(wall->scrollView, Point(wall->frame().size.width, 0), Point(-1, 0));
    ui.settle(0.5);
    ui.tap(wall);
    ui.settle(0.5);
    auto wrapper =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto viewer = std::dynamic_pointer_cast<ImageViewer>(wrapper->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentPageIndex, 1u);
    EXPECT_EQ(viewer->imageURLs,
              (std::vector<std::string>{screen->imageURLAtIndex(0), screen->imageURLAtIndex(1)}));
    ASSERT_EQ(viewer->pages.size(), 2u);
    // Visible widths show what the member sees, not just the index: the second page fills the
    // viewer's width and the first lies wholly outside it.
    EXPECT_EQ(ui.visibleRect(*viewer->pages[1]).size.width, viewer->view()->bounds().size.width);
    EXPECT_EQ(ui.visibleRect(*viewer->pages[0]).size.width, 0);
    viewer->back();
    // The bottom panel the screen can build: white, with its hairline, 80 points high.
    auto panel = screen->bottomView();
    // Ten points are left free on either side: a view 320 wide gives a panel 300 wide.
    EXPECT_EQ(panel->frame(), Rect(10, 0, screen->view()->frame().size.width - 20, 80));
    // White and hairline come from one pattern image. A pattern repeats, so its height has to
    // match the panel's 80 points for the hairline to appear once.
    ASSERT_TRUE(panel->backgroundColor() && panel->backgroundColor()->isPattern());
    EXPECT_EQ(panel->backgroundColor()->patternImage()->size().height, 80);
    // Closing the viewer takes time, so its absence is checked only after the loop has run on.
    ui.settle(5);
    EXPECT_FALSE(nav->presentedViewController());

    // The next opening shows the stored sections and pictures before any reply, and asks
    // from the stored times.
    nav->popViewControllerAnimated(false);
    // The new replies carry no entries and no timestamp, one with an empty list and one with null.
    // Whatever the screen still shows afterwards must come from the database.
    server.route("GET", "/InformationService/SlideImage",
                 Reply::json(R"({"code":"200","content":{"list1":[]}})"));
    server.route("GET", "/InformationService/Category",
                 Reply::json(R"({"code":"200","content":{"list1":null}})"));
    // A new context keeps objects left in the first one from standing in for stored data. The
    // screen is pushed directly because open() would wait for the replies, and the next checks
    // must run before them.
    auto again = std::make_shared<BusinessItemDetailViewController>(
        platform::ManagedObjectContext::create(), 7);
    push(again);
    EXPECT_EQ(again->title(), "Harbour works");
    EXPECT_EQ(again->detailArray.size(), 3u);
    // The count is for the whole test: two requests from the first opening and two from this one.
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 4 && again->connDic.empty(); }));
    ui.layout();
    // Empty replies leave the stored sections and pictures in place.
    EXPECT_TRUE(shown("Overview"));
    ASSERT_TRUE(again->imageWallScrollView);
    EXPECT_EQ(again->imageWallScrollView->imageListArray.size(), 2u);
    // Index 1 is the second request to each path. The stored milliseconds were divided by 1000
    // before the conversion.
    EXPECT_EQ(envelope("/InformationService/SlideImage", 1)["special"]["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1700000000));
    EXPECT_EQ(envelope("/InformationService/Category", 1)["special"]["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1700000500));
}

// Follows one picture through a failed load and a later good one. It judges by the rendered pixel,
// the page index and the number of requests the server saw.
TEST_F(AppBusinessProjectDetailTest, TheViewerShowsEachPictureAndAsksAgainForOneThatDidNotCome) {
    // Two real pictures: red and green. The red one is missing on the server at first.
    auto png = [](int r, int g) {
        // Each picture is a single flat colour, so one pixel is enough to tell which of them is on
        // the screen.
        const auto bytes = *platform::graphics::ImageIO::encodePNG(*platform::graphics::Image::filled(
            platform::graphics::Color::fromRGB8(r, g, 0), 60, 40));
        return Reply::text(std::string(bytes.begin(), bytes.end()), 200, "image/png");
    };
    server.route("GET", "/pics/front.png", Reply::text("gone", 404));
    server.route("GET", "/pics/side.png", png(0, 200));
    server.route("GET", "/InformationService/SlideImage",
                 Reply::json(R"({"code":"200","timestamp":"1700000000000","content":{"list1":[)"
                             R"({"param1":"31","param2":")" + server.url("/pics/front.png") +
                             R"(","param3":"Front","param4":"1"},)"
                             R"({"param1":"32","param2":")" + server.url("/pics/side.png") +
                             R"(","param3":"Side","param4":"2"}]}})"));
    auto screen = open(7);
    auto wall = screen->imageWallScrollView;
    ASSERT_TRUE(wall);
    ASSERT_EQ(wall->imageListArray.size(), 2u);

    // The second picture tapped: the viewer shows it (and asks for its neighbour, which fails).
    ui.scrollTo(wall->scrollView, Point(wall->frame().size.width, 0), Point(-1, 0));
    ui.settle(0.5);
    ui.tap(wall);
    ui.settle(0.5);
    auto wrapper =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto viewer = std::dynamic_pointer_cast<ImageViewer>(wrapper->topViewController());
    ASSERT_TRUE(viewer);
    auto centre = [&] {
        // Rendered at scale 1, so the pixel coordinates are screen points. Without a rendering the
        // result is a default pixel.
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        return shot ? shot->pixel(160, 260) : platform::graphics::Rgba8{};
    };
    // Each channel may be off by up to 11: for a green of 200, 189 to 211 pass. Alpha isn't
    // compared.
    auto isColour = [](platform::graphics::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) < 12 && std::abs(p.g - g) < 12 && std::abs(p.b - b) < 12;
    };
    ASSERT_TRUE(loop().runUntil([&] { return isColour(centre(), 0, 200, 0); }));
    auto asked = [&](const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    };
    // Asked for (by the strip and the viewer's neighbouring page), and not there.
    auto& images = *tpvlib::TpvImageManager::instance().imageCache();
    // The request must have reached the server and no caller may still be waiting on the address.
    // Changing the route during a running load would leave it open which reply the viewer got.
    ASSERT_TRUE(loop().runUntil([&] {
        return asked("/pics/front.png") >= 1 && !images.hasCallerList(server.url("/pics/front.png"));
    }));
    loop().runUntilIdle();
    // A baseline and not a fixed number, since both the strip and the viewer may have asked.
    const auto askedBefore = asked("/pics/front.png");

    // The server has the first picture now; the member swipes to it and sees it.
    server.route("GET", "/pics/front.png", png(220, 0));
    const double W = viewer->scrollView->bounds().size.width;
    // The drag ends at a third of a page, nearer to the first page than to the second, and the
    // viewer settles there. With W 320 that is about 107; the way back stops at about 213 and
    // settles on the second page.
    ui.scrollTo(viewer->scrollView, Point(W / 3, 0), Point(-1, 0));
    ui.settle(0.5);
    EXPECT_EQ(viewer->currentPageIndex, 0u);
    EXPECT_TRUE(loop().runUntil([&] { return isColour(centre(), 220, 0, 0); }));
    testing::ScreenShots::captureIfRequested("ProjectDetail_ViewerFirstPicture");
    // Exactly one more request: the failure wasn't kept as an answer, and coming to the page
    // doesn't ask twice.
    EXPECT_EQ(asked("/pics/front.png"), askedBefore + 1);
    // And back: the second one is still there.
    ui.scrollTo(viewer->scrollView, Point(W - W / 3, 0), Point(1, 0));
    ui.settle(0.5);
    EXPECT_EQ(viewer->currentPageIndex, 1u);
    // Checked without waiting for a load, since the picture has to be there already.
    EXPECT_TRUE(isColour(centre(), 0, 200, 0));
    viewer->back();
    ui.settle(0.5);
}

TEST_F(AppBusinessProjectDetailTest, RowsOpenDocumentPagesAndSubEntryListsDownTheTree) {
    auto screen = open(7);
    ui.tapText("Overview");
    ui.settle(0.5);
    auto document = top<BusinessItemCellDetailWebViewController>();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->title(), "Overview");
    EXPECT_EQ(document->url(), std::optional<std::string>("http://127.0.0.1:9/overview.html"));

    // Going back makes the detail screen appear again and send its two requests, so the count is
    // taken before the pop.
    const auto before = server.requestCount();
    nav->popViewControllerAnimated(false);
    awaitReplies(*screen, before);
    ui.settle(0.5);
    // "Archive" is among the last two sections, so its row exists only once the more section is
    // unfolded.
    ui.tapText("更多");
    ui.settle(1);
    EXPECT_TRUE(ui.tapText("Archive"));
    ui.settle(0.5);
    auto list = top<BusinessItemDetailMoreExpandViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Archive");
    ui.layout();
    EXPECT_TRUE(shown("Plans"));
    EXPECT_TRUE(shown("Permits"));
    // Every layout pass of a sub-entry row lays one more line under it.
    auto row = std::dynamic_pointer_cast<BusinessItemDetailMoreViewCell>(
        list->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(row);
    // Recognises a line by its exact frame: one point high at y 59, as wide as the content view.
    auto lines = [&] {
        int n = 0;
        for (const auto& v : row->subviews())
            if (v->frame() == Rect(0, 59, row->contentView()->frame().size.width, 1)) ++n;
        return n;
    };
    const int laid = lines();
    // How many layout passes have run by now isn't fixed, so only the growth over this count is
    // compared exactly.
    EXPECT_GE(laid, 1);
    // The mark makes the next call do one real layout pass; layoutIfNeeded alone does nothing on a
    // row that is already laid out.
    row->setNeedsLayout();
    row->layoutIfNeeded();
    EXPECT_EQ(lines(), laid + 1);
    ui.tapText("Permits");
    ui.settle(0.5);
    auto permits = top<BusinessItemCellDetailWebViewController>();
    ASSERT_TRUE(permits);
    EXPECT_EQ(permits->url(), std::optional<std::string>("http://127.0.0.1:9/permits.html"));

    // An empty child list opens the document page too.
    ASSERT_TRUE(CommonMethod::getNavigationController());
    // Called directly, because none of the routed sections has an empty list1. The node must be
    // treated like one without children, with param3 as the page's title.
    openBusinessNode(Value::fromJSON(R"({"param3":"Empty","param8":"http://127.0.0.1:9/e.html",
                                         "list1":[]})")
                         .value());
    ui.settle(0.5);
    EXPECT_TRUE(top<BusinessItemCellDetailWebViewController>());
    EXPECT_EQ(top<BusinessItemCellDetailWebViewController>()->title(), "Empty");
}

TEST_F(AppBusinessProjectDetailTest, TwoSectionsLeaveTheRowsAndTheMoreRowsEmpty) {
    server.route("GET", "/InformationService/Category",
                 Reply::json(R"({"code":"200","content":{"list1":[
                     {"param1":"71","param3":"Overview","param10":"Small"},
                     {"param1":"72","param3":"Contacts","param10":"Small"}]}})"));
    auto screen = open(8);
    EXPECT_EQ(screen->title(), "Small");
    // The plain rows are the sections less the last two: 2 - 2 = 0 here, against 3 - 2 = 1 in the
    // first test.
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*screen->itemTable, 1), 0);
    screen->expandButtonClicked();
    ui.layout();
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*screen->itemTable, 2), 2);
    EXPECT_FALSE(shown("Overview"));
    EXPECT_FALSE(shown("Contacts"));
}

TEST_F(AppBusinessProjectDetailTest, AnEqualsSignInACommonValueStillStoresUnderTheProject) {
    // Both characters are separators in a query string, so they must be escaped on the way out to
    // arrive whole.
    AppManager::instance().setCommon(Value::dictionary({{"userId", "a=b&c"}}));
    open(9);
    EXPECT_EQ(envelope("/InformationService/Category")["common"]["userId"].stringValue(), "a=b&c");
    // Reads the database directly: all three sections lie under project 9, and none have ended up
    // under project 0.
    EXPECT_EQ(datastore::OffLineDBCacheManager::handleBusinessDetailDB(9, moc).size(), 3u);
    EXPECT_TRUE(datastore::OffLineDBCacheManager::handleBusinessDetailDB(0, moc).empty());
}

TEST_F(AppBusinessProjectDetailTest, AFailedRequestSaysSoOverTheCachedSections) {
    // This first opening only fills the database with the sections that the second one falls back
    // on.
    open(7);
    nav->popViewControllerAnimated(false);
    // The server drops the connection without a reply. The wait in open() still ends, because the
    // requests are counted and the screen clears connDic on failure too.
    server.route("GET", "/InformationService/Category", Reply::closed());
    server.route("GET", "/InformationService/SlideImage", Reply::closed());
    auto again = open(7);
    EXPECT_EQ(again->detailArray.size(), 3u);
    EXPECT_TRUE(shown("Overview"));
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(bannerText().empty());
}

}  // namespace
