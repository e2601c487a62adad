#pragma once
// The framework's screen-level tests: a fresh framework start (TpvTest) plus a fresh view
// layer with an application delegate whose 320 x 480 window is key and visible, English texts,
// a quiet debug log, and the framework's message views forgotten. The clock is manual from a
// fixed moment, so animations and timers are crossed with RunLoop::advance.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TpvTestEnvironment.h"
#include "testing/DebugLogEntries.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

class TpvTestAppDelegate : public platform::ui::UIApplicationDelegate {
  public:
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
    std::shared_ptr<platform::ui::UIWindow> window_;
};

class TpvUITest : public TpvTest {
  protected:
    // 2013-12-08 09:41:07 in China time.
    static constexpr double kStart = 1386466867.0;

    void SetUp() override {
        TpvTest::SetUp();
        platform::Clock::setManual(kStart);
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        tpvlib::TpvCommonUtils::setLanguage("en");
        appDelegate_ = std::make_shared<TpvTestAppDelegate>();
        appDelegate_->window_ = platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
        platform::ui::UIApplication::sharedApplication().setDelegate(appDelegate_);
        appDelegate_->window_->makeKeyAndVisible();
    }
    void TearDown() override {
        tpvlib::TpvUIUtils::resetForTesting();
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        TpvTest::TearDown();
    }

    platform::RunLoop& loop() { return platform::RunLoop::main(); }
    const std::shared_ptr<platform::ui::UIWindow>& window() const { return appDelegate_->window_; }

    // The texts of every debug-log entry written so far, oldest first (entries of one hour
    // share a file, so file order is entry order).
    static std::vector<std::string> logEntries() { return testing::debugLogEntries(); }
    static std::string allLogText() {
        std::string all;
        for (const auto& entry : logEntries()) all += entry + "\n";
        return all;
    }

    std::shared_ptr<TpvTestAppDelegate> appDelegate_;
};
