#pragma once
// A fresh start for each framework test: its own app home, the default device, the source
// tree's bundle, China time as the local zone, a real clock, no language chosen yet, and the
// network up whatever the machine's interfaces say (it may have loopback only).

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TimeZones.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"
#include "platform/services/Device.h"
#include "testing/TempAppHome.h"
#include "testing/TestPaths.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

// 2013-12-08 09:41:07 in China time, a moment for the manual clock.
inline constexpr double kMorning = 1386466867.0;

class TpvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Device::setProfile(platform::Value());
        platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
        platform::setLocalTimeZone("Asia/Shanghai");
        platform::Clock::setReal();
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
    }
    void TearDown() override {
        platform::Reachability::useSystemStatus();
        platform::Clock::setReal();
        platform::setLocalTimeZone("");
        platform::Device::setProfile(platform::Value());
        platform::Settings::instance().set("appVersion", platform::Value());
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
    }

    // Switches the device, keeping the other profile keys at their defaults.
    static void useDevice(platform::Value profile) { platform::Device::setProfile(profile); }

    testing::TempAppHome home_;
};
