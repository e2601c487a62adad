#pragma once
// The shell's screen tests: a fresh shell start (AppTest), a fresh view layer whose 320 x 480
// window is key and visible with the app's navigation controller at its root, English texts,
// the deterministic text measurer, a quiet debug log, the manual clock from a fixed moment and
// a stand-in application server. A screen under test is pushed straight onto the navigation
// controller, as the home container would.

#include <memory>

#include "AppTestEnvironment.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/HttpStandInServer.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

class AppScreenTest : public AppTest {
  protected:
    class WindowDelegate : public platform::ui::UIApplicationDelegate {
      public:
        std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
        std::shared_ptr<platform::ui::UIWindow> window_;
    };

    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        platform::Clock::setManual(1386466867.0);
        loop().reset();
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        tpvlib::TpvSystemInfoManager::instance().reset();
        platform::ui::UIApplication::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        tpvlib::TpvCommonUtils::setLanguage("en");
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
        platform::FetchedResultsController::deleteCache(std::nullopt);
        delegate_ = std::make_shared<WindowDelegate>();
        delegate_->window_ = platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
        platform::ui::UIApplication::sharedApplication().setDelegate(delegate_);
        delegate_->window_->makeKeyAndVisible();
        home = std::make_shared<tpvlib::TpvRootViewController>(moc);
        nav = tpvlib::TpvNavigationController::initWithRootViewController(home);
        window()->setRootViewController(nav);
    }
    void TearDown() override {
        server.releaseStalled();
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        tpvlib::TpvUIUtils::resetForTesting();
        platform::ui::UIApplication::resetForTesting();
        loop().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        tpvlib::TpvSystemInfoManager::instance().reset();
        platform::Reachability::useSystemStatus();
        AppTest::TearDown();
    }

    platform::RunLoop& loop() { return platform::RunLoop::main(); }
    const std::shared_ptr<platform::ui::UIWindow>& window() const { return delegate_->window_; }
    void push(const std::shared_ptr<platform::ui::UIViewController>& screen) {
        nav->pushViewController(screen, false);
        ui.layout();
    }
    // The text of the top banner while one shows.
    std::string bannerText() const {
        auto label = tpvlib::TpvUIUtils::messageLabel();
        return label && tpvlib::TpvUIUtils::bannerView() ? label->text() : "";
    }

    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
    std::shared_ptr<tpvlib::TpvRootViewController> home;
    std::shared_ptr<tpvlib::TpvNavigationController> nav;
    std::shared_ptr<WindowDelegate> delegate_;
    testing::UiDriver ui;
};
