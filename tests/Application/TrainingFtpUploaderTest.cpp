// The FTP uploader against a real FTP server on loopback: the folder walk that makes missing
// folders, a partial remote file continued with APPE, a remote file already whole, pause and
// resume between pieces, stop, a refused login, arguments that would break the command line,
// a server that goes silent (crossed on the manual clock), and replies cut or joined anyhow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FtpTransferTestFixture.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"

using namespace training;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;

namespace {

using namespace ftp_test;

// The i / 251 term keeps the bytes from repeating every 256, so a piece that is lost, doubled or
// appended at the wrong offset shows up in the comparison. With seed 3 the first bytes are 3 and
// 34, and at i = 251 the value is (7781 + 1 + 3) % 256 = 105.
std::string uploadContent(std::size_t size, int seed) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += char((i * 31 + i / 251 + seed) % 256);
    return s;
}

// Commands from the first CWD on, the login and the transfer type left out.
std::vector<std::string> walk(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    bool started = false;
    for (const auto& c : commands) {
        // rfind with position 0 can match only at the start, so this is a prefix test. The flag is
        // set before the next line looks at it and never cleared: the first CWD is kept, and so is
        // everything after it, whatever the command.
        if (c.rfind("CWD", 0) == 0) started = true;
        if (started) out.push_back(c);
    }
    return out;
}

// Every test drives one uploader through the main run loop. The manual clock stands still unless a
// test advances it, so a slow machine cannot run into the reply time-out by accident.
class TrainingFtpUploaderTest : public FtpTransferTest {
  protected:
    void SetUp() override {
        FtpTransferTest::SetUp();
        platform::Clock::setManual(1386466867.0);
        RunLoop::main().reset();
    }
    void TearDown() override {
        RunLoop::main().reset();
        AppTest::TearDown();
    }

    // Makes only the description of the transfer. The local file is written by each test, which
    // lets one of them leave it out.
    std::shared_ptr<TzFTPTransferItem> item(const std::string& localName,
                                            const std::string& remotePath) {
        return uploadItem(localName, remotePath);
    }

    std::shared_ptr<TzFTPUploader> uploader(const std::shared_ptr<TzFTPTransferItem>& it) {
        return transferFor<TzFTPUploader>(it, recorder);
    }

    // Six full pieces of 32768 bytes make 196608, and a seventh carries the last 3392. The odd end
    // checks that a short final piece is sent too.
    const std::string body = uploadContent(200000, 3);
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(TrainingFtpUploaderTest, WalksUpToAnExistingFolderMakesTheRestAndStoresTheFile) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    // Only /a exists, so the walk has to climb past two missing folders and come down again.
    std::filesystem::create_directories(served / "a");
    auto it = item("f.zip", "/a/b/c/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    EXPECT_EQ(it->transferState(), TzFTPTransferStateUploading);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));

    EXPECT_EQ(recorder->states().front(), TzFTPTransferStateUploading);
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    EXPECT_FALSE(recorder->last().errorCode);
    EXPECT_EQ(readFile(served / "a/b/c/f.zip"), body);
    EXPECT_EQ(it->finishedSize(), body.size());
    EXPECT_EQ(it->fileSize(), body.size());
    // Seven pieces of 32 KiB at most, each well above 0.6 %: a report for each.
    EXPECT_GE(recorder->progressCount(), 7u);
    // The work may wait on the network, but the delegate must be able to count on being called on
    // the main thread.
    for (const auto& r : recorder->reports) EXPECT_TRUE(r.onMainThread);

    // The climb tries /a/b/c/, /a/b/ and /a/, where it succeeds. Going down, each missing folder
    // is made and then entered. The file has no size yet on the server, so the transfer uses STOR
    // and not APPE.
    std::vector<std::string> expected = {
        "CWD /a/b/c/", "CWD /a/b/",   "CWD /a/",           "MKD /a/b/", "CWD /a/b/",
        "MKD /a/b/c/", "CWD /a/b/c/", "SIZE /a/b/c/f.zip", "PASV",      "STOR /a/b/c/f.zip"};
    EXPECT_EQ(walk(server.commands()), expected);
    auto all = server.commands();
    // Stops the test before the indexed reads below if fewer commands were recorded.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "USER member");
    EXPECT_EQ(all[1], "PASS ****");
    EXPECT_EQ(all[2], "TYPE I");
}

TEST_F(TrainingFtpUploaderTest, APartialRemoteFileIsContinuedFromItsSize) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    // Deliberately not a multiple of the piece size (two pieces are 65536), so the uploader has to
    // seek in the local file to the exact byte and cannot just skip whole pieces.
    const std::size_t already = 70001;
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "up/f.zip", body.substr(0, already)));
    auto it = item("f.zip", "/up/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    // Holds only if exactly the missing 129999 bytes were appended: starting too early would
    // double some, and starting too late would leave a gap.
    EXPECT_EQ(readFile(served / "up/f.zip"), body);
    EXPECT_EQ(server.commands("APPE"), std::vector<std::string>{"APPE /up/f.zip"});
    EXPECT_TRUE(server.commands("STOR").empty());
    // The first progress counts from the remote size on.
    for (const auto& r : recorder->reports) {
        if (r.state == -2) {
            // Strictly greater, because a report follows a piece that was sent, and that piece
            // comes on top of the 70001 bytes already there.
            EXPECT_GT(r.finishedSize, already);
        }
    }
}

TEST_F(TrainingFtpUploaderTest, ARemoteFileAsLargeAsTheLocalOneIsFinishedWithoutData) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "up/f.zip", body));
    auto it = item("f.zip", "/up/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    // The item counts as fully sent although no byte went out in this session, so a task adding up
    // its items still reaches its total.
    EXPECT_EQ(it->finishedSize(), body.size());
    // PASV opens the data connection. Its absence shows that the decision was made from the SIZE
    // reply alone.
    EXPECT_TRUE(server.commands("PASV").empty());
    EXPECT_TRUE(server.commands("STOR").empty());
}

TEST_F(TrainingFtpUploaderTest, AnOffsetLeftByAnEarlierSessionIsDroppedWhenTheRemoteFileIsGone) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    auto it = item("f.zip", "/up/f.zip");
    std::filesystem::create_directories(served / "up");
    // A leftover claim that 50000 bytes were sent, with no remote file to back it. The server's
    // answer has to win: keeping the offset would store a file without its first 50000 bytes.
    it->setFinishedSize(50000);
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    EXPECT_EQ(readFile(served / "up/f.zip"), body);
    EXPECT_EQ(server.commands("STOR"), std::vector<std::string>{"STOR /up/f.zip"});
}

TEST_F(TrainingFtpUploaderTest, AServerThatTellsNoSizesGetsTheWholeFile) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    // A partial file is there, but the server will not tell its size. Appending blindly would give
    // 201000 bytes, so the uploader has to replace the file with STOR.
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "f.zip", body.substr(0, 1000)));
    server.announceSize(false);
    auto it = item("f.zip", "/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    EXPECT_EQ(readFile(served / "f.zip"), body);
    EXPECT_EQ(server.commands("STOR"), std::vector<std::string>{"STOR /f.zip"});
}

TEST_F(TrainingFtpUploaderTest, PauseTakesEffectAfterThePieceInFlightAndResumeGoesOn) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    auto it = item("f.zip", "/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    // Accepted directly after start(), before any data has moved. The request is remembered and
    // carried out at the next boundary between pieces.
    EXPECT_TRUE(up->pause());
    // Still uploading until a piece was taken.
    EXPECT_EQ(it->transferState(), TzFTPTransferStateUploading);
    ASSERT_TRUE(runUntil([&] { return recorder->has(TzFTPTransferStatePaused); }));
    // Exactly one piece: the pause neither cuts it short nor lets a second one go.
    EXPECT_EQ(it->finishedSize(), TzFTPUploader::kReadSize);

    // Paused, the server stays silent for longer than the time-out: nothing fails.
    RunLoop::main().advance(TzFTPUploader::kReplyTimeout * 3);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(it->transferState(), TzFTPTransferStatePaused);

    EXPECT_TRUE(up->resume());
    EXPECT_EQ(it->transferState(), TzFTPTransferStateUploading);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFinished);
    EXPECT_EQ(readFile(served / "f.zip"), body);
    // The whole sequence is compared, so a state reported twice or an extra one in between fails
    // the test. Progress entries are not part of states().
    std::vector<std::int32_t> expected = {TzFTPTransferStateUploading, TzFTPTransferStatePaused,
                                          TzFTPTransferStateUploading, TzFTPTransferStateFinished};
    EXPECT_EQ(recorder->states(), expected);
}

TEST_F(TrainingFtpUploaderTest, StopDeletesWhatWasWrittenAndReports302) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    auto it = item("f.zip", "/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    // Pausing first gives stop() a known starting point: one piece has been written and nothing is
    // in flight.
    up->pause();
    ASSERT_TRUE(runUntil([&] { return recorder->has(TzFTPTransferStatePaused); }));
    EXPECT_TRUE(up->stop());
    // State and finished size change within stop() itself, while the report with code 302 reaches
    // the delegate later through the run loop.
    EXPECT_EQ(it->transferState(), TzFTPTransferStateStopped);
    EXPECT_EQ(it->finishedSize(), 0u);
    ASSERT_TRUE(runUntil([&] { return recorder->has(TzFTPTransferStateStopped); }));
    EXPECT_EQ(recorder->last().errorCode, 302);
    // The deletion travels to the server on its own time, so the test waits for the command to
    // arrive and does not look once and give up.
    ASSERT_TRUE(server.waitForLine([](const std::string& l) { return l == "CMD DELE /f.zip"; }));
}

TEST_F(TrainingFtpUploaderTest, ARefusedLoginFailsWithoutTouchingTheServersFiles) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    // An older file under the same name. Cleaning up after a failure must not delete it, because
    // this upload never wrote anything.
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "f.zip", "kept"));
    server.refuseLogin(true);
    auto it = item("f.zip", "/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFailed);
    EXPECT_EQ(recorder->last().errorCode, 301);
    EXPECT_EQ(it->finishedSize(), 0u);
    EXPECT_TRUE(server.commands("CWD").empty());
    EXPECT_TRUE(server.commands("DELE").empty());
    EXPECT_EQ(readFile(served / "f.zip"), "kept");
}

TEST_F(TrainingFtpUploaderTest, AMissingLocalFileFailsWith308) {
    auto it = item("none.zip", "/f.zip");
    auto up = uploader(it);
    // The failure is known before any connection is made, so start() answers false and the state
    // is set at once. The delegate still gets its report, and for that the run loop has to turn.
    EXPECT_FALSE(up->start());
    EXPECT_EQ(it->transferState(), TzFTPTransferStateFailed);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->last().errorCode, 308);
    EXPECT_TRUE(server.commands().empty());
}

TEST_F(TrainingFtpUploaderTest, ArgumentsThatWouldEndTheCommandLineAreNeverSent) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    struct Case {
        std::string remotePath;
        std::optional<std::string> user;
        std::optional<std::string> password;
    };
    // In the paths the line ends are percent-escaped and appear only after decoding, so checking
    // the URL text would miss them. A single line feed and a zero byte are tried as well as the
    // usual pair, and the user name and password are tried like the path, since they go into
    // commands too.
    const std::vector<Case> cases = {
        {"/up/f.zip%0D%0ADELE%20/kept.zip", "member", "stand-in"},
        {"/up/f.zip%0ADELE%20/kept.zip", "member", "stand-in"},
        {"/up%00/f.zip", "member", "stand-in"},
        {"/up/f.zip", std::string("member\r\nDELE /kept.zip"), "stand-in"},
        {"/up/f.zip", "member", std::string("stand-in\nDELE /kept.zip")},
        {"/up/f.zip", "member", std::string("stand\0in", 8)},
    };
    for (const auto& c : cases) {
        // A new recorder for each case. With a shared one, ended() would already be true from the
        // case before and the wait would check nothing.
        auto rec = std::make_shared<Recorder>();
        auto it = item("f.zip", c.remotePath);
        it->account()->userName = c.user;
        it->account()->password = c.password;
        // The factory picks the class from the item and returns the base type, so the cast gives
        // null if it chose something other than an uploader.
        auto up = std::dynamic_pointer_cast<TzFTPUploader>(TzFTPTransfer::transferWithItem(it));
        ASSERT_TRUE(up);
        up->setTransferItem(it);
        up->setDelegate(rec);
        EXPECT_FALSE(up->start()) << c.remotePath;
        ASSERT_TRUE(runUntil([&] { return rec->ended(); }));
        EXPECT_EQ(rec->states().back(), TzFTPTransferStateFailed);
        EXPECT_EQ(rec->last().errorCode, 301);
    }
    // Nothing reached the server, not even a login.
    EXPECT_TRUE(server.commands().empty());
}

TEST_F(TrainingFtpUploaderTest, AServerThatStopsAnsweringFailsTheUploadAtTheTimeOut) {
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "f.zip", body));
    server.mute("PASV");
    auto it = item("f.zip", "/f.zip");
    auto up = uploader(it);

    ASSERT_TRUE(up->start());
    ASSERT_TRUE(runUntil([&] {
        // A wait of 0 only looks and returns. Blocking here would stop the run loop that the
        // client needs in order to send the command.
        return server.waitForLine([](const std::string& l) { return l == "CMD PASV"; }, 0);
    }));
    // Finishes the client's pending work before the clock moves, so that the time-out is already
    // running when the test starts to cross it.
    RunLoop::main().runUntilIdle();
    // Stops one short of the limit, and the later step of 2 ends one past it. Together they pin
    // the time-out down from both sides.
    RunLoop::main().advance(TzFTPUploader::kReplyTimeout - 1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(it->transferState(), TzFTPTransferStateUploading);
    EXPECT_FALSE(recorder->ended());

    RunLoop::main().advance(2);
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_EQ(recorder->states().back(), TzFTPTransferStateFailed);
    EXPECT_EQ(recorder->last().errorCode, 301);
    // Without the PASV reply there is no port to connect to, so the upload command must not have
    // been sent.
    EXPECT_TRUE(server.commands("STOR").empty());
}

TEST_F(TrainingFtpUploaderTest, RepliesAreReadWholeHoweverTheBytesArrive) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> replies;
    };
    // The second case cuts inside the code and between \r and \n. In the fourth, "230-" opens a
    // reply of several lines that only "230 " with a space ends, so "230-still" does not close it
    // and just the final line is returned. The fifth has no line end and yields nothing, and the
    // last shows that a bare \n is enough.
    const std::vector<Case> cases = {
        {{"220 ready\r\n"}, {"220 ready"}},
        {{"22", "0 rea", "dy\r", "\n"}, {"220 ready"}},
        {{"331 user ok\r\n230 in\r\n"}, {"331 user ok", "230 in"}},
        {{"230-Welcome\r\n", "  to the server\r\n230-still\r\n23", "0 done\r\n200 x\r\n"},
         {"230 done", "200 x"}},
        {{"227 Entering Passive Mode (127,0,0,1,4,1)"}, {}},
        {{"213 12\n"}, {"213 12"}},
    };
    for (const auto& c : cases) {
        // One reader per case, since it keeps an unfinished line between calls to append(), and
        // that rest would run into the next case.
        TzFTPUploader::ReplyReader reader;
        std::vector<std::string> got;
        for (const auto& chunk : c.chunks) {
            reader.append(chunk);
            while (auto reply = reader.next()) got.push_back(*reply);
        }
        EXPECT_EQ(got, c.replies) << c.chunks.front();
    }
}

TEST_F(TrainingFtpUploaderTest, ReplyCodesPortsAndFolderPaths) {
    EXPECT_EQ(TzFTPUploader::ftpReturnCodeWithString("550 No such file"), 550);
    // Text without a leading code gives -1, as does an empty line, so a caller cannot mistake it
    // for a real reply code.
    EXPECT_EQ(TzFTPUploader::ftpReturnCodeWithString("hello"), -1);
    EXPECT_EQ(TzFTPUploader::ftpReturnCodeWithString(""), -1);

    // The last two numbers are the high and low byte of the port: 4 * 256 + 1 = 1025. The full
    // stop after the bracket makes no difference.
    EXPECT_EQ(TzFTPUploader::portFromFTPRetureStr("227 Entering Passive Mode (127,0,0,1,4,1)."),
              1025);
    EXPECT_EQ(TzFTPUploader::portFromFTPRetureStr("227 Entering Passive Mode (127,0,0,1,4,1)"),
              1025);
    // The first four numbers do not enter the result; only 200 and 13 do, which gives 51213.
    EXPECT_EQ(TzFTPUploader::portFromFTPRetureStr("227 Entering Passive Mode (10,0,0,2,200,13)."),
              200 * 256 + 13);
    // The numbers are well formed, but the reply code is not 227, so the port is refused.
    EXPECT_EQ(TzFTPUploader::portFromFTPRetureStr("200 Entering (127,0,0,1,4,1)"), -1);
    EXPECT_EQ(TzFTPUploader::portFromFTPRetureStr("227 nothing"), -1);

    auto components = TzFTPUploader::folderComponents("/a/b/f.zip");
    // The file name is dropped and the root stays as a component of its own, so there is an entry
    // to climb to even for a file directly under it.
    EXPECT_EQ(components, (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(TzFTPUploader::pathForIndex(components, 0), "/");
    // The path joins the components from 0 up to the index and ends in a slash, without doubling
    // the one that the root already brings.
    EXPECT_EQ(TzFTPUploader::pathForIndex(components, 1), "/a/");
    EXPECT_EQ(TzFTPUploader::pathForIndex(components, 2), "/a/b/");
    // An index outside the list, at either end, gives an empty path and no out-of-range access.
    // With three components, 3 is the first one too many.
    EXPECT_EQ(TzFTPUploader::pathForIndex(components, 3), "");
    EXPECT_EQ(TzFTPUploader::pathForIndex(components, -1), "");
    EXPECT_EQ(TzFTPUploader::folderComponents("/f.zip"), std::vector<std::string>{"/"});
}

}  // namespace
