// The program itself with a display: it loads the window library beside it when it opens its
// window, and the window shows the first screen the program's view tree draws (which it could
// not if the library had a platform layer of its own). Headless, the program loads neither the
// library nor the toolkits: the application's program test looks at that.
//
// The launch as a member sees it: the pictures the display shows of the program's window, read
// as fast as the display gives them, from the moment the window is on the screen.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Application/Project/Controller/Account/SplashViewController.h"
#include "testing/TemporaryFolder.h"
#include "tests/window/FrameWatch.h"
#include "tests/window/MotionJudge.h"
#include "tests/window/ProgramProcess.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using windowtest::programWindow;
using windowtest::startProgram;

std::string mapsOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

TEST(ProgramWindow, TheProgramLoadsTheWindowLibraryAndShowsItsFirstScreen) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_TRUE(name && *name) << "the tests' virtual display is not running";
    testing_support::TemporaryFolder home;
    const pid_t pid = startProgram(home, {"--screens", home.path() + "/screens"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(windowtest::waitForDrawnProgramWindow(pid, 60), 0u) << "no drawn window";
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended before its window";
    const std::string maps = mapsOf(pid);
    EXPECT_NE(maps.find("libpelmar-window.so"), std::string::npos);
    EXPECT_NE(maps.find("libgtk-3"), std::string::npos);
    EXPECT_TRUE(windowtest::endProgramAsAsked(pid));
}

// One picture the display showed of the window's middle: a strip of columns from top to bottom,
// when it was first and last seen (the monotonic clock's seconds) and how bright
// it is (the mean of its colour channels, 0 black to 1 white).
struct ShownPicture {
    std::vector<unsigned long> pixels;
    double firstSeen = 0;
    double lastSeen = 0;
    double brightness = 0;
};

// A window that goes away while it is read is an error the watch below notices by itself.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

bool readStrip(Display* display, Window window, ShownPicture& picture) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a) || a.width < 16 || a.height < 1) return false;
    constexpr int kColumns = 16;
    XImage* image = XGetImage(display, window, a.width / 2 - kColumns / 2, 0, kColumns,
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    picture.pixels.clear();
    double sum = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            picture.pixels.push_back(pixel);
            sum += ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
        }
    }
    XDestroyImage(image);
    picture.brightness = sum / (3.0 * 255 * static_cast<double>(picture.pixels.size()));
    return true;
}

// Every picture the program's window shows from the moment it is on the screen, read as often
// as the display answers, until a bright picture (the launch picture at full) has stood still
// for `still` seconds, the program ends, or `bound` seconds pass.
// Times are the monotonic clock's (windowtest::monotonicNow), as the program's frame trace
// writes them.
std::vector<ShownPicture> watchLaunch(Display* display, pid_t program, double still, double bound) {
    const double start = windowtest::monotonicNow();
    auto seconds = [start] { return windowtest::monotonicNow() - start; };
    std::vector<ShownPicture> shown;
    Window window = 0;
    while (seconds() < bound) {
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) != 0) break;
        if (!window) {
            window = programWindow(display, program);
            if (!window) {
                pollfd p{ConnectionNumber(display), POLLIN, 0};
                ::poll(&p, 1, 2);
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                }
                continue;
            }
        }
        ShownPicture now;
        if (!readStrip(display, window, now)) break;
        // Shown by the time the read returned.
        const double at = windowtest::monotonicNow();
        if (!shown.empty() && shown.back().pixels == now.pixels) {
            shown.back().lastSeen = at;
            const ShownPicture& last = shown.back();
            if (last.brightness > 0.25 && last.lastSeen - last.firstSeen >= still) break;
        } else {
            now.firstSeen = now.lastSeen = at;
            shown.push_back(std::move(now));
        }
        // A short pause between looks leaves the machine's cores to the program.
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 2);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    return shown;
}

// A white window over the whole screen, under whatever is mapped after it: what a window that
// shows what lies under it would show.
class WhiteUnderneath {
  public:
    explicit WhiteUnderneath(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                      static_cast<unsigned>(DisplayWidth(display, screen)),
                                      static_cast<unsigned>(DisplayHeight(display, screen)), 0,
                                      WhitePixel(display, screen), WhitePixel(display, screen));
        XMapWindow(display, window_);
        XSync(display, False);
    }
    ~WhiteUnderneath() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    WhiteUnderneath(const WhiteUnderneath&) = delete;
    WhiteUnderneath& operator=(const WhiteUnderneath&) = delete;

  private:
    Display* display_;
    Window window_;
};

// The launch picture fades in from black to full over 2 s on the phone's compositor, whatever
// the app's main thread does meanwhile. Judged where the program makes it: the frames it hands
// its window (its frame trace), each at its frame time, follow the fade's curve and its 2 s
// from the launch turn's picture, the window's first, on. In the window the member sees all
// of it: the window comes up with that picture (never what lay under it: here a white
// window), so its first picture is dark, and the display's pictures never go back, none shows
// the fade further than it could have come by then, and the fade's middle shows, on both
// systems' launch pictures.
TEST(ProgramWindow, TheLaunchPictureFadesInFromDarkToFullAtTheWindowsPace) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_TRUE(name && *name) << "the tests' virtual display is not running";
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    auto previousHandler = XSetErrorHandler(ignoreXErrors);
    std::optional<WhiteUnderneath> underneath;
    underneath.emplace(display);

    // Dark: at most this share of the full picture's brightness.
    constexpr double kDark = 0.02;
    const auto motion =
        windowtest::Motion::eased(0, application::SplashViewController::kFadeInDuration);
    for (const char* system : {"7.0", "6.1"}) {
        SCOPED_TRACE(std::string("system ") + system);
        testing_support::TemporaryFolder home;
        const std::string settings = home / "settings.json";
        const std::string trace = home / "frames.trace";
        ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
            settings, std::string("{\"deviceOSVersion\": \"") + system + "\"}"));
        const pid_t pid =
            startProgram(home, {"--settings", settings, "--screens", home.path() + "/screens"},
                         {"PELMAR_FRAME_TRACE=" + trace});
        ASSERT_GT(pid, 0);
        const std::vector<ShownPicture> shown = watchLaunch(display, pid, 1.0, 60);
        // The launch picture standing still is when the web engine starts: on a loaded
        // machine a step of its start can hold the main loop past the 3 s the program gives
        // the application to end after SIGTERM, and the process is then ended by the signal.
        EXPECT_TRUE(windowtest::endProgramAsAsked(pid));
        const std::vector<windowtest::TracedFrame> frames = windowtest::readFrameTrace(trace);

        // The frames: how bright the middle column is, as a share of the launch picture's at
        // full (the last frame's, once the picture stood still).
        ASSERT_GE(frames.size(), 2u) << "the program traced no fade";
        const auto columnBrightness = [](const std::vector<std::uint32_t>& column) {
            double sum = 0;
            for (std::uint32_t p : column)
                sum += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
            return column.empty() ? 0.0 : sum / (3.0 * 255 * static_cast<double>(column.size()));
        };
        const double fullFrame = columnBrightness(frames.back().middle);
        ASSERT_GT(fullFrame, 0.25) << "the launch picture's last frame is not bright";
        std::vector<windowtest::Look> looks;
        for (const auto& f : frames) {
            const double share = columnBrightness(f.middle) / fullFrame;
            looks.push_back({f.time, share <= kDark ? 0.0 : std::min(share, 1.0)});
            if (looks.back().progress >= 1 - windowtest::kNear) break;
        }
        windowtest::Begin begin;
        ASSERT_TRUE(windowtest::framesFollowTheMotion(looks, motion, &begin));
        // The window's first frame is the launch turn's picture, drawn at its commit, whose
        // clock reading, right after the picture is handed on, begins the fade. A loaded
        // machine may hold the program a moment between the two.
        const windowtest::TracedFrame& first = frames.front();
        EXPECT_TRUE(windowtest::beganInItsTurn(begin, first.time, first.handedClock + 0.25));

        // The display.
        ASSERT_GE(shown.size(), 2u) << "the window showed no fade";
        const ShownPicture& last = shown.back();
        ASSERT_GT(last.brightness, 0.25) << "the launch picture never stood at full";
        const double full = last.brightness;
        EXPECT_LE(shown.front().brightness, kDark * full)
            << "the first picture is not dark: " << shown.front().brightness / full;
        std::vector<windowtest::Look> seen;
        for (const ShownPicture& p : shown) {
            const double share = p.brightness / full;
            seen.push_back({p.firstSeen, share <= kDark ? 0.0 : std::min(share, 1.0)});
        }
        EXPECT_TRUE(
            windowtest::displayFollowsTheMotion(seen, motion, first.monotonicAt(begin.earliest)));
    }
    underneath.reset();
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
}

}  // namespace
