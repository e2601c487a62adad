/*
 * Runs the app inside a real desktop window for a test, drives it with X input and reads the
 * result back from views and pixels. SetUp clears process-wide state, lays the settings down,
 * starts the sandbox, opens the window and launches the app; TearDown takes this apart again. Taps
 * on views, sheets and alerts work out a point and pass it to tapAt, which turns points into
 * window pixels. Input calls only send events, so a step follows them with waitFor or settle,
 * which run the main loop until the app has caught up.
 */
#include "tests/window/AppWindowFixture.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "Application/Project/Utils/UIUtils.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMChatRoom.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenAPI.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TimeZones.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/net/Reachability.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/window/DesktopWindow.h"
#include "testing/SanitizedBuild.h"
#include "testing/TempAppHome.h"
#include "testing/TestPaths.h"
#include "testing/sandbox/Sandbox.h"
#include "tests/window/WindowTestDisplay.h"
#include "tests/window/XInput.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using platform::RunLoop;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// Everything the messaging kit and its bridge keep for the process.
void resetMessagingKit() {
    // Runs at both ends of a test, because these objects outlive the fixture and would carry one
    // test's state into the next.
    application::iChatInstance::resetForTesting();
    // The hub is reset only if one already exists; the lookup can come back empty.
    if (auto hub = vocen::VocenMFoundation::existingMFd()) hub->mwFdReset();
    vocen::VocenAPI::reset();
    vocen::VocenEventDispatcher::resetDefault();
    vocen::VocenMHttp::resetDefault();
    vocen::VocenMChatRoom::resetDefault();
    vocen::VocenMGroup::resetDefault();
    vocen::VocenMSingleChat::resetDefault();
    vocen::VocenMSystemMsg::resetDefault();
    vocen::VocenMTempData::resetDefault();
    vocen::VocenMLogin::resetDefault();
    vocen::VocenMWelcom::resetDefault();
}

// The banners, notices and activity boxes the shell shows over every screen.
void resetFeedbackViews() {
    application::UIUtils::resetForTesting();
    tpvlib::TpvUIUtils::resetForTesting();
}

}  // namespace

// Both values are only stored here and take effect in SetUp. An empty version leaves the
// deviceOSVersion from the settings in force.
AppWindowTest::AppWindowTest(Clock clock, std::string systemVersion)
    : clock_(clock), systemVersion_(std::move(systemVersion)) {}

AppWindowTest::~AppWindowTest() = default;

void AppWindowTest::SetUp() {
    // A failed ASSERT leaves SetUp at that point and skips the test body, yet TearDown still runs.
    // That is why TearDown checks window_ and delegate_ before using them.
    ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
    // The clock starts at the real time either way: the servers date what they deliver by it.
    platform::Clock::setReal();
    if (clock_ == Clock::Manual) platform::Clock::setManual();
    RunLoop::main().reset();
    // TearDown makes these resets too; repeating them here covers whatever else ran earlier in the
    // process.
    platform::ui::UIApplication::resetForTesting();
    resetFeedbackViews();
    resetMessagingKit();
    application::AppManager::instance().reset();
    application::ProjectAPI::getInstance().setCommon(platform::Value());
    application::HomepageContainerViewController::unregisterContentScreens();

    // The program's configuration: its defaults, with the sandbox's servers on top (the
    // sandbox's messaging servers take the kit's settings, so they start after the defaults).
    home_ = std::make_unique<testing::TempAppHome>();
    auto& settings = platform::Settings::instance();
    settings.reset();
    settings.registerDefaults(app::defaultSettings());
    sandbox_ = std::make_unique<testing::Sandbox>();
    ASSERT_TRUE(sandbox_->isRunning());
    const platform::Value sandboxSettings = sandbox_->settings();
    // Each sandbox key replaces the default of the same name; defaults the sandbox does not
    // mention stay as registered.
    for (const std::string& key : sandboxSettings.dictionaryEntries()->keys())
        settings.set(key, sandboxSettings[key]);
    // Set after the sandbox's values so that the test's version wins, and before the device
    // profile below, which reads deviceOSVersion back from the settings.
    if (!systemVersion_.empty()) settings.set("deviceOSVersion", systemVersion_);
    platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
    platform::setDebugLogFile(home_->root() / "debug.log");
    // The error log stays in its files: the test's output is the test's.
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
    // The device the settings describe, as the program sets it up.
    platform::Device::setProfile(platform::Value::dictionary({
        {"machine", settings.value("deviceMachine")},
        {"modelName", settings.value("deviceModelName")},
        {"systemVersion", settings.value("deviceOSVersion")},
        {"screenWidth", settings.value("screenWidth")},
        {"screenHeight", settings.value("screenHeight")},
        {"preferredLanguages", platform::Value::array({settings.value("preferredLanguage")})},
    }));
    platform::ui::UIImagePickerController::setCameraAvailable(false);
    // Sample addresses name hosts that do not exist: they fail at once on every machine. The
    // network counts as reachable whatever this machine's own connections are.
    platform::URLConnection::setLocalNamesOnly(true);
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);

    std::string error;
    // On failure open() returns null and the text in error becomes the assertion's message.
    window_ = platform::window::DesktopWindow::open(&error);
    ASSERT_NE(window_, nullptr) << error;

    // The program's launch: its chat tab and home page, the app's delegate, the main loop.
    application::CommunicationListViewController::registerAsChatTab();
    application::InformationViewController::registerAsHomepage();
    // The fixture keeps its own reference: the steps reach the login screen, the window and the
    // navigation controller through the delegate, and TearDown still needs it after the app has
    // terminated.
    delegate_ = std::make_shared<application::BaseAppDelegate>();
    auto& app = platform::ui::UIApplication::sharedApplication();
    app.setDelegate(delegate_);
    app.launch();
    // Launch counts as done once the window shows and the delegate has its own window. The login
    // screen may not be up yet; endSplash() waits for that.
    ASSERT_TRUE(waitFor([&] { return window_->isShowing() && delegate_->window(); }));
}

void AppWindowTest::TearDown() {
    // A test can end with the picture chooser still open, so it is answered before the app is
    // terminated.
    if (window_ && window_->isChoosingPicture()) window_->answerPictureChooser("");
    // Null when SetUp stopped before the launch. The log uploads are waited for while the
    // sandbox's servers still run, since sandbox_ is dropped further down.
    if (delegate_) {
        platform::ui::UIApplication::sharedApplication().terminate();
        delegate_->waitForLogUploads();
    }
    delegate_.reset();
    platform::ui::UIApplication::resetForTesting();
    // Makers registered for the chat tab and home page may hold screens of this run.
    application::HomepageContainerViewController::unregisterContentScreens();
    resetMessagingKit();
    // Background work is let finish before the main loop is reset, so whatever it posts to the
    // loop on its way out is already there when the reset comes.
    platform::dispatch::waitForGlobalQueues();
    RunLoop::main().reset();
    tpvlib::TpvDBConnection::closeDB();
    platform::Reachability::useSystemStatus();
    tpvlib::TpvSystemInfoManager::instance().reset();
    tpvlib::TpvCommonUtils::clearLanguageBundle();
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
    sandbox_.reset();
    resetFeedbackViews();
    application::AppManager::instance().reset();
    application::ProjectAPI::getInstance().setCommon(platform::Value());
    platform::Settings::instance().reset();
    // The log file lies in the temporary home, so logging lets go of it before home_ is dropped.
    platform::setDebugLogFile({});
    platform::Device::setProfile(platform::Value());
    platform::Clock::setReal();
    platform::setLocalTimeZone("");
    home_.reset();
    // The window shows the empty screen until the next test draws: painted before the test
    // ends, so the next one finds nothing of this one there.
    if (window_) {
        // The count is read before refresh() so that a paint which follows at once is still
        // noticed. The wait is bounded to 5 seconds and its result is ignored: a window that does
        // not repaint does not fail the test here.
        const auto painted = window_->paintCount();
        if (window_->refresh())
            RunLoop::main().runUntil([&] { return window_->paintCount() > painted; }, 5);
    }
}

// ---- Steps ----

bool AppWindowTest::endSplash() {
    // On the manual clock the splash time is stepped through explicitly, with half a second to
    // spare. On the real clock the wait below has to cover it, hence a limit that includes
    // kSplashDuration.
    if (clock_ == Clock::Manual) settle(application::BaseAppDelegate::kSplashDuration + 0.5);
    return waitFor(
        [&] {
            // The login controller and its name field can each be missing while the splash is up,
            // so both are checked before asking whether the field is on screen.
            auto login = delegate_->userLoginVC();
            return login && login->userName() && ui.isOnScreen(*login->userName());
        },
        application::BaseAppDelegate::kSplashDuration + 20);
}

bool AppWindowTest::logIn(const std::string& name, const std::string& password) {
    // Returns false at once when there is no login screen, so endSplash() has to come first.
    auto login = delegate_->userLoginVC();
    if (!login) return false;
    const auto enter = [&](const std::shared_ptr<platform::ui::UITextField>& field,
                           const std::string& text) {
        // Focus is awaited before typing, because keys go to whichever field is first responder.
        // The last wait compares the whole text, so the field must start empty: typing "cd" into a
        // field that holds "ab" never yields "cd", and the step times out.
        return tap(field) && waitFor([&] { return field->isFirstResponder(); }) && typeText(text) &&
               waitFor([&] { return field->text() == text; });
    };
    if (!enter(login->userName(), name) || !enter(login->userPassword(), password)) return false;
    // Return puts the keyboard away; the button is clicked once it shows again.
    if (!pressKey("Return") || !waitFor([&] { return !login->userPassword()->isFirstResponder(); }))
        return false;
    // Gives the layout time to move back after the keyboard leaves. waitUntilShown() then confirms
    // that the button is painted where tap() will compute it.
    settle(0.5);
    if (!waitUntilShown() || !tap(login->loginButton())) return false;
    // Success means that the home navigation controller has become the window's root. A refused
    // sign-in never gets there, so it shows up as a timeout and returns false.
    return waitFor([&] {
        auto nav = delegate_->homepageContainerNav();
        return nav && delegate_->window()->rootViewController() ==
                          std::static_pointer_cast<platform::ui::UIViewController>(nav);
    });
}

bool AppWindowTest::signInToTheChatTab(const std::string& name, const std::string& password,
                                       const std::string& groupShown) {
    if (!endSplash() || !logIn(name, password)) return false;
    // The fade to the home container, then the group list from the group service.
    settle(application::BaseAppDelegate::kFadeDuration + 0.2);
    // Finding the text proves only that a view holds it; the second wait makes sure the window has
    // painted it too.
    return waitFor([&] { return ui.findByText(groupShown) != nullptr; }) && waitUntilShown();
}

// ---- Input ----

bool AppWindowTest::tapAt(Point p) {
    // Views are laid out in points, while X wants whole pixels of the native window. The cast
    // drops fractions: at scale 1.5 the point (33, 21) becomes pixel (49, 31). The result says
    // that the click was sent, not that anything reacted to it.
    const double s = scale();
    const bool sent = xinput::clickAt(window_->nativeWindowId(), static_cast<int>(p.x * s),
                                      static_cast<int>(p.y * s));
    // The click is in the X server's queue: the loop takes it in with the next events.
    xinput::sync();
    return sent;
}

bool AppWindowTest::tap(const std::shared_ptr<platform::ui::UIView>& view) {
    if (!view) return false;
    // Pending layout is applied first; otherwise the click could go to where the view used to be.
    ui.layout();
    // The middle of the visible part is used, so a view that is half scrolled away is still hit.
    // The window's origin is then added: a visible part at (10, 40) sized 100 by 30, in a window
    // at (0, 20), is clicked at (60, 75).
    const Rect visible = ui.visibleRect(*view);
    auto w = view->window();
    // A view outside any window, or with nothing of it visible, cannot be clicked and gives false.
    if (!w || visible.isNull() || visible.size.width <= 0 || visible.size.height <= 0) return false;
    return tapAt(Point{visible.midX() + w->frame().origin.x, visible.midY() + w->frame().origin.y});
}

// When no view has the text, tap() receives null and returns false.
bool AppWindowTest::tapText(const std::string& text) { return tap(ui.findByText(text)); }

bool AppWindowTest::tapBack() {
    // A navigation bar's own back button is preferred, and the first one found on screen is used.
    for (auto& bar : ui.findAll<platform::ui::UINavigationBar>()) {
        if (auto back = bar->backButton(); back && ui.isOnScreen(*back)) return tap(back);
    }
    // The screens put their own back button in its place: the leftmost bar button.
    std::shared_ptr<tpvlib::TpvBarItemButton> leftmost;
    for (const auto& button : ui.findAll<tpvlib::TpvBarItemButton>())
        if (!leftmost || button->frame().origin.x < leftmost->frame().origin.x) leftmost = button;
    return leftmost && tap(leftmost);
}

bool AppWindowTest::tapSheetButton(const std::string& title) {
    auto sheets = platform::ui::UIActionSheet::visibleSheets();
    if (sheets.empty()) return false;
    // With several sheets up, the last in the list is the one used.
    auto& sheet = *sheets.back();
    const auto layout = platform::ui::detail::actionSheetLayout(
        sheet, platform::ui::UIScreen::mainScreen().bounds());
    // The index of the title also picks the rectangle in the computed layout, which is already in
    // screen points and needs no window offset. With duplicate titles the first is clicked; with
    // no match the result is false.
    for (int i = 0; i < sheet.numberOfButtons(); ++i) {
        if (sheet.buttonTitleAtIndex(i) != title) continue;
        // The layout may hold fewer rectangles than the sheet has buttons, so the index is checked
        // before it is used.
        if (static_cast<std::size_t>(i) >= layout.buttons.size()) return false;
        const Rect b = layout.buttons[static_cast<std::size_t>(i)];
        return tapAt(Point{b.midX(), b.midY()});
    }
    return false;
}

bool AppWindowTest::tapAlertButton(const std::string& title) {
    auto alerts = platform::ui::UIAlertView::visibleAlerts();
    if (alerts.empty()) return false;
    auto& alert = *alerts.back();
    const auto layout =
        platform::ui::detail::alertLayout(alert, platform::ui::UIScreen::mainScreen().bounds());
    // Works as in tapSheetButton(), on the last visible alert and with the alert's layout.
    for (int i = 0; i < alert.numberOfButtons(); ++i) {
        if (alert.buttonTitleAtIndex(i) != title) continue;
        if (static_cast<std::size_t>(i) >= layout.buttons.size()) return false;
        const Rect b = layout.buttons[static_cast<std::size_t>(i)];
        return tapAt(Point{b.midX(), b.midY()});
    }
    return false;
}

bool AppWindowTest::typeText(const std::string& text) {
    // True means the keys were sent. The text reaches the field only when the loop runs, so
    // callers wait for it, as logIn() does.
    const bool sent = xinput::typeText(text);
    xinput::sync();
    return sent;
}

bool AppWindowTest::pressKey(const std::string& keysymName, bool withControl) {
    const bool sent = xinput::key(keysymName, withControl);
    xinput::sync();
    return sent;
}

bool AppWindowTest::pressAt(Point p) {
    // Nothing is pressed if the pointer could not be moved. The button stays down until release(),
    // so pressAt, moveTo and release in turn make a drag.
    const bool sent = moveTo(p) && xinput::press(1);
    xinput::sync();
    return sent;
}

bool AppWindowTest::moveTo(Point p) {
    const double s = scale();
    const bool sent = xinput::moveTo(window_->nativeWindowId(), static_cast<int>(p.x * s),
                                     static_cast<int>(p.y * s));
    xinput::sync();
    return sent;
}

bool AppWindowTest::release() {
    const bool sent = xinput::release(1);
    xinput::sync();
    return sent;
}

bool AppWindowTest::choosePicture(const std::string& path) {
    // The chooser opens some time after the tap that asks for it, so its appearance is awaited
    // first, and then its closing, so that the next step does not run into it.
    if (!waitFor([&] { return window_->isChoosingPicture(); })) return false;
    if (!window_->answerPictureChooser(path)) return false;
    return waitFor([&] { return !window_->isChoosingPicture(); });
}

// ---- Time ----

bool AppWindowTest::waitFor(const std::function<bool()>& condition, double seconds) {
    // The sanitized build runs the app and its web engine several times slower: on a busy
    // machine a sign-in there can take longer than the bound a plain build keeps well inside.
    if (testing_support::kSanitizedBuild) seconds *= 2;
    // The condition is evaluated repeatedly while the loop runs, so it should be free of lasting
    // side effects. The result is false when the time runs out first.
    return RunLoop::main().runUntil(condition, seconds);
}

void AppWindowTest::settle(double seconds) {
    if (clock_ == Clock::Manual) {
        // In steps, so that what a timer starts (a request, a redraw) runs on the way.
        for (double passed = 0; passed < seconds; passed += 0.1) {
            // The last step is cut to what remains, so the clock never passes the requested time:
            // 0.25 seconds advances by 0.1, 0.1 and 0.05.
            RunLoop::main().advance(std::min(0.1, seconds - passed));
            RunLoop::main().runUntilIdle();
        }
        return;
    }
    // The condition never holds, so this is a plain delay during which the loop keeps handling
    // events.
    RunLoop::main().runUntil([] { return false; }, seconds);
}

bool AppWindowTest::waitUntilStill(double seconds) {
    // Checks only that nothing is moving; whether the window has painted the final state is for
    // waitUntilShown() to say.
    return waitFor([] { return !platform::ui::UIViewRenderer::isAnythingMoving(); }, seconds);
}

// ---- Pixels ----

double AppWindowTest::scale() const { return window_->scale(); }

platform::graphics::ImagePtr AppWindowTest::capture() const { return window_->capture(); }

bool AppWindowTest::waitUntilShown(double seconds) {
    // Where the window last differed from the screen drawn now, told when the wait fails.
    std::ostringstream differs;
    // Each try renders the view tree afresh and compares it with what the window holds, so it
    // passes only when the two agree at the same moment. A screen that keeps changing may need
    // several tries.
    const bool shownAll = waitFor(
        [&] {
            // Cleared on every try, so the message describes the last comparison only.
            differs.str("");
            auto drawn = platform::ui::UIViewRenderer::renderScreen(scale());
            auto shown = capture();
            // A missing picture or a size mismatch counts as not shown yet and is tried again. It
            // also guards the loops below, which read both pictures at the same coordinates.
            if (!drawn || !shown || drawn->pixelWidth() != shown->pixelWidth() ||
                drawn->pixelHeight() != shown->pixelHeight()) {
                differs << "no picture, or one of another size";
                return false;
            }
            // The box starts inside out, so the first differing pixel sets all four edges.
            // Differences at (3, 5) and (10, 2) give a count of 2 and a box from (3, 2) to (10,
            // 5).
            int count = 0, left = drawn->pixelWidth(), top = drawn->pixelHeight(), right = -1,
                bottom = -1;
            for (int y = 0; y < drawn->pixelHeight(); ++y)
                for (int x = 0; x < drawn->pixelWidth(); ++x) {
                    const auto p = drawn->pixel(x, y), q = shown->pixel(x, y);
                    // Only colour is compared; alpha is left out.
                    if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            if (count > 0)
                differs << count << " pixels from (" << left << ", " << top << ") to (" << right
                        << ", " << bottom << ")";
            return count == 0;
        },
        seconds);
    // Whether something was still moving helps tell an unfinished animation from a repaint that
    // never came.
    if (!shownAll)
        std::cerr << "the window did not show the screen as drawn: " << differs.str()
                  << (platform::ui::UIViewRenderer::isAnythingMoving() ? ", something moving"
                                                                       : ", nothing moving")
                  << "\n";
    return shownAll;
}

Rect AppWindowTest::pixelRect(const platform::ui::UIView& view) const {
    auto w = view.window();
    // A view in no window has no place on screen and gives an empty rectangle.
    if (!w) return Rect();
    // Goes from the view's own coordinates to the window's, then to the screen's, then to pixels,
    // matching those of capture(). At scale 2, a view at (10, 20) sized 30 by 40 in a window at
    // the origin gives (20, 40) sized 60 by 80.
    Rect r = view.convertRectToView(view.bounds(), w.get());
    const double s = scale();
    return Rect((r.origin.x + w->frame().origin.x) * s, (r.origin.y + w->frame().origin.y) * s,
                r.size.width * s, r.size.height * s);
}

void AppWindowTest::saveCapture(const std::string& name) const {
    // Does nothing unless the variable names a folder, so tests can call this freely. The name is
    // given without its extension, and a failed capture writes no file.
    const char* folder = std::getenv("PELMAR_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    if (auto shot = capture())
        platform::graphics::ImageIO::writePNG(*shot, std::string(folder) + "/" + name + ".png");
}

std::shared_ptr<platform::ui::UIViewController> AppWindowTest::topScreen() const {
    // Null before the app is launched and while there is no home navigation controller, so callers
    // must check the result.
    auto nav = delegate_ ? delegate_->homepageContainerNav() : nullptr;
    return nav ? nav->topViewController() : nullptr;
}
