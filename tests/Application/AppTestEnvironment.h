#pragma once
// A fresh start for each shell test: its own app home, the program's default settings, the
// source tree's bundle, the default device, a session state that has never been used, and
// names of hosts resolved on this machine only, and no banner, notice or activity box left over.

#include <gtest/gtest.h>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "Application/Project/Utils/UIUtils.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TimeZones.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/Value.h"
#include "platform/services/Device.h"
#include "testing/TempAppHome.h"
#include "testing/TestPaths.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

// 2013-12-08 09:41:07 in China time, a moment for the manual clock.
inline constexpr double kNow = 1386466867.0;

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Settings::instance().reset();
        platform::Settings::instance().registerDefaults(app::defaultSettings());
        platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
        platform::Device::setProfile(platform::Value());
        application::AppManager::instance().reset();
        application::ProjectAPI::getInstance().setCommon(platform::Value());
        resetFeedbackViews();
        // Sample addresses name hosts that do not exist; they fail at once, the same way on
        // every machine, instead of waiting on whatever resolver the machine has.
        platform::URLConnection::setLocalNamesOnly(true);
    }
    void TearDown() override {
        // After the derived fixtures have reset the run loop: a banner whose hiding was still
        // to come would otherwise stay "showing" and swallow the next test's banners.
        resetFeedbackViews();
        application::AppManager::instance().reset();
        application::ProjectAPI::getInstance().setCommon(platform::Value());
        platform::Settings::instance().reset();
        platform::Clock::setReal();
        platform::setLocalTimeZone("");
    }

    static void resetFeedbackViews() {
        application::UIUtils::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
    }

    testing::TempAppHome home_;
};
