#pragma once
// The application delegate: the app's answers to the lifecycle the system drives.
// Every method has a default, so a delegate overrides only what it needs. Methods are named
// by their selector's keywords (application:didFinishLaunchingWithOptions: is
// applicationDidFinishLaunchingWithOptions).

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::ui {

class UIApplication;
class UIWindow;

class UIApplicationDelegate {
  public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                          const Value& /*options*/) {
        return true;
    }
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    // application:openURL:sourceApplication:annotation:, asked first; then handleOpenURL:.
    virtual bool applicationOpenURL(UIApplication&, const std::string& /*url*/,
                                    const std::string& /*sourceApplication*/,
                                    const Value& /*annotation*/) {
        return false;
    }
    virtual bool applicationHandleOpenURL(UIApplication&, const std::string& /*url*/) {
        return false;
    }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        UIApplication&, const Bytes& /*deviceToken*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(
        UIApplication&, const std::string& /*error*/) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication&,
                                                         const Value& /*userInfo*/) {}

    // The delegate's `window` property: the app's main window.
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

}  // namespace platform::ui
