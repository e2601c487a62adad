// The program's hand-over to the application delegate and the launch steps: folders, session
// state, common parameters, language, the window, the splash's end and the lifecycle.

#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "Application/Project/Controller/Account/SplashViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenConfig.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/DebugLogEntries.h"
#include "testing/PicturePixels.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace fs = std::filesystem;
using application::AppManager;
using application::BaseAppDelegate;
using platform::Clock;
using platform::NotificationCenter;
using platform::Reachability;
using platform::RunLoop;
using platform::Value;
using platform::ui::UIApplication;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

// The app's delegate with its hook points and lifecycle calls written down, in order.
class RecordingDelegate : public BaseAppDelegate {
  public:
    // Written by the overrides in the order they run, and compared as a whole list, so a missing,
    // repeated or misplaced step shows up.
    std::vector<std::string> calls;
    // Runs at the end of applicationDidBecomeActive, after "active" has been noted. Left empty, it
    // is skipped.
    std::function<void()> onActive;

    bool applicationDidFinishLaunchingWithOptions(UIApplication& app,
                                                  const Value& options) override {
        // The base runs first, so the hooks it calls write their entries before "launched". Its
        // result is passed on unchanged.
        bool ok = BaseAppDelegate::applicationDidFinishLaunchingWithOptions(app, options);
        calls.push_back("launched");
        return ok;
    }
    void applicationDidBecomeActive(UIApplication& app) override {
        BaseAppDelegate::applicationDidBecomeActive(app);
        calls.push_back("active");
        if (onActive) onActive();
    }
    void applicationWillTerminate(UIApplication& app) override {
        // Noted before the base is called, because the base closes the data stores from there and
        // that entry has to follow this one.
        calls.push_back("will-terminate");
        BaseAppDelegate::applicationWillTerminate(app);
    }

  protected:
    // The hooks from here on replace the base's steps without calling them, so a launch with this
    // delegate opens no data stores and shows no real splash or login screen.
    void prepareCrashReporter() override { calls.push_back("crash reporter"); }
    void prepareDataStores() override { calls.push_back("data stores"); }
    void showSplash() override {
        // The window is there, key and visible, when the splash is put in it.
        auto w = window();
        // A missing window, one that is not key and a hidden one share the same entry, and the
        // order check then fails on it.
        calls.push_back(w && w->isKeyWindow() && !w->isHidden() ? "splash in key window"
                                                                : "splash without window");
    }
    void handOverToLogin() override { calls.push_back("login"); }
    void triggerLogUpload() override { calls.push_back("log upload"); }
    void closeDataStores() override { calls.push_back("close data stores"); }
};

class AppLaunchTest : public AppTest {
  protected:
    // The run loop, the application object and the network status are process-wide, so a test
    // starts by clearing them. Wi-Fi is simulated to make the connection status independent of the
    // machine the tests run on.
    void SetUp() override {
        AppTest::SetUp();
        RunLoop::main().reset();
        UIApplication::resetForTesting();
        Reachability::simulateStatus(Reachability::Status::ViaWiFi);
    }
    // Puts back what a launch changes beyond this object: the application, timers left in the
    // loop, the network source, the system information and the language bundle. The base class
    // comes last.
    void TearDown() override {
        UIApplication::resetForTesting();
        RunLoop::main().reset();
        Reachability::useSystemStatus();
        tpvlib::TpvSystemInfoManager::instance().reset();
        TpvCommonUtils::clearLanguageBundle();
        AppTest::TearDown();
    }

    // The delegate must be set before launch(), which calls it. Timers started by the launch stay
    // pending until a test moves the run loop on, so the caller decides when the splash ends.
    std::shared_ptr<RecordingDelegate> launch() {
        auto delegate = std::make_shared<RecordingDelegate>();
        UIApplication::sharedApplication().setDelegate(delegate);
        UIApplication::sharedApplication().launch();
        return delegate;
    }
};

// Reads two digits per byte: "0a1f" gives 10 and 31. A lone last digit is dropped, and writing the
// limit as i + 1 < size avoids an unsigned wrap on empty text. A pair such as "zz" makes std::stoi
// throw, so the caller uses it just for the constants expected to be valid.
std::vector<std::uint8_t> bytesOfHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

bool signalBlocked(int sig) {
    sigset_t current;
    // With a null new set the mask is merely read and the first argument has no effect. What is
    // read is the mask of the calling thread.
    pthread_sigmask(SIG_BLOCK, nullptr, &current);
    return sigismember(&current, sig) == 1;
}

TEST_F(AppLaunchTest, ApplicationMainLaunchesRunsAndTerminatesOnACallOrASignal) {
    struct Case {
        const char* how;
        int signal;  // 0: the terminate call
    } cases[] = {{"terminate call", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A terminated application cannot serve the next case, so a new one is made, and the
        // reference is fetched after that.
        UIApplication::resetForTesting();
        UIApplication& app = UIApplication::sharedApplication();
        // A badge other than zero, so that the zero checked later proves the launch cleared it.
        app.setApplicationIconBadgeNumber(7);
        auto delegate = std::make_shared<RecordingDelegate>();
        bool ranAfterActive = false;
        // Capturing by reference works because UIApplicationMain returns before these locals go
        // out of scope. The flag shows that the posted block really ran in the loop.
        delegate->onActive = [&] {
            // The ending comes from the running loop, not from inside the launch.
            RunLoop::main().post([&, sig = c.signal] {
                ranAfterActive = true;
                // The signal is sent to this very thread, the one that runs the loop. The signal
                // number was copied into the block.
                if (sig != 0)
                    pthread_kill(pthread_self(), sig);
                else
                    UIApplication::sharedApplication().terminate();
            });
        };
        char arg0[] = "pelmar";
        char* argv[] = {arg0, nullptr};
        // All three ways of ending return 0 and must leave the same list of calls.
        EXPECT_EQ(platform::ui::UIApplicationMain(1, argv, delegate), 0);
        EXPECT_TRUE(ranAfterActive);
        // No "login" appears, because the ending comes long before the five seconds of the splash
        // are over.
        EXPECT_EQ(delegate->calls,
                  (std::vector<std::string>{"crash reporter", "data stores", "splash in key window",
                                            "launched", "log upload", "active", "will-terminate",
                                            "close data stores"}));
        EXPECT_TRUE(app.isTerminated());
        EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
        EXPECT_TRUE(app.isStatusBarHidden());
        auto window = delegate->window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(app.keyWindow(), window);
        EXPECT_EQ(window->frame(), platform::ui::UIScreen::mainScreen().bounds());
        // A signal still blocked in this thread after the return would not be delivered in the
        // next case or in later tests.
        EXPECT_FALSE(signalBlocked(SIGTERM));
        EXPECT_FALSE(signalBlocked(SIGINT));
    }
}

TEST_F(AppLaunchTest, LaunchPreparesFoldersSessionAndLanguage) {
    auto delegate = launch();
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "download"));
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "image"));
    AppManager& manager = AppManager::instance();
    // The user id before anybody has logged in.
    EXPECT_EQ(manager.userId(), "-1");
    EXPECT_EQ(manager.deviceToken(), "");
    EXPECT_EQ(manager.common().size(), 8u);  // the token came after the dictionary was built
    // The common parameters are handed to the request layer too, so both must hold the same
    // dictionary.
    EXPECT_EQ(application::ProjectAPI::getInstance().getCommon(), manager.common());
    EXPECT_EQ(manager.userDM(), application::UserDataManager::defaultManager());
    EXPECT_TRUE(manager.visiblePopTipViews().empty());
    EXPECT_EQ(manager.userDefaults(), nullptr);
    // 1 is the Wi-Fi status simulated in SetUp; an unreachable network gives 0.
    EXPECT_EQ(manager.connectionStatus(), 1);
    // The default device prefers Chinese; the choice is stored for the next start.
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 2);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("我"), "我");
    EXPECT_EQ(TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey), 2);
    EXPECT_EQ(tpvlib::TpvSystemInfoManager::instance().version(), "1.1.9");
    // Bar titles: dark grey, no shadow, the system font of 19 points.
    const auto& title = platform::ui::UINavigationBar::appearanceTitleTextAttributes();
    // Checked fatally, since the three attributes are dereferenced next.
    ASSERT_TRUE(title.textColor && title.font && title.textShadowColor);
    EXPECT_EQ(*title.textColor, platform::ui::UIColor::fromRGB8(51, 51, 51));
    // A fully transparent shadow colour is how the shadow is switched off.
    EXPECT_EQ(title.textShadowColor->alpha(), 0);
    EXPECT_EQ(title.font->pointSize(), 19);
}

TEST_F(AppLaunchTest, LaunchHandsTheMessagingSettingsToTheKit) {
    // Read before the loop, because the cases overwrite this setting and two of them are derived
    // from its first value.
    const std::string defaultConstant =
        platform::Settings::instance().string("kitSessionKeyConstantHex");
    struct Case {
        const char* what;
        std::string appKey, builtInHost, constantHex;
        bool plain;
    };
    // A usable constant is 48 hex digits, that is 24 bytes. The last two cases break one rule at a
    // time: substr(2) takes away one byte and leaves 23, while putting "zz" in front restores the
    // length but not the digits. In the plain cases the kit has to start without a constant.
    const Case cases[] = {
        {"the defaults", platform::Settings::instance().string("messagingAppKey"),
         platform::Settings::instance().string("kitBuiltInLoginServer"), defaultConstant, false},
        {"other values", "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a", "10.20.30.40",
         "000102030405060708090a0b0c0d0e0f1011121314151617", false},
        {"no constant", "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a", "10.20.30.40", "", true},
        {"a short constant", "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a", "10.20.30.40",
         defaultConstant.substr(2), true},
        {"a constant that is not hex", "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a", "10.20.30.40",
         "zz" + defaultConstant.substr(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIApplication::resetForTesting();
        // The kit's configuration and default session outlive a launch, so both are cleared;
        // otherwise a case could pass on what the one before it had set.
        vocen::setVocenConfig({});
        vocen::VocenMWelcom::resetDefault();
        platform::Settings::instance().set("messagingAppKey", c.appKey);
        platform::Settings::instance().set("kitBuiltInLoginServer", c.builtInHost);
        platform::Settings::instance().set("kitSessionKeyConstantHex", c.constantHex);
        // The log grows over the whole test, so the lines of this launch are found as a
        // difference.
        const std::size_t plainLinesBefore = testing::countDebugLogEntries("kit runs plain");

        auto delegate = launch();

        const vocen::VocenConfig config = vocen::vocenConfig();
        EXPECT_EQ(config.appKey, c.appKey);
        EXPECT_EQ(config.builtInLoginHost, c.builtInHost);
        // The port is the same in all cases; the setting supplies the host alone.
        EXPECT_EQ(config.builtInLoginPort, 8888);
        if (c.plain) {
            // A constant that is too short or not hex is dropped as a whole, not cut or padded.
            EXPECT_TRUE(config.cipherConstant.empty());
        } else {
            ASSERT_EQ(config.cipherConstant.size(), 24u);
            EXPECT_EQ(config.cipherConstant, bytesOfHex(c.constantHex));
        }
        EXPECT_EQ(testing::countDebugLogEntries("kit runs plain") - plainLinesBefore,
                  c.plain ? 1u : 0u);
        // The kit's session, made after the launch, sends that key to that server.
        auto session = vocen::VocenMWelcom::defaultWc();
        EXPECT_EQ(session->appKey(), c.appKey);
        EXPECT_EQ(session->loginServer(), c.builtInHost);
        EXPECT_EQ(session->config().hasCipherConstant(), !c.plain);
    }
    // Leaves no session or configuration of the last case to the tests that follow.
    vocen::VocenMWelcom::resetDefault();
    vocen::setVocenConfig({});
}

TEST_F(AppLaunchTest, LaunchHandsThePortalAddressToTheKit) {
    // The kit's address is static, so the value found here is put back at the end.
    const std::string before = vocen::VocenMHttp::builtInServer();
    const std::string configured = platform::Settings::instance().string("kitPortalBaseURL");
    struct Case {
        const char* what;
        std::string setting, expected;
    };
    // The order counts. The first case sets another address, the second brings the configured one
    // back, and the third, with no address to hand over, must leave the kit with what the second
    // case set.
    const Case cases[] = {
        {"another address", "http://10.1.2.3:8001/AppPortlet/", "http://10.1.2.3:8001/AppPortlet/"},
        {"the default", configured, configured},
        {"no address keeps the kit's", "", configured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIApplication::resetForTesting();
        // Drops the existing portal client, so that the one asked for below is made after the
        // launch and takes up the new address.
        vocen::VocenMHttp::resetDefault();
        platform::Settings::instance().set("kitPortalBaseURL", c.setting);
        auto delegate = launch();
        EXPECT_EQ(vocen::VocenMHttp::builtInServer(), c.expected);
        // The portal client made after the launch starts from it.
        EXPECT_EQ(vocen::VocenMHttp::defalutHttp()->server(), c.expected);
    }
    platform::Settings::instance().set("kitPortalBaseURL", configured);
    vocen::VocenMHttp::resetDefault();
    // The setting was restored above, but the launches have also changed the kit's own address,
    // which needs restoring separately.
    vocen::VocenMHttp::setBuiltInServer(before);
}

// The real data-store steps, with the log upload (a thread of its own) left out.
class DataStoreDelegate : public BaseAppDelegate {
  protected:
    void triggerLogUpload() override {}
};

TEST_F(AppLaunchTest, DataStoresOpenAtLaunchAndCloseAtTermination) {
    auto delegate = std::make_shared<DataStoreDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    UIApplication::sharedApplication().launch();
    // A reference to the pointer held by the data provider, so it may be used until the provider
    // is reset at the end of the test.
    const auto& context = application::DataProvider::instance()->MOC();
    ASSERT_TRUE(context);
    EXPECT_EQ(application::CommonMethod::getInstance().MOC(), context);
    EXPECT_NE(tpvlib::TpvDBConnection::sharedHandle(), nullptr);
    // The file name carries the application version, the same 1.1.9 that the system information
    // reports after a launch.
    EXPECT_TRUE(fs::exists(home_.root() / "Documents" / "PelmarDB_1.1.9.sqlite"));
    // Leaves an unsaved change behind. Without it the check after termination would hold even if
    // nothing had been saved.
    EXPECT_NE(context->insert("InformationList"), nullptr);
    UIApplication::sharedApplication().terminate();
    EXPECT_EQ(tpvlib::TpvDBConnection::sharedHandle(), nullptr);
    EXPECT_FALSE(context->hasChanges());  // saved on the way out
    // The provider is a process-wide instance; resetting it keeps this context out of the next
    // test.
    application::DataProvider::instance()->reset();
}

TEST_F(AppLaunchTest, FailedSaveAtTerminationIsLoggedAsUnresolved) {
    auto delegate = std::make_shared<DataStoreDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    UIApplication::sharedApplication().launch();
    const auto& context = application::DataProvider::instance()->MOC();
    ASSERT_TRUE(context);
    ASSERT_NE(context->insert("InformationList"), nullptr);
    // Makes the save during termination fail with a known domain, code and text, which are the
    // parts the log entry is put together from.
    context->setSaveFailure(platform::ManagedObjectContext::Error{"NSCocoaErrorDomain", 1570,
                                                                  "A required value is missing."});
    UIApplication::sharedApplication().terminate();
    EXPECT_EQ(testing::countDebugLogEntries(
                  "Unresolved error Error Domain=NSCocoaErrorDomain Code=1570, A required value "
                  "is missing."),
              1u);
    // The failed save keeps the change pending, and termination still runs to its end.
    EXPECT_TRUE(context->hasChanges());
    application::DataProvider::instance()->reset();
}

TEST_F(AppLaunchTest, ConnectionIdentifierIsTheDigestOfTheMomentTheDeviceAndTheNumber) {
    // The digests are of "<date>_<device model>_<number>", worked out once elsewhere.
    struct Case {
        // Seconds since 1970 in UTC. The fraction does not reach the text: 1386466867.5 is written
        // as 01:41:07.
        double now;
        const char* machine;
        const char* number;
        const char* identifier;
    } cases[] = {
        // "2001-09-09 01:46:40 +0000_iPhone 5S_100001"
        {1'000'000'000.0, "iPhone6,2", "100001", "5c902a1173efcba0a83736ec2a33c4ff"},
        // "2013-12-08 01:41:07 +0000_iPhone 4S_654321"
        {1'386'466'867.5, "iPhone4,1", "654321", "fab92762d08b75cec8f72789b0af6985"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        UIApplication::resetForTesting();
        // Without the reset the provider could still hold the identifier of the case before.
        application::DataProvider::instance()->reset();
        // The moment, the device model and the number all go into the digest, so they are set
        // before the launch that works it out. The machine code is turned into a model name first,
        // iPhone6,2 into "iPhone 5S".
        Clock::setManual(c.now);
        platform::Device::setProfile(Value::dictionary({{"machine", c.machine}}));
        platform::Settings::instance().set("connectionIdNumber", c.number);
        launch();
        EXPECT_EQ(application::DataProvider::instance()->deviceConnectionIdentifier(),
                  std::optional<std::string>(c.identifier));
    }
    application::DataProvider::instance()->reset();
}

TEST_F(AppLaunchTest, NavigationBarsGetThePictureOfTheirStyle) {
    using platform::ui::UIStatusBarStyle;
    // On system 7 the bar picture is 64 points high, 20 for the status bar and 44 for the
    // navigation bar, and the status bar text is light. Below 7 the picture covers the 44 points
    // of the bar alone.
    struct Case {
        const char* systemVersion;
        const char* picture;
        double height;
        UIStatusBarStyle style;
    } cases[] = {
        {"7.0", "pelmar_nav_top_background_blue", 64, UIStatusBarStyle::LightContent},
        {"6.1", "nav_top_background_blue", 44, UIStatusBarStyle::BlackOpaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemVersion);
        UIApplication::resetForTesting();
        // The system version has to be in place before the launch, which chooses the picture by
        // it.
        platform::Device::setProfile(Value::dictionary({{"systemVersion", c.systemVersion}}));
        launch();
        auto picture = platform::ui::UINavigationBar::appearanceBackgroundImage();
        ASSERT_NE(picture, nullptr);
        // Compares pointers, so it relies on imageNamed giving the same object for the same name.
        EXPECT_EQ(picture, platform::ui::imageNamed(c.picture));
        EXPECT_EQ(picture->size().width, 320);
        EXPECT_EQ(picture->size().height, c.height);
        EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(), c.style);
    }
}

// The bar the app arranges at launch, on a screen with a navigation bar: on 7 its picture
// reaches up under the light status bar; below 7 the status bar stays black over it.
TEST_F(AppLaunchTest, OnSystem7TheAppsBarPictureShowsUnderTheStatusBar) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        UIApplication::resetForTesting();
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        auto delegate = launch();
        auto window = delegate->window();
        ASSERT_TRUE(window);
        // The splash hides the status bar; the screens after it show it again.
        UIApplication::sharedApplication().setStatusBarHidden(false);
        // An empty controller is enough: what is examined is the bar above it.
        auto nav = platform::ui::UINavigationController::create(
            std::make_shared<platform::ui::UIViewController>());
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // Both points fit either system: y = 1 lies in the 20-point status bar strip and y = 50 in
        // the navigation bar, which spans 20 to 64. At scale 1 points and pixels coincide.
        const auto strip = shot->pixel(100, 1), bar = shot->pixel(160, 50);
        // Turns a colour into text for the failure messages.
        auto show = [](platform::graphics::Rgba8 p) {
            return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
        };
        // The bar shows the picture's blue.
        EXPECT_GT(int(bar.b), int(bar.r) + 100) << show(bar);
        // Made into a std::string because comparing two char pointers would compare addresses.
        if (std::string(version) == "7.0") {
            // The 64-point picture's top row lies under the status bar.
            auto picture = platform::ui::UINavigationBar::appearanceBackgroundImage();
            ASSERT_TRUE(picture);
            // A third of the way across is near x = 107 on a 320-point screen, close to the
            // sampled 100. The position is given in the picture's own pixels, so it holds for a
            // picture of higher resolution as well.
            const auto top = picture->pixel(picture->pixelWidth() / 3, 0);
            EXPECT_TRUE(testing::near(strip, top, 3)) << show(strip) << " " << show(top);
        } else {
            EXPECT_TRUE(testing::near(strip, {0, 0, 0, 255}, 3)) << show(strip);
        }
        // Takes the controller off the window before the application is reset for the next
        // version.
        window->setRootViewController(nullptr);
    }
}

TEST_F(AppLaunchTest, StoredLanguageWinsAtLaunch) {
    // Language 1 is stored before the launch. The device alone would lead to 2, Chinese, so the
    // English "Me" shows that the stored choice wins.
    TpvCommonUtils::saveIntegerValueToLocal(1, TpvCommonUtils::kLanguageKey);
    launch();
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 1);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("我"), "Me");
}

TEST_F(AppLaunchTest, SplashEndsOnceFiveSecondsAfterLaunchOrOnThePushToken) {
    // A manual clock makes the five seconds exact and lets the test skip them without waiting.
    Clock::setManual(1'000'000.0);
    {
        auto delegate = launch();
        // 4.9 seconds leave the splash up and the next 0.1 reaches 5.0, so both sides of the limit
        // are checked.
        RunLoop::main().advance(4.9);
        EXPECT_FALSE(delegate->isEndsplahsed());
        RunLoop::main().advance(0.1);
        EXPECT_TRUE(delegate->isEndsplahsed());
        delegate->endSplash();  // a late push token
        // The timer has already ended the splash, so the second call must not hand over to the
        // login again.
        EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "login"), 1);
    }
    UIApplication::resetForTesting();
    {
        auto delegate = launch();
        platform::Bytes token(32);
        // The bytes run 0, 7, 14 and so on up to 31 * 7 = 217, so none overflows. The first two
        // give "00" and "07", which checks that leading zeros are kept in the text.
        for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(i * 7);
        UIApplication::sharedApplication().registerDeviceToken(token);
        std::string expected;
        for (auto b : token) {
            // Two digits and the terminating null.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            expected += hex;
        }
        EXPECT_EQ(AppManager::instance().deviceToken(), expected);
        EXPECT_EQ(expected.size(), 64u);
        EXPECT_TRUE(delegate->isEndsplahsed());
        // Goes well past the five seconds: the timer of a splash already ended by the token must
        // not bring a second login.
        RunLoop::main().advance(10);
        EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "login"), 1);
    }
}

// The app's delegate as it runs, but for the log upload (a thread of its own), counting the
// hand-overs of the splash's timer.
class SimulatorDelegate : public BaseAppDelegate {
  public:
    int handOvers = 0;

  protected:
    // Counts the call and then does the real work, so the login screen is made as in the app.
    void handOverToLogin() override {
        ++handOvers;
        BaseAppDelegate::handOverToLogin();
    }
    void triggerLogUpload() override {}
};

// On the simulator the splash screen itself ends the splash, 2 s after it has appeared: the login
// screen comes then, from the splash, and the delegate's 5-second timer hands nothing over.
TEST_F(AppLaunchTest, OnTheSimulatorTheSplashEndsItself) {
    // This machine name is what makes the device count as a simulator, and it must be set before
    // the launch.
    platform::Device::setProfile(Value::dictionary({{"machine", "x86_64"}}));
    Clock::setManual(1'000'000.0);
    auto delegate = std::make_shared<SimulatorDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    UIApplication::sharedApplication().launch();
    // Ends the application and closes the database however the test is left, including by a failed
    // ASSERT. Declared after the delegate, it is destroyed before it, so the delegate still exists
    // while the application terminates.
    struct Ending {
        ~Ending() {
            UIApplication::sharedApplication().terminate();
            tpvlib::TpvDBConnection::closeDB();
        }
    } ending;
    // Lets the splash appear, since its pause is counted from then on.
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(delegate->window());
    // The cast brings both pointers to the same type; it is the same object that is compared.
    EXPECT_EQ(delegate->window()->rootViewController(),
              std::static_pointer_cast<platform::ui::UIViewController>(delegate->splashVC()));
    // The pause is bracketed: nothing at 1.9 seconds, the login screen by 2.1.
    RunLoop::main().advance(application::SplashViewController::kSimulatorPause - 0.1);
    EXPECT_EQ(delegate->userLoginVC(), nullptr);
    RunLoop::main().advance(0.2);
    auto login = delegate->userLoginVC();
    ASSERT_NE(login, nullptr) << "the splash did not end itself";
    // The splash brings the login without touching the delegate's own flag, which is set later by
    // the timer.
    EXPECT_FALSE(delegate->isEndsplahsed());

    // From 2.1 to 7.1 seconds, past the delegate's limit. The timer marks the splash as ended but
    // finds the login already there, so it hands nothing over and the login screen stays the same
    // object.
    RunLoop::main().advance(BaseAppDelegate::kSplashDuration);
    EXPECT_TRUE(delegate->isEndsplahsed());
    EXPECT_EQ(delegate->handOvers, 0);
    EXPECT_EQ(delegate->userLoginVC(), login);
}

TEST_F(AppLaunchTest, PushPayloadsAndNetworkChangesArePosted) {
    auto delegate = launch();
    std::vector<std::pair<std::string, Value>> posted;
    // Its address serves as the observer's identity for adding and removing; the number itself is
    // unused.
    int observer = 0;
    for (const char* name :
         {BaseAppDelegate::kRemoteNotificationName, BaseAppDelegate::kNetworkStatusNotification}) {
        // The null object accepts notifications from whichever sender. The block writes into
        // locals of this test.
        NotificationCenter::defaultCenter().addObserver(&observer, name, nullptr,
                                                        [&](const platform::Notification& n) {
                                                            EXPECT_EQ(n.object, nullptr);
                                                            posted.emplace_back(n.name, n.userInfo);
                                                        });
    }
    Value payload = Value::dictionary({{"aps", Value::dictionary({{"alert", "新订单"}})}});
    UIApplication::sharedApplication().receiveRemoteNotification(payload);
    Reachability::simulateStatus(Reachability::Status::NotReachable);
    // The network change may be delivered through the loop, so the test runs it until both have
    // arrived, for at most five seconds.
    RunLoop::main().runUntil([&] { return posted.size() >= 2; }, 5);
    // Removed before the fatal check: leaving the test with the block still registered would let
    // it write to locals that are gone.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].first, BaseAppDelegate::kRemoteNotificationName);
    // The payload arrives whole, as the notification's user info.
    EXPECT_EQ(posted[0].second, payload);
    EXPECT_EQ(posted[1].first, BaseAppDelegate::kNetworkStatusNotification);
    EXPECT_EQ(posted[1].second, Value::dictionary({{"status", 0}}));
    // The change is both posted and kept by the manager, and the two must agree: 0 for no network.
    EXPECT_EQ(AppManager::instance().connectionStatus(), 0);
}

}  // namespace

namespace {

// Plays a screen that has shared something and notes the result codes in the order they come back.
class SharingScreen : public platform::WXApiDelegate {
  public:
    void onResp(const platform::BaseResp& resp) override { codes.push_back(resp.errCode); }
    std::vector<int> codes;
};

TEST_F(AppLaunchTest, TheChatAppsAnswerGoesThroughTheAppDelegateToTheScreenThatShared) {
    platform::WXApi::reset();
    // Answers are recognised by this id, which is also the scheme of the URLs below.
    ASSERT_TRUE(platform::WXApi::registerApp("wx0123456789abcdef"));
    auto delegate = std::make_shared<RecordingDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    auto& app = UIApplication::sharedApplication();

    // No screen waits: the URL is the SDK's all the same.
    EXPECT_TRUE(app.deliverOpenURL("wx0123456789abcdef://platformId=wechat?errCode=0"));
    auto screen = std::make_shared<SharingScreen>();
    // Answers are passed to this screen from now on. The one delivered earlier is not repeated to
    // it.
    delegate->setWxApiDelegate(screen);
    EXPECT_TRUE(app.deliverOpenURL("wx0123456789abcdef://platformId=wechat?errCode=-2"));
    EXPECT_TRUE(app.deliverOpenURL("wx0123456789abcdef://platformId=wechat"));
    EXPECT_FALSE(app.deliverOpenURL("http://example.com/?errCode=-1")) << "not the SDK's";
    // -2 is taken from the URL, and a URL without errCode counts as 0.
    EXPECT_EQ(screen->codes, (std::vector<int>{-2, 0}));
    // The answer that found no screen is among the three handled URLs; the http address is not.
    EXPECT_EQ(platform::WXApi::handledURLs().size(), 3u);
    // The registration and the list of handled URLs are static, so they are cleared for later
    // tests.
    platform::WXApi::reset();
}

}  // namespace
