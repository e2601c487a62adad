// A fade in the window while the main loop is busy: the frames the window is handed, each at
// its frame time, and the pictures the display shows, read by a watcher of its own (its own
// connection to the X server, on a thread of its own), whatever the main loop does meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/window/DesktopWindow.h"
#include "testing/SanitizedBuild.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/FrameWatch.h"
#include "tests/window/MotionJudge.h"
#include "tests/window/WindowTestDisplay.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using windowtest::DisplayWatch;
using windowtest::Picture;

// How bright a picture is: the mean of its colour channels, 0 black to 1 white.
double brightness(const Picture& p) {
    double sum = 0;
    for (std::uint32_t pixel : p.pixels)
        sum += ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
    return p.pixels.empty() ? 0 : sum / (3.0 * 255 * static_cast<double>(p.pixels.size()));
}

using namespace platform;
using namespace platform::ui;

class BusyLoopFadeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        // The fade takes its own time, as a member's does.
        Clock::setReal();
        UIApplication::resetForTesting();
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
        std::string error;
        window_ = window::DesktopWindow::open(&error);
        ASSERT_NE(window_, nullptr) << error;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return window_->isShowing(); }, 20));
    }
    void TearDown() override {
        controller_.reset();
        screen_.reset();
        UIApplication::resetForTesting();
        if (window_) {
            const auto painted = window_->paintCount();
            if (window_->refresh())
                RunLoop::main().runUntil([&] { return window_->paintCount() > painted; }, 5);
        }
        Device::setProfile(Value());
        Clock::setReal();
    }

    // A white screen, drawn and still.
    void showWhite() {
        screen_ = UIWindow::create(UIScreen::mainScreen().bounds());
        controller_ = UIViewController::create();
        controller_->view()->setBackgroundColor(UIColor::whiteColor());
        screen_->setRootViewController(controller_);
        screen_->makeKeyAndVisible();
        const auto painted = window_->paintCount();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return window_->paintCount() > painted && !UIViewRenderer::isAnythingMoving(); },
            20));
    }
    // The band of rows watched, across the screen's middle.
    windowtest::Area band() const { return {0, static_cast<int>(240 * window_->scale()), 0, 4}; }
    // Until the watch has seen the screen black.
    void watchUntilBlack(DisplayWatch& watch) {
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                const auto shown = watch.shown();
                return !shown.empty() && brightness(shown.back()) < 0.01;
            },
            20))
            << "the fade never ended at black";
        watch.stop();
        ASSERT_FALSE(watch.failed()) << "the display could not be read";
    }

    // The fade from white to black, asked for in the turn from `turnBegan` to `turnEnded`
    // (the clock's), judged frame by frame at the frames' own times and picture by picture
    // as the display showed them from `asked` (the watch's clock, read at `turnBegan`); with
    // `turns`, no more than a few of the loop's busy turns between two frames.
    void judgeFade(const std::vector<windowtest::HandedFrame>& handed, double turnBegan,
                   double turnEnded, const DisplayWatch& watch, double asked,
                   const std::vector<windowtest::Turn>* turns, double length) {
        const auto motion = windowtest::Motion::linear(length);
        // The white screen showed when the turn began; the frames on from then.
        std::vector<windowtest::Look> frames{{turnBegan, 0}};
        std::vector<double> handedAt;
        for (const auto& f : handed) {
            if (f.time < turnBegan) continue;
            frames.push_back({f.time, 1 - brightness(f.picture)});
            handedAt.push_back(f.handed);
            if (frames.back().progress >= 1 - windowtest::kNear) break;
        }
        // Where the loop's turns are counted, they judge whether the window drew between
        // them: a process the loaded machine left without a turn for a second draws nothing
        // meanwhile and is no fault of the window.
        windowtest::Begin begin;
        ASSERT_TRUE(windowtest::framesFollowTheMotion(frames, motion, &begin, windowtest::kNear,
                                                      turns == nullptr));
        EXPECT_TRUE(windowtest::beganInItsTurn(begin, turnBegan, turnEnded));
        if (turns) {
            EXPECT_TRUE(windowtest::framesCameBetweenTurns(handedAt, *turns, begin.latest,
                                                           begin.earliest + length,
                                                           windowtest::kMostTurnsBetweenFrames));
        }
        // The display, from the white screen it showed when the fade was asked for.
        const auto shown = windowtest::fromTheStart(
            watch.shown(), asked, [](const Picture& p) { return brightness(p) > 0.99; });
        std::vector<windowtest::Look> looks;
        for (const auto& p : shown) looks.push_back({p.firstSeen, 1 - brightness(p)});
        const bool middleHanded = std::any_of(frames.begin(), frames.end(), [](const auto& f) {
            return f.progress > windowtest::kNear && f.progress < 1 - windowtest::kNear;
        });
        EXPECT_TRUE(windowtest::displayFollowsTheMotion(
            looks, motion, begin.earliest - turnBegan + asked, windowtest::kNear, middleHanded));
    }

    window::DesktopWindow* window_ = nullptr;
    std::shared_ptr<UIWindow> screen_;
    std::shared_ptr<UIViewController> controller_;
};

// A screen fades from white to black (as the app fades from the login form to its home). The
// phone's compositor runs the fade whatever the app's main thread does once the turn that
// asked for it has ended; in the window the member sees it run its course while the main loop
// works on in turns of 20 ms (as a loaded machine's start of the home does): the window draws
// each frame that is due between two turns, not a few times a second.
TEST_F(BusyLoopFadeWindowTest, AFadeShowsItsPicturesWhileTheMainLoopWorksInTurns) {
    ASSERT_NO_FATAL_FAILURE(showWhite());

    // Longer than the app's 0.3 s, so that a window that draws a busy loop only a few times a
    // second misses many turns' frames.
    constexpr double kFade = 1.0;
    DisplayWatch watch(window_->nativeWindowId(), band());
    // The fade's start on the display: the window painted white may still show the screen
    // before it for a moment.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto shown = watch.shown();
            return !shown.empty() && brightness(shown.back()) > 0.99;
        },
        20));

    windowtest::HandedFrames handed(*window_, band());
    std::vector<windowtest::Turn> turns;
    constexpr int kTurns = 60;
    std::function<void()> work = [&] {
        windowtest::Turn turn{Clock::now(), 0};
        const auto until = SteadyClock::now() + std::chrono::milliseconds(20);
        while (SteadyClock::now() < until) {
        }
        turn.end = Clock::now();
        turns.push_back(turn);
        if (static_cast<int>(turns.size()) < kTurns) RunLoop::main().post(work);
    };
    double turnEnded = 0;
    windowtest::TurnEnds ends([&](double now) {
        if (turnEnded == 0) turnEnded = now;
    });
    const double asked = watch.now();
    const double turnBegan = Clock::now();
    auto fade = std::make_shared<CATransition>();
    fade->setDuration(kFade);
    fade->type = kCATransitionFade;
    screen_->layer().addAnimation(fade, "transition");
    controller_->view()->setBackgroundColor(UIColor(0, 0, 0, 1));
    RunLoop::main().post(work);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return turns.size() >= kTurns; }, 20));
    ASSERT_NO_FATAL_FAILURE(watchUntilBlack(watch));
    judgeFade(handed.frames(), turnBegan, turnEnded, watch, asked, &turns, kFade);
}

}  // namespace

namespace {

// The fade of the test below and the first drawing it waits for, longer in the sanitized build:
// there, on a loaded machine, a frame of the fade has come a whole second after the one before,
// so a one-second fade could pass between two of them and show no middle to judge.
constexpr double kBeginFade = testing_support::kSanitizedBuild ? 3.0 : 1.0;
constexpr int kFirstDrawingMs = testing_support::kSanitizedBuild ? 4000 : 1500;

// A view whose first drawing is long (a new screen's first picture on a loaded machine:
// pictures decoded, text laid out for the first time); later drawings are quick.
class SlowFirstDrawingView : public UIView {
  public:
    explicit SlowFirstDrawingView(Rect frame) : UIView(frame) {}
    void drawRect(const Rect&) override {
        if (drawn_++ > 0) return;
        const auto until = SteadyClock::now() + std::chrono::milliseconds(kFirstDrawingMs);
        while (SteadyClock::now() < until) {
        }
    }

  private:
    int drawn_ = 0;
};

// The app's login fade: the turn that asks for it also puts in a whole new screen, whose first
// drawing is long. The fade begins once that turn's picture is made, as the phone's commit
// draws before its animations begin: the member sees it from its start, not from where it is
// when the first picture is ready.
TEST_F(BusyLoopFadeWindowTest, AFadeBeginsOnceItsTurnsPictureIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(showWhite());

    // Shorter than the first drawing, longer than the frames of a loaded machine.
    constexpr double kFade = kBeginFade;
    DisplayWatch watch(window_->nativeWindowId(), band());
    // The fade's start on the display: the window painted white may still show the screen
    // before it for a moment.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto shown = watch.shown();
            return !shown.empty() && brightness(shown.back()) > 0.99;
        },
        20));

    windowtest::HandedFrames handed(*window_, band());
    double turnEnded = 0;
    windowtest::TurnEnds ends([&](double now) {
        if (turnEnded == 0) turnEnded = now;
    });
    const double asked = watch.now();
    const double turnBegan = Clock::now();
    auto fade = std::make_shared<CATransition>();
    fade->setDuration(kFade);
    fade->type = kCATransitionFade;
    screen_->layer().addAnimation(fade, "transition");
    auto home = UIViewController::create();
    home->view()->setBackgroundColor(UIColor(0, 0, 0, 1));
    home->view()->addSubview(std::make_shared<SlowFirstDrawingView>(Rect(0, 0, 10, 10)));
    screen_->setRootViewController(home);
    controller_ = home;
    ASSERT_NO_FATAL_FAILURE(watchUntilBlack(watch));

    // The first drawing alone is longer than the fade: begun before it, the fade would be
    // over by the first frame after it, which would show its end. Begun once its turn's
    // picture is made (the turn's end), every frame shows it in its time from its start.
    judgeFade(handed.frames(), turnBegan, turnEnded, watch, asked, nullptr, kFade);
}

}  // namespace
