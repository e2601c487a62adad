#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/security/UUID.h"
#include "platform/services/Device.h"
#include "testing/TemporaryFolder.h"

using platform::Device;
using platform::Value;

class DeviceTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Device::setProfile(Value());
        Device::setIdentifierStorePath("");
    }
};

TEST_F(DeviceTest, DefaultIsAnOs7PhoneWithFourInchScreen) {
    EXPECT_EQ(Device::model(), "iPhone");
    EXPECT_EQ(Device::machine(), "iPhone6,2");
    EXPECT_EQ(Device::modelName(), "iPhone 5S");
    EXPECT_EQ(Device::systemVersion(), "7.0");
    EXPECT_DOUBLE_EQ(Device::systemVersionNumber(), 7.0);
    EXPECT_EQ(Device::screenSize(), (Device::Size{320, 568}));
    EXPECT_EQ(Device::screenScale(), 2.0);
    EXPECT_EQ(Device::screenPixels(), (Device::Size{640, 1136}));
    EXPECT_EQ(Device::preferredLanguages(), (std::vector<std::string>{"zh-Hans", "en"}));
}

TEST_F(DeviceTest, ProfilesOverrideSomeKeysAndReset) {
    Device::setProfile(Value::dictionary({{"machine", "iPhone3,1"},
                                          {"systemVersion", "6.1.3"},
                                          {"screenHeight", 480},
                                          {"preferredLanguages", Value::array({"fr", "en"})}}));
    EXPECT_EQ(Device::modelName(), "iPhone 4");
    EXPECT_EQ(Device::systemVersion(), "6.1.3");
    EXPECT_DOUBLE_EQ(Device::systemVersionNumber(), 6.1);
    EXPECT_EQ(Device::screenSize(), (Device::Size{320, 480}));
    EXPECT_EQ(Device::model(), "iPhone") << "keys not given keep their default";
    EXPECT_EQ(Device::preferredLanguages().front(), "fr");

    Device::setProfile(Value::dictionary({{"modelName", "iPod touch 5G"}}));
    EXPECT_EQ(Device::modelName(), "iPod touch 5G");
    EXPECT_EQ(Device::systemVersion(), "7.0") << "each profile starts from the defaults";

    Device::setProfile(Value());
    EXPECT_EQ(Device::profile(), Device::defaultProfile());
}

TEST_F(DeviceTest, ModelLookup) {
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone5,3", "iPhone 5C"},   {"iPhone6,1", "iPhone 5S"},     {"iPhone4,1", "iPhone 4S"},
        {"iPod4,1", "iPod touch 4G"}, {"x86_64", "iPhone Simulator"}, {"i386", "iPhone Simulator"},
        {"iPhone99,9", "iPhone99,9"},
    };
    for (const auto& [machine, name] : cases) {
        EXPECT_EQ(Device::modelNameForMachine(machine), name);
    }
}

TEST_F(DeviceTest, IdentifierForVendorIsStable) {
    std::string first = Device::identifierForVendor();
    EXPECT_TRUE(platform::UUID::fromString(first));
    EXPECT_EQ(Device::identifierForVendor(), first);

    testing_support::TemporaryFolder home;
    const std::string store = home / "Library/device-id";
    ASSERT_EQ(mkdir((home / "Library").c_str(), 0700), 0);
    Device::setIdentifierStorePath(store);
    std::string stored = Device::identifierForVendor();
    EXPECT_TRUE(platform::UUID::fromString(stored));
    EXPECT_EQ(testing_support::TemporaryFolder::readFile(store), stored + "\n");
    EXPECT_EQ(Device::identifierForVendor(), stored);

    // Another run finds the same identifier in the store.
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        store, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n"));
    EXPECT_EQ(Device::identifierForVendor(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    Device::setProfile(Value::dictionary({{"identifierForVendor", "FIXED-ID"}}));
    EXPECT_EQ(Device::identifierForVendor(), "FIXED-ID");
}
