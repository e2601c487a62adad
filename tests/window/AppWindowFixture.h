#pragma once
// The whole app in the desktop window, in the test process, against the sandbox: every stand-in
// server on loopback with the sample members, the program's default settings with the
// sandbox's on top, a fresh app home, the device profile the settings describe, and the app
// launched as the program launches it (BaseAppDelegate, the chat list as the chat tab) on the
// main run loop, which the window's toolkit shares. The test works the app as a member does:
// clicks and keys synthesised in the X server (XTest) at phone points, mapped through the
// window's scale, and the picture chooser answered with a real file. What the member sees is the
// window's own picture (capture()).
//
// The clock: manual by default (started at the real time; settle() moves it, so the splash and
// animations end at once), or real, where a fault needs the timing of a member's session
// (animations and the splash then take their own time). Derive and pass the mode:
//
//   class ChatInTheWindowTest : public AppWindowTest {
//     protected:
//       ChatInTheWindowTest() : AppWindowTest(Clock::Real) {}
//   };
//   TEST_F(ChatInTheWindowTest, ...) {
//       ASSERT_TRUE(signInToTheChatTab());
//       ASSERT_TRUE(tapText("佩尔玛会员群"));
//       ...
//   }
//
// Everything the app and the kit keep between runs is reset after each test; the window stays
// (one per process) and shows nothing until the next test draws.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/uikit/UIGeometry.h"
#include "testing/UiDriver.h"

namespace platform::ui {
class UIView;
class UIViewController;
}  // namespace platform::ui
namespace platform::window {
class DesktopWindow;
}
namespace application {
class BaseAppDelegate;
}
namespace testing {
class Sandbox;
class TempAppHome;
}  // namespace testing

class AppWindowTest : public ::testing::Test {
  public:
    enum class Clock { Manual, Real };

  protected:
    // The device's system version (the program's default setting, 7.0, when empty).
    explicit AppWindowTest(Clock clock = Clock::Manual, std::string systemVersion = {});
    ~AppWindowTest() override;

    // Starts the sandbox, opens the window and launches the app: the splash is up.
    void SetUp() override;
    void TearDown() override;

    // ---- Steps of a member's session (false when a step did not come) ----
    // The splash ends (5 s: waited for on the real clock, passed at once on the manual one)
    // and the login screen shows.
    bool endSplash();
    // Clicks into the name and password fields, types them with the keyboard, Return, then
    // clicks the login button; true once the home container shows.
    bool logIn(const std::string& name, const std::string& password);
    // The two steps above, then waits until the chat tab lists its groups (the sample
    // member's by default).
    bool signInToTheChatTab(const std::string& name = "demo",
                            const std::string& password = "demo123",
                            const std::string& groupShown = "佩尔玛会员群");

    // ---- Input: clicks and keys in the X server ----
    // A click at a point of the phone's screen.
    bool tapAt(platform::ui::Point screenPoint);
    // A click on the middle of the part of the view that can be seen (false when none can).
    bool tap(const std::shared_ptr<platform::ui::UIView>& view);
    // A click on the view on screen that shows the text.
    bool tapText(const std::string& text);
    // Clicks the back button of the top screen's navigation bar (the navigation bar's own, or
    // the one the screens put in its place).
    bool tapBack();
    // A click on the button with that title of the frontmost action sheet or alert.
    bool tapSheetButton(const std::string& title);
    bool tapAlertButton(const std::string& title);
    // Lower-case letters, digits and spaces, one key each; and single keys by keysym name
    // ("Return", "BackSpace").
    bool typeText(const std::string& text);
    bool pressKey(const std::string& keysymName, bool withControl = false);
    // The finger put down at a point of the phone's screen, moved while down, and lifted where
    // it is: a hold is a press, time passing and a release; a drag moves in between. The loop
    // takes each in with its next events (wait or settle after it).
    bool pressAt(platform::ui::Point screenPoint);
    bool moveTo(platform::ui::Point screenPoint);
    bool release();
    // Waits for the picture chooser, then picks the file in it (an empty path cancels it).
    bool choosePicture(const std::string& path);

    // ---- Time ----
    // Runs the main loop (sockets, toolkit, timers that are due) until the condition holds or
    // `seconds` of real time pass; returns the condition's last value.
    bool waitFor(const std::function<bool()>& condition, double seconds = 20);
    // Lets `seconds` pass: the manual clock is moved on (timers and animation ends fire on the
    // way); the real one is waited out.
    void settle(double seconds);
    // Runs the main loop until nothing on the screens moves: no slide, fade, popup or keyboard
    // on its way, and none that this turn asked for and has yet to begin.
    bool waitUntilStill(double seconds = 20);

    // ---- What the window shows ----
    // The window's pixels as the display shows them now.
    platform::graphics::ImagePtr capture() const;
    // Waits until the window shows what the screens draw now (the window redraws when the
    // loop goes idle); false when it did not within `seconds`.
    bool waitUntilShown(double seconds = 10);
    // Where the view stands in the window's pixels (its frame on the phone's screen times the
    // window's scale).
    platform::ui::Rect pixelRect(const platform::ui::UIView& view) const;
    // Writes the window's picture as NAME.png into PELMAR_SCREENSHOT_DIR, when that is set.
    void saveCapture(const std::string& name) const;

    // ---- The app ----
    platform::window::DesktopWindow& window() const { return *window_; }
    double scale() const;
    application::BaseAppDelegate& app() const { return *delegate_; }
    testing::Sandbox& sandbox() const { return *sandbox_; }
    // The top screen of the home's navigation (the home container, or a screen pushed on it).
    std::shared_ptr<platform::ui::UIViewController> topScreen() const;
    // For finding views and reading what is shown; input goes through the window instead.
    testing::UiDriver ui;

  private:
    Clock clock_;
    std::string systemVersion_;
    std::unique_ptr<testing::TempAppHome> home_;
    std::unique_ptr<testing::Sandbox> sandbox_;
    std::shared_ptr<application::BaseAppDelegate> delegate_;
    platform::window::DesktopWindow* window_ = nullptr;
};
