#pragma once
// UIApplication: the one application object. It holds the delegate, the windows and the key
// window, the status bar, the icon badge, the network activity indicator, background tasks
// and the URLs the app asked to open (recorded, never opened).
//
// The lifecycle is driven from outside, as the system would: launch(), resignActive(),
// enterBackground(), enterForeground(), becomeActive(), terminate(), receiveMemoryWarning().
// Each calls the delegate and then posts the platform's notification on the default centre
// with the application as object. A program hands itself over with UIApplicationMain()
// (UIApplicationMain.h), which launches the application and runs the main run loop until
// terminate() ends it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

namespace platform {
class Timer;
}

namespace platform::ui {

class UIApplicationDelegate;
class UIWindow;

int UIApplicationMain(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate);

inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class UIStatusBarStyle { Default = 0, LightContent = 1, BlackOpaque = 2 };
inline constexpr UIStatusBarStyle UIStatusBarStyleBlackTranslucent = UIStatusBarStyle::LightContent;
enum class UIStatusBarAnimation { None = 0, Fade = 1, Slide = 2 };
enum class UIInterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};
enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};
enum UIRemoteNotificationType : unsigned {
    UIRemoteNotificationTypeNone = 0,
    UIRemoteNotificationTypeBadge = 1 << 0,
    UIRemoteNotificationTypeSound = 1 << 1,
    UIRemoteNotificationTypeAlert = 1 << 2,
};

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

class UIApplication : public UIResponder {
  public:
    static UIApplication& sharedApplication();

    // Held strongly: the application keeps its delegate for the life of the process.
    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    // Windows that have been shown and still exist, lowest level first; within a level in
    // the order they were first shown.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    // Visible windows, topmost first (the order touches look for a target in).
    std::vector<std::shared_ptr<UIWindow>> visibleWindowsFrontToBack() const;
    std::shared_ptr<UIWindow> keyWindow() const;

    UIApplicationState applicationState() const { return state_; }

    // Status bar.
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden,
                            UIStatusBarAnimation animation = UIStatusBarAnimation::None);
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    // (0, 0, screen width, 20) while shown; the zero rectangle while hidden.
    Rect statusBarFrame() const;
    UIInterfaceOrientation statusBarOrientation() const { return orientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation o, bool animated = false);
    static constexpr double kStatusBarHeight = 20;

    std::int64_t applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(std::int64_t n) { badge_ = n; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }

    // Opening URLs in other apps is recorded, never carried out. canOpenURL answers from the
    // set of schemes other apps handle (a setting); openURL records the URL and answers the
    // same.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    void setOpenableSchemes(std::set<std::string> schemes) {
        openableSchemes_ = std::move(schemes);
    }

    // Background tasks: the expiration handler runs when the background time runs out
    // (backgroundTimeLimit seconds after entering the background) for tasks not ended.
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> handler);
    void endBackgroundTask(UIBackgroundTaskIdentifier task);
    std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
    double backgroundTimeRemaining() const;
    void setBackgroundTimeLimit(double seconds) { backgroundTimeLimit_ = seconds; }

    void registerForRemoteNotificationTypes(unsigned types) { remoteTypes_ = types; }
    unsigned enabledRemoteNotificationTypes() const { return remoteTypes_; }

    void beginIgnoringInteractionEvents() { ++ignoring_; }
    void endIgnoringInteractionEvents() {
        if (ignoring_ > 0) --ignoring_;
    }
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // The lifecycle, as the system drives it.
    bool launch(const Value& options = {});
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    // Will-terminate goes out once per process; while UIApplicationMain runs the main loop,
    // terminating also ends that loop.
    void terminate();
    bool isTerminated() const { return terminated_; }
    // Whether launch() has run (its delegate callback included).
    bool hasLaunched() const { return launched_; }
    void receiveMemoryWarning();
    void receiveRemoteNotification(const Value& userInfo);
    void registerDeviceToken(const Bytes& token);
    void failToRegisterForRemoteNotifications(const std::string& error);
    // Another app asks this one to open a URL.
    bool deliverOpenURL(const std::string& url, const std::string& sourceApplication = {},
                        const Value& annotation = {});

    // Puts the whole view layer back to its starting state between tests: windows, key
    // window, delegate, status bar, first responder, alerts, keyboard, running animations.
    static void resetForTesting();

  private:
    friend class UIWindow;
    friend int UIApplicationMain(int, char**, std::shared_ptr<UIApplicationDelegate>);
    UIApplication();
    void windowShown(const std::shared_ptr<UIWindow>& window);
    void windowHidden(UIWindow* window);
    void windowBecameKey(const std::shared_ptr<UIWindow>& window);
    void windowResignedKey(UIWindow* window);
    void post(const char* name);
    void expireBackgroundTasks();

    std::shared_ptr<UIApplicationDelegate> delegate_;
    struct WindowEntry {
        std::weak_ptr<UIWindow> window;
        UIWindow* raw;
        std::uint64_t order;
    };
    std::vector<WindowEntry> windows_;
    std::uint64_t windowOrder_ = 0;
    std::vector<std::weak_ptr<UIWindow>> keyStack_;
    UIApplicationState state_ = UIApplicationState::Inactive;
    bool statusBarHidden_ = false;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientation::Portrait;
    std::int64_t badge_ = 0;
    bool networkIndicator_ = false;
    bool idleTimerDisabled_ = false;
    std::vector<std::string> openedURLs_;
    std::set<std::string> openableSchemes_;
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    UIBackgroundTaskIdentifier nextTask_ = 1;
    double backgroundTimeLimit_ = 600;
    double backgroundSince_ = 0;
    std::shared_ptr<Timer> expiryTimer_;
    unsigned remoteTypes_ = 0;
    int ignoring_ = 0;
    bool terminated_ = false;
    bool launched_ = false;
    bool mainLoopRunning_ = false;
};

}  // namespace platform::ui
