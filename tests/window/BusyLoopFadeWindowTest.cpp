// A fade as a member sees it in the window: the pictures the display shows, read by a watcher
// of its own (its own connection to the X server, on a thread of its own), whatever the main
// loop does meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/window/DesktopWindow.h"
#include "testing/SanitizedBuild.h"
#include "tests/window/WindowTestDisplay.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// One picture the display showed of a band of the window: its pixels (RGB) and when it was
// first seen (seconds from the watch's start).
struct Shown {
    std::vector<unsigned long> pixels;
    double firstSeen = 0;
};

// Reads a band of rows of an X window as often as the display answers, on a thread of its own,
// keeping every picture that differs from the one before.
class DisplayWatch {
  public:
    DisplayWatch(unsigned long window, int top, int height) : window_(window), top_(top),
                                                                height_(height) {
        thread_ = std::thread([this] { run(); });
    }
    ~DisplayWatch() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Shown> shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    bool failed() const { return failed_; }

  private:
    void run() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            failed_ = true;
            return;
        }
        const auto start = SteadyClock::now();
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, window_, &a)) failed_ = true;
        while (!stopping_ && !failed_) {
            XImage* image = XGetImage(display, window_, 0, top_, static_cast<unsigned>(a.width),
                                      static_cast<unsigned>(height_), AllPlanes, ZPixmap);
            if (!image) {
                failed_ = true;
                break;
            }
            Shown now;
            now.firstSeen = std::chrono::duration<double>(SteadyClock::now() - start).count();
            now.pixels.reserve(static_cast<std::size_t>(a.width) * height_);
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < a.width; ++x) now.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
            XDestroyImage(image);
            {
                std::lock_guard lock(mutex_);
                if (shown_.empty() || shown_.back().pixels != now.pixels)
                    shown_.push_back(std::move(now));
            }
            // A short pause between looks leaves the cores to the app.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(display);
    }

    unsigned long window_;
    int top_, height_;
    std::thread thread_;
    std::atomic<bool> stopping_{false}, failed_{false};
    std::mutex mutex_;
    std::vector<Shown> shown_;
};

// How bright a picture is: the mean of its colour channels, 0 black to 1 white.
double brightness(const Shown& p) {
    double sum = 0;
    for (unsigned long pixel : p.pixels)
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
    screen_ = UIWindow::create(UIScreen::mainScreen().bounds());
    controller_ = UIViewController::create();
    controller_->view()->setBackgroundColor(UIColor::whiteColor());
    screen_->setRootViewController(controller_);
    screen_->makeKeyAndVisible();
    const auto painted = window_->paintCount();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return window_->paintCount() > painted && !UIViewRenderer::isAnythingMoving(); },
        20));

    // Longer than the app's 0.3 s, so that the first frames, which a loaded machine draws
    // slowly, leave a good part of it to count.
    constexpr double kFade = 1.0;
    const double s = window_->scale();
    DisplayWatch watch(window_->nativeWindowId(), static_cast<int>(240 * s), 4);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !watch.shown().empty(); }, 20));

    int busyTurns = 0;
    constexpr int kTurns = 60;
    std::function<void()> work = [&] {
        const auto until = SteadyClock::now() + std::chrono::milliseconds(20);
        while (SteadyClock::now() < until) {
        }
        if (++busyTurns < kTurns) RunLoop::main().post(work);
    };
    auto fade = std::make_shared<CATransition>();
    fade->setDuration(kFade);
    fade->type = kCATransitionFade;
    screen_->layer().addAnimation(fade, "transition");
    controller_->view()->setBackgroundColor(UIColor(0, 0, 0, 1));
    RunLoop::main().post(work);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return busyTurns >= kTurns; }, 20));
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto shown = watch.shown();
            return !shown.empty() && brightness(shown.back()) < 0.01;
        },
        20))
        << "the fade never ended at black";
    watch.stop();
    ASSERT_FALSE(watch.failed()) << "the display could not be read";

    int between = 0;
    std::ostringstream seen;
    for (const Shown& p : watch.shown()) {
        const double b = brightness(p);
        seen << p.firstSeen << "s:" << b << " ";
        if (b > 0.03 && b < 0.97) ++between;
    }
    SCOPED_TRACE("pictures (seen at: brightness): " + seen.str());
    // A second at the display's 60 frames a second is 60 pictures, some 40 between turns of
    // 20 ms; a window that draws a busy loop ten times a second shows ten at most. The
    // sanitized build, whose frames come some 150 ms apart, is judged by the fade being seen.
    EXPECT_GE(between, testing_support::kSanitizedBuild ? 3 : 16);
}

}  // namespace
