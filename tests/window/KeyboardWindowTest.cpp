// The keyboard of a group chat in the desktop window, on the real clock, as a member sees it:
// every picture the display shows of the window while the keyboard slides in and out, read
// from a thread of its own as fast as the display gives them. The input bar rides on the
// keyboard and the list ends on the bar in every one of them: no row across the screen is
// left undrawn (black) between the list, the bar and the keyboard, on either system's face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"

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
        std::vector<Shown> shown;
        windowtest::DisplayWatch watch(window().nativeWindowId(), {},
                                       [&](const windowtest::Picture& p) {
                                           shown.push_back(look(p, firstRow));
                                       });
        if (!tapIt()) return {};
        waitFor([&] {
            return platform::ui::UIKeyboard::isVisible() == up &&
                   !platform::ui::UIKeyboard::isMoving();
        });
        settle(0.3);
        watch.stop();
        EXPECT_FALSE(watch.failed()) << "the display could not be read";
        return shown;
    }

    // The black rows from `firstRow` down, and the keyboard's top.
    static Shown look(const windowtest::Picture& p, int firstRow) {
        Shown s;
        s.firstSeen = p.firstSeen;
        for (int row = std::max(0, firstRow); row < p.height; ++row) {
            const std::uint32_t* line = &p.pixels[std::size_t(row) * p.width];
            if (std::all_of(line, line + p.width, isBlack)) s.blackRows.push_back(row);
        }
        int top = p.height;
        while (top > 0 && isKeyboardLight(p.at(1, top - 1))) --top;
        s.keyboardTop = top;
        return s;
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
