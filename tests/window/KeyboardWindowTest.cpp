// The keyboard of a group chat in the program's own window, on the real clock, as a member
// sees it: the program runs in its own process against the sandbox, worked with clicks and keys
// in the X server at the places its screens show; every picture the display shows of its
// window while the keyboard slides in and out is read from a thread of the test's own as fast
// as the display gives them. The input bar rides on the keyboard and the list ends on the bar
// in every one of them: no row across the screen is left undrawn (black) between the list, the
// bar and the keyboard, and the bar's bottom meets the keyboard's top (no band of the list's
// white between them), on either system's face.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/DefaultSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIKeyboard.h"
#include "testing/TemporaryFolder.h"
#include "testing/sandbox/Sandbox.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/FrameWatch.h"
#include "tests/window/MotionJudge.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/ProgramScreen.h"
#include "tests/window/WindowTestDisplay.h"
#include "tests/window/XInput.h"

namespace keyboard_window_test {

// One picture the display showed: when it was first seen (seconds from the start of the
// watch), the rows (in window pixels, within the rows watched) that are black from edge to
// edge, the keyboard's top as the left edge shows it (the first row of the run of the
// keyboard's light panel that reaches the bottom; the window's height when none does), and the
// lowest row of the input bar's face above it on that edge (-1: none within reach).
struct Shown {
    double firstSeen = 0;
    double lastSeen = 0;  // when the next picture was first seen (the last: when the watch ended)
    std::vector<int> blackRows;
    int keyboardTop = 0;
    int barBottom = -1;
};

// Whether a pixel (0xRRGGBB) is black: nothing drawn there.
bool isBlack(unsigned long p) { return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 24; }

// Whether a pixel is the input bar's light grey face (the list is white, the keyboard's panel
// darker).
bool isBarFace(unsigned long p) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return std::abs(r - 244) <= 4 && std::abs(g - 245) <= 4 && std::abs(b - 247) <= 4;
}

// The places the program's screens show what is clicked, in the phone's points (the sample
// member's chat tab and group chat, the same on both systems).
using windowtest::Place;
constexpr Place kChatInput{160, 546};             // the input bar's field at rest
constexpr Place kChatListOverKeyboard{160, 186};  // the list's middle with the keyboard up
constexpr double kListTop = 64;                   // under the navigation bar
// The keyboard's height on the phone.
constexpr double kKeyboardHeight = 216;

class KeyboardInTheProgramsWindowTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        // The sandbox's messaging servers take the program's settings, its defaults.
        auto& settings = platform::Settings::instance();
        settings.reset();
        settings.registerDefaults(app::defaultSettings());
        sandbox_ = std::make_unique<testing::Sandbox>();
        ASSERT_TRUE(sandbox_->isRunning());
        platform::Value programSettings = sandbox_->settings();
        programSettings.set("deviceOSVersion", std::string(GetParam()));
        const std::string file = home_ / "settings.json";
        ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(file, programSettings.toJSON()));
        program_ =
            windowtest::startProgram(home_, {"--settings", file}, {"PELMAR_FRAME_TRACE=" + trace_});
        ASSERT_GT(program_, 0);
        window_ = windowtest::waitForDrawnProgramWindow(program_, 60);
        ASSERT_NE(window_, 0u) << "the program showed no window";
        screen_ = windowtest::ProgramScreen(window_);
        ASSERT_GT(screen_.width(), 0);
    }
    void TearDown() override {
        // Ended as a member ends it (its clean end is the program window test's to check).
        if (program_ > 0) windowtest::endProgram(program_);
        sandbox_.reset();
        platform::Settings::instance().reset();
    }

    // The splash, the login with the sample member's name and password typed on the desktop's
    // keyboard, and the group chat open with its messages: the input bar's camera button, and
    // the first message's grey avatar. Empty when it went so, else the step that did not come.
    std::string openTheMembersGroup() {
        return screen_.openTheMembersGroup([&] {
            const auto avatar = screen_.shownAt({7, 102});
            const int r = (avatar >> 16) & 0xff, b = avatar & 0xff;
            return screen_.showsTheChatsCameraButton() && r > 170 && r < 225 && b > r && b < r + 24;
        });
    }

    // The pictures the display shows from the tap until the keyboard has come to rest and
    // the window has stood still, the first one shown before the tap; `asked` is when the tap
    // was made, on the pictures' clock, whose 0 is `zero` on the monotonic clock.
    std::vector<Shown> watchWhile(Place tap, bool up, double& asked, double& zero) {
        std::vector<Shown> shown;
        std::atomic<int> top{-1};
        const int firstRow = screen_.px(kListTop);
        windowtest::DisplayWatch watch(window_, {}, [&](const windowtest::Picture& p) {
            if (!shown.empty()) shown.back().lastSeen = p.firstSeen;
            shown.push_back(look(p, firstRow));
            top = shown.back().keyboardTop;
        });
        if (!screen_.waitFor([&] { return watch.count() > 0; }, 10)) return {};
        asked = watch.now();
        zero = windowtest::monotonicNow() - asked;
        if (!screen_.tapAt(tap)) return {};
        const int rest = up ? screen_.height() - screen_.px(kKeyboardHeight) : screen_.height();
        screen_.waitFor([&] { return std::abs(top - rest) <= 2; }, 10);
        screen_.waitUntilStill();
        const double ended = watch.now();
        watch.stop();
        EXPECT_FALSE(watch.failed()) << "the display could not be read";
        if (!shown.empty()) shown.back().lastSeen = ended;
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
        while (top > 0 && windowtest::ProgramScreen::isKeyboardPanel(p.at(1, top - 1))) --top;
        s.keyboardTop = top;
        // Up from the keyboard's top to the bar's face: a few rows at most (the bar itself
        // is some 44 points high, so a gap is told from the bar above it).
        const int reach = 40;
        for (int row = top - 1; row >= std::max(0, top - reach); --row) {
            if (isBarFace(p.at(1, row))) {
                s.barBottom = row;
                break;
            }
        }
        return s;
    }

    static std::string describe(const std::vector<Shown>& shown) {
        std::ostringstream out;
        for (const Shown& s : shown) {
            out << s.firstSeen << "s top " << s.keyboardTop << " bar " << s.barBottom;
            if (!s.blackRows.empty())
                out << " black rows " << s.blackRows.front() << "-" << s.blackRows.back() << " ("
                    << s.blackRows.size() << ")";
            out << "; ";
        }
        return out.str();
    }

    // The keyboard's top in a column of pixels from the top: the first row of the run of the
    // keyboard's light panel that reaches the bottom (the column's height when none does).
    static int keyboardTopOf(const std::vector<std::uint32_t>& column) {
        int top = static_cast<int>(column.size());
        while (top > 0 && windowtest::ProgramScreen::isKeyboardPanel(
                              column[static_cast<std::size_t>(top - 1)]))
            --top;
        return top;
    }

    testing_support::TemporaryFolder home_;
    const std::string trace_ = home_ / "frames.trace";
    std::unique_ptr<testing::Sandbox> sandbox_;
    pid_t program_ = -1;
    unsigned long window_ = 0;
    windowtest::ProgramScreen screen_;
};

TEST_P(KeyboardInTheProgramsWindowTest, NoRowIsLeftUndrawnBetweenTheListTheBarAndTheKeyboard) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    const int keyboard = screen_.px(kKeyboardHeight);
    // The keyboard slides in and out along the system's curve (ease in, ease out on both).
    const int curve = std::string(GetParam()) == "7.0" ? 7 : 0;
    // Up and down three times: a loaded machine draws fewer pictures of each slide; each
    // picture is judged against its own time, however many there are.
    for (int round = 0; round < 6; ++round) {
        const bool up = round % 2 == 0;
        SCOPED_TRACE(up ? "the keyboard comes up" : "the keyboard goes down");
        double asked = 0, zero = 0;
        const auto shown = watchWhile(up ? kChatInput : kChatListOverKeyboard, up, asked, zero);
        SCOPED_TRACE("pictures seen: " + describe(shown));
        ASSERT_FALSE(shown.empty());
        for (const Shown& s : shown) {
            EXPECT_TRUE(s.blackRows.empty())
                << s.blackRows.size() << " black rows from " << s.blackRows.front() << " at "
                << s.firstSeen << " s, keyboard's top at " << s.keyboardTop;
            // The bar rides on the keyboard: its face reaches down to the keyboard's top (a
            // row or two of blending where they meet between pixels).
            EXPECT_GE(s.barBottom, 0) << "no input bar above the keyboard at " << s.firstSeen
                                      << " s, keyboard's top at " << s.keyboardTop;
            if (s.barBottom >= 0) {
                EXPECT_LE(s.keyboardTop - 1 - s.barBottom, 2)
                    << "a gap under the bar at " << s.firstSeen << " s: bar's bottom at "
                    << s.barBottom << ", keyboard's top at " << s.keyboardTop;
            }
        }
        // At rest at last (its top line, or the bar's lowest row, read a row or two off).
        ASSERT_NEAR(shown.back().keyboardTop, up ? screen_.height() - keyboard : screen_.height(),
                    2);
        // How far the keyboard has come with its top at a row (read a row or two off at either
        // end, which counts as that end).
        const auto come = [&](int top) {
            const int rows = up ? screen_.height() - top : top - (screen_.height() - keyboard);
            return rows <= 2 ? 0.0 : rows >= keyboard - 2 ? 1.0 : double(rows) / keyboard;
        };
        const auto motion =
            windowtest::Motion::eased(curve, platform::ui::UIKeyboard::kAnimationDuration);

        // The slide as the program committed it: the keyboard's length and curve, asked for
        // in the turn that took the tap and started at that turn's commit (a slide begun a
        // turn or a wait later fails, however quickly it then shows).
        const double askedMonotonic = zero + asked;
        const auto traced = windowtest::readFrameTrace(trace_, askedMonotonic);
        ASSERT_FALSE(traced.empty()) << "the program traced no frame";
        const double askedOnTheClock =
            traced.front().handedClock - (traced.front().handedMonotonic - askedMonotonic);
        // The tap's touches (taken after the tap was made), and the keyboard's slide after them.
        std::vector<std::uint64_t> tapTurns;
        std::optional<windowtest::Committed> slid;
        for (const auto& n : windowtest::readTraceNotes(trace_)) {
            if (n.committed < askedOnTheClock - 0.001) continue;
            if (n.kind == "touch" && tapTurns.size() < 2) tapTurns.push_back(n.turn);
            if (n.kind == "motion" && n.what == "keyboard" && !tapTurns.empty()) {
                slid = windowtest::Committed{n.turn,  n.committedTurn, n.committed,
                                             n.start, n.duration,      n.curve};
                break;
            }
        }
        ASSERT_FALSE(tapTurns.empty()) << "the program noted no touch of the tap";
        ASSERT_TRUE(slid) << "the program committed no slide of the keyboard after the tap";
        EXPECT_TRUE(windowtest::committedAsAsked(*slid, motion));
        EXPECT_TRUE(std::find(tapTurns.begin(), tapTurns.end(), slid->turn) != tapTurns.end())
            << "the slide was asked for in turn " << slid->turn
            << ", not in a turn that took the tap's touches";

        // The slide as the program drew it: the frames it handed its window from the last
        // before the tap to the first at rest, each at its frame time, show the keyboard where
        // its curve puts it from the committed start (a keyboard that jumps to its place, or
        // slides faster, slower or otherwise than it committed, fails).
        std::vector<windowtest::Look> frames;
        for (const auto& f : traced) {
            frames.push_back({f.time, come(keyboardTopOf(f.left))});
            if (frames.back().progress >= 1 - windowtest::kNear) break;
        }
        ASSERT_TRUE(windowtest::framesFollowTheCommittedMotion(frames, motion, slid->start));

        // The display: the pictures never go back, none is ahead of the curve, and the
        // slide's middle shows.
        std::vector<windowtest::Look> slide;
        for (const Shown& s : shown) {
            slide.push_back({s.firstSeen, come(s.keyboardTop)});
            if (slide.back().progress >= 1 - windowtest::kNear) break;
        }
        EXPECT_TRUE(windowtest::displayFollowsTheMotion(
            slide, motion, traced.front().monotonicAt(slid->start) - zero));
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyboardInTheProgramsWindowTest, ::testing::Values("7.0", "6.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "7.0" ? "System7" : "System6";
                         });

}  // namespace keyboard_window_test
