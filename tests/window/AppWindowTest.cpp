// The whole app in the desktop window against the sandbox, worked through the window as a member
// works it.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"

namespace {

TEST_F(AppWindowTest, TheSampleMemberSignsInAndTheChatTabShowsTheGroups) {
    ASSERT_TRUE(endSplash());
    ASSERT_TRUE(waitUntilShown());
    saveCapture("AppWindow_Login");
    ASSERT_TRUE(logIn("demo", "demo123"));
    ASSERT_TRUE(waitFor([&] { return ui.findByText("佩尔玛会员群") != nullptr; }));
    settle(0.5);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("AppWindow_ChatTab");
    // The group's row is drawn where the list puts it: its name's pixels are not the white of
    // the list around them.
    auto name = ui.findByText("佩尔玛会员群");
    ASSERT_TRUE(name);
    const auto r = pixelRect(*name);
    auto shot = capture();
    ASSERT_TRUE(shot);
    int dark = 0;
    for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(r.maxX()); ++x) {
            const auto p = shot->pixel(x, y);
            if (p.r < 128 && p.g < 128 && p.b < 128) ++dark;
        }
    EXPECT_GT(dark, 50);
}

// The status bar's clock on a screen where nothing else changes: once its minute has turned,
// the window shows the new time. Nothing else wakes the window meanwhile: the clock is brought
// to just short of the turn and whatever was due by then is done and drawn, and the loop has
// had nothing to do for a while; then the clock steps over the turn by a fifth of a second,
// in which nothing else falls due.
TEST_F(AppWindowTest, TheStatusBarsClockTurnsToTheNextMinuteOnAStillScreen) {
    ASSERT_TRUE(endSplash());
    settle(1);
    ASSERT_TRUE(waitUntilShown());
    auto clockPixels = [&] {
        std::vector<std::uint32_t> pixels;
        auto shot = capture();
        if (!shot) return pixels;
        const double s = scale();
        for (int y = 0; y < static_cast<int>(20 * s); ++y)
            for (int x = static_cast<int>(130 * s); x < static_cast<int>(190 * s); ++x) {
                const auto p = shot->pixel(x, y);
                pixels.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        return pixels;
    };
    const double turn = (std::floor(platform::Clock::now() / 60) + 1) * 60;
    if (turn - platform::Clock::now() > 0.1) settle(turn - 0.1 - platform::Clock::now());
    ASSERT_TRUE(waitUntilStill());
    ASSERT_TRUE(waitUntilShown());
    // Idle on the real clock for a while: whatever the display, the servers and the threads
    // had to say has been taken in (a loaded machine says it late).
    platform::RunLoop::main().runUntil([] { return false; }, 1.5);
    ASSERT_FALSE(platform::ui::UIViewRenderer::isAnythingMoving());
    const auto before = clockPixels();
    ASSERT_FALSE(before.empty());
    const auto frames = window().frameCount();
    // The time of day passes the turn of the minute while the loop waits with nothing to do
    // (the clock moved by itself, as the real one moves, not by the loop's advance, which
    // counts as work done).
    platform::Clock::advanceTo(turn + 0.1);
    EXPECT_TRUE(waitFor([&] { return window().frameCount() > frames; }, 1))
        << "the window drew nothing as the minute turned";
    EXPECT_TRUE(waitUntilShown()) << "the window still shows the time of the minute before";
    EXPECT_NE(clockPixels(), before);
}

}  // namespace
