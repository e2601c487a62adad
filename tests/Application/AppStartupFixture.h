#pragma once
// A launched app against the sandbox: every stand-in server on loopback with the sample
// members, the app's settings pointed at them, the manual clock, the network reachable, and a
// fresh view layer, messaging kit and session state. relaunch() ends the app and starts it
// again in the same app home, as a second run of the program would.

#include <functional>
#include <memory>
#include <string>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/AppManager.h"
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
#include "Vocen/VocenConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"
#include "platform/services/Device.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/HttpStandInServer.h"
#include "testing/UiDriver.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

// The app's delegate without the log upload (a thread of its own that would outlive a test),
// telling the test of each login that handed over.
class QuietAppDelegate : public application::BaseAppDelegate {
  public:
    bool loginSuccessful(application::LoginViewController& sender) override {
        if (onLoginSuccessful) onLoginSuccessful();
        return BaseAppDelegate::loginSuccessful(sender);
    }
    std::function<void()> onLoginSuccessful;

  protected:
    void triggerLogUpload() override {}
};

class AppStartupTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::Clock::setManual(1'767'225'600.0);
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        resetKit();
        platform::UsageAnalytics::reset();
        application::HomepageContainerViewController::unregisterContentScreens();
        // The sandbox's messaging servers take the kit's settings, so they start after them.
        sandbox_ = std::make_unique<testing::Sandbox>(sandboxOptions());
        ASSERT_TRUE(sandbox_->isRunning());
        // The launch tests look at what the app asked of the servers.
        sandbox_->appServer().keepRequests();
        sandbox_->chatGroupServer().keepRequests();
        sandbox_->portal().http().keepRequests();
        sandbox_->userServer().keepReceived();
        const platform::Value settings = sandbox_->settings();
        for (const std::string& key : settings.dictionaryEntries()->keys())
            platform::Settings::instance().set(key, settings[key]);
    }

    void TearDown() override {
        if (delegate_) platform::ui::UIApplication::sharedApplication().terminate();
        delegate_.reset();
        platform::ui::UIApplication::resetForTesting();
        // Makers a test registered may hold the test itself: none outlives it.
        application::HomepageContainerViewController::unregisterContentScreens();
        resetKit();
        platform::dispatch::waitForGlobalQueues();
        platform::RunLoop::main().reset();
        tpvlib::TpvDBConnection::closeDB();
        platform::Reachability::useSystemStatus();
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        sandbox_.reset();
        AppTest::TearDown();
    }

    // How the sandbox starts: by default from its samples, keeping nothing on disk.
    virtual testing::Sandbox::Options sandboxOptions() { return {}; }

    static void resetKit() {
        application::iChatInstance::resetForTesting();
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

    // Launches the app; the splash is up.
    std::shared_ptr<QuietAppDelegate> launch() {
        delegate_ = std::make_shared<QuietAppDelegate>();
        auto& app = platform::ui::UIApplication::sharedApplication();
        app.setDelegate(delegate_);
        app.launch();
        platform::RunLoop::main().runUntilIdle();
        return delegate_;
    }

    // Ends this run of the app and starts the next in the same app home.
    std::shared_ptr<QuietAppDelegate> relaunch() {
        platform::ui::UIApplication::sharedApplication().terminate();
        delegate_.reset();
        platform::ui::UIApplication::resetForTesting();
        resetKit();
        platform::RunLoop::main().reset();
        application::AppManager::instance().reset();
        return launch();
    }

    // Launches the app, or its next run, on the system `version` (the device profile's).
    std::shared_ptr<QuietAppDelegate> launchOnSystem(const char* version) {
        platform::Device::setProfile(platform::Value::dictionary({{"systemVersion", version}}));
        return delegate_ ? relaunch() : launch();
    }

    // Runs the loop until the condition holds (the servers answer in real time).
    bool waitFor(const std::function<bool()>& condition) {
        return platform::RunLoop::main().runUntil(condition, 10);
    }

    // Advances the clock until no animation or screen transition moves anything any more (a
    // screen switch's fade, a push): the screen as the member sees it once it stands.
    void finishMotion() {
        for (int i = 0; i < 40 && platform::ui::UIViewRenderer::isAnythingMoving(); ++i)
            driver_.settle(0.05);
    }

    // The login screen, once the splash has ended (5 s on the clock).
    std::shared_ptr<application::LoginViewController> endSplash() {
        driver_.settle(application::BaseAppDelegate::kSplashDuration);
        return delegate_->userLoginVC();
    }

    bool homeIsShown() const {
        auto window = delegate_ ? delegate_->window() : nullptr;
        return window &&
               window->rootViewController() ==
                   std::static_pointer_cast<platform::ui::UIViewController>(
                       delegate_->homepageContainerNav()) &&
               !delegate_->userLoginVC()->view()->superview();
    }

    // Types the name and password and taps the login button.
    void logIn(const std::string& name, const std::string& password) {
        auto login = delegate_->userLoginVC();
        ASSERT_NE(login, nullptr);
        driver_.typeText(login->userName(), name);
        driver_.typeText(login->userPassword(), password);
        driver_.dismissKeyboard();
        tap(login->loginButton());
    }

    // Launches with the chat list as the home's chat tab, signs the sample member in and waits
    // until the tab shows the named group. False when a step did not come.
    bool signInToTheChatTabShowing(const std::string& groupName) {
        application::CommunicationListViewController::registerAsChatTab();
        launch();
        endSplash();
        logIn("demo", "demo123");
        return waitFor([&] { return homeIsShown(); }) && waitFor([&] {
                   driver_.layout();
                   return driver_.findByText(groupName) != nullptr;
               });
    }

    template <class View>
    void tap(const std::shared_ptr<View>& view) {
        driver_.tap(std::static_pointer_cast<platform::ui::UIView>(view));
    }

    // Requests the application server received on that path.
    std::vector<testing::HttpStandInServer::Request> requestsTo(const std::string& path) {
        std::vector<testing::HttpStandInServer::Request> out;
        for (auto& r : sandbox_->appServer().requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    std::unique_ptr<testing::Sandbox> sandbox_;
    testing::UiDriver driver_;
    std::shared_ptr<QuietAppDelegate> delegate_;
};
