// The app's screens where system 7 lays them out, read from what is drawn: the splash's launch
// picture from the screen's top row, the chat tab's last row above the tab bar at the list's
// end, the event comments' bar down to the screen's bottom edge,
// the post composer's photo button as far down as its screen's full height puts it, and the
// member page's table and the web pages of the user search and the personal card ending at the
// screen's bottom edge. Below 7 the screens keep the older layout.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "SandboxRequests.h"
#include "AppScreenTestEnvironment.h"
#include "AppStartupFixture.h"
#include "Application/Project/Controller/Account/SplashViewController.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Entity/EntityModel.h"
#include "StoredProfileProperty.h"
#include "UploadLister.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using platform::Value;
using platform::graphics::Rgba8;
using Reply = testing::HttpStandInServer::Reply;

// Named, so that its helpers stay its own in a batch of test sources.
namespace screen_layout_app {

std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

Rgba8 at(const platform::graphics::Image& shot, double x, double y) {
    return testing::pixelAtPoint(shot, Point{x, y});
}

// The picture's own pixel at a point of the rectangle it is drawn stretched into.
Rgba8 pictureAt(const platform::graphics::Image& picture, const Rect& where, double x, double y) {
    const int px = static_cast<int>((x - where.minX()) / where.size.width * picture.pixelWidth());
    const int py = static_cast<int>((y - where.minY()) / where.size.height * picture.pixelHeight());
    return picture.pixel(px, py);
}

class AppSplashLayoutTest : public AppStartupTest {};

// The delegate makes the splash the window's root and then hides the status bar. From 7 on the
// launch picture is framed from the top of the splash, which fills the screen: its top rows
// show on the screen's top rows, as everywhere else. Below 7 the picture is framed 20 points
// higher in a screen that starts 20 points down, which comes to the same place.
TEST_F(AppSplashLayoutTest, TheLaunchPictureShowsFromTheScreensTopRow) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        launchOnSystem(version);
        ASSERT_TRUE(UIApplication::sharedApplication().isStatusBarHidden());
        driver_.settle(3.0);  // faded in, the splash not yet ended
        ASSERT_FALSE(delegate_->isEndsplahsed());
        const auto picture = imageNamed(
            application::CommonUtils::screenHeightIs4Inch() ? "Default-568h.png" : "Default.png");
        ASSERT_TRUE(picture);
        const auto shot = UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        const Rect screen = UIScreen::mainScreen().bounds();
        int black = 0, unlike = 0;
        for (double y = 0.5; y < 24; y += 1) {
            for (double x = 4.5; x < screen.size.width; x += 13) {
                const Rgba8 p = at(*shot, x, y);
                if (p.r + p.g + p.b < 30) ++black;
                if (!testing::near(p, pictureAt(*picture, screen, x, y), 12)) {
                    if (++unlike <= 3) ADD_FAILURE() << x << "," << y << " " << show(p);
                }
            }
        }
        EXPECT_EQ(black, 0);
        EXPECT_EQ(unlike, 0);
        // The whole picture, down to the bottom edge.
        EXPECT_GT(testing::shownShareOfPicture(*shot, *picture, screen), 0.95);
    }
}

// The home's tab bar stands on the screen's bottom edge on both systems, as the member comes
// home and again when a pushed screen is left: from 7 on it is lifted from the foot of the view
// as it was made, as tall as the screen, by the navigation and status bars; below 7 the view
// was made under the status bar and the bar is placed above the navigation bar's height.
class AppHomeLayoutTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        for (const char* name : {application::HomepageContainerViewController::kCommunicationList,
                                 application::HomepageContainerViewController::kOALogin}) {
            application::HomepageContainerViewController::registerContentScreen(
                name, [](application::HomepageContainerViewController&) {
                    return std::make_shared<tpvlib::TpvRootViewController>(nullptr);
                });
        }
    }
};

TEST_F(AppHomeLayoutTest, TheTabBarStandsOnTheScreensBottomEdge) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        launchOnSystem(version);
        endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        finishMotion();
        auto home = delegate_->homepageContainer();
        ASSERT_TRUE(home && home->tabBar());
        const Rect screen = UIScreen::mainScreen().bounds();
        auto check = [&] {
            const auto bar = home->tabBar();
            EXPECT_EQ(bar->convertRectToView(bar->bounds(), nullptr),
                      Rect(0, screen.maxY() - 48, screen.size.width, 48));
            const auto shot = UIViewRenderer::renderScreen(1.0);
            ASSERT_TRUE(shot);
            // The bar's face (RGB 240, 238, 239) left of its first item, down to the last row.
            for (double y : {screen.maxY() - 40.5, screen.maxY() - 0.5}) {
                const Rgba8 p = at(*shot, 1.5, y);
                EXPECT_TRUE(testing::near(p, Rgba8{240, 238, 239, 255}, 6)) << y << " " << show(p);
            }
        };
        check();
        auto nav = delegate_->homepageContainerNav();
        nav->pushViewController(std::make_shared<tpvlib::TpvRootViewController>(nullptr), false);
        nav->popViewControllerAnimated(false);
        finishMotion();
        check();
    }
}

// The chat tab with more groups than the screen holds: dragged to its end, its last row stands
// whole above the tab bar on both systems. The list joins the home while the home's view is as
// tall as it was made, and follows it when it takes its place under the navigation bar.
class AppChatTabLayoutTest : public AppStartupTest {
  protected:
    void TearDown() override {
        AppStartupTest::TearDown();
        platform::Device::setProfile(Value());
    }
    // Another member makes a group with the sample member in it.
    void makeGroup(const std::string& name) {
        platform::URLRequest create(
            sandbox_->chatGroupServer().url("/chatgroupService/CreateChatGroup"));
        create.setHTTPMethod("POST");
        create.setHTTPBody(
            Value::dictionary(
                {{"common",
                  sandbox_requests::signedInCommon(sandbox_->appServer().baseURL(), "lina")},
                 {"special", Value::dictionary({{"groupName", name},
                                                {"userIDList", "10002,10001,10003"}})}})
                .toJSON());
        const auto answer = platform::URLConnection::sendSynchronousRequest(create);
        ASSERT_TRUE(answer.response);
        ASSERT_EQ(answer.response->statusCode(), 200);
    }
};

TEST_F(AppChatTabLayoutTest, TheLastGroupStandsWholeAboveTheTabBarAtTheListsEnd) {
    const std::size_t groups = 14;
    const std::size_t sample = testing::Sandbox::sampleGroups().size();
    ASSERT_LT(sample, groups);
    for (std::size_t i = sample; i < groups; ++i)
        makeGroup("小组 " + std::to_string(i + 1));
    application::CommunicationListViewController::registerAsChatTab();
    const Rect screen = UIScreen::mainScreen().bounds();
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        launchOnSystem(version);
        endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        auto home = delegate_->homepageContainer();
        auto list = std::dynamic_pointer_cast<application::CommunicationListViewController>(
            home->communicationViewController());
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] {
            driver_.layout();
            return list->groupCount() == groups && !list->isFirstLoad() && list->connDic.empty();
        }));
        finishMotion();
        auto table = list->tableView;
        ASSERT_GT(table->contentSize().height, screen.size.height);
        // The member drags the list up, past its end, twice, and lets it come to rest.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(driver_.pan(table, Point{0, -700}));
            driver_.settle(3);
        }
        driver_.layout();
        const auto bar = home->tabBar();
        const Rect barRect = bar->convertRectToView(bar->bounds(), nullptr);
        ASSERT_EQ(barRect.maxY(), screen.maxY());
        const auto last = platform::ui::NSIndexPath::indexPathForRow(
            static_cast<int>(table->numberOfRowsInSection(0)) - 1, 0);
        auto row = table->cellForRowAtIndexPath(last);
        ASSERT_TRUE(row);
        const Rect rowRect = row->convertRectToView(row->bounds(), nullptr);
        EXPECT_LE(rowRect.maxY(), barRect.minY() + 0.5);
        const auto shot = UIViewRenderer::renderScreen(1.0);
        const auto drawn = UIViewRenderer::renderToImage(*row, 1.0);
        ASSERT_TRUE(shot && drawn);
        // Every part of the row shows on the screen as the row draws it, down to the bar's
        // shadow on its last two points; under the tab bar it would show the bar's face.
        int seen = 0, unlike = 0;
        for (double y = 0.5; y < rowRect.size.height - 2; y += 1) {
            for (double x = 2.5; x < rowRect.size.width; x += 9) {
                const Rgba8 own = drawn->pixel(static_cast<int>(x), static_cast<int>(y));
                const Rgba8 p = at(*shot, rowRect.minX() + x, rowRect.minY() + y);
                ++seen;
                if (!testing::near(p, own, 12) && ++unlike <= 3)
                    ADD_FAILURE() << x << "," << y << " " << show(p) << " " << show(own);
            }
        }
        EXPECT_GT(seen, 0);
        EXPECT_EQ(unlike, 0);
        // Just below the row, the tab bar's face.
        EXPECT_TRUE(testing::near(at(*shot, 1.5, barRect.minY() + 8.5), Rgba8{240, 238, 239, 255}, 6));
        testing::ScreenShots::captureIfRequested(std::string("ChatTab_End_") + version);
        // And it is in reach: a tap on its lower half opens the group's chat.
        driver_.tapAt(Point{rowRect.midX(), rowRect.maxY() - 12});
        driver_.settle(1);
        EXPECT_TRUE(std::dynamic_pointer_cast<application::CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController()));
    }
}

constexpr const char* kTags =
    "<response><code>200</code><content><tags>"
    "<tag><id>11</id><name>Steel</name></tag>"
    "</tags></content></response>";

class AppScreenLayoutTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        // The whole phone screen, as the app's window is.
        window()->setFrame(UIScreen::mainScreen().bounds());
        ui.layout();
    }
    platform::graphics::ImagePtr screen() {
        ui.settle(1.0);
        auto shot = UIViewRenderer::renderScreen(1.0);
        EXPECT_TRUE(shot);
        return shot;
    }
    // The system the phone runs; the window places its root again as that system does (below 7
    // under the status bar), with only the first screen on the stack.
    void runOn(const char* version) {
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        nav->popToRootViewControllerAnimated(false);
        window()->setRootViewController(nullptr);
        window()->setRootViewController(nav);
        ui.layout();
    }
    // The member drags the content far past its end and lets go: it comes to rest at the end.
    void scrollToTheEnd(const std::shared_ptr<UIScrollView>& scroll) {
        ui.scrollTo(scroll, Point{0, scroll->contentSize().height + 400});
        ui.settle(2.0);
        ui.layout();
    }
};

// The comment bar's place is counted from the full height the screen's view had when it was
// made: from 7 on that is the whole screen's, and the bar reaches the screen's bottom edge.
TEST_F(AppScreenLayoutTest, TheCommentBarReachesTheScreensBottomEdge) {
    server.route("GET", "/EventService/GetEventCommentList",
                 Reply::json(R"({"code":"200","content":{"eventList":[]}})"));
    auto comments = std::make_shared<application::CircleMarketingEventCommentViewController>(
        moc, home, application::CircleMarketingEventCommentViewController::kEventComment, 7);
    push(comments);
    // The list's answer taken in: no loading bar over the screen's foot.
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 1 && comments->connDic.empty(); }));
    ui.layout();
    const Rect screenRect = UIScreen::mainScreen().bounds();
    const Rect bar =
        comments->commentView->convertRectToView(comments->commentView->bounds(), nullptr);
    EXPECT_EQ(bar, Rect(0, screenRect.maxY() - 44, screenRect.size.width, 44));
    const auto shot = screen();
    ASSERT_TRUE(shot);
    const auto tile = imageNamed("bottomBg.png");
    ASSERT_TRUE(tile);
    // The bar's tiled picture on its rows down to the last one of the screen, where the
    // screen's background showed before.
    for (double y : {bar.minY() + 2.5, screenRect.maxY() - 3.5, screenRect.maxY() - 0.5}) {
        const Rgba8 p = at(*shot, 3.5, y);
        const Rgba8 want = pictureAt(*tile, Rect(0, bar.minY(), tile->size().width, 44), 3.5,
                                     bar.minY() + std::fmod(y - bar.minY(), 44.0));
        EXPECT_TRUE(testing::near(p, want, 10)) << y << " " << show(p) << " " << show(want);
    }
    testing::ScreenShots::captureIfRequested("EventComments_BarAtTheBottom");
}

// The photo button's height is counted from the full height of the composer's view as it is
// made, less the navigation bar, the editor and the margins (15 less again from 7 on): its grey
// face ends 10 points above the screen's bottom edge from 7 on, where the view is made as tall
// as the screen, and 15 points above it below 7, where the view is made under the status bar.
TEST_F(AppScreenLayoutTest, TheComposersPhotoButtonStandsWhereTheFullHeightPutsIt) {
    platform::Settings::instance().set("tagListURL", server.url("/TagService"));
    server.route("GET", "/TagService", Reply::text(kTags, 200));
    const Rect screenRect = UIScreen::mainScreen().bounds();
    const Rgba8 grey{152, 152, 152, 255};
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        runOn(version);
        const bool seven = std::string(version) == "7.0";
        auto lister = std::make_shared<UploadLister>();
        auto composer = std::make_shared<application::BizComposerViewController>(moc, lister);
        auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(composer);
        const auto asked = server.requestCount();
        home->presentModalViewController(wrapper, false);
        ASSERT_TRUE(loop().runUntil([&] {
            return composer->tagLoaded ||
                   (server.requestCount() > asked && composer->connDic.empty());
        }));
        ui.layout();
        const Rect view = composer->view()->convertRectToView(composer->view()->bounds(), nullptr);
        EXPECT_EQ(view, Rect(0, 64, screenRect.size.width, screenRect.size.height - 64));
        const double made = seven ? screenRect.size.height : screenRect.size.height - 20;
        const double h = made - 44 - (15 + 239) - 30 - (seven ? 15 : 0);
        const Rect button = composer->selectPhotoButton->convertRectToView(
            composer->selectPhotoButton->bounds(), nullptr);
        EXPECT_EQ(button, Rect(15, 64 + 15 + 239 + 15, screenRect.size.width - 30, h));
        const auto shot = screen();
        ASSERT_TRUE(shot);
        // The button's grey face down to its foot above the screen's bottom edge, and not below.
        const double foot = screenRect.maxY() - (seven ? 10 : 15);
        EXPECT_TRUE(testing::near(at(*shot, 20.5, foot - 1.5), grey, 6))
            << show(at(*shot, 20.5, foot - 1.5));
        EXPECT_FALSE(testing::near(at(*shot, 20.5, foot + 2.5), grey, 6))
            << show(at(*shot, 20.5, foot + 2.5));
        testing::ScreenShots::captureIfRequested(std::string("PostComposer_PhotoButton_") +
                                                 version);
        wrapper->dismissViewControllerAnimated(false);
        ui.settle(0.5);
    }
    platform::Device::setProfile(Value());
}

class AppMemberPageLayoutTest : public AppScreenLayoutTest {
  protected:
    void SetUp() override {
        AppScreenLayoutTest::SetUp();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        tpvlib::TpvDBConnection::closeDB();
        platform::Device::setProfile(Value());
        AppScreenLayoutTest::TearDown();
    }
    // One stored profile property of a member, as the profile loads store them.
    static void property(int user, int group, int index, const std::string& name,
                         const std::string& value) {
        testing::storeProfileProperty(user, group, index, name, value);
    }
};

// The member page's table ends at the screen's bottom edge on both systems: scrolled to its end,
// its footer (80 points, its buttons hidden) reaches the edge, the last row stands above it and
// only the page's grey lies below that row. From 7 on the table's height counts the status bar
// as well as the navigation bar.
TEST_F(AppMemberPageLayoutTest, TheMemberPageEndsAtTheScreensBottomEdge) {
    for (int group = 1; group <= 3; ++group) {
        for (int i = 1; i <= 5; ++i) {
            property(10002, group, i, "Name " + std::to_string(group) + "." + std::to_string(i),
                     "Value " + std::to_string(i));
        }
    }
    const Rect screenRect = UIScreen::mainScreen().bounds();
    const Rgba8 page{225, 229, 231, 255};
    const Rgba8 white{255, 255, 255, 255};
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        runOn(version);
        auto member = std::make_shared<application::CommunicationPersonalInfoViewController>(
            moc, nullptr, 10002,
            std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{}, false);
        push(member);
        auto table = member->mainTable();
        ASSERT_TRUE(table);
        ASSERT_EQ(table->numberOfSections(), 3);
        ASSERT_GT(table->contentSize().height, screenRect.size.height);
        EXPECT_EQ(table->convertRectToView(table->bounds(), nullptr),
                  Rect(10, 64, screenRect.size.width - 20, screenRect.size.height - 64));
        scrollToTheEnd(table);
        auto footer = table->tableFooterView();
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->convertRectToView(footer->bounds(), nullptr).maxY(), screenRect.maxY());
        // How far below the last row the table's content ends: the section's foot and the
        // table's footer.
        const NSIndexPath last =
            NSIndexPath::indexPathForRow(table->numberOfRowsInSection(2) - 1, 2);
        const double below =
            table->contentSize().height - table->rectForRowAtIndexPath(last).maxY();
        ASSERT_GE(below, 80);
        const double rowEnd = screenRect.maxY() - below;
        auto row = table->cellForRowAtIndexPath(last);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->convertRectToView(row->bounds(), nullptr).maxY(), rowEnd);
        const auto shot = screen();
        ASSERT_TRUE(shot);
        // The last row's white face down to its foot, then the page's grey down to the last row
        // of the screen.
        const Rgba8 inRow = at(*shot, 160.5, rowEnd - 5.5);
        EXPECT_TRUE(testing::near(inRow, white, 4)) << show(inRow);
        for (double y = rowEnd + 1.5; y < screenRect.maxY(); y += 4) {
            const Rgba8 p = at(*shot, 160.5, y);
            EXPECT_TRUE(testing::near(p, page, 4)) << y << " " << show(p);
        }
        EXPECT_TRUE(testing::near(at(*shot, 160.5, screenRect.maxY() - 0.5), page, 4));
        testing::ScreenShots::captureIfRequested(std::string("MemberPage_End_") + version);
    }
}

// A web page screen pushed on the navigation stack: its web view, made by the screen.
struct WebPageScreen {
    const char* name;
    std::function<std::shared_ptr<UIViewController>()> make;
    std::function<std::shared_ptr<UIWebView>(UIViewController&)> webView;
};

class AppWebPageLayoutTest : public AppScreenLayoutTest {
  protected:
    void TearDown() override {
        platform::Device::setProfile(Value());
        AppScreenLayoutTest::TearDown();
    }
};

// The user search's form and the personal card are pages as long as the server makes them: a
// page longer than the screen, scrolled to its end, shows its foot on the screen's last rows on
// both systems. From 7 on the web view's height counts the status bar as well as the navigation
// bar. (The page is drawn by the test, in the engine's stead.)
TEST_F(AppWebPageLayoutTest, ThePagesFootShowsOnTheScreensLastRows) {
    const std::vector<WebPageScreen> screens = {
        {"user search",
         [] { return std::make_shared<application::CommunicationUserSearchViewController>(); },
         [](UIViewController& vc) {
             return dynamic_cast<application::CommunicationUserSearchViewController&>(vc).webview;
         }},
        {"personal card",
         [this] { return std::make_shared<application::MyInfoViewController>(moc, home, 0); },
         [](UIViewController& vc) {
             return dynamic_cast<application::MyInfoViewController&>(vc).wView;
         }},
    };
    const Rect screenRect = UIScreen::mainScreen().bounds();
    const Rgba8 body{255, 255, 255, 255};
    const Rgba8 foot{200, 40, 40, 255};
    const double footHeight = 30;
    for (const auto& each : screens) {
        for (const char* version : {"7.0", "6.1"}) {
            SCOPED_TRACE(std::string(each.name) + " on " + version);
            runOn(version);
            auto screen = each.make();
            push(screen);
            auto web = each.webView(*screen);
            ASSERT_TRUE(web);
            ASSERT_EQ(web->loads().size(), 1u);
            EXPECT_EQ(web->convertRectToView(web->bounds(), nullptr),
                      Rect(0, 64, screenRect.size.width, screenRect.size.height - 64));
            // The page: 1200 points of white body with a red foot.
            web->finishLoad();
            const double pageHeight = 1200;
            auto page = UIView::create(Rect(0, 0, screenRect.size.width, pageHeight));
            page->setBackgroundColor(UIColor::fromRGB8(body.r, body.g, body.b));
            auto pageFoot =
                UIView::create(Rect(0, pageHeight - footHeight, screenRect.size.width, footHeight));
            pageFoot->setBackgroundColor(UIColor::fromRGB8(foot.r, foot.g, foot.b));
            page->addSubview(pageFoot);
            web->scrollView()->addSubview(page);
            web->scrollView()->setContentSize(Size(screenRect.size.width, pageHeight));
            scrollToTheEnd(web->scrollView());
            const auto shot = this->screen();
            ASSERT_TRUE(shot);
            // The whole foot on the screen's last rows, the body just above it.
            for (double y : {screenRect.maxY() - footHeight + 1.5, screenRect.maxY() - 15.5,
                             screenRect.maxY() - 0.5}) {
                const Rgba8 p = at(*shot, 160.5, y);
                EXPECT_TRUE(testing::near(p, foot, 6)) << y << " " << show(p);
            }
            const Rgba8 above = at(*shot, 160.5, screenRect.maxY() - footHeight - 1.5);
            EXPECT_TRUE(testing::near(above, body, 6)) << show(above);
        }
    }
}

}  // namespace screen_layout_app
