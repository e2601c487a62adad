#pragma once
// BaseAppDelegate: the application delegate, where every piece of the app's work starts. The
// program hands it to UIApplicationMain; from then on the run loop starts all work through it.
//
// The launch prepares what the screens rely on, in this order: the working folders, the
// session state and its common request parameters, the messaging kit's configuration, the
// empty device token, the language, the device facts, the look of the navigation bars, the
// connection identifier, the network watcher, and the one window (key and visible, with the
// status bar hidden while the splash is up). The splash is ended once: 5 s after launch, or
// earlier when a push token arrives.
//
// The window's root goes splash -> (login screen over the splash) -> home container, with a
// 0.3 s fade; a logout puts a fresh login screen at the root at once and logs the messaging
// kit out. The home container and its screens live for the whole process, across logouts.
//
// Hook points: the launch and lifecycle steps are protected virtual functions, so tests can
// record or replace them: the crash reporter, the data stores and their closing, the connection
// identifier, the splash screen as the window's first root, the usage analytics, the hand-over
// to the login screen and the logout, the caches emptied on a memory warning and the log
// upload. The shared image cache is trimmed on every memory warning (after that hook) and
// cleaned up at termination (before the data stores close).

#include <memory>
#include <string>

#include "Application/Project/Controller/Account/SplashViewControllerDelegate.h"
#include "Application/Project/Controller/Account/UserLoginViewControllerDelegate.h"
#include "platform/services/WXApiObject.h"
#include "platform/uikit/UIApplicationDelegate.h"

namespace platform {
class ManagedObjectContext;
struct Notification;
class Reachability;
class Timer;
class WXApiDelegate;
}  // namespace platform
namespace platform::ui {
class UIViewController;
}
namespace tpvlib {
class TpvNavigationController;
}

namespace application {

class HomepageContainerViewController;
class LoginViewController;
class SplashViewController;

class BaseAppDelegate : public platform::ui::UIApplicationDelegate,
                        public SplashViewControllerDelegate,
                        public UserLoginViewControllerDelegate,
                        public platform::WXApiDelegate,
                        public std::enable_shared_from_this<BaseAppDelegate> {
  public:
    // Posted with the push payload as user information and no sender. The name is the one the
    // screens listen for, spelling included.
    static constexpr const char* kRemoteNotificationName =
        "UIApplicationDidReceivedRomateNotificationNotification";
    // Posted with {"status": 1 or 0} when the internet becomes reachable or unreachable.
    static constexpr const char* kNetworkStatusNotification = "notify.network.status";
    static constexpr double kSplashDuration = 5.0;
    static constexpr double kFadeDuration = 0.3;

    BaseAppDelegate();
    ~BaseAppDelegate() override;

    // ---- The platform's callbacks ----
    bool applicationDidFinishLaunchingWithOptions(platform::ui::UIApplication& application,
                                                  const platform::Value& options) override;
    void applicationDidBecomeActive(platform::ui::UIApplication& application) override;
    void applicationDidReceiveMemoryWarning(platform::ui::UIApplication& application) override;
    void applicationWillTerminate(platform::ui::UIApplication& application) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        platform::ui::UIApplication& application, const platform::Bytes& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(
        platform::ui::UIApplication& application, const std::string& error) override;
    void applicationDidReceiveRemoteNotification(platform::ui::UIApplication& application,
                                                 const platform::Value& userInfo) override;
    bool applicationHandleOpenURL(platform::ui::UIApplication& application,
                                  const std::string& url) override;
    bool applicationOpenURL(platform::ui::UIApplication& application, const std::string& url,
                            const std::string& sourceApplication,
                            const platform::Value& annotation) override;

    // The app's one window, made at launch; null before.
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }

    // ---- The app's operations ----
    // The launch's preparations before the window: the crash reporter, the working folders and
    // session state (loadNessesaryResource), the empty device token, the language, the data
    // stores and the device facts.
    void prepareApp();
    void loadNessesaryResource();
    // Reads the stored language code (0 when none) and applies it, or the device's language on
    // the first start; the first text must not be looked up before this.
    void applyCurrentLanguage();
    // Ends the splash the first time it is called (on a device; on the simulator the splash
    // screen ends itself); later calls do nothing.
    void endSplash();
    bool isEndsplahsed() const { return isEndsplahsed_; }
    // The hand-over of the splash to a login screen (once a login screen exists, nothing).
    void endSplash(SplashViewController* sender) override;
    // Declared for the splash; no screen sends it.
    void closeSplash(SplashViewController* /*sender*/) override {}
    // How the login screen reports a failed connection: a logout.
    void closeSplash() override { logout(); }
    // The member is in: the window fades to the home container, then the messaging login.
    bool loginSuccessful(LoginViewController& sender) override;
    // Asks the system for push notifications of the kinds badge, sound and alert.
    void registerNotify();
    // Waits until every log upload started so far (one per activation, each on a thread of its
    // own) has ended. The delegate's destruction waits likewise.
    void waitForLogUploads();
    // Switches the window to the home container.
    virtual void goHomePage();
    // Fades the window's root over to the controller.
    void switchViews(const std::shared_ptr<platform::ui::UIViewController>& controller);
    void clearSplashViewIfNeeded();
    void clearSplash();
    void clearLogin();
    void clearHomepageViewController();
    void saveContext();
    // Another context's did-save: its changes are merged into the app's context on the main
    // thread, the poster waiting until they are.
    void handleSaveNotification(const platform::Notification& notification);
    // Made on first use.
    std::shared_ptr<SplashViewController> splashVC();
    std::shared_ptr<HomepageContainerViewController> homepageContainer();
    std::shared_ptr<tpvlib::TpvNavigationController> homepageContainerNav();
    const std::shared_ptr<LoginViewController>& userLoginVC() const { return userLoginVC_; }
    const std::shared_ptr<platform::ui::UIViewController>& premiereNav() const {
        return premiereNav_;
    }
    virtual void logout();
    // The screen that waits for the chat-sharing app's answer to its share (not owned).
    void setWxApiDelegate(std::weak_ptr<platform::WXApiDelegate> delegate) {
        wxApiDelegate_ = std::move(delegate);
    }
    std::shared_ptr<platform::WXApiDelegate> wxApiDelegate() const { return wxApiDelegate_.lock(); }
    // The sharing SDK hands the app delegate the chat app's answers; they go on to that screen.
    void onResp(const platform::BaseResp& resp) override;

  protected:
    // ---- Hook points (see the top of this file) ----
    // Logs what the crash reporter kept of the last run's crash (the log uploader sends it),
    // then enables the reporter for this run.
    virtual void prepareCrashReporter();
    // The per-run object context (in memory) and the offline SQLite database.
    virtual void prepareDataStores();
    // The launch's connection identifier for the session values: the MD5 (32 lower-case hex
    // digits) of "<now as the platform writes dates>_<device model>_<the fixed number setting>".
    virtual void generateConnectionIdentifier();
    // The splash screen becomes the window's root.
    virtual void showSplash();
    // Registers the app with the chat-sharing SDK under the configured app id.
    virtual void registerSharingApp();
    // Starts the usage-analytics reporter with the app's key (a setting), report policy 6 and
    // no channel, the bundle's short version, and its logging on.
    virtual void startAnalytics();
    // The hand-over of a finished splash to the login screen.
    virtual void handOverToLogin() { endSplash(nullptr); }
    // Starts a new log uploader on a thread of its own.
    virtual void triggerLogUpload();
    // Opens (or creates) the offline SQLite database; the last step of prepareDataStores.
    void prepareDB();
    // Closes the database (termination has saved the object context before).
    virtual void closeDataStores();
    // A URL handed to the app by the sharing SDK's app; false when it is not the SDK's.
    virtual bool handleSharingURL(const std::string& url);

  private:
    // A new login screen on the home container's context, with this object as its delegate.
    std::shared_ptr<LoginViewController> makeLoginScreen();
    void makeWorkingDir();
    // Hands the messaging kit its settings: the application key, the built-in login server and
    // the session-key constant (without a usable one the kit runs plain, which is logged).
    void prepareMessagingKit();
    void arrangeSolidColorNavigationBar();
    void initNetworkListener();
    void handleCrashReport();

    std::shared_ptr<platform::ui::UIWindow> window_;
    std::shared_ptr<platform::Reachability> networkListener_;
    std::shared_ptr<platform::Timer> splashTimer_;
    bool isEndsplahsed_ = false;
    std::shared_ptr<SplashViewController> splashVC_;
    std::shared_ptr<HomepageContainerViewController> homepageContainer_;
    std::shared_ptr<tpvlib::TpvNavigationController> homepageContainerNav_;
    // The current login screen. Kept here: during a log-in by itself its view is on no window.
    std::shared_ptr<LoginViewController> userLoginVC_;
    std::shared_ptr<platform::ui::UIViewController> premiereNav_;
    struct LogUploads;
    std::unique_ptr<LogUploads> logUploads_;
    std::weak_ptr<platform::WXApiDelegate> wxApiDelegate_;
};

}  // namespace application
