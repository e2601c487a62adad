// The chapter row against a real FTP server and the real offline database: a chapter downloaded
// with the row's progress, paused and continued, and its stored state shown by a new row after a
// restart; a failed download stops blinking and keeps no progress; after a reset a failure
// retries once by itself; the local file by the address's extension; a reused row follows its
// new chapter only.

#include <filesystem>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/foundation/AppHome.h"
#include "platform/uikit/UIButton.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using namespace training;
using namespace platform::ui;
using datastore::ChapterList;
using datastore::CourseDetailList;
using testing_support::TemporaryFolder;
using tpvlib::TpvDBConnection;
namespace fs = std::filesystem;

namespace {

class StudyRecorder : public ChapterCellDelegate {
  public:
    void startStudy(ChapterCell&, const std::shared_ptr<ChapterList>& chapter,
                    const std::string& fileName) override {
        opened.push_back(fileName);
        lastChapter = chapter;
    }
    std::vector<std::string> opened;
    std::shared_ptr<ChapterList> lastChapter;
};

// Counts the failures the manager has passed on: a download's state changes on its own thread
// before the report reaches the main thread, so the rows are checked once the report came. A
// failure is a report with an error (a row that retries has moved the item on by the time the
// counter hears it).
class FailureCounter : public TzFTPTransferDelegate {
  public:
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&,
                       const std::optional<TzFTPError>& error) override {
        if (error) ++failures;
    }
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&) override {}
    int failures = 0;
};

class TrainingChapterRowTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        fs::create_directories(platform::AppHome::documents() / "download");
        fs::create_directories(served / "training");
        ASSERT_TRUE(
            TemporaryFolder::writeFile(served / "training/c1.zip", std::string(200000, 'c')));
        ASSERT_TRUE(ftp.isRunning());
        push(screen);
    }
    void TearDown() override {
        FTPDownloaderManager::instance()->unRegisterListener(failures.get());
        for (auto& row : rows) row->stopListening();
        for (auto& row : rows) row->clearDownloadTimer();
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // A course with one chapter, stored as the course detail stores it.
    std::shared_ptr<ChapterList> storeChapter(int chapterId, const std::string& address) {
        auto course = moc->insert<CourseDetailList>(CourseDetailList::kEntityName);
        course->setTrainingCourseID(3);
        auto chapter = moc->insert<ChapterList>(ChapterList::kEntityName);
        chapter->setCourseID(3);
        chapter->setChapterID(chapterId);
        chapter->setChapterTitle("第" + std::to_string(chapterId) + "章 销售基础");
        chapter->setChapterFileURL(address);
        course->addChapterListsObject(chapter);
        datastore::PelmarDBManager::instance().upinsertCourseDetail({course}, 1);
        courses[chapterId] = course;
        return chapter;
    }
    std::shared_ptr<ChapterCell> row(const std::shared_ptr<ChapterList>& chapter) {
        auto cell = application::BaseTextBoardCell::make<ChapterCell>(UITableViewCellStyle::Default,
                                                                      "chapter", true, 0);
        cell->setFrame(Rect(0, 0, 320, 54));
        screen->view()->addSubview(cell);
        cell->setDelegate(recorder);
        cell->drawChapter(chapter, courses[chapter->chapterID()], 0, 0);
        rows.push_back(cell);
        return cell;
    }
    // The chapter's address as the application server writes it.
    std::string address(const std::string& name) const {
        return ftp.anonymousURL("") + "\\training\\" + name;
    }
    std::pair<int, double> stored(int chapterId) const {
        const std::string sql =
            "select isDownloaded, percentage from chapterListInfo where courseID = 3 and "
            "chapterID = " +
            std::to_string(chapterId);
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        if (!statement || statement->step() != tpvlib::TpvStatement::kRow) return {-1, -1};
        return {statement->getInt32(0), statement->getDouble(1)};
    }
    static std::int32_t stateOf(const ChapterCell& cell) {
        return cell.transfer()->transferItem()->transferState();
    }
    bool runUntilState(const ChapterCell& cell, std::int32_t state) {
        return loop().runUntil([&] { return stateOf(cell) == state; }, 20);
    }
    // Registered after the rows, the counter hears each failure after they did.
    void countFailures() { FTPDownloaderManager::instance()->registerListener(failures); }
    bool runUntilFailuresReported(int count) {
        return loop().runUntil([&] { return failures->failures >= count; }, 20);
    }

    TemporaryFolder served;
    testing::FtpStandInServer ftp{served.path()};
    std::shared_ptr<tpvlib::TpvRootViewController> screen =
        std::make_shared<tpvlib::TpvRootViewController>(moc);
    std::shared_ptr<StudyRecorder> recorder = std::make_shared<StudyRecorder>();
    std::map<int, std::shared_ptr<CourseDetailList>> courses;
    std::vector<std::shared_ptr<ChapterCell>> rows;
    std::shared_ptr<FailureCounter> failures = std::make_shared<FailureCounter>();
};

TEST_F(TrainingChapterRowTest, ChapterDownloadsWithProgressAndIsShownDoneAfterARestart) {
    auto chapter = storeChapter(5, address("c1.zip"));
    auto cell = row(chapter);
    EXPECT_EQ(cell->localFileName(),
              (platform::AppHome::documents() / "download/training/c1.zip").string());
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_1.png");
    EXPECT_TRUE(ui.isTextVisible("1."));
    EXPECT_TRUE(ui.isTextVisible("第5章 销售基础"));
    // Backslashes between host and path are asked for as slashes.
    EXPECT_EQ(cell->transfer()->transferItem()->srcURL(), ftp.anonymousURL("/training/c1.zip"));

    ftp.holdAfter(100000);
    ui.tap(cell->checkButton);
    ASSERT_TRUE(ftp.waitUntilHeld());
    ASSERT_TRUE(loop().runUntil([&] { return stored(5).second >= 0.45; }, 20));
    loop().runUntilIdle();
    const double shown = std::stod(cell->percentageLabel->text());
    EXPECT_GE(shown, 45);
    EXPECT_LE(shown, 50);
    EXPECT_EQ(cell->percentageLabel->text().back(), '%');
    EXPECT_TRUE(cell->downloadTimer());
    EXPECT_EQ(stored(5).first, 0) << "recorded by the manager as it goes";

    // A tap pauses: the pause picture and text, no blinking.
    ui.tap(cell->checkButton);
    ASSERT_TRUE(runUntilState(*cell, TzFTPTransferStatePaused));
    loop().runUntilIdle();
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_pause.png");
    EXPECT_EQ(cell->percentageLabel->text(), "Paused");
    EXPECT_FALSE(cell->downloadTimer());
    EXPECT_EQ(cell->checkButton->alpha(), 1.0);

    // Another tap continues to the end.
    ftp.holdAfter(std::nullopt);
    ftp.release();
    ui.tap(cell->checkButton);
    ASSERT_TRUE(runUntilState(*cell, TzFTPTransferStateFinished));
    loop().runUntilIdle();
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_finished.png");
    EXPECT_EQ(cell->percentageLabel->text(), "");
    EXPECT_FALSE(cell->downloadTimer());
    EXPECT_TRUE(cell->isDownloaded());
    EXPECT_EQ(stored(5), (std::pair<int, double>{1, 1.0}));
    EXPECT_EQ(fs::file_size(cell->localFileName()), 200000u);

    // A tap on a finished chapter opens it.
    ui.tap(cell->checkButton);
    EXPECT_EQ(recorder->opened, std::vector<std::string>{cell->localFileName()});

    // After a restart a new row shows what is stored and opens the chapter on a tap.
    auto fresh = platform::ManagedObjectContext::create();
    auto again = fresh->insert<ChapterList>(ChapterList::kEntityName);
    again->setCourseID(3);
    again->setChapterID(5);
    again->setChapterFileURL(address("c1.zip"));
    auto restarted = row(again);
    EXPECT_TRUE(restarted->isDownloaded());
    EXPECT_EQ(restarted->statusImageName(), "training_cell_download_status_finished.png");
}

TEST_F(TrainingChapterRowTest, FailureStopsBlinkingAndAfterAResetRetriesOnce) {
    auto chapter = storeChapter(6, address("c1.zip"));
    auto cell = row(chapter);
    ftp.cutAfter(60000);
    countFailures();
    ui.tap(cell->checkButton);
    ASSERT_TRUE(runUntilFailuresReported(1));
    loop().runUntilIdle();
    EXPECT_EQ(stateOf(*cell), TzFTPTransferStateFailed);
    EXPECT_FALSE(cell->downloadTimer());
    EXPECT_EQ(cell->checkButton->alpha(), 1.0);
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_1.png");
    EXPECT_EQ(cell->percentageLabel->text(), "");
    EXPECT_EQ(stored(6), (std::pair<int, double>{0, 0.0}));
    EXPECT_FALSE(fs::exists(cell->localFileName()));
    EXPECT_EQ(ftp.commands("RETR").size(), 1u);

    // The study page found the package unusable: a tap starts again, and the failure after it
    // starts the download once more by itself, no further.
    cell->resetDownloadStatus();
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_1.png");
    ui.tap(cell->checkButton);
    ASSERT_TRUE(runUntilFailuresReported(3));
    loop().runUntilIdle();
    EXPECT_EQ(failures->failures, 3);
    EXPECT_EQ(ftp.commands("RETR").size(), 3u);
    EXPECT_TRUE(recorder->opened.empty());
}

TEST_F(TrainingChapterRowTest, LocalFileFollowsTheAddressExtension) {
    struct Case {
        std::string address;
        bool video;
    } cases[] = {{"ftp://h\\v\\intro.mp4", true},
                 {"ftp://h\\v\\intro.MP4", false},
                 {"ftp://h\\v\\intro.zip", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto chapter = moc->insert<ChapterList>(ChapterList::kEntityName);
        chapter->setChapterID(9);
        chapter->setChapterFileURL(c.address);
        const std::string path = ChapterCell::localFilePathForChapter(*chapter);
        const std::string normalized = FTPDownloaderManager::normalizeChapterAddress(c.address);
        EXPECT_EQ(path, c.video ? application::CommonMethod::getChapterFilePath(normalized, 9)
                                : *application::CommonMethod::getChapterZipFilePath(normalized));
    }
    EXPECT_EQ(ChapterCell::pageOfZip("/d/training/c1.zip"), "/d/training/c1/c1.html");
    EXPECT_EQ(ChapterCell::unpackedFolderForZip("/d/training/c1.zip"), "/d/training/c1");
}

TEST_F(TrainingChapterRowTest, AReusedRowFollowsItsNewChapterOnly) {
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "training/c2.zip", std::string(5000, 'd')));
    auto first = storeChapter(7, address("c1.zip"));
    auto second = storeChapter(8, address("c2.zip"));
    auto cell = row(first);
    ftp.holdAfter(100000);
    ui.tap(cell->checkButton);
    ASSERT_TRUE(ftp.waitUntilHeld());
    ASSERT_TRUE(loop().runUntil([&] { return !cell->percentageLabel->text().empty(); }, 20));
    auto firstTransfer = cell->transfer();

    // Reused for the second chapter: the text empties, the first chapter's reports pass it by.
    cell->prepareForReuse();
    EXPECT_EQ(cell->percentageLabel->text(), "");
    cell->drawChapter(second, courses[8], 0, 1);
    EXPECT_NE(cell->transfer(), firstTransfer);
    EXPECT_FALSE(cell->downloadTimer());
    EXPECT_TRUE(ui.isTextVisible("2."));
    ftp.holdAfter(std::nullopt);
    ftp.release();
    ASSERT_TRUE(loop().runUntil(
        [&] {
            return firstTransfer->transferItem()->transferState() == TzFTPTransferStateFinished;
        },
        20));
    loop().runUntilIdle();
    EXPECT_EQ(cell->percentageLabel->text(), "");
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_1.png");
    EXPECT_FALSE(cell->isDownloaded());
    // The first chapter is recorded all the same.
    EXPECT_EQ(stored(7), (std::pair<int, double>{1, 1.0}));

    // Its own download shows.
    ui.tap(cell->checkButton);
    ASSERT_TRUE(runUntilState(*cell, TzFTPTransferStateFinished));
    loop().runUntilIdle();
    EXPECT_EQ(cell->statusImageName(), "training_cell_download_status_finished.png");
    EXPECT_EQ(stored(8), (std::pair<int, double>{1, 1.0}));
}

}  // namespace
