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
#include "testing/SanitizedBuild.h"
#include "testing/TemporaryFolder.h"
#include "tests/window/MotionJudge.h"
#include "tests/window/ProgramProcess.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using windowtest::programWindow;
using windowtest::startProgram;

// The sanitized build's frames cannot keep the window's pace on a busy machine: there the
// launch is judged by what it shows, not by when.
constexpr bool kSanitized = testing_support::kSanitizedBuild;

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
    EXPECT_TRUE(windowtest::endProgram(pid));
}

// One picture the display showed of the window's middle: a strip of columns from top to bottom,
// when it was first and last seen (seconds from the first look at the window) and how bright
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
std::vector<ShownPicture> watchLaunch(Display* display, pid_t program, double still,
                                      double bound, double& windowFound) {
    using SteadyClock = std::chrono::steady_clock;
    const auto start = SteadyClock::now();
    auto seconds = [&start] {
        return std::chrono::duration<double>(SteadyClock::now() - start).count();
    };
    std::vector<ShownPicture> shown;
    Window window = 0;
    double since = -1;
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
            since = seconds();
            windowFound = since;
        }
        ShownPicture now;
        if (!readStrip(display, window, now)) break;
        const double at = seconds() - since;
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
// the app's main thread does meanwhile. In the window the member sees all of it: the window
// comes up with the app's first picture (never what lay under it: here a white window), so
// its first picture is dark, and each picture of the fade is shown at its own moment of the
// fade, never going back, none ahead of its time, the start not held and the fade keeping to
// its 2 s, on both systems' launch pictures.
TEST(ProgramWindow, TheLaunchPictureFadesInFromDarkToFullAtTheWindowsPace) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_TRUE(name && *name) << "the tests' virtual display is not running";
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    auto previousHandler = XSetErrorHandler(ignoreXErrors);
    std::optional<WhiteUnderneath> underneath;
    underneath.emplace(display);

    // Dark: at most this share of the full picture's brightness; full: at least this share.
    constexpr double kDark = 0.02, kFull = 0.98;
    for (const char* system : {"7.0", "6.1"}) {
        SCOPED_TRACE(std::string("system ") + system);
        testing_support::TemporaryFolder home;
        const std::string settings = home / "settings.json";
        ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
            settings, std::string("{\"deviceOSVersion\": \"") + system + "\"}"));
        const pid_t pid =
            startProgram(home, {"--settings", settings, "--screens", home.path() + "/screens"});
        ASSERT_GT(pid, 0);
        double windowFound = 0;
        const std::vector<ShownPicture> shown = watchLaunch(display, pid, 1.0, 60, windowFound);
        // The launch picture standing still is when the web engine starts: in the sanitized
        // build on a loaded machine its start holds the main loop past the 3 s the program
        // gives the application to end after SIGTERM, and the process is then ended by the
        // signal. The clean end is checked in the plain build.
        const bool endedCleanly = windowtest::endProgram(pid);
        if (!kSanitized) {
            EXPECT_TRUE(endedCleanly);
        }

        ASSERT_GE(shown.size(), 2u) << "the window showed no fade";
        const ShownPicture& last = shown.back();
        ASSERT_GT(last.brightness, 0.25) << "the launch picture never stood at full";
        const double full = last.brightness;
        std::ostringstream seen;
        for (const ShownPicture& p : shown)
            seen << p.firstSeen << "-" << p.lastSeen << "s:" << p.brightness / full << " ";
        SCOPED_TRACE("pictures seen (from-to: share of full): " + seen.str());
        EXPECT_LE(shown.front().brightness, kDark * full) << "the first picture is not dark";
        // The rise: from the last dark picture to the first full one.
        std::size_t top = 0;
        while (top < shown.size() && shown[top].brightness < kFull * full) ++top;
        ASSERT_LT(top, shown.size());
        std::size_t bottom = top;
        while (bottom > 0 && shown[bottom].brightness > kDark * full) --bottom;
        EXPECT_LE(shown[bottom].brightness, kDark * full) << "the fade starts from no dark picture";
        for (std::size_t i = bottom + 1; i <= top; ++i) {
            const double step = (shown[i].brightness - shown[i - 1].brightness) / full;
            EXPECT_GE(step, -kDark) << "the fade went back at " << shown[i].firstSeen << " s";
        }
        // Each picture placed by its brightness, through the fade's curve (ease in, ease out),
        // at its moment of the fade, and judged against its own time. The fade cannot have
        // begun before the program started (the watch's clock counts from the window's coming).
        std::vector<windowtest::MotionPicture> fade;
        for (const ShownPicture& p : shown) {
            const double share = p.brightness / full;
            const double in = share <= kDark ? 0.0 : share >= kFull ? 1.0 : share;
            fade.push_back({p.firstSeen, p.lastSeen, windowtest::momentOfEasedShare(0, in)});
        }
        windowtest::MotionRule rule;
        rule.asked = -windowFound;
        rule.length = application::SplashViewController::kFadeInDuration;
        EXPECT_TRUE(windowtest::judgeMotion(fade, rule));
    }
    underneath.reset();
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
}

}  // namespace
