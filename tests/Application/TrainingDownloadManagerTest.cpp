// The chapter download manager: one transfer per local file for the whole run, items made from
// the records (escaped source, placeholder size, own or default account, the chapter folder),
// and every report of a real download passed to each listener in registration order, with
// listeners that come and go inside a report.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using namespace training;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Every listener writes into one shared log, so the order across listeners shows.
class TransferListener : public TzFTPTransferDelegate {
  public:
    // Keeps a reference to the log, not a copy, so the log has to outlive the listener.
    TransferListener(std::string name, std::vector<std::string>& log)
        : name(std::move(name)), log(log) {}
    // State reports come through this overload, progress reports through the shorter one. The hook
    // runs last, so this listener's entry is already in the log when the hook changes the listener
    // list.
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>&) override {
        log.push_back(name + ":state");
        lastItem = &item;
        lastTransfer = &transfer;
        if (item.transferState() == TzFTPTransferStateFinished) finished = true;
        if (onState) onState();
    }
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&) override {
        log.push_back(name + ":progress");
    }

    std::string name;
    std::vector<std::string>& log;
    TzFTPTransferItem* lastItem = nullptr;
    TzFTPTransfer* lastTransfer = nullptr;
    // Set from the report itself and never cleared, so waiting on it means waiting until this
    // listener has been told, not merely until the item has changed its state.
    bool finished = false;
    std::function<void()> onState;
};

// The manager is one object for the whole run, so what a test leaves in it meets the next test.
// Separate temporary folders keep the keys apart. Listeners must not stay registered, since they
// refer to a log that ends with the test body.
class TrainingDownloadManagerTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The size is what counts: a finished download must measure 50000 bytes, and a cut after
        // 20000 falls short of it.
        ASSERT_TRUE(
            TemporaryFolder::writeFile(served / "training/c1.zip", std::string(50000, 'c')));
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override {
        for (auto& listener : manager()->listenerArray())
            manager()->unRegisterListener(listener.get());
        AppTest::TearDown();
    }

    static std::shared_ptr<FTPDownloaderManager> manager() {
        return FTPDownloaderManager::instance();
    }

    // Keys are local paths, unique per test because each test has its own folder.
    std::shared_ptr<DownloadInfo> record(const std::string& remote, const std::string& name) {
        auto info = std::make_shared<DownloadInfo>();
        info->downloadPath = remote;
        info->localPath = local / ("training/" + name);
        info->uniqueKey = info->localPath;
        info->userName = "anonymous";
        info->password = "";
        return info;
    }

    TemporaryFolder served;
    TemporaryFolder local;
    FtpStandInServer server{served.path()};
};

TEST_F(TrainingDownloadManagerTest, OneTransferPerLocalFileForTheWholeRun) {
    auto first = record(server.anonymousURL("/training/c1.zip"), "c1.zip");
    // Another remote file but the same local one, so this record gets the first transfer back, and
    // the first record stays in the dictionary.
    auto second = record(server.anonymousURL("/training/other.zip"), "c1.zip");
    auto transfer = manager()->getTransferByDownloadInfo(first);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(manager()->getTransferByDownloadInfo(second), transfer);
    EXPECT_EQ(manager()->downloadInfoDict().at(first->uniqueKey), first);
    EXPECT_EQ(manager()->getDownloadInfoByUniqueKey(first->uniqueKey), first);
    EXPECT_EQ(manager()->transferListDict().at(first->uniqueKey), transfer);
    // The manager is the transfer's delegate, which is how it can pass each report on to its
    // listeners.
    EXPECT_EQ(transfer->delegate(), manager());
    EXPECT_FALSE(manager()->isDownloading(first->uniqueKey));

    // A record that is no FTP address gets nothing and leaves nothing behind.
    auto web = record("http://127.0.0.1/training/c2.zip", "c2.zip");
    EXPECT_FALSE(manager()->getTransferByDownloadInfo(web));
    EXPECT_FALSE(manager()->transferListDict().contains(web->uniqueKey));
    EXPECT_FALSE(manager()->downloadInfoDict().contains(web->uniqueKey));
    // The same key works once the address is right, so a refused attempt does not block its local
    // file.
    web->downloadPath = server.anonymousURL("/training/c1.zip");
    EXPECT_TRUE(manager()->getTransferByDownloadInfo(web));
}

TEST_F(TrainingDownloadManagerTest, ItemsAreMadeFromTheRecord) {
    auto info = record("ftp://127.0.0.1/课程/第 1 章.zip", "c1.zip");
    auto item = manager()->getTransferItem(*info);
    // Characters outside ASCII are escaped byte by byte in UTF-8: 课 is E8 AF BE and becomes
    // %E8%AF%BE. A space becomes %20, while slashes, digits and the dot stay.
    EXPECT_EQ(item->srcURL(), "ftp://127.0.0.1/%E8%AF%BE%E7%A8%8B/%E7%AC%AC%201%20%E7%AB%A0.zip");
    EXPECT_EQ(TzFTPTransferItem::pathOfFileURL(item->destURL()), info->localPath);
    EXPECT_EQ(item->transferType(), TzFTPTransferTypeDownload);
    EXPECT_EQ(item->fileSize(), 172534528u);
    EXPECT_TRUE(fs::is_directory(local / "training"));
    ASSERT_TRUE(item->account());
    EXPECT_NE(item->account(), manager()->defaultFTPAccount());
    EXPECT_EQ(item->account()->userName, "anonymous");
    EXPECT_EQ(item->account()->password, "");

    // Half a login falls back on the default account, which has neither.
    info->password.reset();
    item = manager()->getTransferItem(*info);
    EXPECT_EQ(item->account(), manager()->defaultFTPAccount());
    EXPECT_EQ(item->account()->userName, std::nullopt);
    EXPECT_EQ(item->account()->password, std::nullopt);

    // The application server's backslashes between host and path and between folders.
    info->downloadPath = "ftp://127.0.0.1\\课程\\c1.zip";
    // The backslashes have to become slashes before the escaping; the other way round they would
    // turn into %5C and no longer separate the folders.
    item = manager()->getTransferItem(*info);
    EXPECT_EQ(item->srcURL(), "ftp://127.0.0.1/%E8%AF%BE%E7%A8%8B/c1.zip");
    EXPECT_EQ(FTPDownloaderManager::normalizeChapterAddress("ftp://h\\a\\b.zip"),
              "ftp://h/a/b.zip");

    // The folder is made one level deep only.
    info->localPath = local / "a/b/c1.zip";
    manager()->getTransferItem(*info);
    EXPECT_FALSE(fs::exists(local / "a"));
}

// A remote name becomes a file directly in the documents folder, so a name that is empty, stands
// for a folder or holds a separator of either kind gives no URL. Otherwise `..` would lead out of
// that folder and `a/b` below it.
TEST_F(TrainingDownloadManagerTest, LocalNamesForRemoteFilesMustBePlain) {
    auto url = FTPDownloaderManager::localFileURLForRemoteFileName("c1.zip");
    ASSERT_TRUE(url);
    EXPECT_EQ(TzFTPTransferItem::pathOfFileURL(*url),
              (platform::AppHome::documents() / "c1.zip").string());
    for (const char* bad : {"", ".", "..", "a/b", "..\\x"}) {
        EXPECT_FALSE(FTPDownloaderManager::localFileURLForRemoteFileName(bad)) << bad;
    }
}

TEST_F(TrainingDownloadManagerTest, EveryReportReachesEachListenerInOrder) {
    std::vector<std::string> log;
    auto a = std::make_shared<TransferListener>("A", log);
    auto b = std::make_shared<TransferListener>("B", log);
    auto c = std::make_shared<TransferListener>("C", log);
    auto never = std::make_shared<TransferListener>("N", log);
    manager()->registerListener(a);
    manager()->registerListener(b);
    // Registering A again neither adds an entry nor moves the first one: three listeners remain,
    // and A still comes before B.
    manager()->registerListener(a);
    manager()->registerListener(c);
    EXPECT_EQ(manager()->listenerArray().size(), 3u);

    auto info = record(server.anonymousURL("/training/c1.zip"), "c1.zip");
    auto transfer = manager()->getTransferByDownloadInfo(info);
    ASSERT_TRUE(transfer->start());
    // C is last in the list, so once C has heard of the end, A and B have too.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return c->finished; }, 20));
    RunLoop::main().runUntilIdle();

    // The number of progress reports depends on how the data arrives, so the pattern is checked
    // instead: entries come in threes of one kind. `substr(2)` drops the listener's prefix,
    // turning `A:progress` into `progress`.
    ASSERT_EQ(log.size() % 3, 0u);
    for (std::size_t i = 0; i < log.size(); i += 3) {
        std::string kind = log[i].substr(2);
        EXPECT_EQ(log[i], "A:" + kind);
        EXPECT_EQ(log[i + 1], "B:" + kind);
        EXPECT_EQ(log[i + 2], "C:" + kind);
    }
    EXPECT_EQ(a->lastTransfer, transfer.get());
    EXPECT_EQ(a->lastItem, transfer->transferItem().get());
    EXPECT_EQ(fs::file_size(info->localPath), 50000u);

    // Gone from the list, gone from the reports.
    manager()->unRegisterListener(b.get());
    manager()->unRegisterListener(never.get());
    log.clear();
    ASSERT_TRUE(transfer->start());
    // Three reports to the two remaining listeners make six entries. Running until idle afterwards
    // lets a surplus report arrive and spoil the comparison.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return log.size() >= 6; }, 20));
    RunLoop::main().runUntilIdle();
    // The file is whole already: its size counts as progress at open, then Finished.
    EXPECT_EQ(log, (std::vector<std::string>{"A:state", "C:state", "A:progress", "C:progress",
                                             "A:state", "C:state"}));
}

TEST_F(TrainingDownloadManagerTest, ListenersComingAndGoingInsideAReport) {
    std::vector<std::string> log;
    auto a = std::make_shared<TransferListener>("A", log);
    auto b = std::make_shared<TransferListener>("B", log);
    auto c = std::make_shared<TransferListener>("C", log);
    auto d = std::make_shared<TransferListener>("D", log);
    manager()->registerListener(a);
    manager()->registerListener(b);
    manager()->registerListener(c);
    // At the first report A brings D in and B sends C away: C hears nothing of it, D only
    // what comes after.
    a->onState = [&] {
        manager()->registerListener(d);
        a->onState = nullptr;
    };
    b->onState = [&] {
        manager()->unRegisterListener(c.get());
        b->onState = nullptr;
    };
    auto info = record(server.anonymousURL("/training/c1.zip"), "c1.zip");
    auto transfer = manager()->getTransferByDownloadInfo(info);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return d->finished; }, 20));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(log.front(), "A:state");
    EXPECT_EQ(log[1], "B:state");
    EXPECT_EQ(std::count(log.begin(), log.end(), "C:state"), 0);
    // D misses the first state report and hears the one for Finished, hence one entry. It was
    // registered last, so that entry also closes the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "D:state"), 1);
    EXPECT_EQ(log.back(), "D:state");
}

}  // namespace

namespace {

// What the local database holds for chapter 5 of course 3: isDownloaded and percentage.
std::pair<int, double> storedChapter() {
    auto statement = tpvlib::TpvDBConnection::statementWithQuery(
        "select isDownloaded, percentage from chapterListInfo where courseID = 3 and "
        "chapterID = 5");
    if (!statement || statement->step() != tpvlib::TpvStatement::kRow) return {-1, -1};
    return {statement->getInt32(0), statement->getDouble(1)};
}

// Follows one chapter's row through its own failed download, another transfer's success and then
// its own. The test opens the offline database itself, because the fixture does not, and closes it
// at the end.
TEST_F(TrainingDownloadManagerTest, EachDownloadIsRecordedByItsOwnTransfer) {
    datastore::EntityModel::registerEntities();
    tpvlib::TpvDBConnection::closeDB();
    ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
    auto moc = platform::ManagedObjectContext::create();
    auto course =
        moc->insert<datastore::CourseDetailList>(datastore::CourseDetailList::kEntityName);
    course->setTrainingCourseID(3);
    auto chapter = moc->insert<datastore::ChapterList>(datastore::ChapterList::kEntityName);
    chapter->setCourseID(3);
    chapter->setChapterID(5);
    chapter->setChapterFileURL(server.anonymousURL("") + "\\training\\c1.zip");
    course->addChapterListsObject(chapter);
    // Writes the row that the download updates later; the check after it fixes the starting point
    // at {0, 0}.
    datastore::PelmarDBManager::instance().upinsertCourseDetail({course}, 1);
    ASSERT_EQ(storedChapter(), (std::pair<int, double>{0, 0}));

    // Nobody listens: the manager records all the same.
    auto info = record(*chapter->chapterFileURL(), "c1.zip");
    // These two links tie the transfer to chapter 5 of course 3; `other` is given neither.
    info->chapterList = chapter;
    info->courseDetail = course;
    // Another chapter's file of the same name in another folder: its reports are its own.
    auto other = record(server.anonymousURL("/training/c1.zip"), "other/c1.zip");
    // Two missing levels below the temporary folder, more than the manager creates, so the test
    // makes them itself.
    fs::create_directories(local / "training/other");
    auto transfer = manager()->getTransferByDownloadInfo(info);
    auto otherTransfer = manager()->getTransferByDownloadInfo(other);
    ASSERT_TRUE(transfer && otherTransfer);

    server.cutAfter(20000);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateFailed; }, 20));
    // The worker marks the item failed before its report reaches the main loop.
    RunLoop::main().runUntil([&] { return storedChapter() == std::pair<int, double>{0, 0}; }, 5);
    EXPECT_EQ(storedChapter(), (std::pair<int, double>{0, 0})) << "a failure keeps no progress";

    server.cutAfter(std::nullopt);
    // This transfer fetches the same remote file under the same file name, so a manager that
    // matched reports by either would wrongly mark chapter 5 as downloaded.
    ASSERT_TRUE(otherTransfer->start());
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return otherTransfer->transferItem()->transferState() == TzFTPTransferStateFinished;
        },
        20));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(storedChapter(), (std::pair<int, double>{0, 0})) << "not this chapter's transfer";

    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return transfer->transferItem()->transferState() == TzFTPTransferStateFinished; },
        20));
    // The result of the wait is not checked; if the report is late, the comparison below fails and
    // prints the pair actually stored.
    RunLoop::main().runUntil([&] { return storedChapter() == std::pair<int, double>{1, 1.0}; }, 5);
    EXPECT_EQ(storedChapter(), (std::pair<int, double>{1, 1.0}));
    EXPECT_TRUE(datastore::PelmarDBManager::instance().isDownloaded(3, 5));
    tpvlib::TpvDBConnection::closeDB();
}

}  // namespace
