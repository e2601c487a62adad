// The course detail against the stand-in application server, a real FTP server and the real
// offline database: a course opened for the first time, then again from the store asking only
// for what is newer; a chapter downloaded from its row, a tap while it downloads refused; a
// downloaded zip chapter opens the study page only, a downloaded video the player only; a
// downloaded chapter the server sends again stays downloaded, unless its package changed or its
// file has gone.

#include <filesystem>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Controller/Training/DownloadManageViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/TrainingList.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/FtpStandInServer.h"
#include "testing/PicturePixels.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace training;
using namespace platform::ui;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using testing_support::TemporaryFolder;
using tpvlib::TpvDBConnection;
namespace fs = std::filesystem;

namespace {

// In milliseconds, as the reply carries it. The store keeps the value unchanged, while the next
// request's startTime is made from seconds: 1386466000000 / 1000 = 1386466000.
constexpr double kReplyTime = 1386466000000;

// SetUp leaves course 3 of category 2 in the store without chapters, and open() pushes a screen on
// it. The chapters come from the route set by answerWithChapters(), which has to stand before a
// screen is opened; their addresses lead to the FTP server, which serves the files in `served`.
class TrainingCourseDetailTest : public AppScreenTest {
  protected:
    // Entities are registered before the first insert, and the database is prepared before
    // upinsertCourses() writes to it. A failing ASSERT here makes GoogleTest skip the test body,
    // but TearDown still runs.
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        fs::create_directories(platform::AppHome::documents() / "download");
        fs::create_directories(served / "training");
        // The padding carries the archive well past the 50000 bytes at which tests hold a
        // transfer, so the hold falls in the middle of the file. A smaller archive would be sent
        // whole and the hold never reached.
        ASSERT_TRUE(platform::ZipArchive::create(
            served / "training/c12.zip",
            {platform::ZipArchive::Entry::fromBytes("c12.html", bytes("<html>第一章</html>")),
             platform::ZipArchive::Entry::fromBytes("pad.bin", platform::Bytes(150000, 'p'))},
            0));
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "training/v6.mp4", std::string(3000, 'v')));
        ASSERT_TRUE(ftp.isRunning());

        course = moc->insert<datastore::CourseList>(datastore::CourseList::kEntityName);
        course->setCourseID(3);
        course->setCourseName("销售入门");
        course->setCourseType(1);
        category = moc->insert<datastore::TrainingList>(datastore::TrainingList::kEntityName);
        category->setTrainingCategoryID(2);
        category->setTrainingCategoryName("销售");
        datastore::PelmarDBManager::instance().upinsertCourses({course}, 0, 2);

        answerWithChapters("c12.zip");
    }
    // The device profile is reset here, so a test that stops at an ASSERT halfway through its
    // system versions does not pass its profile on to the next one.
    void TearDown() override {
        platform::Device::setProfile(Value());
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        screen.reset();
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // The course reply: the video chapter 6 and the package chapter 5 with the given file.
    void answerWithChapters(const std::string& packageFile) {
        const std::string base = ftp.anonymousURL("");
        Value chapters = Value::array();
        // Chapter 6 stands ahead of chapter 5, so rows in id order can only come from sorting, not
        // from the order of the reply.
        chapters.append(
            Value::dictionary({{"chapterID", Value(6)},
                               {"chapterTitle", Value("第二章 视频")},
                               {"chapterFileURL", Value(base + "\\training\\v6.mp4")}}));
        // The id stays 5 whatever the file name, so a second call with another name means the same
        // chapter with a new package, not a new chapter.
        chapters.append(
            Value::dictionary({{"chapterID", Value(5)},
                               {"chapterTitle", Value("第一章 开场")},
                               {"chapterFileURL", Value(base + "\\training\\" + packageFile)}}));
        Value reply = Value::dictionary(
            {{"code", Value("200")},
             {"timestamp", Value(kReplyTime)},
             {"content",
              Value::dictionary({{"course", Value::dictionary({{"trainingCourseID", Value(3)},
                                                               {"trainingCourseIntroduction",
                                                                Value("从零开始学销售")},
                                                               {"chapterList", chapters}})}})}});
        server.route("GET", "/TrainingService/CourseChapter", Reply::json(reply.toJSON()));
    }
    static platform::Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }
    // Builds the screen on the context `moc` holds at that moment. A test that puts a fresh
    // context there first gets a screen that has to read its chapters from the store. The previous
    // screen is not popped here; callers do that.
    std::shared_ptr<CourseDetailViewController> open() {
        screen = std::make_shared<CourseDetailViewController>(moc, home, course, category);
        push(screen);
        return screen;
    }
    // An empty connDic means that no request of the screen is still running. It is empty as well
    // when nothing was asked, so a caller that needs proof of a request also looks at the server's
    // request count.
    bool settled() {
        return loop().runUntil([&] { return screen->connDic.empty(); }, 20);
    }
    // One entry per request received, in order of arrival, so specials()[1] belongs to the second
    // request. A request without readable JSON in ReqContent gives a null value instead of being
    // left out, which keeps the positions aligned.
    std::vector<Value> specials() const {
        std::vector<Value> result;
        for (const auto& request : server.requests())
            result.push_back(Value::fromJSON(request.queryValue("ReqContent").value_or(""))
                                 .value_or(Value())["special"]);
        return result;
    }
    // Looks the cell up anew on each call, since a row kept from before a reopening belongs to the
    // old screen. Null when the row has no ChapterCell.
    std::shared_ptr<ChapterCell> chapterRow(int row) {
        return std::dynamic_pointer_cast<ChapterCell>(
            screen->tableView->cellForRowAtIndexPath(NSIndexPath{1, row}));
    }
    // The row must have a transfer by now, so callers tap it first. The item can turn to Finished
    // before the main loop has handled the report, so callers run the loop until idle before they
    // check the database or tap again.
    bool runUntilFinished(const std::shared_ptr<ChapterCell>& row) {
        return loop().runUntil(
            [&] {
                return row->transfer()->transferItem()->transferState() ==
                       TzFTPTransferStateFinished;
            },
            20);
    }

    TemporaryFolder served;
    // Declared after `served` because its initialiser reads that folder's path, and members are
    // initialised in order of declaration. Destruction runs in reverse, so the server goes before
    // its folder.
    testing::FtpStandInServer ftp{served.path()};
    std::shared_ptr<datastore::CourseList> course;
    std::shared_ptr<datastore::TrainingList> category;
    std::shared_ptr<CourseDetailViewController> screen;
};

TEST_F(TrainingCourseDetailTest, FirstOpeningThenAgainFromTheStore) {
    open();
    EXPECT_EQ(screen->title(), "课程详情");
    EXPECT_TRUE(ui.isTextVisible("销售入门"));
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(1), 0);
    ASSERT_TRUE(settled());
    ui.layout();
    for (const char* text : {"销售入门", "课程介绍", "从零开始学销售", "课程学习", "1.",
                             "第一章 开场", "2.", "第二章 视频"})
        EXPECT_TRUE(ui.isTextVisible(text)) << text;
    // Chapters by id: 5 first.
    EXPECT_EQ(chapterRow(0)->chapterList()->chapterID(), 5);
    // One opening makes one request. With no chapters stored yet, its startTime is the conversion
    // of 0.
    ASSERT_EQ(specials().size(), 1u);
    EXPECT_EQ(specials()[0]["courseID"].intValue(), 3);
    EXPECT_EQ(specials()[0]["startTime"].stringValue(),
              application::CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(specials()[0]["endTime"].stringValue(), "");
    EXPECT_DOUBLE_EQ(datastore::PelmarDBManager::instance().getLatestCourseInfoTime(3), kReplyTime);

    // Again, with the server silent: the stored chapters at once, and only what is newer asked.
    nav->popViewControllerAnimated(false);
    // A stalled reply cannot fill the table, so the texts checked below can only come from the
    // store.
    server.route("GET", "/TrainingService/CourseChapter", Reply::stalled());
    // The fresh context holds none of the chapters the first screen used, so the second screen has
    // to fetch them from the database.
    moc = platform::ManagedObjectContext::create();
    open();
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("第一章 开场"));
    EXPECT_TRUE(ui.isTextVisible("从零开始学销售"));
    // Opening the screen does not wait for its request to arrive, and specials()[1] exists only
    // once the server has the second one.
    ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() >= 2; }, 20));
    EXPECT_EQ(specials()[1]["startTime"].stringValue(),
              application::CommonMethod::convertLongTimeToString(kReplyTime / 1000));
    server.releaseStalled();
}

// Every chapter row but the last ends in its dark grey line, on either system and however the
// table hands its rows round when the reply redraws it; the last ends in its white strip.
TEST_F(TrainingCourseDetailTest, EveryChapterRowButTheLastEndsInItsGreyLine) {
    const platform::graphics::Rgba8 grey{0x66, 0x66, 0x66, 0xff};
    const platform::graphics::Rgba8 white{0xff, 0xff, 0xff, 0xff};
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        moc = platform::ManagedObjectContext::create();
        open();
        ASSERT_TRUE(settled());
        ui.layout();
        ASSERT_EQ(screen->tableView->numberOfRowsInSection(1), 2);
        // Drawn again, as a later reply or a return from a chapter redraws it.
        screen->tableView->reloadData();
        ui.layout();
        // At two pixels to the point, a line half a point high is one row of pixels.
        const auto shot = UIViewRenderer::renderScreen(2.0);
        ASSERT_TRUE(shot);
        // Along each row's last half point, clear of the status button and the card's edges.
        auto bottomOf = [&](int row) {
            const Rect r = screen->tableView->convertRectToView(
                screen->tableView->rectForRowAtIndexPath(NSIndexPath{1, row}), nullptr);
            std::vector<platform::graphics::Rgba8> out;
            // Ten samples, at 20, 43, 66 and so on up to 227 points from the left edge; the next,
            // 250, is no longer below the limit. The height, 0.25 above the bottom, is the middle
            // of the last pixel row at scale 2.
            for (double x = r.minX() + 20; x < r.minX() + 250; x += 23)
                out.push_back(testing::pixelAtPoint(*shot, Point(x, r.maxY() - 0.25)));
            return out;
        };
        for (const auto& p : bottomOf(0)) EXPECT_TRUE(testing::near(p, grey, 8)) << "first row";
        for (const auto& p : bottomOf(1)) EXPECT_TRUE(testing::near(p, white, 8)) << "last row";
        nav->popViewControllerAnimated(false);
        loop().runUntilIdle();
    }
}

TEST_F(TrainingCourseDetailTest, ChaptersDownloadAndOpenEachTheirOwnWay) {
    open();
    ASSERT_TRUE(settled());
    ui.layout();
    auto zipRow = chapterRow(0);
    ASSERT_TRUE(zipRow);

    // A tap starts the download and makes the course the member's; a tap while it runs is
    // refused.
    ftp.holdAfter(50000);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    // Checked while the file is still on its way: joining the course depends on the tap, not on a
    // finished download.
    EXPECT_TRUE(datastore::PelmarDBManager::instance().isMyCourseByCourseId(3, 2));
    ASSERT_TRUE(ftp.waitUntilHeld());
    ASSERT_TRUE(loop().runUntil(
        [&] {
            return zipRow->transfer()->transferItem()->transferState() ==
                   TzFTPTransferStateDownloading;
        },
        20));
    // What a tap does depends on the transfer's state. Here it may only raise the alert, and the
    // state checked after the alert closes shows that the download was not stopped.
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    ASSERT_TRUE(ui.topAlert());
    EXPECT_EQ(ui.topAlert()->message(), "请等待下载完成再继续！！");
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    EXPECT_EQ(zipRow->transfer()->transferItem()->transferState(), TzFTPTransferStateDownloading);
    // The limit is lifted before the held transfer is let go, so that neither its remainder nor a
    // later download is held again.
    ftp.holdAfter(std::nullopt);
    ftp.release();
    ASSERT_TRUE(runUntilFinished(zipRow));
    loop().runUntilIdle();

    // The downloaded zip chapter opens the study page, and no player.
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    auto study = std::dynamic_pointer_cast<ChapterDetailViewController>(nav->topViewController());
    ASSERT_TRUE(study);
    // The study page is pushed and the player is presented, so the two ways of opening are told
    // apart by where a controller turns up.
    EXPECT_FALSE(screen->presentedViewController());
    ASSERT_TRUE(study->webview->request());
    EXPECT_EQ(study->webview->request()->url(),
              TzFTPTransferItem::fileURLWithPath(study->htmlPath));
    nav->popViewControllerAnimated(false);
    // Coming back can make the course ask the server again, so the next row is looked up only
    // after that has ended and the table is laid out.
    ASSERT_TRUE(settled());
    ui.layout();

    // The video chapter: downloaded, then played, and no study page.
    auto videoRow = chapterRow(1);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 1}));
    ASSERT_TRUE(runUntilFinished(videoRow));
    loop().runUntilIdle();
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 1}));
    auto player = std::dynamic_pointer_cast<tpvlib::DirectionMPMoviePlayerViewController>(
        screen->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), TzFTPTransferItem::fileURLWithPath(videoRow->localFileName()));
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(TrainingCourseDetailTest, ADownloadedChapterStaysDownloadedWhenTheCourseComesAgain) {
    auto& db = datastore::PelmarDBManager::instance();
    open();
    ASSERT_TRUE(settled());
    ui.layout();
    auto zipRow = chapterRow(0);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    ASSERT_TRUE(runUntilFinished(zipRow));
    loop().runUntilIdle();
    // Copied out now, because the path is needed to check and remove the file after this row's
    // screen has been replaced.
    const std::string file = zipRow->localFileName();
    ASSERT_TRUE(fs::is_regular_file(file));
    ASSERT_TRUE(db.isDownloaded(3, 5));

    // The member comes back to the course and the server sends the same chapters again.
    nav->popViewControllerAnimated(false);
    // Opens the course on an empty context and waits for the request to arrive before waiting for
    // it to end, so the checks afterwards see the state left by the new reply. The request count
    // is read before opening, or a quick request would be missed. The caller pops the old screen
    // first. An ASSERT in here ends only the lambda, not the test.
    const auto reopen = [&] {
        moc = platform::ManagedObjectContext::create();
        const std::size_t asked = server.requestCount();
        open();
        ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() > asked; }, 20));
        ASSERT_TRUE(settled());
        ui.layout();
    };
    reopen();
    // The reply carries chapter 5 again and says nothing of a download, so the mark the download
    // set has to survive the reply being stored.
    EXPECT_TRUE(db.isDownloaded(3, 5));
    EXPECT_EQ(chapterRow(0)->statusImageName(), "training_cell_download_status_finished.png");
    EXPECT_TRUE(fs::is_regular_file(file));
    // ...and the download management screen still lists it as downloaded.
    nav->popViewControllerAnimated(false);
    auto manage = std::make_shared<DownloadManageViewController>(moc);
    push(manage);
    ui.layout();
    ui.tapText("已下载");
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("第一章 开场"));
    nav->popViewControllerAnimated(false);

    // The file gone: the chapter is offered for download again.
    fs::remove(file);
    reopen();
    EXPECT_FALSE(db.isDownloaded(3, 5));
    EXPECT_NE(chapterRow(0)->statusImageName(), "training_cell_download_status_finished.png");

    // Downloaded again, then the server names another package: that starts over.
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    ASSERT_TRUE(runUntilFinished(chapterRow(0)));
    loop().runUntilIdle();
    ASSERT_TRUE(db.isDownloaded(3, 5));
    // The new package has the same bytes under another name, so nothing but the changed address
    // can make the chapter start over.
    ASSERT_TRUE(fs::copy_file(served / "training/c12.zip", served / "training/c13.zip"));
    answerWithChapters("c13.zip");
    nav->popViewControllerAnimated(false);
    reopen();
    EXPECT_FALSE(db.isDownloaded(3, 5));
    EXPECT_NE(chapterRow(0)->statusImageName(), "training_cell_download_status_finished.png");
}

TEST_F(TrainingCourseDetailTest, ADownloadDeletedWhileRunningStartsAgainFromItsRow) {
    auto& db = datastore::PelmarDBManager::instance();
    open();
    ASSERT_TRUE(settled());
    ui.layout();
    auto zipRow = chapterRow(0);
    ftp.holdAfter(50000);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    ASSERT_TRUE(ftp.waitUntilHeld());
    // Kept to watch this transfer stop while another screen is shown, and to prove later that the
    // second download uses a different one.
    auto first = zipRow->transfer();
    ASSERT_TRUE(loop().runUntil([&] { return db.isDownloading(3, 5); }, 20));

    // The member deletes it on the download management screen: the transfer is stopped.
    auto manage = std::make_shared<DownloadManageViewController>(moc);
    push(manage);
    ui.layout();
    ui.tap(manage->navigationItem()->rightBarButtonItem()->customView());
    loop().advance(0.5);
    auto row = std::dynamic_pointer_cast<DownloadingCell>(
        manage->tableView->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    ui.tap(row->checkButton);
    ui.tapText("删除");
    loop().advance(0.5);
    ASSERT_TRUE(loop().runUntil(
        [&] { return first->transferItem()->transferState() == TzFTPTransferStateStopped; }, 20));
    // The server is let go only after the transfer has stopped, so the rest of the file cannot
    // complete the download that was deleted.
    ftp.holdAfter(std::nullopt);
    ftp.release();
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(settled());
    ui.layout();
    EXPECT_FALSE(fs::exists(zipRow->localFileName()));

    // Back on the course, a tap on the chapter downloads it again, from its first byte.
    const auto retrieved = ftp.commands("RETR").size();
    zipRow = chapterRow(0);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    // An alert here would be the refusal given to a tap during a download, meaning that the
    // stopped transfer still counted as running.
    ASSERT_FALSE(ui.topAlert());
    ASSERT_TRUE(runUntilFinished(zipRow));
    loop().runUntilIdle();
    EXPECT_NE(zipRow->transfer(), first);
    EXPECT_EQ(ftp.commands("RETR").size(), retrieved + 1);
    EXPECT_TRUE(fs::is_regular_file(zipRow->localFileName()));
    EXPECT_TRUE(db.isDownloaded(3, 5));
    ui.layout();
    EXPECT_EQ(zipRow->statusImageName(), "training_cell_download_status_finished.png");
}

TEST_F(TrainingCourseDetailTest, ARowLeftWhileItsChapterDownloadsStopsBlinkingAndGoes) {
    open();
    ASSERT_TRUE(settled());
    ui.layout();
    ftp.holdAfter(50000);
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{1, 0}));
    ASSERT_TRUE(ftp.waitUntilHeld());
    // Weak, so that the test does not keep the cell alive itself; a shared pointer would make the
    // expired() check fail whatever the screen does. The transfer and the timer are held strongly
    // instead, to be examined after the cell is gone.
    std::weak_ptr<ChapterCell> row = chapterRow(0);
    auto transfer = row.lock()->transfer();
    ASSERT_TRUE(loop().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateDownloading; },
        20));
    loop().runUntilIdle();
    const auto timer = row.lock()->downloadTimer();
    ASSERT_TRUE(timer && timer->isValid());

    // The member leaves the course while the chapter downloads.
    nav->popViewControllerAnimated(false);
    // The fixture holds the screen too, so popping alone would leave it and its cells alive.
    screen.reset();
    loop().advance(2);
    loop().runUntilIdle();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(row.expired());
    // The download goes on, recorded by the manager.
    ftp.holdAfter(std::nullopt);
    ftp.release();
    ASSERT_TRUE(loop().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateFinished; },
        20));
    loop().runUntilIdle();
    EXPECT_TRUE(datastore::PelmarDBManager::instance().isDownloaded(3, 5));
}

}  // namespace
