// The FTP task queue against a real FTP server on loopback: tasks of uploads moved one item
// after another, one task at a time (a second one waits as Pending), pause when the
// application goes to the background, the list archived at termination and restored at the
// next start (an upload cut there goes on with APPE), a task whose sizes changed still
// finishing, a failing item failing its task, and the archive of a task.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FtpTransferTestFixture.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPHelper.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTask.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"

using namespace training;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;

namespace {

using ftp_test::readFile;
using ftp_test::runUntil;

// Multiplying by 13 alone would repeat every 256 bytes. The extra i / 97 shifts the pattern by one
// every 97 bytes, so a piece sent twice, skipped or put at the wrong place spoils the comparison
// with the served file. With seed 1 the bytes start 1, 14, 27, and at i = 97 the value is (1261 +
// 1 + 1) % 256 = 239. Different seeds keep one file from passing for another.
std::string queueContent(std::size_t size, int seed) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += char((i * 13 + i / 97 + seed) % 256);
    return s;
}

// Values copied at the moment of the callback. The task goes on changing afterwards, so a pointer
// to it would show only its latest sizes and state, not the history the tests check.
struct TaskReport {
    std::string taskID;
    std::int32_t state;  // -2 for progress
    // Empty when the callback brought no error, which is also the case for every progress entry.
    std::optional<int> errorCode;
    std::uint64_t finishedSize;
    std::uint64_t taskSize;
};

// Puts both kinds of callback into one list in order of arrival. That common order lets a test say
// that the last progress came before the end of the task.
class QueueRecorder : public TzFTPHelperDelegate {
  public:
    void tzFTPHelpder(TzFTPHelper&, TzFTPTask& task) override {
        reports.push_back({task.taskID(), -2, std::nullopt, task.finishedSize(), task.taskSize()});
    }
    // The overload with an error parameter stands for a change of state. It stores the task's own
    // state, where the progress overload stores -2.
    void tzFTPHelpder(TzFTPHelper&, TzFTPTask& task,
                      const std::optional<TzFTPError>& error) override {
        reports.push_back({task.taskID(), task.transferState(),
                           error ? std::optional<int>(error->code) : std::nullopt,
                           task.finishedSize(), task.taskSize()});
    }
    std::size_t count(const std::string& id, std::int32_t state) const {
        std::size_t n = 0;
        // Each comparison adds 0 or 1. Waiting for a count of exactly 1 also notices a state that
        // is reported twice, which a plain "seen" flag would hide.
        for (auto& r : reports) n += r.taskID == id && r.state == state;
        return n;
    }
    std::vector<TaskReport> reports;
};

class TrainingFtpTaskQueueTest : public FtpTransferTest {
  protected:
    // The base set-up comes first. The helper is shared by the whole process, so it is dropped
    // here; otherwise tasks queued by an earlier test would still be in its list. The fixed clock
    // start gives the same task ids at every run.
    void SetUp() override {
        FtpTransferTest::SetUp();
        platform::Clock::setManual(1386466867.0);
        RunLoop::main().reset();
        TzFTPHelper::resetSharedHelper();
    }
    void TearDown() override {
        TzFTPHelper::resetSharedHelper();
        RunLoop::main().reset();
        AppTest::TearDown();
    }

    std::shared_ptr<TzFTPTransferItem> upload(const std::string& name, const std::string& body,
                                              const std::string& remotePath) {
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one. A failed write is therefore reported here and the test goes
        // on.
        EXPECT_TRUE(TemporaryFolder::writeFile(local / name, body));
        auto it = uploadItem(name, remotePath);
        // Set before the item is handed to task(), because the task's total is expected to be
        // right as soon as its items were added, before any transfer has looked at the file.
        it->setFileSize(body.size());
        return it;
    }

    // Task ids are times; the manual clock moves on so that each task gets its own.
    std::shared_ptr<TzFTPTask> task(std::vector<std::shared_ptr<TzFTPTransferItem>> items) {
        // Moved on before the task is made, so the first task already sees the start time plus one
        // and the next one plus two. Two tasks made at the same time would share an id, and the
        // recorder could not tell their reports apart.
        platform::Clock::advanceTo(platform::Clock::now() + 1);
        auto t = std::make_shared<TzFTPTask>();
        for (auto& it : items) t->addTransferItem(it);
        return t;
    }

    // Called again after a reset, this gives a new helper the same recorder. Reports from before
    // and after a simulated restart then stand in one list, and the delegate need not be set again
    // by the test.
    std::shared_ptr<TzFTPHelper> helper() {
        auto h = TzFTPHelper::sharedHelper();
        h->setDelegate(recorder);
        return h;
    }

    // Three different sizes, so that totals tell which items were counted: a1 and a2 together make
    // 170000 bytes, and progress beyond 100000 can only come from the second one.
    const std::string bodyA1 = queueContent(100000, 1);
    const std::string bodyA2 = queueContent(70000, 2);
    const std::string bodyB = queueContent(50000, 3);
    std::shared_ptr<QueueRecorder> recorder = std::make_shared<QueueRecorder>();
};

TEST_F(TrainingFtpTaskQueueTest, TasksRunOneAfterAnotherAndEachFinishesOnceAfterItsLastItem) {
    auto a = task({upload("a1.bin", bodyA1, "/in/a1.bin"), upload("a2.bin", bodyA2, "/in/a2.bin")});
    auto b = task({upload("b.bin", bodyB, "/in/b.bin")});
    EXPECT_EQ(a->taskSize(), bodyA1.size() + bodyA2.size());
    auto queue = helper();
    EXPECT_TRUE(queue->addFTPTask(a));
    EXPECT_TRUE(queue->addFTPTask(b));
    // Adding a task that is already queued succeeds but changes nothing: the list still holds two
    // entries, and a stays Ready because adding does not start it.
    EXPECT_TRUE(queue->addFTPTask(a));
    EXPECT_EQ(queue->taskArray().size(), 2u);
    EXPECT_EQ(a->transferState(), TzFTPTransferStateReady);

    // No task named: the first one starts, and the next follows it.
    EXPECT_TRUE(queue->startTask(nullptr));
    EXPECT_EQ(queue->currentTask(), a);
    EXPECT_EQ(a->transferState(), TzFTPTransferStateUploading);
    // Waiting for b is enough for both tasks, since b only gets its turn when a is done.
    ASSERT_TRUE(runUntil([&] { return recorder->count(b->taskID(), 256) == 1; }));

    EXPECT_EQ(recorder->count(a->taskID(), TzFTPTransferStateFinished), 1u);
    EXPECT_EQ(readFile(served / "in/a1.bin"), bodyA1);
    EXPECT_EQ(readFile(served / "in/a2.bin"), bodyA2);
    EXPECT_EQ(readFile(served / "in/b.bin"), bodyB);
    EXPECT_EQ(a->finishedSize(), a->taskSize());
    // The index has moved past the last item: 0 for a1, 1 for a2, then 2 with nothing left. It
    // therefore equals the number of items once a task is complete.
    EXPECT_EQ(a->currentItemIndex(), 2);

    // A's Finished comes after its second item; its progress grows to the whole task.
    std::size_t finishedAt = 0, lastProgressOfA = 0;
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < recorder->reports.size(); ++i) {
        const auto& r = recorder->reports[i];
        // Reports of b are left out, because its finished size starts again from zero and would
        // break the check that the numbers never fall.
        if (r.taskID != a->taskID()) continue;
        if (r.state == -2) {
            EXPECT_GE(r.finishedSize, previous);
            previous = r.finishedSize;
            lastProgressOfA = i;
        }
        if (r.state == TzFTPTransferStateFinished) finishedAt = i;
    }
    // Shows that the second item's bytes are added to the first item's 100000. Had the count
    // started anew for a2, it could not have passed 70000.
    EXPECT_GT(previous, bodyA1.size());
    EXPECT_LT(lastProgressOfA, finishedAt);
    // One STOR for each of the three files: adding a twice did not send its files twice.
    EXPECT_EQ(server.commands("STOR").size(), 3u);
}

TEST_F(TrainingFtpTaskQueueTest, DownloadItemsMoveThroughOneDownloaderAndTheTaskFinishesOnce) {
    std::vector<std::string> bodies = {bodyA1, bodyA2, bodyB};
    std::vector<std::shared_ptr<TzFTPTransferItem>> items;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        std::string name = "c" + std::to_string(i) + ".zip";
        ASSERT_TRUE(TemporaryFolder::writeFile(served / ("books/" + name), bodies[i]));
        auto it = std::make_shared<TzFTPTransferItem>();
        it->setSrcURL(server.anonymousURL("/books/" + name));
        it->setDestURL(TzFTPTransferItem::fileURLWithPath(local / name));
        // The download's size is given by the test, since the task adds up its items' sizes before
        // the server is asked anything.
        it->setFileSize(bodies[i].size());
        auto account = std::make_shared<TzFTPAccount>();
        account->userName = "anonymous";
        account->password = "";
        it->setAccount(account);
        items.push_back(it);
    }
    auto a = task(items);
    auto queue = helper();
    queue->addFTPTask(a);
    queue->startTask(a);
    EXPECT_EQ(a->transferState(), TzFTPTransferStateDownloading);
    EXPECT_EQ(a->transferType(), TzFTPTransferTypeDownload);
    // Kept as a shared pointer until the comparison below. While it is held, no new downloader can
    // be placed at the same address, so equal pointers really mean the same object served all
    // three items.
    auto downloader = queue->taskTransfer()->ftpDownloader();
    ASSERT_TRUE(downloader);

    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 256) == 1; }));
    // Lets work that is still queued run before counting, so that a second Finished would be in
    // the list by then.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->count(a->taskID(), TzFTPTransferStateFinished), 1u);
    EXPECT_EQ(queue->taskTransfer()->ftpDownloader(), downloader);
    EXPECT_EQ(queue->taskTransfer()->ftpUploader(), nullptr);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(readFile(local / ("c" + std::to_string(i) + ".zip")), bodies[i]);
    }
    EXPECT_EQ(server.commands("RETR").size(), 3u);
}

TEST_F(TrainingFtpTaskQueueTest, ALocalPathThatIsNotUtf8ComesBackFromTheStoredQueueIntact) {
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/c.zip", bodyA1));
    // A Latin-1 name, as an older tool may have left it on the disk.
    const std::string path = std::string(local.path()) + "/k\xE9rs\xFF.zip";
    auto it = std::make_shared<TzFTPTransferItem>();
    it->setSrcURL(server.anonymousURL("/books/c.zip"));
    it->setDestURL(TzFTPTransferItem::fileURLWithPath(path));
    it->setFileSize(bodyA1.size());
    auto a = task({it});
    // Copied out, because the task itself is released before the id is needed again.
    std::string id = a->taskID();
    {
        auto queue = helper();
        queue->addFTPTask(a);
        queue->takeSnapshotAndQuit();
    }
    TzFTPHelper::resetSharedHelper();
    // With the old task and item released, what the new queue shows must have been rebuilt from
    // the stored archive.
    a.reset();
    it.reset();
    platform::UserDefaults::resetStandard();

    auto queue = helper();
    ASSERT_EQ(queue->taskArray().size(), 1u);
    auto restored = queue->taskArray().front();
    ASSERT_EQ(restored->transferItemArray().size(), 1u);
    // Compared as raw bytes, and the download below then writes to that very path, so both the
    // archive and the file URL have to keep the two odd bytes.
    EXPECT_EQ(TzFTPTransferItem::pathOfFileURL(restored->transferItemArray()[0]->destURL()),
              path);
    EXPECT_TRUE(queue->startTask(restored));
    ASSERT_TRUE(runUntil([&] { return recorder->count(id, TzFTPTransferStateFinished) == 1; }));
    EXPECT_EQ(readFile(path), bodyA1);
}

TEST_F(TrainingFtpTaskQueueTest, ATaskStartedWhileAnotherRunsWaitsAsPendingThenRuns) {
    auto a = task({upload("a1.bin", bodyA1, "/a1.bin")});
    auto b = task({upload("b.bin", bodyB, "/b.bin")});
    auto c = task({upload("a2.bin", bodyA2, "/a2.bin")});
    auto queue = helper();
    // The order of adding differs from the order of starting on purpose: b begins at index 0, and
    // its move is visible only because of that.
    queue->addFTPTask(b);
    queue->addFTPTask(c);
    queue->addFTPTask(a);

    EXPECT_TRUE(queue->startTask(a));
    EXPECT_TRUE(queue->startTask(b));
    EXPECT_EQ(b->transferState(), TzFTPTransferStatePending);
    // Starting b while a runs takes it from index 0 to the end of the list, behind both c and a.
    EXPECT_EQ(queue->indexOfTask(b), 2);
    EXPECT_EQ(queue->currentTask(), a);

    ASSERT_TRUE(runUntil([&] { return recorder->count(b->taskID(), 256) == 1; }));
    EXPECT_EQ(recorder->count(b->taskID(), TzFTPTransferStatePending), 1u);
    EXPECT_EQ(readFile(served / "a1.bin"), bodyA1);
    EXPECT_EQ(readFile(served / "b.bin"), bodyB);
    // Not asked to go on: c stays where it is.
    EXPECT_EQ(c->transferState(), TzFTPTransferStateReady);
    EXPECT_FALSE(std::filesystem::exists(served / "a2.bin"));
}

TEST_F(TrainingFtpTaskQueueTest, PausingTheRunningTaskStartsThePendingOneAndResumingItWaits) {
    auto a = task({upload("a1.bin", bodyA1, "/a1.bin")});
    auto b = task({upload("b.bin", bodyB, "/b.bin")});
    auto queue = helper();
    queue->addFTPTask(a);
    queue->addFTPTask(b);
    queue->startTask(a);
    queue->startTask(b);
    // The rest of the test depends on b waiting, so it stops here if b is not Pending.
    ASSERT_EQ(b->transferState(), TzFTPTransferStatePending);

    // The hand-over happens inside the call: without a turn of the run loop, a is Paused and b is
    // already the current task and uploading.
    EXPECT_TRUE(queue->pauseTask(a));
    EXPECT_EQ(a->transferState(), TzFTPTransferStatePaused);
    EXPECT_EQ(queue->currentTask(), b);
    EXPECT_EQ(b->transferState(), TzFTPTransferStateUploading);

    // Resuming does not push b aside. With the one place taken, a goes to Pending and gets its
    // turn after b, which is why waiting for a's end covers both files.
    EXPECT_TRUE(queue->resumeTask(a));
    EXPECT_EQ(a->transferState(), TzFTPTransferStatePending);
    // b finishes, then a goes on from where it was, to the end.
    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 256) == 1; }));
    EXPECT_EQ(readFile(served / "b.bin"), bodyB);
    EXPECT_EQ(readFile(served / "a1.bin"), bodyA1);
}

TEST_F(TrainingFtpTaskQueueTest, TheBackgroundPausesTheRunningTaskAndTheForegroundResumesIt) {
    auto a = task({upload("a1.bin", bodyA1, "/a1.bin")});
    auto queue = helper();
    queue->addFTPTask(a);
    queue->startTask(a);
    // Taken while the task runs, because currentTransferItem() follows the index and gives no item
    // once the task is past its last one.
    auto item = a->currentTransferItem();

    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::ui::UIApplicationDidEnterBackgroundNotification);
    // The post is handled before it returns. The flag records that the helper itself paused the
    // task.
    EXPECT_TRUE(queue->isTaskPausedByFTPHelper());
    EXPECT_EQ(a->transferState(), TzFTPTransferStatePaused);
    // The item pauses once its piece in flight was taken; the queue hears of it after that.
    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 32) == 1; }));
    EXPECT_EQ(item->transferState(), TzFTPTransferStatePaused);
    std::uint64_t sent = item->finishedSize();
    // Strictly between nothing and the whole file: the pause really cut the upload in the middle,
    // so the resume below has something left to send.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, bodyA1.size());

    center.post(platform::ui::UIApplicationWillEnterForegroundNotification);
    // Asks for any transferring state, not one exact value, and the final comparison then shows
    // that the two parts join without a gap or an overlap.
    EXPECT_TRUE(isTransferring(a->transferState()));
    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 256) == 1; }));
    EXPECT_EQ(readFile(served / "a1.bin"), bodyA1);
}

TEST_F(TrainingFtpTaskQueueTest, AnUploadCutByTerminationGoesOnAtTheNextStartWithAppe) {
    // The account's password is kept enciphered under the configured key.
    platform::Settings::instance().set(TzFTPAccount::kCipherKeySetting, "queue-test-key");
    // Six times the size of a1, so that at the slow rate a good part is still unsent when the
    // application ends.
    const std::string big = queueContent(600000, 9);
    auto a = task({upload("big.bin", big, "/big.bin")});
    std::string id = a->taskID();
    // The server takes the upload slowly, so that it is cut once the server has stored a part
    // of it: bytes the client sent that the server had not read yet are lost with the
    // connections, and a server that stored none of them would rightly be sent the whole file.
    server.throttle(20000);
    auto servedSize = [&] {
        std::error_code error;
        auto size = std::filesystem::file_size(served / "big.bin", error);
        // On an error file_size returns the largest possible number, not zero. Without this choice
        // a file that does not exist yet would count as stored, and the wait below would end too
        // early.
        return error ? 0 : size;
    };
    {
        auto queue = helper();
        queue->addFTPTask(a);
        queue->startTask(a);
        auto item = a->currentTransferItem();
        // Both sides are asked: the client has counted bytes and the server has a part on disk.
        // Only the second makes a continuation possible.
        ASSERT_TRUE(runUntil([&] { return item->finishedSize() > 0 && servedSize() > 0; }));
        platform::NotificationCenter::defaultCenter().post(
            platform::ui::UIApplicationWillTerminateNotification);
        // Termination leaves the task Paused and the archive written by the time the post returns,
        // since nothing runs after it in a process that is ending.
        EXPECT_EQ(a->transferState(), TzFTPTransferStatePaused);
        EXPECT_TRUE(
            platform::UserDefaults::standard().objectForKey(TzFTPHelper::kArchiveKey).bytes());
    }
    // The process ends: the connections go with it, the server keeps what it got.
    TzFTPHelper::resetSharedHelper();
    a.reset();
    RunLoop::main().runUntilIdle();
    // Confirms that a remainder is left. A file already complete would end the resumed task
    // without any APPE.
    EXPECT_LT(servedSize(), big.size());
    server.throttle(0);

    // The next start: the queue comes back from the defaults, which forget it.
    platform::UserDefaults::resetStandard();
    // The new helper restores its list when it is made, so no separate load call is needed here.
    auto queue = helper();
    ASSERT_EQ(queue->taskArray().size(), 1u);
    auto restored = queue->taskArray().front();
    EXPECT_EQ(restored->taskID(), id);
    // The state was archived as Paused, and so the task waits for resumeTask() and does not start
    // by itself.
    EXPECT_EQ(restored->transferState(), TzFTPTransferStatePaused);
    EXPECT_EQ(restored->taskSize(), big.size());
    EXPECT_TRUE(
        platform::UserDefaults::standard().objectForKey(TzFTPHelper::kArchiveKey).isAbsent());

    EXPECT_TRUE(queue->resumeTask(restored));
    ASSERT_TRUE(runUntil([&] { return recorder->count(id, 256) == 1; }));
    EXPECT_EQ(readFile(served / "big.bin"), big);
    // One APPE in all, and it belongs to the second session: the first one found no remote file
    // and had nothing to append to.
    EXPECT_EQ(server.commands("APPE"), std::vector<std::string>{"APPE /big.bin"});
}

TEST_F(TrainingFtpTaskQueueTest, ATaskWhoseSizesChangedStillFinishesAfterItsLastItem) {
    auto it = upload("b.bin", bodyB, "/b.bin");
    it->setFileSize(10 * bodyB.size());  // announced larger than the file turns out to be
    auto a = task({it});
    // The total follows the announced 500000 bytes at first. Only 50000 can ever be sent, so an
    // end decided by comparing finished bytes with that total would never come.
    EXPECT_EQ(a->taskSize(), 10 * bodyB.size());
    auto queue = helper();
    queue->addFTPTask(a);
    queue->startTask(a);
    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 256) == 1; }));
    // After the transfer the total has been corrected to the real 50000, and the finished size
    // matches it.
    EXPECT_EQ(a->taskSize(), bodyB.size());
    EXPECT_EQ(a->finishedSize(), bodyB.size());
    EXPECT_EQ(queue->currentTask(), nullptr);
}

TEST_F(TrainingFtpTaskQueueTest, AFailingItemFailsItsTaskAndNothingElseStarts) {
    server.refuseLogin(true);
    auto a = task({upload("a1.bin", bodyA1, "/a1.bin"), upload("a2.bin", bodyA2, "/a2.bin")});
    auto b = task({upload("b.bin", bodyB, "/b.bin")});
    auto queue = helper();
    queue->addFTPTask(a);
    queue->addFTPTask(b);
    queue->startTask(nullptr);
    ASSERT_TRUE(runUntil([&] { return recorder->count(a->taskID(), 128) == 1; }));
    // Gives a2 or b the chance to start, if the failure were to move the queue on, before the
    // checks look.
    RunLoop::main().runUntilIdle();
    // Being the last entry even after the loop went idle, the failure was followed by no other
    // report. The reference stays valid because nothing is added to the list from here on.
    const auto& failed = recorder->reports.back();
    EXPECT_EQ(failed.errorCode, 301);
    // The index stays on the failed item; moving it on would skip a1 if the task were started
    // again.
    EXPECT_EQ(a->currentItemIndex(), 0);
    EXPECT_EQ(b->transferState(), TzFTPTransferStateReady);
    // A single login attempt means no retry, no second item and no start of b.
    EXPECT_EQ(server.commands("USER").size(), 1u);
}

TEST_F(TrainingFtpTaskQueueTest, ATaskArchiveKeepsItsFieldsAndRecomputesItsSize) {
    auto i1 = upload("a1.bin", bodyA1, "/x/a1.bin");
    auto i2 = upload("a2.bin", bodyA2, "/x/a2.bin");
    auto a = task({i1, i2});
    // All of these differ from what a task that was just filled would hold, so finding them again
    // shows they came out of the archive.
    a->setCurrentItemIndex(1);
    a->setFinishedSize(12345);
    a->setTransferState(TzFTPTransferStatePaused);
    a->setTransferType(TzFTPTransferTypeUpload);
    platform::Value archive = a->encodeWithCoder();
    ASSERT_TRUE(archive.dictionaryEntries());
    // Compared as a list, so the order of the keys counts as well as their names.
    EXPECT_EQ(archive.dictionaryEntries()->keys(),
              (std::vector<std::string>{"taskID", "taskSize", "finishedSize", "currentItemIndex",
                                        "transferType", "transferState", "transferItemArray"}));

    // A wrong total is planted in the archive. The restored task reports 170000, not 1, which
    // shows that it adds up its items and does not trust the stored number.
    archive.set("taskSize", 1);
    auto back = TzFTPTask::initWithCoder(
        *platform::KeyedArchiver::unarchive(platform::KeyedArchiver::archive(archive)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->taskID(), a->taskID());
    EXPECT_EQ(back->taskSize(), bodyA1.size() + bodyA2.size());
    EXPECT_EQ(back->finishedSize(), 12345u);
    EXPECT_EQ(back->currentItemIndex(), 1);
    EXPECT_EQ(back->transferState(), TzFTPTransferStatePaused);
    ASSERT_EQ(back->transferItemArray().size(), 2u);
    // Index 1 has to lead to the second item again, so the order of the items must survive as
    // well.
    EXPECT_EQ(back->currentTransferItem()->destURL(), i2->destURL());
    EXPECT_EQ(*back->currentTransferItem()->account()->userName, FtpStandInServer::kUser);

    EXPECT_TRUE(a->removeTransferItem(i1));
    EXPECT_EQ(a->taskSize(), bodyA2.size());
    // With i1 removed one item is left, so index 5 lies beyond the end. The accessor answers with
    // null there and does not read past the array.
    a->setCurrentItemIndex(5);
    EXPECT_EQ(a->currentTransferItem(), nullptr);
}

TEST_F(TrainingFtpTaskQueueTest, ASavedValueThatIsNoListOfTasksIsIgnoredAndKept) {
    auto& defaults = platform::UserDefaults::standard();
    // Three ways to be unusable: a text where bytes are expected, a well-formed archive that holds
    // just an empty array, and bytes that do not come from the archiver.
    const std::vector<platform::Value> values = {
        platform::Value("text"),
        platform::Value(platform::KeyedArchiver::archive(platform::Value::array())),
        platform::Value(platform::Bytes{1, 2, 3}),
    };
    for (const auto& value : values) {
        // The helper reads the defaults when it is made, so the old one must be gone before each
        // value is stored. The entry stays afterwards, unlike after a successful restore, which
        // removes it.
        TzFTPHelper::resetSharedHelper();
        defaults.setObject(TzFTPHelper::kArchiveKey, value);
        auto queue = helper();
        EXPECT_TRUE(queue->taskArray().empty());
        EXPECT_FALSE(defaults.objectForKey(TzFTPHelper::kArchiveKey).isAbsent());
    }
}

}  // namespace
