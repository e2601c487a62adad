// The information home against the stand-in application server and the offline database: the
// cached wall and panel at first build, the first load's requests and their stored replies; the
// wall's pictures leading to an information item (asked for by id), a business project or an
// event; the tiles; the panel's more-area; and the update prompt that offers the server's link
// once.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Controller/Information/TradeInformationViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Web/UIWebViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

std::string item(int id, const std::string& title, const std::string& time) {
    return R"({"param1":")" + std::to_string(id) + R"(","param8":"ftp://h\\info\\i)" +
           std::to_string(id) + R"(.zip","param10":")" + time + R"(","param11":")" + title +
           R"(","param12":"0"})";
}

// Wraps entries from item() in a complete list reply. param2 is inserted as raw JSON, so a caller
// passes either null or a string that includes its own quotes. The reply's timestamp differs from
// the entries' times on purpose of comparison: a test can tell which of the two was stored.
std::string items(const std::vector<std::string>& entries, const std::string& param2) {
    std::string list;
    // The comma goes in front of an entry once the list has text, so one entry gets no comma and
    // no entries give the valid empty array [].
    for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"code":"200","timestamp":"1386500000000","content":{"param1":"1","param2":)" +
           param2 + R"(,"list1":[)" + list + "]}}";
}

// The order matters, because showPicture() picks by position. The first part of param5 is the
// module that decides where a picture leads and the last part is the id: "1/0/57" opens
// information item 57, "3/1/7" project 7 and "20/0/9" event 9.
constexpr const char* kWall =
    R"({"code":"200","timestamp":"1386400000000","content":{"list1":[)"
    R"({"param1":"1","param2":"http://127.0.0.1:9/w1.jpg","param3":"Fair","param4":"1","param5":"1/0/57"},)"
    R"({"param1":"2","param2":"http://127.0.0.1:9/w2.jpg","param3":"Port","param4":"2","param5":"3/1/7"},)"
    R"({"param1":"3","param2":"http://127.0.0.1:9/w3.jpg","param3":"Gala","param4":"3","param5":"20/0/9"},)"
    R"({"param1":"4","param2":"http://127.0.0.1:9/w4.jpg","param3":"Misc","param4":"4","param5":"5/0/1"},)"
    R"({"param1":"5","param2":"http://127.0.0.1:9/w5.jpg","param3":"Two","param4":"5","param5":"2/0/1"},)"
    R"({"param1":"6","param2":"http://127.0.0.1:9/w6.jpg","param3":"Four","param4":"6","param5":"4/0/1"},)"
    R"({"param1":"7","param2":"http://127.0.0.1:9/w7.jpg","param3":"Shop","param4":"7","param5":"41/0/1"}]}})";

class AppInformationHomeTest : public AppScreenTest {
  protected:
    // The base class is set up first, since the server address and the home controller used here
    // come from it. The replies routed at the end are defaults; a test that routes the same path
    // again replaces the reply for later requests.
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        // A fatal failure here ends SetUp and GoogleTest skips the test body, but TearDown still
        // runs.
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        auto& settings = platform::Settings::instance();
        settings.set("appServerBaseURL", server.baseURL());
        settings.set("postServiceBaseURL", server.baseURL());
        settings.set("followUsPageBaseURL", "http://127.0.0.1:9");
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        // No update link by default, so a test that lets time pass gets a prompt just when it has
        // set a link itself, and it has to do so before open().
        AppManager::instance().setUpdateURL(std::nullopt);
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/InformationService/List",
                     Reply::json(items({item(11, "Grain report", "1386300000000"),
                                        item(12, "Port news", "1386200000000")},
                                       R"("http://share.test/i?id=")")));
        server.route("GET", "/InformationService/SlideImage", Reply::json(kWall));
        server.route("GET", "/PostService/GetPosts",
                     Reply::json(R"({"code":"200","content":{"list1":[]}})"));
        server.route("GET", "/EventService/GetEventDetail",
                     Reply::json(R"({"code":"200","content":{"eventId":9}})"));
        server.route("GET", "/InformationService/Category",
                     Reply::json(R"({"code":"200","content":{"list1":[]}})"));
    }
    // The manager, the navigation root and the database connection are process-wide, so they are
    // put back here before the base class takes down the home controller they may refer to.
    void TearDown() override {
        AppManager::instance().setUpdateURL(std::nullopt);
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    // Opens the screen and waits until its first load is over. That load asks for the wall
    // twice under one address; the second connector takes the first's place in connDic, whose
    // entry goes with whichever answer comes first, so an empty connDic alone does not mean that
    // the other request has even reached the server. Both are waited for.
    void open() {
        // The server's record grows over the whole test, so the wait counts from here: a first
        // open() goes from 0 to 2 wall requests, a second one in the same test from 2 to 4.
        const auto wallsBefore = requestsTo("/InformationService/SlideImage").size();
        screen = InformationViewController::create(moc, 416, home);
        push(screen);
        // A failed ASSERT leaves open() but not the test that called it, so the checks after the
        // call still run and report too. The message shows how many wall requests arrived.
        ASSERT_TRUE(loop().runUntil([&] {
            return screen->connDic.empty() &&
                   requestsTo("/InformationService/SlideImage").size() >= wallsBefore + 2;
        })) << requestsTo("/InformationService/SlideImage").size() - wallsBefore
            << " wall requests of the first load reached the server";
        ui.layout();
    }
    // Waits for the requests the screen has already registered in connDic. With nothing registered
    // it returns at once, so call it after the action that sends the request. It also needs screen
    // to be set.
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return screen->connDic.empty(); }));
        ui.layout();
    }
    // Returns copies in the order the server recorded them, so back() on the result is the newest
    // request to that path. Callers that index the result need at least one match.
    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // The request's arguments travel as JSON text in the ReqContent query parameter. A missing
    // parameter or unreadable JSON falls back to an empty Value, so a malformed request ends in a
    // failed comparison and not in reading an empty optional.
    static Value special(const Request& r) {
        return Value::fromJSON(r.queryValue("ReqContent").value_or(""))
            .value_or(Value())["special"];
    }
    // Pages count from zero. The offset is the wall's width times the page, so on a wall 320
    // points wide page 2 lies at 640. The offset has to be set before clickImage(), which takes no
    // argument and goes by the picture in view. Needs a screen whose wall exists.
    void showPicture(int page) {
        auto wall = screen->imageWallScrollView;
        wall->scrollView->setContentOffset(Point(wall->frame().size.width * page, 0));
        wall->clickImage();
        ui.settle(0.5);
    }
    // The panel's rows (below the fold of a 480-point screen, so read from the panel).
    std::vector<std::string> panelRows() {
        std::vector<std::string> out;
        auto panel = screen->tradeInformation;
        // A screen without a panel gives an empty list, so a comparison with the expected rows
        // fails cleanly.
        if (!panel) return out;
        for (int r = 0; r < panel->mainTable->numberOfRowsInSection(0); ++r) {
            auto cell = panel->tableViewCellForRowAtIndexPath(*panel->mainTable,
                                                              NSIndexPath::indexPathForRow(r, 0));
            // A row without a cell is kept as "?", so that the number of rows still matches and
            // the gap is visible in the failure text.
            out.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return out;
    }
    template <class T>
    std::shared_ptr<T> top() const {
        // Gives null when the top controller is of another class, so testing the result for null
        // is also the check that the right screen opened.
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }

    // Shared by the helpers above: open() sets it, or a test assigns it itself when the screen is
    // created another way. settle(), showPicture() and panelRows() dereference it without a check.
    std::shared_ptr<InformationViewController> screen;
};

TEST_F(AppInformationHomeTest, TheFirstLoadAsksForItemsAndPicturesAndStoresThem) {
    open();
    auto lists = requestsTo("/InformationService/List");
    auto walls = requestsTo("/InformationService/SlideImage");
    // Checked fatally because lists[0] is read further down.
    ASSERT_EQ(lists.size(), 1u);
    // The pictures are asked for twice, at the same address.
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].target, walls[1].target);
    // With nothing stored yet the two requests differ: the list is asked for with an empty start
    // time, the wall with the formatted time zero.
    EXPECT_EQ(special(lists[0])["startTime"].stringValue(), "");
    EXPECT_EQ(special(lists[0])["pageNo"].intValue(), 1);
    EXPECT_EQ(special(walls[0])["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(special(walls[0])["ImageType"].intValue(), 1);

    EXPECT_EQ(panelRows(), (std::vector<std::string>{"● Grain report", "● Port news"}));
    ASSERT_TRUE(screen->imageWallScrollView);
    EXPECT_EQ(screen->imageWallScrollView->imageListArray.size(), 7u);
    auto& db = datastore::PelmarDBManager::instance();
    // The item time is the newest param10, 1386300000000 of the two entries, and not the reply's
    // own timestamp 1386500000000. The pictures carry no times, so for the wall it is the reply's
    // timestamp that is stored.
    EXPECT_EQ(db.getLatestInfomationTimestamp(), 1386300000000.0);
    EXPECT_EQ(db.getLatestInfoImageWallTime(), 1386400000000.0);
    EXPECT_EQ(db.getCommon(InformationViewController::kShareLinkKey),
              std::optional<std::string>("http://share.test/i?id="));

    // A fresh screen shows the stored pictures and items before any reply, and asks from the
    // stored times.
    nav->popViewControllerAnimated(false);
    // A new object context for the second screen, so that it does not lean on the objects the
    // first one loaded.
    moc = platform::ManagedObjectContext::create();
    // This reply brings no items and a null link. Rows and link found after the second load must
    // therefore come from what the first load stored.
    server.route("GET", "/InformationService/List", Reply::json(items({}, "null")));
    open();
    EXPECT_EQ(panelRows(), (std::vector<std::string>{"● Grain report", "● Port news"}));
    EXPECT_EQ(screen->imageWallScrollView->imageListArray.size(), 7u);
    // Stored times are in milliseconds while the conversion takes seconds: 1386300000000 becomes
    // 1386300000. The record holds the lists of both loads, hence back().
    EXPECT_EQ(special(requestsTo("/InformationService/List").back())["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1386300000));
    // The null link in the second reply must not overwrite the stored one.
    EXPECT_EQ(db.getCommon(InformationViewController::kShareLinkKey),
              std::optional<std::string>("http://share.test/i?id="));
}

// The first load asks for the pictures a second time right after the first; the second
// request takes the first's place in the screen's connectors, and both answers are taken in:
// a first answer without pictures leaves the wall to the second.
TEST_F(AppInformationHomeTest, TheWallShowsTheSecondAnswerOfTheFirstLoad) {
    // Shared ownership, because the routed handler stays with the server after this test body has
    // ended. The counter is atomic so that it can be raised by the server while the loop's
    // condition reads it.
    auto asked = std::make_shared<std::atomic<int>>(0);
    server.route("GET", "/InformationService/SlideImage", [asked](const Request&) {
        // The first request gets a valid answer with an empty list; later ones get the seven
        // pictures.
        if (++*asked == 1)
            return Reply::json(
                R"({"code":"200","timestamp":"1386400000000","content":{"list1":[]}})");
        return Reply::json(kWall);
    });
    screen = InformationViewController::create(moc, 416, home);
    push(screen);
    // open() would not do here: it waits for the requests but not for the pictures. The wall
    // pointer is tested before its list, because the condition may run before the wall has been
    // built.
    ASSERT_TRUE(loop().runUntil([&] {
        return *asked == 2 && screen->connDic.empty() && screen->imageWallScrollView &&
               screen->imageWallScrollView->imageListArray.size() == 7;
    })) << *asked << " wall requests";
    ui.layout();
    const auto walls = requestsTo("/InformationService/SlideImage");
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].target, walls[1].target);
    // The first picture, an information item, shows with its title.
    EXPECT_TRUE(ui.isTextVisible("Fair"));
    // Both answers carry the same timestamp, so the stored time does not depend on which of them
    // was taken in last.
    EXPECT_EQ(datastore::PelmarDBManager::instance().getLatestInfoImageWallTime(),
              1386400000000.0);
}

TEST_F(AppInformationHomeTest, WallPicturesLeadToAnItemAProjectOrAnEvent) {
    open();
    // Item 56 stands first on purpose of the check below: a screen that simply took the first
    // entry would open 56, while the picture asks for 57.
    server.route("GET", "/InformationService/List",
                 Reply::json(items({item(56, "Old", "1"), item(57, "Fair notes", "2")}, "null")));
    showPicture(0);
    // The item page opens after the by-id reply has come in, so the wait must precede the look at
    // the top controller.
    settle();
    EXPECT_EQ(special(requestsTo("/InformationService/List").back())["specifiedID"].intValue(), 57);
    auto page = top<TradeInformationContentViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->infoID, 57);
    nav->popViewControllerAnimated(false);
    // The item page's own notice (its package host does not exist) goes with it.
    ui.settle(5);
    // Clears what the notice left behind, so that the banner read below can be no other than the
    // one for the deleted item.
    tpvlib::TpvUIUtils::resetForTesting();

    // An empty reply to the by-id request stands for an item that no longer exists: the screen
    // shows the deleted notice and stays on top.
    server.route("GET", "/InformationService/List", Reply::json(items({}, "null")));
    showPicture(0);
    settle();
    EXPECT_EQ(bannerText(),
              tpvlib::TpvTextPool::textForKey(InformationViewController::kDeletedKey));
    EXPECT_EQ(nav->topViewController(), screen);

    // Each page is closed only once what it asked for has been answered, so none of its
    // requests reaches the server after the count below is taken.
    showPicture(1);
    // Project 7 comes from "3/1/7". Unlike the item, the page opens without a by-id request by
    // this screen first, so no settle() is needed before the check.
    auto project = top<BusinessItemDetailViewController>();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->projectId, 7);
    ASSERT_TRUE(loop().runUntil([&] { return project->connDic.empty(); }));
    nav->popViewControllerAnimated(false);

    showPicture(2);
    auto event = top<CircleMarketingDetailViewController>();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventId, 9);
    EXPECT_EQ(event->type, 0);
    // An empty connDic is paired with the arrival of the detail request, so the wait cannot end
    // before the server has seen it.
    ASSERT_TRUE(loop().runUntil([&] {
        return event->connDic.empty() && !requestsTo("/EventService/GetEventDetail").empty();
    }));
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);

    // Modules other than 1, 3 and 20 (5, 2, 4, 41): nothing opens, nothing is asked.
    const auto asked = server.requestCount();
    // Positions 3 to 6 are the last four of the seven pictures. The page number is printed on
    // failure to tell them apart.
    for (int page = 3; page < 7; ++page) {
        showPicture(page);
        EXPECT_EQ(nav->topViewController(), screen) << page;
        EXPECT_FALSE(screen->presentedViewController()) << page;
    }
    // The pictures' own addresses do not point at the test server, so loading them leaves this
    // count alone.
    EXPECT_EQ(server.requestCount(), asked);
}

TEST_F(AppInformationHomeTest, TheTilesAndThePanelOpenTheirScreens) {
    open();
    // The contacts tile is there to be tapped, but the navigation stack stays as it was.
    ASSERT_TRUE(ui.tapText("通讯录"));
    EXPECT_EQ(nav->topViewController(), screen);

    ASSERT_TRUE(ui.tapText("通知"));
    auto alert = ui.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), std::optional<std::string>(InformationViewController::kComingSoon));
    // The alert has to go before the next tile is tapped.
    ui.pressAlertButton(0);

    ASSERT_TRUE(ui.tapText("资源整合"));
    ui.settle(0.5);
    EXPECT_TRUE(top<BizListViewController>());
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    ui.layout();

    ASSERT_TRUE(ui.tapText("关注微信"));
    ui.settle(0.5);
    // The browser is presented by the home controller, inside a navigation controller of its own,
    // and not pushed on the stack. It is therefore looked up, and later dismissed, through home.
    auto wrapper =
        std::dynamic_pointer_cast<UINavigationController>(home->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto browser = std::dynamic_pointer_cast<UIWebViewController>(wrapper->topViewController());
    ASSERT_TRUE(browser);
    // The address is followUsPageBaseURL from SetUp with the page's path added.
    EXPECT_EQ(browser->strUrl, "http://127.0.0.1:9/mobile/reg/followus.html");
    EXPECT_EQ(browser->strTitle, "关注微信");
    home->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);
    ui.layout();

    // The member scrolls down to the panel's more-area.
    const double fold =
        screen->tableView->contentSize().height - screen->tableView->bounds().size.height;
    screen->tableView->setContentOffset(Point(0, fold));
    ui.layout();
    ASSERT_TRUE(ui.tapText(TradeInformationView::kMoreText));
    ui.settle(0.5);
    EXPECT_TRUE(top<TradeInformationViewController>());
}

TEST_F(AppInformationHomeTest, TheUpdatePromptOffersTheServersLinkOnce) {
    AppManager::instance().setUpdateURL("https://apps.test/pelmar/install");
    open();
    // Two steps of 14 and 16 seconds bracket the delay: no prompt after the first, a prompt by the
    // end of the second.
    loop().advance(14);
    EXPECT_FALSE(screen->updateWindow);
    loop().advance(16);
    ASSERT_TRUE(screen->updateWindow);
    EXPECT_TRUE(screen->isShowNewVersion);
    EXPECT_TRUE(ui.findByText(InformationViewController::kUpdateMessage));
    ui.tap(screen->updateWindow->okButton());
    ui.settle(1);
    EXPECT_FALSE(screen->updateWindow);
    // Comparing the whole list also proves that the link was opened a single time.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
              std::vector<std::string>{"https://apps.test/pelmar/install"});

    // Once per screen: no second prompt.
    screen->showNewVersion();
    // isShowNewVersion was set by the first prompt, and a direct call to showNewVersion() after
    // that opens no window.
    EXPECT_FALSE(screen->updateWindow);
}

TEST_F(AppInformationHomeTest, WithoutAnUpdateLinkThereIsNoPrompt) {
    AppManager::instance().setUpdateURL("");
    open();
    loop().advance(30);
    EXPECT_FALSE(screen->updateWindow);
    // The flag is set although no window was shown. It records that the check has been made, so a
    // link that arrives afterwards brings no prompt on this screen.
    EXPECT_TRUE(screen->isShowNewVersion);
    AppManager::instance().setUpdateURL("https://apps.test/pelmar/install");
    screen->showNewVersion();
    EXPECT_FALSE(screen->updateWindow);
}

// Shown by the home container, as the app shows it: the member scrolls to the foot of the page
// and sees each of the three newest items drawn above the container's tab bar, and a tap on
// each opens that item.
TEST_F(AppInformationHomeTest, InTheHomeContainerEachNewestItemIsSeenAboveTheTabBarAndOpens) {
    // Replaces the default reply with three items, so that the panel has its full set of newest
    // rows and the lowest one comes nearest to the tab bar.
    server.route("GET", "/InformationService/List",
                 Reply::json(items({item(11, "Grain report", "1386300000000"),
                                    item(12, "Port news", "1386200000000"),
                                    item(13, "Steel prices", "1386100000000")},
                                   R"("http://share.test/i?id=")")));
    server.route("GET", "/InformationService/Content",
                 Reply::json(R"({"code":"200","content":{}})"));
    InformationViewController::registerAsHomepage();
    auto container = HomepageContainerViewController::create(moc);
    push(container);
    container->selectHomepage();
    // The registration is static and would carry over into other tests. It is withdrawn as soon as
    // the container has made its screen, and before the fatal check that could leave the test
    // early.
    HomepageContainerViewController::unregisterContentScreens();
    screen = std::dynamic_pointer_cast<InformationViewController>(container->currentVC());
    ASSERT_TRUE(screen);
    // The container made this screen, so open() was not used and the wait for its first load is
    // done here.
    settle();
    ASSERT_EQ(panelRows().size(), 3u);
    ui.settle(1);

    // Converting to a null view gives window coordinates, the common system in which the bar, the
    // rows and the table are compared.
    const Rect bar = container->tabBar()->convertRectToView(container->tabBar()->bounds(), nullptr);
    for (const std::string title : {"Grain report", "Port news", "Steel prices"}) {
        SCOPED_TRACE(title);
        // The member drags the page as far up as it goes.
        auto table = screen->tableView;
        // The maximum keeps the offset from going negative when the page is shorter than its view:
        // 300 points of content in a 400-point view give 0, not -100.
        const double foot = std::max(
            0.0, table->contentSize().height - table->bounds().size.height);
        ui.scrollTo(table, Point(0, foot));
        ui.settle(1);
        auto row = ui.findByText("● " + title);
        ASSERT_TRUE(row) << "not on screen";
        const Rect r = row->convertRectToView(row->bounds(), nullptr);
        // Y grows downwards, so a row whose lower edge is at or above the bar's upper edge is
        // clear of it.
        EXPECT_LE(r.maxY(), bar.minY()) << "under the tab bar";
        const Rect table1 = table->convertRectToView(table->bounds(), nullptr);
        EXPECT_LE(table1.maxY(), bar.minY()) << "the page runs under the tab bar";
        // Geometry alone would accept a row that is covered or left unpainted, so the screen is
        // rendered as well. At scale 1 a pixel matches a point, and the row's rectangle can be
        // used directly as pixel coordinates.
        const auto shot = UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        int white = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
                white += testing::near(shot->pixel(x, y), {255, 255, 255, 255}, 20);
        // Counts the near-white pixels of the title within the row, with a tolerance of 20. More
        // than 20 of them are needed, so a few stray bright pixels do not pass for text.
        EXPECT_GT(white, 20) << "the title is not drawn";

        ui.tap(row);
        ui.settle(0.5);
        auto opened = top<TradeInformationContentViewController>();
        ASSERT_TRUE(opened) << "the tap opened nothing";
        // Back to the page, so that the next round finds the table on screen and scrolls it again.
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

TEST_F(AppInformationHomeTest, TheFoundHubListsItsThreeCorners) {
    // The hub is created directly, without open(), so screen stays null here and the helpers that
    // use it must not be called.
    auto found = FoundViewController::create(moc, home);
    push(found);
    EXPECT_EQ(found->title(), "发现");
    EXPECT_TRUE(ui.findByText("附近的人"));
    ASSERT_TRUE(ui.tapText("校友专享"));
    ASSERT_TRUE(ui.topAlert());
    EXPECT_EQ(ui.topAlert()->message(),
              std::optional<std::string>(InformationViewController::kComingSoon));
    ui.pressAlertButton(0);
    ASSERT_TRUE(ui.tapText("商机合作"));
    ui.settle(0.5);
    EXPECT_TRUE(top<BizListViewController>());
}

TEST_F(AppInformationHomeTest, TheHomeContainerShowsItAsItsInformationPage) {
    InformationViewController::registerAsHomepage();
    auto container = HomepageContainerViewController::create(moc);
    push(container);
    container->selectHomepage();
    ui.layout();
    auto shown = std::dynamic_pointer_cast<InformationViewController>(container->currentVC());
    // Withdrawn before the fatal check for the same reason as above; the container keeps the
    // screen it has already made.
    HomepageContainerViewController::unregisterContentScreens();
    ASSERT_TRUE(shown);
    EXPECT_EQ(container->currentClass(), HomepageContainerViewController::kInformation);
    EXPECT_EQ(shown->parentVC.lock(), container);
    // The screen is given the height left above the tab bar, which is what keeps its foot from
    // lying under the bar.
    EXPECT_EQ(shown->viewHeight, container->view()->frame().size.height -
                                     HomepageContainerViewController::kTabBarHeight);
    // Being shown by the container is enough to start the load. The condition wants exactly one
    // list request.
    ASSERT_TRUE(
        loop().runUntil([&] { return requestsTo("/InformationService/List").size() == 1; }));
}

}  // namespace
