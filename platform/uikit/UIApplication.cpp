#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cfloat>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIEscapeKey.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"
#include "platform/uikit/detail/ScreenLayout.h"
#include "platform/uikit/detail/Transition.h"

namespace platform::ui {

namespace {

const std::set<std::string> kDefaultSchemes = {"http",   "https",     "tel",          "sms",
                                               "mailto", "itms-apps", "itms-services"};

void warnControllers(const std::shared_ptr<UIViewController>& vc) {
    if (!vc) return;
    vc->didReceiveMemoryWarning();
    for (auto& child : vc->childViewControllers()) warnControllers(child);
    if (auto presented = vc->presentedViewController();
        presented && presented->presentingViewController() == vc) {
        warnControllers(presented);
    }
}

}  // namespace

UIApplication::UIApplication() : openableSchemes_(kDefaultSchemes) {}

UIApplication& UIApplication::sharedApplication() {
    // Never destroyed: the delegate and its windows would otherwise be torn down at exit after
    // the view layer's other statics they still refer to.
    static UIApplication* app = new UIApplication();
    return *app;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    std::vector<std::pair<const WindowEntry*, std::shared_ptr<UIWindow>>> alive;
    for (auto& e : windows_) {
        if (auto w = e.window.lock()) alive.emplace_back(&e, w);
    }
    std::stable_sort(alive.begin(), alive.end(), [](auto& a, auto& b) {
        if (a.second->windowLevel() != b.second->windowLevel()) {
            return a.second->windowLevel() < b.second->windowLevel();
        }
        return a.first->order < b.first->order;
    });
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto& [e, w] : alive) out.push_back(w);
    return out;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::visibleWindowsFrontToBack() const {
    auto all = windows();
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->isHidden()) out.push_back(*it);
    }
    return out;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    for (auto it = keyStack_.rbegin(); it != keyStack_.rend(); ++it) {
        auto w = it->lock();
        if (w && !w->isHidden()) return w;
    }
    return nullptr;
}

void UIApplication::windowShown(const std::shared_ptr<UIWindow>& window) {
    for (auto& e : windows_) {
        if (e.raw == window.get() && !e.window.expired()) return;
    }
    windows_.push_back(WindowEntry{window, window.get(), ++windowOrder_});
}

void UIApplication::windowHidden(UIWindow* window) {
    bool wasKey = false;
    if (auto key = keyWindow()) wasKey = key.get() == window;
    keyStack_.erase(std::remove_if(keyStack_.begin(), keyStack_.end(),
                                   [&](const std::weak_ptr<UIWindow>& w) {
                                       auto s = w.lock();
                                       return !s || s.get() == window;
                                   }),
                    keyStack_.end());
    // A window that is only hidden stays in the list; one that is destroyed leaves it.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const WindowEntry& e) { return e.window.expired(); }),
                   windows_.end());
    if (wasKey) {
        if (auto next = keyWindow()) next->becomeKeyWindow();
    }
}

void UIApplication::windowBecameKey(const std::shared_ptr<UIWindow>& window) {
    auto old = keyWindow();
    if (old == window) return;
    keyStack_.erase(std::remove_if(keyStack_.begin(), keyStack_.end(),
                                   [&](const std::weak_ptr<UIWindow>& w) {
                                       auto s = w.lock();
                                       return !s || s == window;
                                   }),
                    keyStack_.end());
    keyStack_.push_back(window);
    window->becomeKeyWindow();
}

void UIApplication::windowResignedKey(UIWindow* window) {
    auto key = keyWindow();
    if (!key || key.get() != window) return;
    windowHidden(window);
}

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation) {
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
    detail::statusBarVisibilityChanged();
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) { statusBarStyle_ = style; }

Rect UIApplication::statusBarFrame() const {
    if (statusBarHidden_) return Rect();
    return Rect(0, 0, UIScreen::mainScreen().bounds().size.width, kStatusBarHeight);
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation o, bool) { orientation_ = o; }

bool UIApplication::canOpenURL(const std::string& url) const {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return openableSchemes_.count(scheme) > 0;
}

bool UIApplication::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    return canOpenURL(url);
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
    auto id = nextTask_++;
    backgroundTasks_[id] = std::move(handler);
    return id;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    backgroundTasks_.erase(task);
}

double UIApplication::backgroundTimeRemaining() const {
    if (state_ != UIApplicationState::Background) return DBL_MAX;
    return std::max(0.0, backgroundTimeLimit_ - (Clock::now() - backgroundSince_));
}

void UIApplication::expireBackgroundTasks() {
    expiryTimer_.reset();
    auto tasks = backgroundTasks_;
    for (auto& [id, handler] : tasks) {
        if (backgroundTasks_.count(id) && handler) handler();
    }
}

void UIApplication::post(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

bool UIApplication::launch(const Value& options) {
    state_ = UIApplicationState::Inactive;
    bool ok = true;
    if (auto d = delegate_) ok = d->applicationDidFinishLaunchingWithOptions(*this, options);
    launched_ = true;
    NotificationCenter::defaultCenter().post(UIApplicationDidFinishLaunchingNotification, this,
                                             options);
    // An application that ended while launching never becomes active.
    if (!terminated_) becomeActive();
    return ok;
}

void UIApplication::resignActive() {
    if (state_ != UIApplicationState::Active) return;
    if (auto d = delegate_) d->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
    state_ = UIApplicationState::Inactive;
}

void UIApplication::becomeActive() {
    if (state_ == UIApplicationState::Active) return;
    state_ = UIApplicationState::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
    if (state_ == UIApplicationState::Background) return;
    resignActive();
    state_ = UIApplicationState::Background;
    backgroundSince_ = Clock::now();
    if (auto d = delegate_) d->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
    if (expiryTimer_) expiryTimer_->invalidate();
    expiryTimer_ =
        Timer::scheduled(backgroundTimeLimit_, false, [this](Timer&) { expireBackgroundTasks(); });
}

void UIApplication::enterForeground() {
    if (state_ != UIApplicationState::Background) return;
    if (expiryTimer_) expiryTimer_->invalidate();
    expiryTimer_.reset();
    state_ = UIApplicationState::Inactive;
    if (auto d = delegate_) d->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
    becomeActive();
}

void UIApplication::terminate() {
    if (terminated_) return;
    terminated_ = true;
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
    // Only a loop that is running is stopped: a stop request left behind would end the next
    // run of the main loop before it started.
    if (mainLoopRunning_) RunLoop::main().stop();
}

void UIApplication::receiveMemoryWarning() {
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
    post(UIApplicationDidReceiveMemoryWarningNotification);
    for (auto& w : windows()) warnControllers(w->rootViewController());
}

void UIApplication::receiveRemoteNotification(const Value& userInfo) {
    if (auto d = delegate_) d->applicationDidReceiveRemoteNotification(*this, userInfo);
}

void UIApplication::registerDeviceToken(const Bytes& token) {
    if (auto d = delegate_)
        d->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void UIApplication::failToRegisterForRemoteNotifications(const std::string& error) {
    if (auto d = delegate_)
        d->applicationDidFailToRegisterForRemoteNotificationsWithError(*this, error);
}

bool UIApplication::deliverOpenURL(const std::string& url, const std::string& sourceApplication,
                                   const Value& annotation) {
    auto d = delegate_;
    if (!d) return false;
    if (d->applicationOpenURL(*this, url, sourceApplication, annotation)) return true;
    return d->applicationHandleOpenURL(*this, url);
}

void UIApplication::resetForTesting() {
    auto& app = sharedApplication();
    if (auto r = UIResponder::currentFirstResponder()) r->resignFirstResponder();
    // The screens leave as they do when their window goes away (they are told they disappear),
    // so none stays registered with a process-wide service after its test.
    for (auto& window : app.windows()) window->setHidden(true);
    detail::resetTransitions();
    detail::resetAnimations();
    detail::resetAlerts();
    detail::resetKeyboard();
    detail::resetAppearance();
    detail::resetMenuAndPasteboard();
    detail::resetLayoutPass();
    // What the screens asked for in this turn goes with them.
    detail::resetCommit();
    detail::forgetScreenPicture();
    UIEscapeKey::reset();
    if (app.expiryTimer_) app.expiryTimer_->invalidate();
    app.expiryTimer_.reset();
    app.delegate_.reset();
    app.windows_.clear();
    app.keyStack_.clear();
    app.state_ = UIApplicationState::Inactive;
    app.statusBarHidden_ = false;
    app.statusBarStyle_ = UIStatusBarStyle::Default;
    app.orientation_ = UIInterfaceOrientation::Portrait;
    app.badge_ = 0;
    app.networkIndicator_ = false;
    app.idleTimerDisabled_ = false;
    app.openedURLs_.clear();
    app.openableSchemes_ = kDefaultSchemes;
    app.backgroundTasks_.clear();
    app.backgroundTimeLimit_ = 600;
    app.remoteTypes_ = 0;
    app.ignoring_ = 0;
    app.terminated_ = false;
    app.launched_ = false;
    app.mainLoopRunning_ = false;
}

}  // namespace platform::ui
