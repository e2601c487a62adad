// The app's fixed date patterns in China time, and the hardware facts.

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/HardwareInfo.h"
#include "Application/Project/Utils/NSDateFormatterUtils.h"
#include "Application/Project/Utils/NSDateUtils.h"
#include "platform/foundation/DateFormatter.h"

using application::HardwareInfo;
using application::NSDateFormatterUtils;
using application::NSDateUtils;
using platform::Date;

namespace {

// 2013-12-08 09:41:07 in China (01:41:07 UTC).
constexpr double kMoment = 1386466867.0;

class AppDateTest : public AppTest {};

TEST_F(AppDateTest, PatternsFormatInChinaTimeWhateverTheDeviceZone) {
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Shanghai"}) {
        platform::setLocalTimeZone(zone);
        Date d{kMoment};
        EXPECT_EQ(NSDateUtils::defaultDateStringWithType(d, 0), "2013-12-08") << zone;
        EXPECT_EQ(NSDateUtils::defaultDateStringWithType(d, 1), "2013年12月08日") << zone;
        EXPECT_EQ(NSDateUtils::defaultDateWipeYearWithType(d, 0), "12-08") << zone;
        EXPECT_EQ(NSDateUtils::defaultDateTimeEndByMiniuteStringWithType(d, 0), "2013-12-08 09:41");
        EXPECT_EQ(NSDateUtils::defaultDateTimeEndByMiniuteStringWithType(d, 1),
                  "2013年12月08日 09:41");
        EXPECT_EQ(NSDateFormatterUtils::defaultsDateTimeFormatter().format(d),
                  "2013/12/08 09:41:07");
        EXPECT_EQ(NSDateFormatterUtils::defaultsDateTimeFormatterWithType(1).format(d),
                  "2013年12月08日 09:41:07");
    }
}

TEST_F(AppDateTest, EachTypeKeepsItsOwnPattern) {
    Date d{kMoment};
    EXPECT_EQ(NSDateFormatterUtils::defaultsDateWipeYearFormatter().format(d), "12-08");
    EXPECT_EQ(NSDateUtils::defaultDateWipeYearWithType(d, 1), "12月08日");
    EXPECT_EQ(NSDateFormatterUtils::defaultsDateWipeYearFormatter().format(d), "12-08");
    EXPECT_EQ(&NSDateFormatterUtils::defaultsDateFormatter(),
              &NSDateFormatterUtils::defaultsDateFormatterWithType(0));
    // Types beyond 1 have no pattern.
    EXPECT_EQ(NSDateUtils::defaultDateStringWithType(d, 2), "");
}

TEST_F(AppDateTest, ParsingIsStrict) {
    EXPECT_EQ(NSDateUtils::dateTimeFromString("2013/12/08 09:41:07"), Date{kMoment});
    EXPECT_EQ(NSDateUtils::dateTimeFromString("2013-12-08 09:41:07"), std::nullopt);
    EXPECT_EQ(NSDateUtils::dateTimeByEndMiniuteFromString("2013-12-08 09:41"), Date{kMoment - 7});
    EXPECT_EQ(NSDateUtils::dateFromString("2013-12-08"), Date{1386432000.0});  // midnight in China
    EXPECT_EQ(NSDateUtils::dateFromString("2013-02-30"), std::nullopt);
    EXPECT_EQ(NSDateUtils::dateFromString(""), std::nullopt);
}

TEST_F(AppDateTest, TodayIsTheClocksNow) {
    platform::Clock::setManual(kMoment);
    EXPECT_EQ(NSDateUtils::today(), Date{kMoment});
}

TEST_F(AppDateTest, HardwareFacts) {
    HardwareInfo& info = HardwareInfo::getInstance();
    EXPECT_EQ(&info, &HardwareInfo::getInstance());
    EXPECT_EQ(info.getScreenSize(), (platform::graphics::Size{320, 568}));
    EXPECT_EQ(info.getHardwareResolution(), (platform::graphics::Size{640, 1136}));
    platform::Device::setProfile(platform::Value::dictionary(
        {{"machine", "iPhone3,1"}, {"systemVersion", "6.1.4"}, {"screenHeight", 480}}));
    EXPECT_EQ(info.deviceModel(), "iPhone 4");
    EXPECT_FLOAT_EQ(info.currentOSVersion(), 6.1f);
    EXPECT_EQ(info.deviceShortInfo(), "iPhone 46.1.4");
    // The sizes were recorded when the instance was made.
    EXPECT_EQ(info.getScreenSize(), (platform::graphics::Size{320, 568}));
}

}  // namespace
