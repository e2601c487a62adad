// The FTP transfer module: items (direction, name, archive), accounts (the password cipher
// under the configured key) and the downloader against a real FTP server on loopback: a whole
// download, a resume after a cut, pause and resume on one connection, short and refused
// transfers, files past the byte cap, no size announced, stop, and two downloads each
// reporting to its own delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"
#include "FtpTransferTestFixture.h"
#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/TextBytes.h"

using namespace training;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;

namespace {

using namespace ftp_test;

using ::testing::patternText;

class TrainingTransferModuleTest : public FtpTransferTest {
  protected:
    void SetUp() override {
        FtpTransferTest::SetUp();
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/a.zip", bodyA));
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/b.zip", bodyB));
    }

    std::shared_ptr<TzFTPTransferItem> item(const std::string& remote, const std::string& local,
                                            std::uint64_t fileSize = 172534528) {
        auto it = std::make_shared<TzFTPTransferItem>();
        it->setSrcURL(server.anonymousURL(remote));
        it->setDestURL(TzFTPTransferItem::fileURLWithPath(local));
        it->setFileSize(fileSize);
        auto account = std::make_shared<TzFTPAccount>();
        account->userName = "anonymous";
        account->password = "";
        it->setAccount(account);
        return it;
    }

    std::shared_ptr<TzFTPDownloader> downloader(const std::shared_ptr<TzFTPTransferItem>& it,
                                                const std::shared_ptr<Recorder>& recorder) {
        return transferFor<TzFTPDownloader>(it, recorder);
    }

    const std::string bodyA = patternText(160000, 0);
    const std::string bodyB = patternText(90000, 5);
};

// ---- Items and accounts ----

TEST_F(TrainingTransferModuleTest, DirectionFollowsTheSchemesOfBothURLs) {
    struct Case {
        const char* src;
        const char* dest;
        std::int32_t type;
    } cases[] = {
        {"ftp://h/a.zip", "file:///tmp/a.zip", TzFTPTransferTypeDownload},
        {"file:///tmp/a.zip", "ftp://h/a.zip", TzFTPTransferTypeUpload},
        {"file:///tmp/a.zip", "file:///tmp/b.zip", TzFTPTransferTypeNone},
        {"ftp://h/a.zip", "ftp://h/b.zip", TzFTPTransferTypeDownload},
    };
    for (const auto& c : cases) {
        auto it = std::make_shared<TzFTPTransferItem>();
        EXPECT_EQ(it->transferType(), 0);
        it->setSrcURL(c.src);
        it->setDestURL(c.dest);
        EXPECT_EQ(it->transferType(), c.type) << c.src << " -> " << c.dest;
        auto transfer = TzFTPTransfer::transferWithItem(it);
        EXPECT_EQ(transfer != nullptr, c.type != TzFTPTransferTypeNone);
        if (c.type == TzFTPTransferTypeUpload) {
            EXPECT_NE(std::dynamic_pointer_cast<TzFTPUploader>(transfer), nullptr);
        }
    }
    TzFTPTransferItem it;
    it.setSrcURL("ftp://h/a.zip");
    it.setTransferType(TzFTPTransferTypeUpload);
    EXPECT_EQ(it.transferType(), TzFTPTransferTypeUpload);
    it.setDestURL("file:///tmp/a.zip");
    EXPECT_EQ(it.transferType(), TzFTPTransferTypeDownload);
}

TEST(TrainingTransferStates, OnlyUploadingAndDownloadingAreTransferring) {
    // 0 (never started) and -1 (a reset chapter) carry no state, whatever their bits.
    for (std::int32_t state : {-1, 0, 1, 2, 4, 32, 64, 128, 256})
        EXPECT_FALSE(isTransferring(state)) << state;
    EXPECT_TRUE(isTransferring(TzFTPTransferStateUploading));
    EXPECT_TRUE(isTransferring(TzFTPTransferStateDownloading));
    EXPECT_FALSE(isStateIn(-1, TzFTPTransferStatePending | TzFTPTransferStatePaused));
    EXPECT_TRUE(isStateIn(TzFTPTransferStatePaused,
                          TzFTPTransferStatePending | TzFTPTransferStatePaused));
}

TEST_F(TrainingTransferModuleTest, ArchiveKeepsTheFallbackNameAndTheStoredDirection) {
    TzFTPTransferItem it;
    it.setSrcURL("ftp://h/books/a.zip");
    it.setDestURL("file:///tmp/a.zip");
    it.setFileSize(5000000000ull);
    it.setFinishedSize(1234);
    it.setTransferState(TzFTPTransferStatePaused);
    it.setTransferType(TzFTPTransferTypeUpload);
    platform::Value archive = it.encodeWithCoder();
    EXPECT_EQ(archive["itemName"].stringValue(), "a.zip");

    auto back = TzFTPTransferItem::initWithCoder(
        *platform::KeyedArchiver::unarchive(platform::KeyedArchiver::archive(archive)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->itemID(), it.itemID());
    EXPECT_EQ(back->itemName(), "a.zip");
    EXPECT_EQ(back->transferType(), TzFTPTransferTypeUpload);
    EXPECT_EQ(back->fileSize(), 5000000000ull);
    EXPECT_EQ(back->finishedSize(), 1234u);
    EXPECT_EQ(back->transferState(), TzFTPTransferStatePaused);
    EXPECT_EQ(back->srcURL(), it.srcURL());

    std::vector<std::string> keys;
    for (auto& [key, value] : *archive.dictionaryEntries()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"itemID", "itemName", "srcURL", "destURL", "fileSize",
                                              "finishedSize", "transferType", "transferState",
                                              "account"}));
}

TEST_F(TrainingTransferModuleTest, FileURLsGiveTheirPathBackExactly) {
    for (std::string path : {"/tmp/a b/课程 1.zip", "/tmp/100%/x#y?.zip"}) {
        auto back = TzFTPTransferItem::pathOfFileURL(TzFTPTransferItem::fileURLWithPath(path));
        EXPECT_EQ(back, path);
    }
    EXPECT_FALSE(TzFTPTransferItem::pathOfFileURL("ftp://h/a.zip"));
    EXPECT_FALSE(TzFTPTransferItem::pathOfFileURL("file://other/a.zip"));
    EXPECT_FALSE(TzFTPTransferItem::pathOfFileURL("file:///a%00b"));
    // Paths are bytes: one that is not UTF-8 comes back as it went.
    const std::string latin1 = "/tmp/k\xE9rs\xFF.zip";
    EXPECT_EQ(TzFTPTransferItem::pathOfFileURL(TzFTPTransferItem::fileURLWithPath(latin1)), latin1);
}

TEST_F(TrainingTransferModuleTest, PasswordIsSealedUnderTheConfiguredKeyOnly) {
    auto& settings = platform::Settings::instance();
    TzFTPAccount account;
    account.userName = "会员";
    account.password = "密码 pässwörd";

    settings.set(TzFTPAccount::kCipherKeySetting, "first-key-of-the-test-settings");
    platform::Value archive = account.encodeWithCoder();
    ASSERT_TRUE(archive["password"].bytes());
    EXPECT_NE(std::string(archive["password"].bytes()->begin(), archive["password"].bytes()->end()),
              *account.password);
    auto back = TzFTPAccount::initWithCoder(archive);
    EXPECT_EQ(back->userName, account.userName);
    EXPECT_EQ(back->password, account.password);

    settings.set(TzFTPAccount::kCipherKeySetting, "another-key");
    back = TzFTPAccount::initWithCoder(archive);
    EXPECT_EQ(back->userName, account.userName);
    EXPECT_EQ(back->password, std::nullopt);

    // The key of the program's settings, when no file names another: the bytes its peers
    // read (AES-256-CBC, zero vector, PKCS#7, the 29 characters padded with zeros).
    settings.set(TzFTPAccount::kCipherKeySetting, platform::Value());
    TzFTPAccount plain;
    plain.userName = "u";
    plain.password = "secret";
    const platform::Bytes sealed{0xb1, 0x41, 0x92, 0xec, 0x85, 0x3f, 0xaa, 0x24,
                                 0x8c, 0x6a, 0xa5, 0x95, 0xb7, 0x3d, 0xc6, 0x68};
    ASSERT_TRUE(plain.encodeWithCoder()["password"].bytes());
    EXPECT_EQ(*plain.encodeWithCoder()["password"].bytes(), sealed);
    EXPECT_EQ(TzFTPAccount::initWithCoder(plain.encodeWithCoder())->password, "secret");

    // An empty key: nothing is sealed.
    settings.set(TzFTPAccount::kCipherKeySetting, "");
    EXPECT_TRUE(platform::Settings::instance().string(TzFTPAccount::kCipherKeySetting).empty());
    EXPECT_FALSE(account.encodeWithCoder().contains("password"));
    EXPECT_EQ(TzFTPAccount::initWithCoder(archive)->password, std::nullopt);
}

TEST_F(TrainingTransferModuleTest, SmartURLTakesFtpOnly) {
    EXPECT_EQ(TzFTPDownloader::smartURLForString("  host/a.zip \n"), "ftp://host/a.zip");
    EXPECT_EQ(TzFTPDownloader::smartURLForString("FTP://host/a.zip"), "FTP://host/a.zip");
    EXPECT_EQ(TzFTPDownloader::smartURLForString("http://host/a.zip"), std::nullopt);
    EXPECT_EQ(TzFTPDownloader::smartURLForString("   "), std::nullopt);
}

// ---- The downloader against the server ----

TEST_F(TrainingTransferModuleTest, WholeDownloadArrivesUnderItsNameOnlyWhenComplete) {
    auto recorder = std::make_shared<Recorder>();
    std::string path = local / "a.zip";
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    // Reports read the item's state when they arrive: the first one is taken in before the
    // server lets the file go, or a loaded machine could deliver it after the end.
    server.holdAfter(0);
    ASSERT_TRUE(transfer->start());
    EXPECT_EQ(it->transferState(), TzFTPTransferStateDownloading);
    ASSERT_TRUE(runUntil([&] { return recorder->states().size() == 1; }));
    server.release();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));

    EXPECT_EQ(recorder->states(), (std::vector<std::int32_t>{TzFTPTransferStateDownloading,
                                                             TzFTPTransferStateFinished}));
    EXPECT_EQ(recorder->lastState().finishedSize, bodyA.size());
    EXPECT_EQ(it->fileSize(), bodyA.size());
    EXPECT_EQ(TemporaryFolder::readFile(path), bodyA);
    EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
    EXPECT_GT(recorder->progressCount(), 0u);
    for (auto& r : recorder->reports) {
        EXPECT_TRUE(r.onMainThread);
        EXPECT_EQ(r.transfer, transfer.get());
        EXPECT_EQ(r.item, it.get());
    }
    EXPECT_EQ(server.commands("USER"), std::vector<std::string>{"USER anonymous"});

    // Started again once finished: complete at open, no bytes asked for.
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return recorder->states().size() == 4; }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    EXPECT_EQ(server.commands("RETR").size(), 1u);
    EXPECT_EQ(TemporaryFolder::readFile(path), bodyA);
}

// Each bytes-available event takes at most 32768 bytes, and every 0.6 % of the file counted is
// reported: a report stands for less than 0.6 % plus one read, so a megabyte brings at least
// 26 reports however the bytes arrive (bigger reads bring fewer).
TEST_F(TrainingTransferModuleTest, EachReadTakesAtMost32KiBSoProgressIsReportedInSmallSteps) {
    const std::string body = patternText(1 << 20, 3);
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/big.zip", body));
    auto recorder = std::make_shared<Recorder>();
    const std::string path = local / "big.zip";
    auto it = item("/books/big.zip", path);
    auto transfer = downloader(it, recorder);
    server.holdAfter(0);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return recorder->states().size() == 1; }));
    server.release();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    ASSERT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    ASSERT_EQ(TemporaryFolder::readFile(path), body);
    const double step = 0.006 * static_cast<double>(body.size()) + 1;
    const double fewest = (static_cast<double>(body.size()) - step) / (step + 32768);
    EXPECT_GE(static_cast<double>(recorder->progressCount()), fewest);
}

TEST_F(TrainingTransferModuleTest, TheAccountIsWhatLogsIn) {
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/b.zip", local / "b.zip");
    it->account()->userName = FtpStandInServer::kUser;
    it->account()->password = FtpStandInServer::kPassword;
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFinished);
    EXPECT_EQ(server.commands("USER"), std::vector<std::string>{"USER member"});
    EXPECT_EQ(TemporaryFolder::readFile(local / "b.zip"), bodyB);
}

TEST_F(TrainingTransferModuleTest, ResumedAfterACutAsksOnlyForTheMissingBytes) {
    std::string path = local / "a.zip";
    server.holdAfter(100000);
    std::weak_ptr<TzFTPDownloader> first;
    {
        // The app goes away in the middle of a download: the partial file stays.
        auto recorder = std::make_shared<Recorder>();
        auto it = item("/books/a.zip", path);
        auto transfer = downloader(it, recorder);
        first = transfer;
        ASSERT_TRUE(transfer->start());
        ASSERT_TRUE(runUntil([&] { return it->finishedSize() == 100000; }));
    }
    // Reports it posted to the main thread still hold the first downloader, and with it its
    // connection: until they have run, a release would let it take the rest of the file into
    // the same partial file as the second one.
    ASSERT_TRUE(runUntil([&] { return first.expired(); }));
    EXPECT_EQ(TemporaryFolder::readFile(TzFTPDownloader::temporaryPath(path)),
              bodyA.substr(0, 100000));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Held before its first byte, so that what the start took from the partial file is seen
    // before the worker adds to it.
    server.holdAfter(0);
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    EXPECT_EQ(it->finishedSize(), 100000u);
    server.release();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFinished);
    EXPECT_EQ(TemporaryFolder::readFile(path), bodyA);
    EXPECT_EQ(server.commands("REST"), std::vector<std::string>{"REST 100000"});
}

TEST_F(TrainingTransferModuleTest, PausedTransferKeepsItsConnectionAndResumes) {
    std::string path = local / "a.zip";
    server.holdAfter(100000);
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    // The start's report is taken in before the pause, which it would otherwise read.
    ASSERT_TRUE(runUntil(
        [&] { return it->finishedSize() == 100000 && recorder->states().size() == 1; }));
    ASSERT_TRUE(transfer->pause());
    ASSERT_TRUE(runUntil([&] { return recorder->states().size() == 2; }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStatePaused);

    // The server sends the rest; a paused download takes none of it.
    server.release();
    server.waitForLine([](const std::string& line) { return line.rfind("SENT", 0) == 0; }, 5);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(it->finishedSize(), 100000u);
    EXPECT_EQ(it->transferState(), TzFTPTransferStatePaused);
    // Pausing twice changes nothing.
    ASSERT_TRUE(transfer->pause());

    ASSERT_TRUE(transfer->resume());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    // Four state reports; the resume's is read on the main thread when it arrives, by which
    // time the rest may already be there.
    auto states = recorder->states();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], TzFTPTransferStateDownloading);
    EXPECT_EQ(states[1], TzFTPTransferStatePaused);
    EXPECT_EQ(states[3], TzFTPTransferStateFinished);
    EXPECT_EQ(TemporaryFolder::readFile(path), bodyA);
    EXPECT_EQ(server.commands("RETR").size(), 1u);
    EXPECT_TRUE(server.commands("REST").empty());
}

TEST_F(TrainingTransferModuleTest, PauseResumeAndStopSetTheStateBeforeTheyReturn) {
    std::string path = local / "a.zip";
    server.holdAfter(100000);
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return it->finishedSize() == 100000; }));

    // Each call leaves its state for the caller to read at once, and reports it.
    transfer->pause();
    EXPECT_EQ(it->transferState(), TzFTPTransferStatePaused);
    transfer->resume();
    EXPECT_EQ(it->transferState(), TzFTPTransferStateDownloading);
    transfer->stop();
    EXPECT_EQ(it->transferState(), TzFTPTransferStateStopped);
    EXPECT_EQ(it->finishedSize(), 0u);
    // One report for each (the item is read when a report arrives, so the last three read
    // Stopped); only the stop's carries an error.
    ASSERT_TRUE(runUntil([&] { return recorder->states().size() == 4; }));
    EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateStopped);
    EXPECT_EQ(recorder->lastState().errorCode, std::optional<int>(302));
    int withError = 0;
    for (const auto& r : recorder->reports) withError += r.state != -2 && r.errorCode.has_value();
    EXPECT_EQ(withError, 1);
    // Nothing the server still sends brings the download back.
    server.release();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(it->transferState(), TzFTPTransferStateStopped);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
}

TEST_F(TrainingTransferModuleTest, ASilentServerEndsTheDownloadAfterTheIdleTimeOut) {
    platform::Clock::setManual();
    std::string path = local / "a.zip";
    server.holdAfter(30000);
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return it->finishedSize() == 30000; }));
    // The server holds the rest back for good: only the clock can end the download.
    RunLoop::main().advance(TzFTPDownloader::kIdleTimeout + 0.1);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFailed);
    EXPECT_EQ(recorder->lastState().errorCode, std::optional<int>(301));
    EXPECT_EQ(it->finishedSize(), 0u);
    EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
    server.release();
}

TEST_F(TrainingTransferModuleTest, BrokenTransfersFailAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::function<void(FtpStandInServer&)> fault;
    };
    const std::vector<Case> cases = {
        {"cut with the size announced", [](FtpStandInServer& s) { s.cutAfter(70000); }},
        {"cut with no size", [](FtpStandInServer& s) { s.cutAfter(70000), s.announceSize(false); }},
        {"login refused", [](FtpStandInServer& s) { s.refuseLogin(true); }},
        {"no such file", [](FtpStandInServer&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One server for all cases, its faults undone before each (the downloader of a case,
        // and with it its connection, is gone before the next).
        server.cutAfter(std::nullopt);
        server.announceSize(true);
        server.refuseLogin(false);
        TemporaryFolder into;
        c.fault(server);
        auto recorder = std::make_shared<Recorder>();
        std::string path = into / "a.zip";
        auto it = std::make_shared<TzFTPTransferItem>();
        it->setSrcURL(server.anonymousURL(
            std::string(c.name) == "no such file" ? "/books/none.zip" : "/books/a.zip"));
        it->setDestURL(TzFTPTransferItem::fileURLWithPath(path));
        it->setFileSize(172534528);
        auto transfer = downloader(it, recorder);
        ASSERT_TRUE(transfer->start());
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFailed);
        EXPECT_EQ(recorder->lastState().errorCode, TzFTPErrorOpenStream);
        EXPECT_EQ(it->finishedSize(), 0u);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(recorder->states().size(), 2u) << "exactly one report after the failure";
    }
}

// A file may not pass its byte cap, whether the server announces more or keeps sending
// without announcing anything; what a start left behind counts too. A file of exactly the cap
// still arrives.
TEST_F(TrainingTransferModuleTest, AFilePastTheByteCapFailsAndLeavesNoFile) {
    struct RestoreCap {
        ~RestoreCap() { TzFTPDownloader::setMaximumBytesForTesting(platform::caps::kPackageBytes); }
    } restore;
    struct Case {
        const char* name;
        const char* remote;
        bool announced;
        std::size_t alreadyHere;  // bytes of a partial file left by an earlier start
        std::int64_t cap;
        std::int32_t state;
    } cases[] = {
        {"announced past the cap", "/books/a.zip", true, 0, 100000, TzFTPTransferStateFailed},
        {"sent past the cap, no size", "/books/a.zip", false, 0, 100000, TzFTPTransferStateFailed},
        {"partial file plus the rest past the cap", "/books/a.zip", false, 60000, 100000,
         TzFTPTransferStateFailed},
        {"exactly the cap, no size", "/books/b.zip", false, 0, 90000, TzFTPTransferStateFinished},
        {"exactly the cap", "/books/b.zip", true, 0, 90000, TzFTPTransferStateFinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.announceSize(c.announced);
        TzFTPDownloader::setMaximumBytesForTesting(c.cap);
        TemporaryFolder into;
        const std::string path = into / "package.zip";
        if (c.alreadyHere > 0) {
            ASSERT_TRUE(TemporaryFolder::writeFile(TzFTPDownloader::temporaryPath(path),
                                                   bodyA.substr(0, c.alreadyHere)));
        }
        auto recorder = std::make_shared<Recorder>();
        auto it = item(c.remote, path);
        auto transfer = downloader(it, recorder);
        ASSERT_TRUE(transfer->start());
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        EXPECT_EQ(recorder->lastState().state, c.state);
        if (c.state == TzFTPTransferStateFailed) {
            EXPECT_EQ(recorder->lastState().errorCode,
                      platform::URLError::kDataLengthExceedsMaximum);
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
        } else {
            EXPECT_EQ(TemporaryFolder::readFile(path), bodyB);
        }
    }
}

TEST_F(TrainingTransferModuleTest, LocalWriteErrorFailsOnceWithNothingAfter) {
    auto recorder = std::make_shared<Recorder>();
    std::string path = local / "missing-folder/a.zip";
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    RunLoop::main().runUntilIdle();
    // Two reports, the start's and the failure's; the start's reads the item's state when it
    // arrives, which on a loaded machine may be after the failure.
    ASSERT_EQ(recorder->states().size(), 2u);
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFailed);
    EXPECT_FALSE(recorder->reports.front().errorCode);
    EXPECT_EQ(recorder->lastState().errorCode, TzFTPErrorLocalWrite);
    EXPECT_EQ(recorder->reports.back().state, TzFTPTransferStateFailed);
    EXPECT_EQ(recorder->progressCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(local / "missing-folder"));
}

TEST_F(TrainingTransferModuleTest, WithNoSizeAnnouncedTheEndOfTheStreamFinishes) {
    server.announceSize(false);
    for (std::uint64_t placeholder :
         {std::uint64_t(0), std::uint64_t(172534528), std::uint64_t(1000)}) {
        SCOPED_TRACE(placeholder);
        auto recorder = std::make_shared<Recorder>();
        std::string path = local / ("a" + std::to_string(placeholder) + ".zip");
        auto it = item("/books/a.zip", path, placeholder);
        auto transfer = downloader(it, recorder);
        ASSERT_TRUE(transfer->start());
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFinished);
        EXPECT_EQ(recorder->lastState().fileSize, bodyA.size());
        EXPECT_EQ(TemporaryFolder::readFile(path), bodyA);
    }
}

TEST_F(TrainingTransferModuleTest, StopInTheMiddleRemovesTheFile) {
    std::string path = local / "a.zip";
    server.holdAfter(100000);
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", path);
    auto transfer = downloader(it, recorder);
    ASSERT_TRUE(transfer->start());
    ASSERT_TRUE(runUntil([&] { return it->finishedSize() == 100000; }));
    ASSERT_TRUE(transfer->stop());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateStopped);
    EXPECT_EQ(recorder->lastState().errorCode, TzFTPErrorShutdownByUser);
    EXPECT_EQ(it->finishedSize(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(TzFTPDownloader::temporaryPath(path)));
    server.release();

    // Pause and resume of a transfer that is not running change nothing.
    ASSERT_TRUE(transfer->pause());
    ASSERT_TRUE(transfer->resume());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->states().size(), 2u);
}

TEST_F(TrainingTransferModuleTest, NoStreamForTheSourceMeansNoStartAndNoReport) {
    auto recorder = std::make_shared<Recorder>();
    auto it = item("/books/a.zip", local / "a.zip");
    it->setSrcURL("ftp://");
    it->setTransferType(TzFTPTransferTypeDownload);
    it->setTransferState(TzFTPTransferStatePaused);
    auto transfer = downloader(it, recorder);
    EXPECT_FALSE(transfer->start());
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(recorder->reports.empty());
    EXPECT_EQ(it->transferState(), TzFTPTransferStatePaused);
}

TEST_F(TrainingTransferModuleTest, TwoDownloadsAtOnceEachReportToTheirOwnDelegate) {
    server.holdAfter(60000);
    auto recorderA = std::make_shared<Recorder>();
    auto recorderB = std::make_shared<Recorder>();
    auto itemA = item("/books/a.zip", local / "a.zip");
    auto itemB = item("/books/b.zip", local / "b.zip");
    auto transferA = downloader(itemA, recorderA);
    auto transferB = downloader(itemB, recorderB);
    ASSERT_TRUE(transferA->start());
    ASSERT_TRUE(transferB->start());
    // Both run at the same time: each stands at the server's hold point before either ends.
    ASSERT_TRUE(
        runUntil([&] { return itemA->finishedSize() == 60000 && itemB->finishedSize() == 60000; }));
    server.release();
    ASSERT_TRUE(runUntil([&] { return recorderA->ended() && recorderB->ended(); }));

    for (auto [recorder, transfer, it, body] :
         {std::tuple{recorderA, transferA.get(), itemA.get(), &bodyA},
          std::tuple{recorderB, transferB.get(), itemB.get(), &bodyB}}) {
        EXPECT_EQ(recorder->lastState().state, TzFTPTransferStateFinished);
        EXPECT_GT(recorder->progressCount(), 0u);
        for (auto& r : recorder->reports) {
            EXPECT_EQ(r.transfer, transfer);
            EXPECT_EQ(r.item, it);
        }
        EXPECT_EQ(it->fileSize(), body->size());
    }
    EXPECT_EQ(TemporaryFolder::readFile(local / "a.zip"), bodyA);
    EXPECT_EQ(TemporaryFolder::readFile(local / "b.zip"), bodyB);
}

}  // namespace
