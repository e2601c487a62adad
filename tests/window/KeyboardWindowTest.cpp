// The keyboard of a group chat in the desktop window, on the real clock, as a member sees it:
// every picture the display shows of the window while the keyboard slides in and out, read
// from a thread of its own as fast as the display gives them. The input bar rides on the
// keyboard and the list ends on the bar in every one of them: no row across the screen is
// left undrawn (black) between the list, the bar and the keyboard, on either system's face.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace keyboard_window_test {

using application::CommunicatChatViewController;

// One picture the display showed: when it was first seen (seconds from the start of the
// watch), the rows (in window pixels, within the rows watched) that are black from edge to
// edge, and the keyboard's top as the left edge shows it (the first row of the run of the
// keyboard's light panel that reaches the bottom; the window's height when none does).
struct Shown {
    double firstSeen = 0;
    std::vector<int> blackRows;
    int keyboardTop = 0;
};

// Whether a pixel (0xRRGGBB) is black: nothing drawn there.
bool isBlack(unsigned long p) {
    return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 24;
}

// Whether a pixel belongs to the keyboard: on 7 its light panel or keys (grey, not white);
// below 7 its slate panel, darkening downwards, or the dark line on its top.
bool isKeyboardLight(unsigned long p) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    const bool slate = b >= r + 4 && hi - lo <= 16 && lo >= 70 && hi <= 160;
    const bool olderTopLine = std::abs(r - 0x3A) <= 3 && std::abs(g - 0x3D) <= 3 &&
                              std::abs(b - 0x43) <= 3;
    return (lo >= 110 && hi <= 240 && hi - lo <= 40) || slate || olderTopLine;
}

// Reads the window's pixels on the display through a connection of its own, on a thread of
// its own, from construction until stop(); keeps each picture that differs from the one
// before. The rows from `firstRow` down are the ones looked at.
class DisplayWatch {
  public:
    DisplayWatch(unsigned long window, int firstRow) : window_(window), firstRow_(firstRow) {
        thread_ = std::thread([this] { watch(); });
    }
    ~DisplayWatch() { stop(); }

    std::vector<Shown> stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        return shown_;
    }
    bool failed() const { return failed_; }

  private:
    void watch() {
        Display* display = XOpenDisplay(std::getenv("DISPLAY"));
        if (!display) {
            failed_ = true;
            return;
        }
        // The window's place on the screen: read from the root, which never refuses a part of
        // itself.
        Window root = DefaultRootWindow(display), child = 0;
        XWindowAttributes a{};
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display, window_, &a) ||
            !XTranslateCoordinates(display, window_, root, 0, 0, &x, &y, &child)) {
            failed_ = true;
            XCloseDisplay(display);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<unsigned long> last;
        while (running_) {
            XImage* image =
                XGetImage(display, root, x, y, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
            if (!image) {
                failed_ = true;
                break;
            }
            const double at =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::vector<unsigned long> pixels(static_cast<std::size_t>(a.width) * a.height);
            for (int row = 0; row < a.height; ++row)
                for (int column = 0; column < a.width; ++column)
                    pixels[std::size_t(row) * a.width + column] =
                        XGetPixel(image, column, row) & 0xffffff;
            XDestroyImage(image);
            if (pixels != last) {
                Shown s;
                s.firstSeen = at;
                for (int row = std::max(0, firstRow_); row < a.height; ++row) {
                    const unsigned long* line = &pixels[std::size_t(row) * a.width];
                    if (std::all_of(line, line + a.width, isBlack)) s.blackRows.push_back(row);
                }
                int top = a.height;
                while (top > 0 && isKeyboardLight(pixels[std::size_t(top - 1) * a.width + 1]))
                    --top;
                s.keyboardTop = top;
                shown_.push_back(std::move(s));
                last = std::move(pixels);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(display);
    }

    unsigned long window_;
    int firstRow_;
    std::atomic<bool> running_{true};
    std::atomic<bool> failed_{false};
    std::vector<Shown> shown_;
    std::thread thread_;
};

class KeyboardInTheWindowTest : public AppWindowTest,
                                public ::testing::WithParamInterface<const char*> {
  protected:
    KeyboardInTheWindowTest() : AppWindowTest(Clock::Real, GetParam()) {}

    std::shared_ptr<CommunicatChatViewController> chat() const {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(topScreen());
    }

    // The pictures the display shows from the tap until the keyboard has come to rest (and a
    // little after).
    std::vector<Shown> watchWhile(const std::function<bool()>& tapIt, bool up, int firstRow) {
        DisplayWatch watch(window().nativeWindowId(), firstRow);
        if (!tapIt()) return {};
        waitFor([&] {
            return platform::ui::UIKeyboard::isVisible() == up &&
                   !platform::ui::UIKeyboard::isMoving();
        });
        settle(0.3);
        auto shown = watch.stop();
        EXPECT_FALSE(watch.failed()) << "the display could not be read";
        return shown;
    }

    static std::string describe(const std::vector<Shown>& shown) {
        std::ostringstream out;
        for (const Shown& s : shown) {
            out << s.firstSeen << "s top " << s.keyboardTop;
            if (!s.blackRows.empty())
                out << " black rows " << s.blackRows.front() << "-" << s.blackRows.back() << " ("
                    << s.blackRows.size() << ")";
            out << "; ";
        }
        return out.str();
    }
};

TEST_P(KeyboardInTheWindowTest, NoRowIsLeftUndrawnBetweenTheListTheBarAndTheKeyboard) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && !chat()->allMessages().empty(); }));
    settle(1);
    ASSERT_TRUE(waitUntilShown());
    auto screen = chat();
    const int listTop = static_cast<int>(pixelRect(*screen->msgListView()).minY());
    const int height = window().pixelHeight();
    const int keyboard = static_cast<int>(platform::ui::UIKeyboard::kHeight * scale());
    // The frames that show the keyboard on its way, between its two places.
    auto onItsWay = [&](const std::vector<Shown>& shown) {
        return std::count_if(shown.begin(), shown.end(), [&](const Shown& s) {
            return s.keyboardTop > height - keyboard + 4 && s.keyboardTop < height - 4;
        });
    };
    // Up and down three times: a loaded machine draws fewer pictures of each slide.
    long onTheWay[2] = {0, 0};
    for (int round = 0; round < 6; ++round) {
        const bool up = round % 2 == 0;
        SCOPED_TRACE(up ? "the keyboard comes up" : "the keyboard goes down");
        const auto shown = watchWhile(
            [&] {
                return up ? tap(screen->chatContentTextField()) : tap(screen->msgListView());
            },
            up, listTop);
        SCOPED_TRACE("pictures seen: " + describe(shown));
        ASSERT_FALSE(shown.empty());
        for (const Shown& s : shown)
            EXPECT_TRUE(s.blackRows.empty())
                << s.blackRows.size() << " black rows from " << s.blackRows.front() << " at "
                << s.firstSeen << " s, keyboard's top at " << s.keyboardTop;
        onTheWay[up ? 0 : 1] += onItsWay(shown);
        // At rest at last (its top line, or the bar's lowest row, read a row or two off).
        EXPECT_NEAR(shown.back().keyboardTop, up ? height - keyboard : height, 2);
    }
    EXPECT_GE(onTheWay[0], 3) << "too few pictures of the slides in";
    EXPECT_GE(onTheWay[1], 3) << "too few pictures of the slides out";
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyboardInTheWindowTest, ::testing::Values("7.0", "6.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "7.0" ? "System7" : "System6";
                         });

}  // namespace keyboard_window_test
