// The way from the login form to the home in the desktop window, on the real clock, as a member
// sees it: the name and password typed, the keyboard still up, 登录 clicked; the home fades in
// over the form. The pictures the display shows are read by a watcher of its own while the main
// loop works on in turns of 20 ms, as a loaded machine's start of the home does. On the phone
// the fade begins when the turn that asks for it has been drawn and committed, and runs its
// course whatever the main thread does next.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/MotionJudge.h"
#include "tpvlib/Controllers/TpvNavigationController.h"

namespace login_fade_window_test {

using SteadyClock = std::chrono::steady_clock;

// How far one picture is from another: the mean difference of their colour channels (0-255).
double distance(const windowtest::Picture& a, const windowtest::Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {16, 8, 0})
            sum += std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) -
                            static_cast<int>((b.pixels[i] >> shift) & 0xff));
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// Keeps the main loop working in turns of 20 ms from start() until it goes.
class BusyTurns {
  public:
    ~BusyTurns() { *on_ = false; }
    void start() { next(on_); }

  private:
    static void next(const std::shared_ptr<bool>& on) {
        platform::RunLoop::main().post([on] {
            if (!*on) return;
            const auto until = SteadyClock::now() + std::chrono::milliseconds(20);
            while (SteadyClock::now() < until) {
            }
            next(on);
        });
    }
    std::shared_ptr<bool> on_ = std::make_shared<bool>(true);
};

class LoginFadeInTheWindowTest : public AppWindowTest {
  protected:
    LoginFadeInTheWindowTest() : AppWindowTest(Clock::Real) {}
};

TEST_F(LoginFadeInTheWindowTest, TheHomeFadesInOverTheFormWhileTheMainLoopWorks) {
    ASSERT_TRUE(endSplash());
    auto login = app().userLoginVC();
    ASSERT_NE(login, nullptr);
    const auto enter = [&](const std::shared_ptr<platform::ui::UITextField>& field,
                           const std::string& text) {
        return tap(field) && waitFor([&] { return field->isFirstResponder(); }) && typeText(text) &&
               waitFor([&] { return field->text() == text; });
    };
    ASSERT_TRUE(enter(login->userName(), "demo"));
    ASSERT_TRUE(enter(login->userPassword(), "demo123"));
    settle(0.5);
    ASSERT_TRUE(waitUntilShown());
    ASSERT_TRUE(platform::ui::UIKeyboard::isVisible());

    // A band across the top of the screen, under the status bar: the form there, the home's
    // navigation bar after.
    windowtest::DisplayWatch watch(window().nativeWindowId(),
                                   {0, static_cast<int>(30 * scale()), 0, 4});
    ASSERT_TRUE(waitFor([&] { return watch.count() > 0; }));

    // From the click until well after the fade, the main loop works in turns of 20 ms.
    double asked = 0;
    {
        BusyTurns busy;
        asked = watch.now();
        ASSERT_TRUE(tap(login->loginButton()));
        busy.start();
        ASSERT_TRUE(waitFor([&] {
            auto nav = app().homepageContainerNav();
            return nav && app().window()->rootViewController() ==
                              std::static_pointer_cast<platform::ui::UIViewController>(nav);
        }));
        settle(application::BaseAppDelegate::kFadeDuration + 0.7);
    }
    settle(0.3);
    ASSERT_TRUE(waitUntilShown());
    settle(0.2);
    watch.stop();
    ASSERT_FALSE(watch.failed()) << "the display could not be read";
    const auto shown = watch.shown();
    ASSERT_GE(shown.size(), 2u);

    // Each picture placed between the form's look (0) and the home's (1), and judged against
    // its own time in the fade: the member sees the fade run its length whatever the main loop
    // does; how many pictures it shows on the way is the benchmark's to tell.
    const double whole = distance(shown.front(), shown.back());
    ASSERT_GT(whole, 10) << "the form and the home look alike in the band watched";
    const auto fade = windowtest::motionOf(shown, [&](const windowtest::Picture& p) {
        return 1 - distance(p, shown.back()) / whole;
    });
    windowtest::MotionRule rule;
    rule.asked = asked;
    rule.length = application::BaseAppDelegate::kFadeDuration;
    EXPECT_TRUE(windowtest::judgeMotion(fade, rule));
}

}  // namespace login_fade_window_test
