// The download management screen against the real offline database and a real FTP server: the
// two tabs' lists by course, a finished zip chapter opening the study page and a video the
// player; rebuilding the lists adds nothing to the screen's context; deleting in edit mode
// (a running transfer stopped first, files gone, stored state reset, unpacked folder kept);
// cancel and tab switches leave edit mode.

#include <filesystem>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/DownloadManageViewController.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/PicturePixels.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace training;
using namespace platform::ui;
using datastore::ChapterList;
using datastore::CourseDetailList;
using testing_support::TemporaryFolder;
using tpvlib::TpvDBConnection;
namespace fs = std::filesystem;

namespace {

// Every state report the download manager passes on.
class RecordingListener : public TzFTPTransferDelegate {
  public:
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>&) override {
        // The value is copied at the moment of the report, so a later change of the item's state
        // does not alter what was recorded.
        states.push_back(item.transferState());
    }
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&) override {}
    std::vector<std::int32_t> states;
};

// Each test starts with one course whose three chapters are in the database, with the files of the
// two finished ones on disk and chapter 5's package on the server. The tests then drive the screen
// through taps and check the database, the files and the drawn screen.
class TrainingDownloadScreenTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        fs::create_directories(training());
        fs::create_directories(served / "training");
        // The size agrees with the total stored for chapter 5 below. It is also well above the
        // 50000 bytes after which a test holds the server, so that download cannot finish early.
        ASSERT_TRUE(
            TemporaryFolder::writeFile(served / "training/c5.zip", std::string(200000, 'c')));
        ASSERT_TRUE(ftp.isRunning());

        // Course 3: chapter 5 in progress, 6 (video) and 7 (package) finished.
        auto scratch = platform::ManagedObjectContext::create();
        // The course is built in a context of its own, not in the moc handed to the screen, so
        // that a test can later count what the screen itself adds to moc.
        auto course = scratch->insert<CourseDetailList>(CourseDetailList::kEntityName);
        course->setTrainingCourseID(3);
        course->setTrainingCourseTitle("销售入门");
        const std::string base = ftp.anonymousURL("");
        struct Item {
            int id;
            const char* title;
            std::string file;
        } items[] = {{5, "第一章 开场", "c5.zip"},
                     {6, "第二章 视频", "v6.mp4"},
                     {7, "第三章 案例", "c7.zip"}};
        for (const auto& item : items) {
            auto chapter = scratch->insert<ChapterList>(ChapterList::kEntityName);
            chapter->setCourseID(3);
            chapter->setChapterID(item.id);
            chapter->setChapterTitle(item.title);
            // The stored address separates its folders with backslashes, while the server's file
            // lies under training/c5.zip. A transfer only reaches that file if the backslashes are
            // turned into slashes on the way.
            chapter->setChapterFileURL(base + "\\training\\" + item.file);
            course->addChapterListsObject(chapter);
            chapterById[item.id] = chapter;
        }
        auto& db = datastore::PelmarDBManager::instance();
        // The rows have to be stored first, because the updates that follow find their chapter by
        // course and chapter id.
        db.upinsertCourseDetail({course}, 1);
        // 80000 of 200000 bytes is the 0.4 given here. It makes chapter 5 a started but unfinished
        // download, which the first tab lists.
        db.updateChapterPercentage(3, 5, 0.4, 80000, 200000);
        db.updateChapterDownloaded(3, 6, 1);
        db.updateChapterDownloaded(3, 7, 1);
        // The bytes are no playable video. That is enough here, since the test compares only the
        // address given to the player.
        ASSERT_TRUE(TemporaryFolder::writeFile(path(6), std::string(3000, 'v')));
        // This one has to be a real archive, because tapping its row opens the study page on it.
        // The page inside bears the package's own name, c7.html in c7.zip.
        ASSERT_TRUE(platform::ZipArchive::create(
            path(7),
            {platform::ZipArchive::Entry::fromBytes("c7.html", platform::Bytes{'<', 'p', '>'})}));
    }
    void TearDown() override {
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    static fs::path training() { return platform::AppHome::documents() / "download/training"; }
    // The id must be 5, 6 or 7. For another id operator[] would add an empty pointer to the map,
    // and dereferencing it is undefined.
    std::string path(int id) { return ChapterCell::localFilePathForChapter(*chapterById[id]); }
    // Sets the screen that cell(), barOnScreen() and expectBarShown() dereference, so a test calls
    // this before them. The layout pass comes after the push so that rows can be found and tapped.
    std::shared_ptr<DownloadManageViewController> open() {
        screen = std::make_shared<DownloadManageViewController>(moc);
        push(screen);
        ui.layout();
        return screen;
    }
    std::shared_ptr<UITableViewCell> cell(int section, int row) {
        return screen->tableView->cellForRowAtIndexPath(NSIndexPath{section, row});
    }
    // The phone's screen (the test's window), and where the delete bar stands on it.
    double screenHeight() const { return window()->bounds().size.height; }
    // Converting to a null view gives window coordinates, which can be compared with
    // screenHeight() wherever the bar sits in the view tree.
    Rect barOnScreen() const {
        return screen->deleteView->convertRectToView(screen->deleteView->bounds(), nullptr);
    }
    // The risen bar as drawn: whole on the screen, 10 points above its bottom edge, its grey
    // and its delete button's red title seen; a sunk bar is not seen at all.
    void expectBarShown(bool shown) {
        ui.layout();
        const Rect bar = barOnScreen();
        if (!shown) {
            // The bar's top edge must be at or below the bottom of the screen, so not even a part
            // of it may stick out.
            EXPECT_GE(bar.minY(), screenHeight());
            EXPECT_FALSE(ui.isTextVisible("删除"));
            return;
        }
        EXPECT_EQ(bar.maxY(), screenHeight() - 10);
        // At scale 1.0 one point is one pixel, so the view coordinates can be used directly to
        // pick pixels from the shot.
        const auto shot = UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        // Five points from the left edge the sample shows the bar's background rather than the
        // title.
        EXPECT_TRUE(testing::near(shot->pixel(5, static_cast<int>(bar.midY())),
                                  {211, 211, 211, 255}, 3));
        auto title = ui.findByText("删除");
        ASSERT_TRUE(title);
        const Rect t = title->convertRectToView(title->bounds(), nullptr);
        // Counts the pixels in the title's rectangle that are close to the red. The wide tolerance
        // of 40 also accepts some of the softened edges of the glyphs, and more than ten hits are
        // needed so that a stray pixel does not pass for text.
        int red = 0;
        for (int y = static_cast<int>(t.minY()); y < static_cast<int>(t.maxY()); ++y)
            for (int x = static_cast<int>(t.minX()); x < static_cast<int>(t.maxX()); ++x)
                red += testing::near(shot->pixel(x, y), {0xE8, 0x3E, 0x0B, 255}, 40);
        EXPECT_GT(red, 10);
    }

    // Must stay declared before ftp: members are initialised in this order, and ftp takes the
    // folder's path. In destruction the server goes first, then its folder.
    TemporaryFolder served;
    testing::FtpStandInServer ftp{served.path()};
    std::map<int, std::shared_ptr<ChapterList>> chapterById;
    std::shared_ptr<DownloadManageViewController> screen;
};

TEST_F(TrainingDownloadScreenTest, TabsListByCourseAndFinishedChaptersOpenTheirOwnWay) {
    open();
    EXPECT_EQ(screen->title(), "下载管理");
    EXPECT_TRUE(ui.isTextVisible("销售入门"));
    EXPECT_TRUE(ui.isTextVisible("第一章 开场"));
    EXPECT_FALSE(ui.isTextVisible("第三章 案例"));
    // Redrawing and rebuilding add nothing to the screen's own context.
    for (int i = 0; i < 3; ++i) {
        screen->loadData();
        screen->tableView->reloadData();
    }
    // SetUp put its course into another context, so the expected count is zero, not one. Anything
    // else would have come from opening or reloading the screen.
    platform::FetchRequest courses(CourseDetailList::kEntityName);
    EXPECT_EQ(moc->count(courses), 0u);

    ui.tapText("已下载");
    ui.layout();
    EXPECT_EQ(screen->currentIdex, 1);
    EXPECT_TRUE(ui.isTextVisible("第二章 视频"));
    EXPECT_TRUE(ui.isTextVisible("第三章 案例"));
    EXPECT_FALSE(ui.isTextVisible("第一章 开场"));

    // The package opens on the study page, the video in the player.
    ui.tap(cell(0, 1));
    // Chapter 7 is the second finished chapter, hence row 1, and chapter 6 is row 0.
    auto study = std::dynamic_pointer_cast<ChapterDetailViewController>(nav->topViewController());
    ASSERT_TRUE(study);
    EXPECT_EQ(study->localFile, path(7));
    EXPECT_TRUE(study->webview->request());
    // The list has to be on top again before its other row can be tapped.
    nav->popViewControllerAnimated(false);
    ui.layout();
    ui.tap(cell(0, 0));
    auto player = std::dynamic_pointer_cast<tpvlib::DirectionMPMoviePlayerViewController>(
        screen->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), TzFTPTransferItem::fileURLWithPath(path(6)));
}

TEST_F(TrainingDownloadScreenTest, DeletingARunningDownloadStopsItFirst) {
    // The server stops after 50000 of the 200000 bytes, which keeps the transfer running for as
    // long as the test needs.
    ftp.holdAfter(50000);
    auto transfer = ChapterCell::transferForChapter(chapterById[5], nullptr);
    ASSERT_TRUE(transfer && transfer->start());
    ASSERT_TRUE(ftp.waitUntilHeld());
    // The server being held says nothing yet about the client's state, which changes as the loop
    // runs. Hence this second wait.
    ASSERT_TRUE(loop().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateDownloading; },
        20));
    open();
    auto row = std::dynamic_pointer_cast<DownloadingCell>(cell(0, 0));
    ASSERT_TRUE(row);
    // The row must pick up the transfer that is already running, the same object, and not make a
    // second one for the chapter.
    EXPECT_EQ(row->transfer(), transfer);
    EXPECT_EQ(row->iconName(), "training_button_pause.png");

    // Edit mode: the delete bar rises, the check box shows.
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    expectBarShown(true);
    // The cell is fetched again after the mode change instead of trusting the one from before it.
    row = std::dynamic_pointer_cast<DownloadingCell>(cell(0, 0));
    ASSERT_FALSE(row->checkButton->isHidden());
    ui.tap(row->checkButton);
    ASSERT_EQ(screen->chapters.size(), 1u);

    ui.tapText("删除");
    loop().advance(0.5);
    ASSERT_TRUE(loop().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateStopped; },
        20));
    EXPECT_FALSE(fs::exists(path(5)));
    EXPECT_FALSE(datastore::PelmarDBManager::instance().isDownloading(3, 5));
    EXPECT_TRUE(screen->chapters.empty());
    EXPECT_EQ(screen->downloadingEditStauts, DownloadManageViewController::kNormal);
    // Chapter 5 was the course's only unfinished chapter, so the course's section goes with it.
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView), 0);
    expectBarShown(false);
    // The hold is lifted and the waiting connection released only now, so that the server can send
    // the rest. If the stopped transfer still took data, the file would come back.
    ftp.holdAfter(std::nullopt);
    ftp.release();
    loop().runUntilIdle();
    EXPECT_FALSE(fs::exists(path(5))) << "the stopped transfer writes nothing more";
}

TEST_F(TrainingDownloadScreenTest, DeletingAResetChapterStopsNothing) {
    // The study page found chapter 7's package unusable and reset its download (-1).
    auto transfer = ChapterCell::transferForChapter(chapterById[7], nullptr);
    ASSERT_TRUE(transfer);
    transfer->transferItem()->setTransferState(-1);
    auto listener = std::make_shared<RecordingListener>();
    // Registered before the screen opens, so that a stop caused by any later step would be
    // recorded.
    FTPDownloaderManager::instance()->registerListener(listener);
    open();
    ui.tapText("已下载");
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    ui.tap(cell(0, 1));
    ui.tapText("删除");
    loop().advance(0.5);
    loop().runUntilIdle();
    EXPECT_FALSE(fs::exists(path(7)));
    // Its transfer was not running: nothing stopped it.
    EXPECT_EQ(transfer->transferItem()->transferState(), -1);
    EXPECT_TRUE(listener->states.empty());
    // The manager is a shared instance that outlives the test, so the listener is taken off again.
    FTPDownloaderManager::instance()->unRegisterListener(listener.get());
}

TEST_F(TrainingDownloadScreenTest, DeletingAFinishedPackageKeepsItsFolderAndCancelLeavesEditing) {
    // Stands for the folder a package was unpacked into, next to the package and named like it
    // without .zip.
    fs::create_directories(training() / "c7");
    ASSERT_TRUE(TemporaryFolder::writeFile(training() / "c7/c7.html", "<p>"));
    open();
    ui.tapText("已下载");
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    // Each tab has an edit status of its own; this is the one of the finished tab.
    EXPECT_EQ(screen->downloadedEditStatus, DownloadManageViewController::kEditing);

    // In edit mode a tap on the row checks it; cancel empties the selection.
    ui.tap(cell(0, 1));
    ASSERT_EQ(screen->chapters.size(), 1u);
    ui.tapText("取消");
    loop().advance(0.5);
    EXPECT_TRUE(screen->chapters.empty());
    EXPECT_EQ(screen->downloadedEditStatus, DownloadManageViewController::kNormal);
    expectBarShown(false);

    // Again, and delete.
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    ui.tap(cell(0, 1));
    ui.tapText("删除");
    loop().advance(0.5);
    EXPECT_FALSE(fs::exists(path(7)));
    EXPECT_TRUE(fs::exists(training() / "c7/c7.html"));
    EXPECT_FALSE(datastore::PelmarDBManager::instance().isDownloaded(3, 7));
    // The unchecked chapter keeps its state, so the deletion touched the selection alone.
    EXPECT_TRUE(datastore::PelmarDBManager::instance().isDownloaded(3, 6));
    ui.layout();
    EXPECT_FALSE(ui.isTextVisible("第三章 案例"));
    EXPECT_TRUE(ui.isTextVisible("第二章 视频"));

    // A tab switch while editing leaves edit mode and hides the bar.
    ui.tap(screen->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    ui.tapText("下载中");
    loop().advance(0.5);
    expectBarShown(false);
    EXPECT_EQ(screen->downloadingEditStauts, DownloadManageViewController::kNormal);
}

}  // namespace
