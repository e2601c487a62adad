// The transfer row: a user taps Start and watches an upload to a real FTP server on loopback
// move the bar to the end; Pause and Resume in between; Start pressed twice stops; what a
// failure, a finish and an item of unknown size show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TaskTransferView.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"
#include "platform/foundation/AppHome.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "testing/FtpStandInServer.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"

using namespace training;
using platform::RunLoop;
using platform::ui::Rect;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;

namespace {

// Builds a repeatable byte pattern in which the added i / 301 keeps the 256-byte cycle of i * 17
// from repeating exactly. Byte 0 is 0 and byte 256 is 0 again, but byte 512 is 1, because 512 /
// 301 adds one. A piece of the file that was lost, doubled or put in the wrong place therefore
// shows up when the contents are compared.
std::string rowContent(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += char((i * 17 + i / 301) % 256);
    return s;
}

// Puts one transfer row in the test window beside an FTP server that serves a temporary folder. A
// test gives the row an item, taps its buttons or reports to it directly, then runs the main loop
// until the label, the bar or the state has caught up.
class TrainingTransferRowViewTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // A failed ASSERT here makes gtest skip the test body, so the tests use the row and the
        // server without checking them again.
        ASSERT_TRUE(ftp.isRunning());
        row = TaskTransferView::create(Rect(0, 100, 320, TaskTransferView::viewHeight()));
        window()->addSubview(row);
    }

    // Writes the local source file and returns an item that sends it to the server with the
    // account the server knows. The write is checked with EXPECT because the ASSERT macros need a
    // function that returns void.
    std::shared_ptr<TzFTPTransferItem> uploadItem() {
        EXPECT_TRUE(TemporaryFolder::writeFile(local / "report.pdf", body));
        auto it = std::make_shared<TzFTPTransferItem>();
        it->setSrcURL(TzFTPTransferItem::fileURLWithPath(local / "report.pdf"));
        // The port is known once the server runs, so the address is put together here. The path
        // /up/report.pdf ends up as up/report.pdf inside the served folder, which is where the
        // tests look for the result.
        it->setDestURL("ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/up/report.pdf");
        auto account = std::make_shared<TzFTPAccount>();
        account->userName = FtpStandInServer::kUser;
        account->password = FtpStandInServer::kPassword;
        it->setAccount(account);
        return it;
    }

    std::string line() const { return row->transferDesLabel()->text(); }
    double bar() const { return row->progressSlider()->value(); }

    // Large enough for the tests to catch the transfer part way: the upload must show a bar value
    // between the ends, and the download is held at 100000 of these 300000 bytes.
    const std::string body = rowContent(300000);
    TemporaryFolder served;
    TemporaryFolder local;
    // Must stay declared after the served folder: members are built in declaration order and this
    // one takes that folder's path. Destruction runs in reverse, so the server goes before its
    // folder does.
    FtpStandInServer ftp{served.path()};
    std::shared_ptr<TaskTransferView> row;
};

TEST_F(TrainingTransferRowViewTest, LaysOutTheStateLineTheBarAndTheTwoButtons) {
    EXPECT_DOUBLE_EQ(TaskTransferView::viewHeight(), 23 + 50);
    EXPECT_EQ(row->transferDesLabel()->frame(), Rect(0, 0, 320, 20));
    // The parts are stacked without gaps: the label takes 0 to 20, the bar 20 to 49, and both
    // buttons start at 49.
    EXPECT_EQ(row->progressSlider()->frame(), Rect(0, 20, 320, 29));
    // The bar is there to display progress, so a touch must not be able to drag it.
    EXPECT_FALSE(row->progressSlider()->isUserInteractionEnabled());
    ASSERT_TRUE(row->progressSlider()->thumbImage());
    // No knob shows: the thumb is a clear image.
    EXPECT_EQ(row->progressSlider()->thumbImage()->pixels()[0] >> 24, 0u);
    EXPECT_EQ(row->startOrStopBtn()->frame(), Rect(180, 49, 60, 30));
    EXPECT_EQ(row->pauseOrResumeBtn()->frame(), Rect(250, 49, 70, 30));
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Start");
    EXPECT_EQ(row->pauseOrResumeBtn()->currentTitle(), "Pause");
    EXPECT_TRUE(ui.isTextVisible("Start"));
    EXPECT_TRUE(ui.isTextVisible("Pause"));
}

TEST_F(TrainingTransferRowViewTest, StartUploadsWhileTheBarFollowsAndEndsFinishedAtOne) {
    auto it = uploadItem();
    row->setTransferItem(it);
    // Setting the item already creates the transfer, before any tap. A file source with an ftp
    // destination gives an uploader; the download test turns the two round and gets a downloader.
    ASSERT_NE(std::dynamic_pointer_cast<TzFTPUploader>(row->itemTransfer()), nullptr);

    ui.tap(row->startOrStopBtn());
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Stop");
    EXPECT_TRUE(row->startOrStopBtn()->isSelected());

    // Collects the bar's values with repeats in a row dropped, so samples of 0, 0, 0.4, 0.4, 1 are
    // kept as 0, 0.4, 1.
    std::vector<double> bars;
    bool sawUploading = false;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            // The uploading text is gone again by the time the wait ends, so it has to be noted
            // while the loop is still running.
            if (line() == "Uploading report.pdf") sawUploading = true;
            if (bars.empty() || bars.back() != bar()) bars.push_back(bar());
            return row->transferState() == TzFTPTransferStateFinished;
        },
        20));
    EXPECT_TRUE(sawUploading);
    EXPECT_EQ(line(), "Finished");
    EXPECT_FLOAT_EQ(bar(), 1.0);
    // The bar moved through values between the ends, never back.
    ASSERT_GE(bars.size(), 3u);
    // Starts at 1 because each value is compared with the one before it. Equal neighbours cannot
    // occur here, so in effect each step must rise.
    for (std::size_t i = 1; i < bars.size(); ++i) EXPECT_GE(bars[i], bars[i - 1]);
    EXPECT_GT(bars[1], 0.0);
    EXPECT_LT(bars[1], 1.0);
    EXPECT_EQ(TemporaryFolder::readFile(served / "up/report.pdf"), body);
    testing::ScreenShots::captureIfRequested("TransferRow_Finished");
}

TEST_F(TrainingTransferRowViewTest, PauseAndResumeButtonsHoldAndContinueTheUpload) {
    auto it = uploadItem();
    row->setTransferItem(it);
    ui.tap(row->startOrStopBtn());
    // Both taps come before this test runs the loop, so the pause is asked for right at the start
    // of the upload.
    ui.tap(row->pauseOrResumeBtn());
    // An upload pauses once its piece in flight was taken, so right after the tap the item is
    // not Paused yet and the title stays; the button is marked all the same.
    EXPECT_TRUE(row->pauseOrResumeBtn()->isSelected());
    EXPECT_EQ(row->pauseOrResumeBtn()->currentTitle(), "Pause");
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return row->transferState() == TzFTPTransferStatePaused; }, 20));
    EXPECT_EQ(line(), "Paused");
    // A value strictly between the ends proves that the pause caught the upload after some data
    // had gone and before all of it had.
    EXPECT_GT(bar(), 0.0);
    EXPECT_LT(bar(), 1.0);

    ui.tap(row->pauseOrResumeBtn());
    EXPECT_EQ(row->pauseOrResumeBtn()->currentTitle(), "Pause");
    EXPECT_FALSE(row->pauseOrResumeBtn()->isSelected());
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return row->transferState() == TzFTPTransferStateFinished; }, 20));
    // Comparing the whole content shows that the pause neither dropped bytes nor sent any of them
    // twice.
    EXPECT_EQ(TemporaryFolder::readFile(served / "up/report.pdf"), body);
}

TEST_F(TrainingTransferRowViewTest, StartPressedTwiceStopsAndTitlesTheButtonStartAgain) {
    auto it = uploadItem();
    row->setTransferItem(it);
    ui.tap(row->startOrStopBtn());
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Stop");
    ui.tap(row->startOrStopBtn());
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Start");
    EXPECT_FALSE(row->startOrStopBtn()->isSelected());
    // The item is already Stopped when the tap returns. The row's own state and its text are
    // waited for, since they may follow later through the run loop.
    EXPECT_EQ(it->transferState(), TzFTPTransferStateStopped);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return row->transferState() == TzFTPTransferStateStopped; }, 20));
    EXPECT_EQ(line(), "Stopped");
}

TEST_F(TrainingTransferRowViewTest, ADownloadPausedResumedAndStoppedFromTheRowTitlesEachTapAtOnce) {
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/a.zip", body));
    // Holding the server at 100000 of 300000 bytes gives the download a fixed resting point, so it
    // cannot finish while the buttons are being tried.
    ftp.holdAfter(100000);
    auto it = std::make_shared<TzFTPTransferItem>();
    it->setSrcURL(ftp.anonymousURL("/books/a.zip"));
    const std::string path = local / "a.zip";
    it->setDestURL(TzFTPTransferItem::fileURLWithPath(path));
    row->setTransferItem(it);
    ASSERT_NE(std::dynamic_pointer_cast<TzFTPDownloader>(row->itemTransfer()), nullptr);

    ui.tap(row->startOrStopBtn());
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Stop");
    // Waits for the byte count and the text together, so that the pause below meets a download
    // that has really received data.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return it->finishedSize() == 100000 && line() == "Downloading a.zip"; }, 20));

    ui.tap(row->pauseOrResumeBtn());
    // Unlike the upload, a download pauses within the tap itself, so the title changes at once.
    // Only the text line has to be waited for.
    EXPECT_EQ(row->pauseOrResumeBtn()->currentTitle(), "Resume");
    EXPECT_EQ(it->transferState(), TzFTPTransferStatePaused);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return line() == "Paused"; }, 20));
    testing::ScreenShots::captureIfRequested("TransferRow_Paused");

    ui.tap(row->pauseOrResumeBtn());
    EXPECT_EQ(row->pauseOrResumeBtn()->currentTitle(), "Pause");
    EXPECT_EQ(it->transferState(), TzFTPTransferStateDownloading);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return line() == "Downloading a.zip"; }, 20));

    ui.tap(row->startOrStopBtn());
    EXPECT_EQ(row->startOrStopBtn()->currentTitle(), "Start");
    EXPECT_EQ(it->transferState(), TzFTPTransferStateStopped);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return line() == "Stopped"; }, 20));
    // Stopping a download throws away what had arrived: the bar goes back from its part-way value
    // to 0 and the partial local file is removed.
    EXPECT_FLOAT_EQ(bar(), 0.0);
    EXPECT_FALSE(std::filesystem::exists(path));
    ftp.release();
}

// Calls the row's report method directly with a prepared item, so each state and fraction can be
// checked without any network traffic.
TEST_F(TrainingTransferRowViewTest, ReportsShowTheStateWordTheErrorCodeAndTheFraction) {
    auto it = std::make_shared<TzFTPTransferItem>();
    it->setSrcURL("ftp://127.0.0.1/books/a.zip");
    it->setDestURL(TaskTransferView::localFileURLForRemoteFileName("a.zip"));
    EXPECT_EQ(TzFTPTransferItem::pathOfFileURL(it->destURL()),
              (platform::AppHome::documents() / "a.zip").string());
    row->setTransferItem(it);
    auto transfer = row->itemTransfer();
    ASSERT_TRUE(transfer);

    it->setFileSize(1000);
    it->setFinishedSize(250);
    // The state is set before the report because the row takes its wording from the item. The
    // error adds the code to the text, and the bar still shows 250 / 1000 = 0.25.
    it->setTransferState(TzFTPTransferStateFailed);
    TzFTPError error;
    error.code = 307;
    row->tzFTPTransfer(*transfer, *it, error);
    EXPECT_EQ(line(), "Failed ErrorCode:307");
    EXPECT_FLOAT_EQ(bar(), 0.25);

    it->setTransferState(TzFTPTransferStateDownloading);
    it->setFinishedSize(500);
    row->tzFTPTransfer(*transfer, *it);
    EXPECT_EQ(line(), "Downloading a.zip");
    EXPECT_FLOAT_EQ(bar(), 0.5);

    it->setTransferState(TzFTPTransferStateFinished);
    it->setFinishedSize(1000);
    row->tzFTPTransfer(*transfer, *it, std::nullopt);
    EXPECT_EQ(line(), "Finished");
    EXPECT_FLOAT_EQ(bar(), 1.0);

    // No size known: nothing is divided by it.
    it->setFileSize(0);
    it->setFinishedSize(0);
    it->setTransferState(TzFTPTransferStateDownloading);
    row->tzFTPTransfer(*transfer, *it);
    EXPECT_FLOAT_EQ(bar(), 0.0);
    // With a size of 0 there is no fraction to work out, so the Finished state alone puts the bar
    // at 1.
    it->setTransferState(TzFTPTransferStateFinished);
    row->tzFTPTransfer(*transfer, *it, std::nullopt);
    EXPECT_FLOAT_EQ(bar(), 1.0);

    // Pairs state numbers with the text expected for them. The last three match no state and must
    // give an empty line; 3 is there although it equals 1 | 2, which shows that a state is
    // compared as a whole and not bit by bit.
    const std::vector<std::pair<std::int32_t, std::string>> words = {
        {1, "Unknown"},  {2, "Ready"}, {4, "Pending"}, {32, "Paused"},
        {64, "Stopped"}, {0, ""},      {-1, ""},       {3, ""}};
    for (const auto& [state, word] : words) {
        row->updateUIWithState(state, 0.1f, "a.zip");
        EXPECT_EQ(line(), word) << state;
    }
}

}  // namespace
