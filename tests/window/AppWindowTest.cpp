// The whole app in the desktop window against the sandbox, worked through the window as a member
// works it.

#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"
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

}  // namespace
