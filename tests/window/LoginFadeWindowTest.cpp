// The way from the login form to the home in the desktop window, on the real clock, as a member
// sees it: the name and password typed, the keyboard still up, 登录 clicked; the home fades in
// over the form. The pictures the display shows are read by a watcher of its own while the main
// loop works on in turns of 20 ms, as a loaded machine's start of the home does. On the phone
// the fade begins when the turn that asks for it has been drawn and committed, and runs its
// course whatever the main thread does next.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/FrameWatch.h"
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

// Keeps the main loop working in turns of 20 ms from start() until it goes, and notes each
// turn's start and end on the clock.
class BusyTurns {
  public:
    ~BusyTurns() { *on_ = false; }
    void start() { next(on_, turns_); }
    std::vector<windowtest::Turn> turns() const { return *turns_; }

  private:
    using Turns = std::shared_ptr<std::vector<windowtest::Turn>>;
    static void next(const std::shared_ptr<bool>& on, const Turns& turns) {
        platform::RunLoop::main().post([on, turns] {
            if (!*on) return;
            windowtest::Turn turn{platform::Clock::now(), 0};
            const auto until = SteadyClock::now() + std::chrono::milliseconds(20);
            while (SteadyClock::now() < until) {
            }
            turn.end = platform::Clock::now();
            turns->push_back(turn);
            next(on, turns);
        });
    }
    std::shared_ptr<bool> on_ = std::make_shared<bool>(true);
    Turns turns_ = std::make_shared<std::vector<windowtest::Turn>>();
};

class LoginFadeInTheWindowTest : public AppWindowTest {
  protected:
    LoginFadeInTheWindowTest() : AppWindowTest(Clock::Real) {}
};

// The home's fade over the form, judged where the program makes it: the frames the window is
// handed, each at its frame time, follow the fade's length from the turn that put the home in
// (the server's answer), with no more than a few of the loop's busy turns between two of them;
// and the display shows them in order, none ahead of its time, the fade's middle among them.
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
    const windowtest::Area area{0, static_cast<int>(30 * scale()), 0, 4};
    windowtest::DisplayWatch watch(window().nativeWindowId(), area);
    ASSERT_TRUE(waitFor([&] { return watch.count() > 0; }));
    // The form's band as the window was handed it.
    const auto drawnNow = platform::ui::UIViewRenderer::renderScreen(scale());
    ASSERT_TRUE(drawnNow);
    const windowtest::Picture form = windowtest::partOf(*drawnNow, area);

    const auto isHome = [&] {
        auto nav = app().homepageContainerNav();
        return nav && app().window()->rootViewController() ==
                          std::static_pointer_cast<platform::ui::UIViewController>(nav);
    };
    // The turn that puts the home in: from the end of the turn before to its own end.
    double turnBegan = 0, turnEnded = 0, lastTurnEnd = platform::Clock::now();
    windowtest::TurnEnds ends([&](double now) {
        if (turnEnded == 0 && isHome()) {
            turnBegan = lastTurnEnd;
            turnEnded = now;
        }
        lastTurnEnd = now;
    });
    windowtest::HandedFrames handed(window(), area);
    // The window's fade as the program commits it.
    std::vector<windowtest::Committed> fades;
    platform::ui::detail::setMotionObserver([&](const platform::ui::detail::MotionNote& n) {
        if (n.kind == "motion" && n.what == "layer:transition")
            fades.push_back({n.turn, n.committedTurn, n.committed, n.start, n.duration, n.curve});
    });
    struct StopObserving {
        ~StopObserving() { platform::ui::detail::setMotionObserver(nullptr); }
    } stopObserving;
    // From the click until well after the fade, the main loop works in turns of 20 ms.
    double asked = 0, askedOnTheClock = 0;
    std::vector<windowtest::Turn> turns;
    {
        BusyTurns busy;
        asked = watch.now();
        askedOnTheClock = platform::Clock::now();
        ASSERT_TRUE(tap(login->loginButton()));
        busy.start();
        ASSERT_TRUE(waitFor(isHome));
        settle(application::BaseAppDelegate::kFadeDuration + 0.7);
        turns = busy.turns();
    }
    settle(0.3);
    ASSERT_TRUE(waitUntilShown());
    settle(0.2);
    watch.stop();
    ASSERT_FALSE(watch.failed()) << "the display could not be read";
    ASSERT_GT(turnEnded, 0) << "no turn put the home in";
    const auto frames = handed.frames();
    ASSERT_FALSE(frames.empty());

    // Each picture placed between the form's look (0) and the home's (1).
    const windowtest::Picture& home = frames.back().picture;
    const double whole = distance(form, home);
    ASSERT_GT(whole, 10) << "the form and the home look alike in the band watched";
    const auto progress = [&](const windowtest::Picture& p) {
        return 1 - distance(p, home) / whole;
    };
    const auto motion = windowtest::Motion::linear(application::BaseAppDelegate::kFadeDuration);
    // The form showed when the turn began; the frames on from then, to the home's.
    std::vector<windowtest::Look> looks{{turnBegan, 0}};
    std::vector<double> handedAt;
    for (const auto& f : frames) {
        if (f.time < turnBegan) continue;
        looks.push_back({f.time, progress(f.picture)});
        handedAt.push_back(f.handed);
        if (looks.back().progress >= 1 - windowtest::kNear) break;
    }
    // The fade as the program committed it: its length and curve, started at the commit of
    // the turn that put the home in.
    const auto fade = std::find_if(fades.begin(), fades.end(), [&](const windowtest::Committed& c) {
        return c.committed >= turnBegan && c.committed <= turnEnded;
    });
    ASSERT_NE(fade, fades.end()) << "the turn that put the home in committed no fade";
    EXPECT_TRUE(windowtest::committedAsAsked(*fade, motion));
    // The frames show it where its curve puts it from the committed start.
    ASSERT_TRUE(windowtest::framesFollowTheCommittedMotion(looks, motion, fade->start));
    // A frame comes between every few turns.
    EXPECT_TRUE(windowtest::framesCameBetweenTurns(handedAt, turns, fade->start,
                                                   fade->start + motion.length,
                                                   windowtest::kMostTurnsBetweenFrames));

    // The display, from the form it showed at the click.
    const auto shown = windowtest::fromTheStart(
        watch.shown(), asked, [&](const windowtest::Picture& p) { return distance(p, form) < 1; });
    std::vector<windowtest::Look> seen;
    for (const auto& p : shown) seen.push_back({p.firstSeen, progress(p)});
    EXPECT_TRUE(windowtest::displayFollowsTheMotion(seen, motion,
                                                    fade->start - askedOnTheClock + asked));
}

}  // namespace login_fade_window_test
