// The movie player on the real media library, playing videos made by the project's sample
// video maker (SMPTE bars over the top two thirds, a bouncing ball at the middle of the bottom
// quarter, a 440 Hz tone): what is drawn on the screen, how the controls behave, the notifications,
// and what happens to media it cannot play. Decoding runs in real time, so the tests run the
// main loop until what they wait for has happened (bounded), and cross the controls' hiding
// delay on the manual clock.
#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/services/MPMoviePlayerViewController.h"
#include "platform/uikit/UIEscapeKey.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/AudioSignals.h"
#include "testing/LogCapture.h"
#include "testing/SampleVideos.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Rgba8;
using Phase = MPMoviePlayerController::Phase;

namespace {

// Colours of the bars left to right, as the test source's SMPTE bars come back decoded.
const Rgba8 kBarWhite{250, 250, 250, 255}, kBarYellow{250, 250, 0, 255}, kBarCyan{0, 250, 250, 255},
    kBarGreen{0, 250, 0, 255}, kBarMagenta{250, 0, 250, 255}, kBarRed{250, 0, 0, 255},
    kBarBlue{0, 0, 250, 255}, kBarBlack{0, 0, 0, 255};

bool nearBar(Rgba8 a, Rgba8 b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

std::string describe(Rgba8 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

int threadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

class MoviePlayerTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        root = UIViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, MPMoviePlayerPlaybackDidFinishNotification, nullptr,
            [this](const platform::Notification& n) {
                reasons.push_back(
                    n.userInfo[MPMoviePlayerPlaybackDidFinishReasonUserInfoKey].intValue());
                errors.push_back(n.userInfo["error"].stringValue());
            });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        screen.reset();
        root.reset();
        window.reset();
        platform::audio::AudioSession::shared().reset();
        UIKitTest::TearDown();
    }

    // The player screen presented over the root, as the app presents it.
    std::shared_ptr<MPMoviePlayerController> present(const std::string& url,
                                                     MPMovieScalingMode mode, bool play) {
        screen = std::make_shared<MPMoviePlayerViewController>(url);
        screen->moviePlayer()->setScalingMode(mode);
        if (play) {
            screen->moviePlayer()->play();
        } else {
            screen->moviePlayer()->prepareToPlay();
        }
        presentMoviePlayerViewControllerAnimated(*root, screen);
        ui.settle(0.5);
        return screen->moviePlayer();
    }
    bool runUntil(const std::function<bool()>& condition, double seconds = 20) {
        return platform::RunLoop::main().runUntil(condition, seconds);
    }
    // Runs the loop for a stretch of real time (the decoder's threads keep going meanwhile).
    void runFor(double seconds) {
        platform::RunLoop::main().runUntil([] { return false; }, seconds);
    }
    platform::graphics::ImagePtr drawn() {
        ui.layout();
        auto image = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(image);
        return image;
    }
    // The picture of the ball's box (above the lower control bar) as drawn with Fill.
    std::vector<Rgba8> ballQuarter(const platform::graphics::Image& image) {
        std::vector<Rgba8> pixels;
        for (int y = 366; y < 420; y += 3)
            for (int x = 122; x < 198; x += 3) pixels.push_back(image.pixel(x, y));
        return pixels;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<MPMoviePlayerViewController> screen;
    testing::UiDriver ui;
    std::vector<int> reasons;
    std::vector<std::string> errors;
    testing_support::TemporaryFolder folder;
};

TEST_F(MoviePlayerTest, TheDrawnPictureShowsTheBarsAndMovesWhilePlaying) {
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] {
        return player->phase() == Phase::Playing && player->currentPlaybackTime() > 0.3;
    })) << player->errorMessage();
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
    EXPECT_NEAR(player->duration(), 4.0, 0.1);
    auto first = drawn();
    testing::ScreenShots::captureIfRequested("MoviePlayer_Playing");
    // Filled into 320 x 480, each of the seven bars is 320/7 points wide, down to y = 320.
    const std::vector<Rgba8> bars{kBarWhite,   kBarYellow, kBarCyan, kBarGreen,
                                  kBarMagenta, kBarRed,    kBarBlue};
    for (int i = 0; i < 7; ++i) {
        const int x = static_cast<int>((i + 0.5) * 320 / 7);
        EXPECT_TRUE(nearBar(first->pixel(x, 200), bars[i]))
            << "bar " << i << ": " << describe(first->pixel(x, 200));
    }
    const double at = player->currentPlaybackTime();
    ASSERT_TRUE(runUntil([&] { return player->currentPlaybackTime() > at + 0.5; }));
    auto second = drawn();
    EXPECT_NE(ballQuarter(*first), ballQuarter(*second)) << "the ball does not move";
    // The bars stay where they are.
    EXPECT_TRUE(nearBar(second->pixel(68, 200), kBarYellow));
}

TEST_F(MoviePlayerTest, EachScalingModePlacesThePictureItsWay) {
    struct Case {
        MPMovieScalingMode mode;
        Point point;
        Rgba8 colour;
    };
    // The 4:3 video in a 320 x 480 view: filled it is stretched, aspect fill scales it to
    // 640 x 480 and crops 160 points each side (the white and blue bars fall away), aspect fit
    // leaves black bands above and below, none shows it at its own size in the middle.
    const std::vector<Case> cases{
        {MPMovieScalingMode::Fill, {3, 200}, kBarWhite},
        {MPMovieScalingMode::Fill, {317, 200}, kBarBlue},
        {MPMovieScalingMode::AspectFill, {3, 200}, kBarYellow},
        {MPMovieScalingMode::AspectFill, {317, 200}, kBarRed},
        {MPMovieScalingMode::AspectFit, {160, 100}, kBarBlack},
        {MPMovieScalingMode::AspectFit, {3, 200}, kBarWhite},
        {MPMovieScalingMode::None, {3, 200}, kBarWhite},
        {MPMovieScalingMode::None, {160, 100}, kBarBlack},
    };
    for (const Case& c : cases) {
        auto player = present(testing_support::sampleChapterVideo(), c.mode, false);
        ASSERT_TRUE(runUntil([&] { return player->picturesShown() > 0; }))
            << player->errorMessage();
        auto image = drawn();
        const Rgba8 got = image->pixel(static_cast<int>(c.point.x), static_cast<int>(c.point.y));
        EXPECT_TRUE(nearBar(got, c.colour))
            << "mode " << static_cast<int>(c.mode) << " at " << c.point.x << "," << c.point.y
            << ": " << describe(got);
        testing::ScreenShots::captureIfRequested("MoviePlayer_Scaling" +
                                                 std::to_string(static_cast<int>(c.mode)));
        player->done();
        ui.settle(1);
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(MoviePlayerTest, PauseStopsThePictureAndPlayGoesOn) {
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] { return player->currentPlaybackTime() > 0.3; }));
    ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("Play/Pause")));
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Paused);
    EXPECT_EQ(ui.findByAccessibilityLabel("Play/Pause")->displayedText(), "Play");
    runFor(0.3);  // a picture already on its way may still land
    const auto pictures = player->picturesShown();
    const double at = player->currentPlaybackTime();
    auto before = drawn();
    runFor(0.8);
    auto after = drawn();
    EXPECT_EQ(player->picturesShown(), pictures);
    EXPECT_EQ(player->currentPlaybackTime(), at);
    EXPECT_EQ(ballQuarter(*before), ballQuarter(*after));
    ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("Play/Pause")));
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
    ASSERT_TRUE(runUntil([&] { return player->currentPlaybackTime() > at + 0.3; }));
}

TEST_F(MoviePlayerTest, TheScrubberSeeksWhereTheFingerLifts) {
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, false);
    ASSERT_TRUE(runUntil([&] { return player->duration() > 0 && player->picturesShown() > 0; }));
    runFor(0.3);  // a picture already on its way may still land
    const auto pictures = player->picturesShown();
    const auto before = ballQuarter(*drawn());
    auto scrubber = std::dynamic_pointer_cast<UISlider>(ui.findByAccessibilityLabel("Scrubber"));
    ASSERT_TRUE(scrubber);
    ASSERT_TRUE(scrubber->isEnabled());
    const Rect track = scrubber->convertRectToView(scrubber->bounds(), nullptr);
    ASSERT_TRUE(ui.tapAt(Point{track.minX() + track.size.width * 0.75, track.midY()}));
    // Paused, the seek decodes the picture at the new place: a new picture is drawn, and its
    // ball is not where the first picture had it.
    ASSERT_TRUE(runUntil([&] { return player->picturesShown() > pictures; }, 10))
        << "no picture came from the seek";
    runFor(0.3);
    EXPECT_NE(ballQuarter(*drawn()), before) << "the picture did not move to the new place";
    EXPECT_NEAR(player->currentPlaybackTime(), 3.0, 0.25);
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("0:02") || ui.isTextVisible("0:03"));
    EXPECT_TRUE(ui.isTextVisible("-0:01") || ui.isTextVisible("-0:00"));
}

TEST_F(MoviePlayerTest, TheControlsHideWhilePlayingAndComeBackAtATap) {
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] { return player->phase() == Phase::Playing; }));
    EXPECT_TRUE(ui.findByText("完成"));
    ui.settle(MPMoviePlayerController::kControlsHideDelay + 0.1);
    EXPECT_FALSE(player->areControlsShown());
    EXPECT_FALSE(ui.findByText("完成"));
    ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("Video")));
    EXPECT_TRUE(ui.findByText("完成"));
}

TEST_F(MoviePlayerTest, AtTheEndTheLastPictureStaysWithTheControls) {
    const std::string video = folder / "short.mp4";
    ASSERT_TRUE(testing_support::makeSampleVideo(video, 160, 120, 1));
    auto player = present(video, MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] { return player->phase() == Phase::Ended; }))
        << player->errorMessage();
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Stopped);
    EXPECT_TRUE(player->areControlsShown());
    EXPECT_EQ(reasons, std::vector<int>{0});
    auto image = drawn();
    EXPECT_TRUE(nearBar(image->pixel(68, 200), kBarYellow));
    ui.settle(MPMoviePlayerController::kControlsHideDelay + 1);
    EXPECT_TRUE(ui.findByText("完成"));
    // Done after the end posts nothing more.
    ASSERT_TRUE(ui.tap(ui.findByText("完成")));
    EXPECT_EQ(reasons, std::vector<int>{0});
}

TEST_F(MoviePlayerTest, DoneAndEscapeCloseThePlayerAndLeaveNoThreadBehind) {
    for (bool escape : {false, true}) {
        const int threads = threadCount();
        auto player =
            present(testing_support::sampleChapterVideo(), MPMovieScalingMode::AspectFill, true);
        ASSERT_TRUE(runUntil([&] { return player->phase() == Phase::Playing; }));
        EXPECT_GT(threadCount(), threads);
        if (escape) {
            EXPECT_TRUE(UIEscapeKey::press());
        } else {
            ASSERT_TRUE(ui.tap(ui.findByText("完成")));
        }
        ui.settle(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(player->hasPipeline());
        EXPECT_EQ(reasons.back(), 2);
        EXPECT_TRUE(runUntil([&] { return threadCount() <= threads; }, 10))
            << threadCount() << " threads, " << threads << " before";
        EXPECT_FALSE(UIEscapeKey::press());
    }
    EXPECT_EQ(reasons.size(), 2u);
}

TEST_F(MoviePlayerTest, MediaItCannotPlayShowsAMessageAndDoneStillCloses) {
    const std::string text = folder / "notes.mp4";
    {
        std::ofstream out(text);
        out << "These are the chapter's notes, not a video.\n";
    }
    // The sample with its video track renamed to a codec nobody decodes.
    const std::string odd = folder / "odd.mp4";
    {
        std::ifstream in(testing_support::sampleChapterVideo(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = bytes.find("avc1"); at != std::string::npos;
             at = bytes.find("avc1", at + 4))
            bytes.replace(at, 4, "qqv1");
        std::ofstream out(odd, std::ios::binary);
        out << bytes;
    }
    struct Case {
        std::string url;
        std::string message;
    };
    const std::vector<Case> cases{
        {"file://" + folder.path() + "/missing.mp4", "找不到或无法读取视频文件。"},
        {text, "此文件不是此播放器可读取的视频。"},
        {odd, "未安装此视频所需的解码器。"},
    };
    const int threads = threadCount();
    for (const Case& c : cases) {
        reasons.clear();
        errors.clear();
        testing::LogCapture log;
        auto player = present(c.url, MPMovieScalingMode::AspectFill, true);
        ASSERT_TRUE(runUntil([&] { return player->phase() == Phase::Failed; })) << c.url;
        ui.layout();
        EXPECT_TRUE(ui.findContainingText("无法播放此视频。")) << c.url;
        EXPECT_TRUE(ui.findContainingText(c.message)) << c.url;
        EXPECT_EQ(player->errorMessage(), c.message);
        EXPECT_EQ(log.count("MPMoviePlayerController: cannot play"), 1u) << c.url;
        EXPECT_EQ(reasons, std::vector<int>{1});
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_FALSE(player->hasPipeline());
        testing::ScreenShots::captureIfRequested("MoviePlayer_CannotPlay");
        ASSERT_TRUE(ui.tap(ui.findByText("完成")));
        ui.settle(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(reasons, std::vector<int>{1});
    }
    EXPECT_TRUE(runUntil([&] { return threadCount() <= threads; }, 10));
}

TEST_F(MoviePlayerTest, TheSoundGoesToTheSessionsDevice) {
    const std::string heard = folder / "heard.raw";
    auto device = std::make_shared<platform::audio::FileAudioDevice>(
        "", heard, platform::audio::FileAudioDevice::FileType::Raw);
    platform::audio::AudioSession::shared().setDevice(device);
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] { return player->currentPlaybackTime() > 1.0; }));
    player->done();
    ui.settle(1);
    std::ifstream in(heard, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Interleaved stereo at 44.1 kHz: the left channel carries the 440 Hz tone.
    auto all = testing_support::pcmFromBytes(bytes);
    testing_support::Pcm left;
    for (std::size_t i = 0; i < all.size(); i += 2) left.push_back(all[i]);
    ASSERT_GT(left.size(), 22050u);
    EXPECT_NEAR(testing_support::dominantFrequency(left, 44100, 200, 2000, 4410, 22050), 440, 5);
}

TEST_F(MoviePlayerTest, ThePictureStartsAtTheScreensTopAndTheStatusBarComesBackOnClose) {
    auto& app = UIApplication::sharedApplication();
    ASSERT_FALSE(app.isStatusBarHidden());
    // The light style, as the app sets it on 7: white ink over the black screen.
    app.setStatusBarStyle(UIStatusBarStyle::LightContent);
    // Before: the status bar's battery (white) at the top right.
    EXPECT_TRUE(nearBar(drawn()->pixel(300, 9), kBarWhite));
    auto player = present(testing_support::sampleChapterVideo(), MPMovieScalingMode::Fill, true);
    ASSERT_TRUE(runUntil([&] {
        return player->phase() == Phase::Playing && player->picturesShown() > 0;
    })) << player->errorMessage();
    ui.settle(MPMoviePlayerController::kControlsHideDelay + 0.1);
    ASSERT_FALSE(player->areControlsShown());
    EXPECT_TRUE(app.isStatusBarHidden());
    // Filled into the whole 320 x 480 screen, the bars reach its first rows: no band above.
    auto playing = drawn();
    for (int y : {1, 9, 19, 25}) {
        EXPECT_TRUE(nearBar(playing->pixel(68, y), kBarYellow))
            << "y " << y << ": " << describe(playing->pixel(68, y));
        EXPECT_TRUE(nearBar(playing->pixel(300, y), kBarBlue))
            << "y " << y << ": " << describe(playing->pixel(300, y));
    }
    player->done();
    ui.settle(1);
    ASSERT_FALSE(root->presentedViewController());
    EXPECT_FALSE(app.isStatusBarHidden());
    auto closed = drawn();
    EXPECT_TRUE(nearBar(closed->pixel(300, 9), kBarWhite)) << describe(closed->pixel(300, 9));
    EXPECT_TRUE(nearBar(closed->pixel(250, 10), kBarBlack)) << describe(closed->pixel(250, 10));
}

}  // namespace
