// The course list on the real offline database: "所有课程" sorted as the menu says, the menu
// only closing on a row tap while open, "我的课程" from the store (read per reload, adding
// nothing to the screen's context), a row opening its course, and a pull to refresh that asks
// the training home and ends on its notification while the screen is shown.

#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/PlainTabView.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Controller/Training/CourseListViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/TrainingList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace training;
using namespace platform::ui;
using datastore::CourseList;
using tpvlib::TpvDBConnection;

namespace {

class HomeRecorder : public CourseListViewControllerDelegate {
  public:
    void reloadCourseList(std::int32_t trigger, bool forNew) override {
        asked.push_back({trigger, forNew});
    }
    std::vector<std::pair<std::int32_t, bool>> asked;
};

class TrainingCourseListTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        category = moc->insert<datastore::TrainingList>(datastore::TrainingList::kEntityName);
        category->setTrainingCategoryID(2);
        struct Row {
            int id;
            const char* name;
            int type;
            int chapters;
        } rows[] = {{3, "销售入门", 1, 5}, {1, "服务基础", 2, 8}, {2, "", 1, 2}};
        for (const auto& row : rows) {
            auto course = moc->insert<CourseList>(CourseList::kEntityName);
            course->setCourseID(row.id);
            course->setCourseName(row.name);
            course->setCourseType(row.type);
            course->setChapterNumber(row.chapters);
            category->addCourseListsObject(course);
        }
    }
    void TearDown() override {
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    std::shared_ptr<CourseListViewController> open() {
        screen = std::make_shared<CourseListViewController>(moc, home, category);
        screen->delegate = recorder;
        push(screen);
        ui.layout();
        return screen;
    }
    std::vector<int> shownIds() const {
        std::vector<int> ids;
        const auto& list = screen->currentIndex == 0 ? screen->myCourses : screen->courseLists;
        for (const auto& course : list) ids.push_back(course->courseID());
        return ids;
    }
    void choose(int sort) {
        ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
        ASSERT_FALSE(screen->filterView->isHidden());
        for (const auto& view : screen->filterView->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(view);
                button && button->tag() == sort)
                ui.tap(button);
    }
    std::shared_ptr<CourseListCell> row(int r) {
        return std::dynamic_pointer_cast<CourseListCell>(
            screen->tableView->cellForRowAtIndexPath(NSIndexPath{0, r}));
    }

    std::shared_ptr<datastore::TrainingList> category;
    std::shared_ptr<HomeRecorder> recorder = std::make_shared<HomeRecorder>();
    std::shared_ptr<CourseListViewController> screen;
};

TEST_F(TrainingCourseListTest, AllCoursesSortedAsTheMenuSays) {
    open();
    EXPECT_EQ(screen->currentIndex, 1);
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->switchTabView);
    EXPECT_EQ(screen->currentButton->tag(), 0);
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(ui.isTextVisible("服务基础"));
    EXPECT_TRUE(ui.isTextVisible("章节:8"));
    EXPECT_EQ(row(0)->typeIconName, "icon_video.png");
    EXPECT_EQ(row(2)->typeIconName, "icon_html.png");
    // A course without a name shows neither icon nor badge.
    EXPECT_TRUE(row(1)->typeIcon->isHidden());
    EXPECT_TRUE(row(1)->chapterBG->isHidden());

    choose(2);  // 视频优先
    EXPECT_TRUE(screen->filterView->isHidden());
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 3, 2}));
    choose(3);  // 文档优先
    EXPECT_EQ(shownIds(), (std::vector<int>{3, 2, 1}));
    choose(3);
    EXPECT_TRUE(screen->currentButton->isSelected());
    EXPECT_EQ(screen->sortType, 3);
    choose(1);  // 章节排序
    EXPECT_EQ(shownIds(), (std::vector<int>{2, 3, 1}));

    // With the menu open a row tap only closes it.
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{0, 0}));
    EXPECT_TRUE(screen->filterView->isHidden());
    EXPECT_EQ(nav->topViewController(), screen);

    // Back from a course: "所有课程" again, in the last order.
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{0, 0}));
    auto detail = std::dynamic_pointer_cast<CourseDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->cList->courseID(), 2);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(screen->currentIndex, 1);
    EXPECT_EQ(shownIds(), (std::vector<int>{2, 3, 1}));
}

// The chapter badge's white text reads on its picture: the contrast between the drawn text
// and the badge under it is at least the least the web's accessibility guidelines ask of text.
TEST_F(TrainingCourseListTest, TheChapterBadgesWhiteTextReadsOnItsPicture) {
    open();
    auto cell = row(0);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->chapterLabel->text(), "章节:8");
    const auto shot = UIViewRenderer::renderScreen(2);
    ASSERT_TRUE(shot);
    // The badge's middle, clear of its rounded ends (which show the row around them).
    const Rect badge = cell->chapterBG->convertRectToView(cell->chapterBG->bounds(), nullptr);
    const Rect middle = badge.insetBy(12, 4);
    EXPECT_GE(testing::drawnTextContrast(*shot, middle), 4.5);
}

TEST_F(TrainingCourseListTest, MyCoursesComeFromTheStoreAndOpenTheirCourse) {
    open();
    auto& db = datastore::PelmarDBManager::instance();
    // The category's courses are in the store; the member takes course 3.
    db.updateCourse(3, 2);
    ASSERT_TRUE(db.isMyCourseByCourseId(3, 2));
    screen->switchTabView->selectButtonWithIndex(0);
    ui.layout();
    EXPECT_EQ(shownIds(), std::vector<int>{3});
    EXPECT_TRUE(ui.isTextVisible("销售入门"));
    EXPECT_FALSE(ui.isTextVisible("服务基础"));

    // Redrawing reads nothing into the screen's context.
    platform::FetchRequest courses(CourseList::kEntityName);
    const auto before = moc->count(courses);
    for (int i = 0; i < 3; ++i) screen->tableView->reloadData();
    EXPECT_EQ(moc->count(courses), before);

    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{0, 0}));
    auto detail = std::dynamic_pointer_cast<CourseDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->cList->courseID(), 3);
    EXPECT_EQ(detail->trainingList, category);
}

TEST_F(TrainingCourseListTest, PullAsksTheHomeAndItsNotificationEndsTheRefresh) {
    open();
    ui.pullDown(screen->tableView, 70);
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0], (std::pair<std::int32_t, bool>{0, true}));
    EXPECT_TRUE(screen->reloading);
    platform::NotificationCenter::defaultCenter().post(
        CourseListViewController::kRefreshNotification, nullptr);
    EXPECT_FALSE(screen->reloading);

    // Not shown: the notification changes nothing.
    auto other = std::make_shared<tpvlib::TpvRootViewController>(moc);
    push(other);
    screen->reloading = true;
    platform::NotificationCenter::defaultCenter().post(
        CourseListViewController::kRefreshNotification, nullptr);
    EXPECT_TRUE(screen->reloading);
}

}  // namespace
