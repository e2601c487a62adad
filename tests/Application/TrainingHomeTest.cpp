// The training home against the stand-in application server: categories and banner records from
// the replies, asked once (categories first) until a reply was handled; tiles in two columns in
// the four colour pairs with their course counts; a tile opens its category's course list, a
// banner target opens the books or a course; a category that is not there opens nothing; the
// refresh notification after a category reply only.

#include <algorithm>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Training/BookCommendViewController.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Controller/Training/CourseListViewController.h"
#include "Application/Project/Controller/Training/TrainingViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/TrainingList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIScrollView.h"
#include "testing/ScreenShots.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace training;
using namespace platform::ui;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using tpvlib::TpvDBConnection;

namespace {

Value category(int id, const std::string& name, int courses, std::vector<int> courseIds) {
    Value list = Value::array();
    for (int c : courseIds)
        list.append(Value::dictionary(
            {{"courseID", Value(c)}, {"courseName", Value("课程" + std::to_string(c))}}));
    return Value::dictionary({{"trainingCategoryID", Value(id)},
                              {"trainingCategoryName", Value(name)},
                              {"courseNumber", Value(courses)},
                              {"courseList", list}});
}

class TrainingHomeTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        platform::NotificationCenter::defaultCenter().addObserver(
            this, CourseListViewController::kRefreshNotification, nullptr,
            [this](const platform::Notification&) { ++refreshes; });
        Value categories = Value::array();
        const char* names[] = {"销售", "服务", "管理", "产品", "市场"};
        for (int i = 0; i < 5; ++i)
            categories.append(category(i + 1, names[i], i == 1 ? 128 : i,
                                       i == 1 ? std::vector<int>{40, 41} : std::vector<int>{}));
        categoriesReply =
            Value::dictionary({{"code", Value("200")},
                               {"content", Value::dictionary({{"trainingList", categories}})}})
                .toJSON();
        server.route("GET", "/TrainingService/CategoryCourse", Reply::json(categoriesReply));
        Value images = Value::array();
        const char* targets[] = {"7/1/17", "7/3/40", "7/3/99"};
        for (int i = 0; i < 3; ++i)
            images.append(Value::dictionary({{"param1", Value(i + 1)},
                                             {"param3", Value("好书" + std::to_string(i + 1))},
                                             {"param5", Value(targets[i])}}));
        server.route(
            "GET", "/InformationService/SlideImage",
            Reply::json(Value::dictionary({{"code", Value("200")},
                                           {"content", Value::dictionary({{"list1", images}})}})
                            .toJSON()));
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    std::shared_ptr<TrainingViewController> open() {
        screen = std::make_shared<TrainingViewController>(moc, home);
        push(screen);
        EXPECT_TRUE(loop().runUntil(
            [&] { return server.requestCount() >= 2 && screen->connDic.empty(); }, 20));
        ui.layout();
        return screen;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const auto& r : server.requests()) result.push_back(r.path);
        return result;
    }

    int refreshes = 0;
    std::string categoriesReply;
    std::shared_ptr<TrainingViewController> screen;
};

TEST_F(TrainingHomeTest, TilesAndBannerFromTheRepliesAskedOnce) {
    open();
    // Both asked at once (their arrival order is the network's).
    auto asked = paths();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"/InformationService/SlideImage",
                                               "/TrainingService/CategoryCourse"}));
    Value special;
    for (const auto& request : server.requests())
        if (request.path == "/InformationService/SlideImage")
            special = Value::fromJSON(request.queryValue("ReqContent").value_or(""))
                          .value_or(Value())["special"];
    EXPECT_EQ(special["ImageType"].intValue(), 3);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(screen->bannerRecords.size(), 3u);
    EXPECT_EQ(screen->bannerRecords[0]->target(), "7/1/17");
    // The banner is the picture wall over those records, captioned.
    ASSERT_TRUE(screen->imageWallScrollView);
    EXPECT_EQ(screen->imageWallScrollView->imageListArray.size(), 3u);
    EXPECT_EQ(screen->imageWallScrollView->frame(), Rect(10, 10, 300, 150));
    EXPECT_TRUE(ui.isTextVisible("好书1"));
    testing::ScreenShots::captureIfRequested("TrainingHome_BannerAndTiles");

    // Five tiles in two columns, the colours coming round again at the fifth.
    ASSERT_EQ(screen->tiles.size(), 5u);
    EXPECT_EQ(screen->tableView->rectForRowAtIndexPath(NSIndexPath{0, 1}).size.height,
              127 * 3 + 20);
    EXPECT_EQ(screen->tiles[2]->frame(), Rect(10, 137, 145, 117));
    EXPECT_EQ(screen->tiles[3]->frame().origin, Point(165, 137));
    EXPECT_EQ(screen->tiles[2]->bgColor, "0xDCA65E");
    EXPECT_EQ(screen->tiles[4]->bgColor, "0xF17545");
    EXPECT_EQ(screen->tiles[4]->lbColor, "0xF9C8B5");
    EXPECT_EQ(screen->tiles[1]->numberLabel->text(), "128");
    for (const char* text : {"销售", "服务", "课程", "128"})
        EXPECT_TRUE(ui.isTextVisible(text)) << text;

    // Shown again after the replies: nothing asked.
    auto other = std::make_shared<tpvlib::TpvRootViewController>(moc);
    push(other);
    nav->popViewControllerAnimated(false);
    loop().runUntilIdle();
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(TrainingHomeTest, TilesAndBannerTargetsOpenTheirScreens) {
    open();
    ui.tap(screen->tiles[1]);
    auto list = std::dynamic_pointer_cast<CourseListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->trainList->trainingCategoryID(), 2);
    EXPECT_EQ(list->delegate.lock(), screen);
    nav->popViewControllerAnimated(false);

    // The banner's pictures, tapped on the wall page by page.
    auto wall = screen->imageWallScrollView;
    ASSERT_TRUE(wall);
    auto tapPicture = [&](int page) {
        wall->scrollView->setContentOffset(Point(wall->frame().size.width * page, 0));
        ui.tap(wall);
        ui.settle(0.5);
    };
    tapPicture(0);  // "7/1/17": the books, book 17
    auto books = std::dynamic_pointer_cast<BookCommendViewController>(nav->topViewController());
    ASSERT_TRUE(books);
    EXPECT_EQ(books->bookId, 17);
    nav->popViewControllerAnimated(false);
    loop().runUntilIdle();

    tapPicture(1);  // "7/3/40": course 40 of the second category
    auto detail = std::dynamic_pointer_cast<CourseDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->cList->courseID(), 40);
    EXPECT_EQ(detail->trainingList->trainingCategoryID(), 2);
    nav->popViewControllerAnimated(false);
    loop().runUntilIdle();

    tapPicture(2);  // "7/3/99": the category has no course 99
    EXPECT_EQ(nav->topViewController(), screen);

    // Nothing there: nothing opens.
    for (auto [sub, id] : std::vector<std::pair<int, int>>{{9, 40}, {0, 1}, {-2, 1}, {3, 0}}) {
        screen->openBannerTarget(sub, id);
        EXPECT_EQ(nav->topViewController(), screen) << sub << "/" << id;
    }
    SquareBlockView stray(Rect(0, 0, 145, 117), 42, "0xF17545", "x", "0xF9C8B5", nullptr);
    screen->clickedBlockView(stray);
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(TrainingHomeTest, ABannerPictureNamesItsCategoryByPositionWhateverTheIds) {
    // Category ids that do not run 1, 2, 3: the banner's sub-module counts places in the list
    // (2 the first), the tiles go by their own ids.
    Value categories = Value::array();
    categories.append(category(5, "销售", 1, {40}));
    categories.append(category(12, "服务", 1, {40}));
    categories.append(category(30, "管理", 1, {77}));
    server.route("GET", "/TrainingService/CategoryCourse",
                 Reply::json(Value::dictionary({{"code", Value("200")},
                                                {"content", Value::dictionary(
                                                                {{"trainingList", categories}})}})
                                 .toJSON()));
    Value images = Value::array();
    const char* targets[] = {"7/3/40", "7/4/77", "7/5/40"};
    for (int i = 0; i < 3; ++i)
        images.append(Value::dictionary({{"param1", Value(i + 1)},
                                         {"param3", Value("好书" + std::to_string(i + 1))},
                                         {"param5", Value(targets[i])}}));
    server.route("GET", "/InformationService/SlideImage",
                 Reply::json(Value::dictionary({{"code", Value("200")},
                                                {"content", Value::dictionary({{"list1", images}})}})
                                 .toJSON()));
    open();
    auto wall = screen->imageWallScrollView;
    ASSERT_TRUE(wall);
    ASSERT_EQ(wall->imageListArray.size(), 3u);
    auto tapPicture = [&](int page) {
        ui.scrollTo(wall->scrollView, Point{wall->frame().size.width * page, 0}, Point{-1, 0});
        ui.settle(0.5);
        ui.tap(wall);
        ui.settle(0.5);
    };
    struct Case {
        int page;
        int course;    // opened; 0: nothing opens
        int category;  // its category's id
    } cases[] = {
        {0, 40, 12},  // "7/3/40": the second category (id 12), not the one with id 2
        {1, 77, 30},  // "7/4/77": the third (id 30)
        {2, 0, 0},    // "7/5/40": a fourth place the list does not have
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        tapPicture(c.page);
        EXPECT_EQ(wall->currentPageIndex, c.page);
        auto detail =
            std::dynamic_pointer_cast<CourseDetailViewController>(nav->topViewController());
        if (c.course == 0) {
            EXPECT_EQ(nav->topViewController(), screen);
            continue;
        }
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->cList->courseID(), c.course);
        EXPECT_EQ(detail->trainingList->trainingCategoryID(), c.category);
        nav->popViewControllerAnimated(false);
        loop().runUntilIdle();
    }
    // A tile opens the category whose id it carries.
    ASSERT_EQ(screen->tiles.size(), 3u);
    ui.tap(screen->tiles[2]);
    auto list = std::dynamic_pointer_cast<CourseListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->trainList->trainingCategoryID(), 30);
}

TEST_F(TrainingHomeTest, TheCourseListsPullReloadsTheCategoriesOnly) {
    open();
    screen->reloadCourseList(0, true);
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 3 && screen->connDic.empty(); }, 20));
    EXPECT_EQ(paths().back(), "/TrainingService/CategoryCourse");
    EXPECT_EQ(refreshes, 2);

    // A failed category reply posts nothing.
    server.route("GET", "/TrainingService/CategoryCourse", Reply::json("{}", 500));
    screen->reloadCourseList(0, true);
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 4 && screen->connDic.empty(); }, 20));
    EXPECT_EQ(refreshes, 2);
}

// The course list's pull asks the home to reload the categories; however that reload ends, the
// list's header leaves its loading state (its spinner and "Loading..." gone, still so after ten
// seconds) and the next pull asks the server again. A reload taken in also redraws the rows.
TEST_F(TrainingHomeTest, EveryEndOfTheCourseListsReloadEndsItsRefresh) {
    open();
    ui.tap(screen->tiles[1]);
    auto list = std::dynamic_pointer_cast<CourseListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    ui.layout();
    struct Case {
        const char* what;
        Reply reply;
        const char* banner;  // nullptr: none asked for
        int refreshes;       // the home's notifications of a reload taken in, so far
    } cases[] = {
        {"HTTP 500", Reply::json("{}", 500), "The operation failed. Please try again.", 1},
        {"an answer taken in", Reply::json(categoriesReply), nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tpvlib::TpvUIUtils::resetForTesting();
        server.route("GET", "/TrainingService/CategoryCourse", c.reply);
        const std::size_t before = server.requestCount();
        ui.pullDown(list->tableView, 70);
        EXPECT_TRUE(list->reloading);
        EXPECT_TRUE(ui.isTextVisible("Loading..."));
        ASSERT_TRUE(loop().runUntil(
            [&] { return server.requestCount() > before && screen->connDic.empty(); }, 20));
        EXPECT_EQ(paths().back(), "/TrainingService/CategoryCourse");
        if (c.banner) {
            EXPECT_EQ(bannerText(), c.banner);
        }
        ui.settle(10);
        EXPECT_FALSE(ui.isTextVisible("Loading..."));
        EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kNormal);
        EXPECT_EQ(refreshes, c.refreshes);
        // Pulled again: asked again.
        ui.pullDown(list->tableView, 70);
        ASSERT_TRUE(loop().runUntil(
            [&] { return server.requestCount() > before + 1 && screen->connDic.empty(); }, 20));
        ui.settle(1);
        EXPECT_FALSE(ui.isTextVisible("Loading..."));
    }
}

}  // namespace
