// The framework's common utilities: device questions, fonts, dates and relative times, the
// user-defaults store, the cache folder and the log zip.

#include <filesystem>
#include <fstream>

#include "TpvTestEnvironment.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/SelectorTarget.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"
#include "platform/uikit/UIApplication.h"

namespace fs = std::filesystem;
using platform::Date;
using platform::Value;
using tpvlib::TpvCommonUtils;

namespace {

// 2013-12-08 09:41:07 in China time (01:41:07 UTC).
constexpr double kNow = 1386466867.0;

class TpvCommonUtilsTest : public TpvTest {};

TEST_F(TpvCommonUtilsTest, FourInchScreensAreKnownByModelName) {
    struct Case {
        const char* machine;
        bool fourInch;
    } cases[] = {{"iPhone5,1", true},  {"iPhone5,3", true}, {"iPhone6,2", true},
                 {"iPhone4,1", false}, {"iPod5,1", false},  {"x86_64", false},
                 {"Nokia1,1", false}};
    for (const Case& c : cases) {
        useDevice(Value::dictionary({{"machine", c.machine}}));
        EXPECT_EQ(TpvCommonUtils::screenHeightIs4Inch(), c.fourInch)
            << c.machine << " " << TpvCommonUtils::deviceModel();
    }
}

TEST_F(TpvCommonUtilsTest, FontsAndOSVersionFollowTheSystem) {
    useDevice(Value::dictionary({{"systemVersion", "6.1.3"}}));
    EXPECT_FLOAT_EQ(TpvCommonUtils::currentOSVersion(), 6.1f);
    EXPECT_EQ(TpvCommonUtils::boldFontWithSize(15), platform::graphics::Font("Arial-BoldMT", 15));
    EXPECT_EQ(TpvCommonUtils::fontWithSize(12).name(), "ArialMT");
    EXPECT_EQ(TpvCommonUtils::systemFontName(), "Arial-BoldMT");

    useDevice(Value::dictionary({{"systemVersion", "7.0.4"}}));
    EXPECT_FLOAT_EQ(TpvCommonUtils::currentOSVersion(), 7.0f);
    EXPECT_EQ(TpvCommonUtils::boldFontWithSize(15), platform::graphics::Font("HelveticaNeue", 15));
    EXPECT_EQ(TpvCommonUtils::fontWithSize(12).name(), "HelveticaNeue");
}

TEST_F(TpvCommonUtilsTest, DeviceInfoFillsTheSessionValues) {
    useDevice(Value::dictionary({{"machine", "iPhone5,2"}, {"systemVersion", "5.1.1"}}));
    TpvCommonUtils::parserDeviceSystemInfo();
    auto& info = tpvlib::TpvSystemInfoManager::instance();
    EXPECT_EQ(info.device(), "iPhone5,2");
    EXPECT_EQ(info.system(), "5.1.1");
    EXPECT_EQ(info.version(), "1.1.9");
    EXPECT_EQ(info.softName(), "Lorvo");
    EXPECT_EQ(info.releaseChannelType(), 1);
    EXPECT_FALSE(TpvCommonUtils::getDeviceAndOSInfo());
    info.setSystem("7.0");
    EXPECT_TRUE(TpvCommonUtils::getDeviceAndOSInfo());
}

TEST_F(TpvCommonUtilsTest, TextSizes) {
    platform::graphics::Font font = TpvCommonUtils::fontWithSize(14);
    EXPECT_EQ(TpvCommonUtils::sizeForText(std::nullopt, font), platform::graphics::Size{});
    platform::graphics::Size one = TpvCommonUtils::sizeForText(std::string("Hello 你好"), font);
    EXPECT_GT(one.width, 20);
    EXPECT_GT(one.height, 10);
    // Wrapped into a narrow column the text takes more lines.
    platform::graphics::Size wrapped = TpvCommonUtils::sizeForText(
        std::string("Hello 你好 Hello 你好 Hello 你好"), font, {60, platform::graphics::kUnlimited},
        platform::graphics::LineBreakMode::WordWrap);
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GE(wrapped.height, 2 * one.height);
}

TEST_F(TpvCommonUtilsTest, HourKeyAndTimesInTheDevicesZone) {
    platform::Clock::setManual(kNow);
    EXPECT_EQ(TpvCommonUtils::currentHourTime(), "2013-12-08 09");
    EXPECT_EQ(TpvCommonUtils::currentHourMinSecondTime(), "2013-12-08 09:41:07");
    platform::setLocalTimeZone("UTC");
    EXPECT_EQ(TpvCommonUtils::currentHourTime(), "2013-12-08 01");
    platform::setLocalTimeZone("America/New_York");
    EXPECT_EQ(TpvCommonUtils::currentHourTime(), "2013-12-07 20");
}

TEST_F(TpvCommonUtilsTest, UnixTimesRoundTrip) {
    for (double seconds : {0.0, 1386466867.0, -86400.0, 4102444800.0})
        EXPECT_EQ(
            TpvCommonUtils::convertToUnixTS(TpvCommonUtils::convertDateTimeFromUnixTS(seconds)),
            seconds);
}

TEST_F(TpvCommonUtilsTest, ElapsedTimeNamesTheLargestUnit) {
    TpvCommonUtils::setLanguage("en");
    platform::Clock::setManual(kNow);
    struct Case {
        double secondsAgo;
        const char* text;
    } cases[] = {
        {2 * 86400 + 3 * 3600, "2 days ago"},
        {86400 + 5, "1 day ago"},
        {3600 + 20 * 60, "1 hour ago"},
        {5 * 3600, "5 hours ago"},
        {60, "1 minute ago"},
        {59 * 60 + 59, "59 minutes ago"},
        {40, "40 seconds ago"},
        {1, "1 second ago"},
        {0, "1 second ago"},
        {-5 * 60, "1 second ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TpvCommonUtils::getElapsedTime(Date{kNow - c.secondsAgo}), c.text)
            << c.secondsAgo;
    EXPECT_EQ(TpvCommonUtils::getElapsedTime(std::nullopt), "");
    TpvCommonUtils::setLanguage("zh");
    EXPECT_EQ(TpvCommonUtils::getElapsedTime(Date{kNow - 40}), "40 秒前");
}

TEST_F(TpvCommonUtilsTest, DayArithmetic) {
    platform::Clock::setManual(kNow);
    EXPECT_EQ(TpvCommonUtils::getElapsedDayCount(Date{kNow - 3 * 86400 - 10}), 3);
    EXPECT_EQ(TpvCommonUtils::getElapsedDayCount(Date{kNow + 2 * 86400 + 10}), -2);
    EXPECT_EQ(TpvCommonUtils::getElapsedDayCount(std::nullopt), 0);
    EXPECT_EQ(TpvCommonUtils::getOffsetDateTime(Date{kNow}, -7).secondsSince1970, kNow - 7 * 86400);
    // Today 08:00 China time.
    EXPECT_EQ(TpvCommonUtils::getTodayMidnight().secondsSince1970, 1386460800.0);
}

TEST_F(TpvCommonUtilsTest, DateFormatsByLanguage) {
    Date date{kNow};
    tpvlib::TpvSystemInfoManager& info = tpvlib::TpvSystemInfoManager::instance();
    info.setLanguageWithType(1);
    EXPECT_EQ(TpvCommonUtils::simpleFormatDate(date, false), "08 Dec");
    EXPECT_EQ(TpvCommonUtils::simpleFormatDate(date, true), "08 Dec 09:41");
    EXPECT_EQ(TpvCommonUtils::simpleFormatDateWithYear(date, true), "08 Dec 2013 09:41");
    EXPECT_EQ(TpvCommonUtils::datetimeWithFormat("EEEE", date), "Sunday");
    info.setLanguageWithType(2);
    EXPECT_EQ(TpvCommonUtils::simpleFormatDate(date, true), "12/08 09:41");
    EXPECT_EQ(TpvCommonUtils::simpleFormatDateWithYear(date, false), "2013年 12月 08日");
    EXPECT_EQ(TpvCommonUtils::datetimeWithFormat("EEEE", date), "星期日");
    info.setCurrentLanguageCode(0);
    EXPECT_EQ(TpvCommonUtils::simpleFormatDate(date, true), "");
}

TEST_F(TpvCommonUtilsTest, ServerTimesReadInChinaTime) {
    platform::setLocalTimeZone("UTC");  // the device's zone plays no part
    EXPECT_EQ(TpvCommonUtils::NSStringDateToNSDate("2013-12-08 09:41:07"), Date{kNow});
    EXPECT_EQ(TpvCommonUtils::NSStringDateToNSDate("2013/12/08 09:41:07"), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::NSStringDateToNSDate(""), std::nullopt);
}

TEST_F(TpvCommonUtilsTest, UserDefaultsStoreAndSurviveARestart) {
    EXPECT_EQ(TpvCommonUtils::fetchIntegerValueFromLocal("missing"), 0);
    EXPECT_FALSE(TpvCommonUtils::fetchBoolValueFromLocal("missing"));
    EXPECT_TRUE(TpvCommonUtils::fetchStringValueFromLocal("missing").isAbsent());
    TpvCommonUtils::saveIntegerValueToLocal(2, "SYSTEM_LANGUAGE_LOCAL_KEY");
    TpvCommonUtils::saveLongLongIntegerValueToLocal(1LL << 40, "big");
    TpvCommonUtils::saveBoolValueToLocal(true, "LOADING_NOTIFY_LOCAL_KEY");
    TpvCommonUtils::saveStringValueToLocal("张三", "loginName");
    platform::UserDefaults::resetStandard();  // as after a restart
    EXPECT_EQ(TpvCommonUtils::fetchIntegerValueFromLocal("SYSTEM_LANGUAGE_LOCAL_KEY"), 2);
    EXPECT_EQ(TpvCommonUtils::fetchLonglongIntegerValueFromLocal("big"), 1LL << 40);
    EXPECT_TRUE(TpvCommonUtils::fetchBoolValueFromLocal("LOADING_NOTIFY_LOCAL_KEY"));
    EXPECT_EQ(TpvCommonUtils::fetchStringValueFromLocal("loginName"), Value("张三"));
    TpvCommonUtils::removeLocalInfoValueForKey("loginName");
    platform::UserDefaults::resetStandard();
    EXPECT_TRUE(TpvCommonUtils::fetchStringValueFromLocal("loginName").isAbsent());
}

TEST_F(TpvCommonUtilsTest, CacheFilesStayInTheCacheFolder) {
    std::optional<std::string> folder = TpvCommonUtils::cacheNamedDirectory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::path(*folder), home_.root() / "Documents" / "cache");
    EXPECT_TRUE(fs::is_directory(*folder));

    platform::Bytes data{'a', 0, 'b'};
    ASSERT_TRUE(TpvCommonUtils::saveLocalFile(data, "profile.dat"));
    EXPECT_EQ(TpvCommonUtils::readLocalFile("profile.dat"), data);
    EXPECT_EQ(TpvCommonUtils::readLocalFile("absent.dat"), std::nullopt);
    EXPECT_TRUE(TpvCommonUtils::deleteCacheNamedDirectoryWithFileName("profile.dat"));
    EXPECT_FALSE(fs::exists(fs::path(*folder) / "profile.dat"));
    EXPECT_TRUE(TpvCommonUtils::deleteCacheNamedDirectoryWithFileName("profile.dat"));

    // Names that would leave the folder are refused, and nothing outside is touched.
    std::ofstream(home_.root() / "Documents" / "keep.txt") << "keep";
    EXPECT_FALSE(TpvCommonUtils::saveLocalFile(data, "../keep.txt"));
    EXPECT_FALSE(TpvCommonUtils::deleteCacheNamedDirectoryWithFileName("../keep.txt"));
    EXPECT_FALSE(TpvCommonUtils::readLocalFile("/etc/hostname").has_value());
    EXPECT_TRUE(fs::exists(home_.root() / "Documents" / "keep.txt"));
}

TEST_F(TpvCommonUtilsTest, LogZipHoldsOneEntryNamedAfterTheLog) {
    fs::path folder = home_.root() / "Documents" / "log";
    fs::create_directories(folder);
    std::string base = "CRASHDEBUG#2013-12-08 09_0_1386466867.000000_iPhone 5S_iOS7.0_APP1.1.9";
    fs::path log = folder / (base + ".log");
    std::ofstream(log) << "crash text\n";
    ASSERT_TRUE(TpvCommonUtils::saveToZipFile(log.string(), folder.string(), base));
    std::string zip = (folder / (base + ".zip")).string();
    auto entries = platform::ZipArchive::list(zip);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, base + ".log");
    auto content = platform::ZipArchive::read(zip, base + ".log");
    ASSERT_TRUE(content);
    EXPECT_EQ(std::string(content->begin(), content->end()), "crash text\n");
    EXPECT_FALSE(
        TpvCommonUtils::saveToZipFile((folder / "absent.log").string(), folder.string(), "absent"));
}

TEST_F(TpvCommonUtilsTest, OrientationIsTheStatusBarsAndLandscapeIsNeitherPortrait) {
    using platform::ui::UIInterfaceOrientation;
    auto& app = platform::ui::UIApplication::sharedApplication();
    struct Case {
        UIInterfaceOrientation orientation;
        int value;
        bool landscape;
    } cases[] = {{UIInterfaceOrientation::Portrait, 1, false},
                 {UIInterfaceOrientation::PortraitUpsideDown, 2, false},
                 {UIInterfaceOrientation::LandscapeRight, 3, true},
                 {UIInterfaceOrientation::LandscapeLeft, 4, true}};
    for (const Case& c : cases) {
        app.setStatusBarOrientation(c.orientation);
        EXPECT_EQ(static_cast<int>(TpvCommonUtils::currentOrientation()), c.value);
        EXPECT_EQ(TpvCommonUtils::currentOrientationIsLandscape(), c.landscape) << c.value;
    }
    platform::ui::UIApplication::resetForTesting();
    EXPECT_EQ(TpvCommonUtils::currentOrientation(), UIInterfaceOrientation::Portrait);
}

// A screen that offers two operations by name.
class NamedActions : public platform::SelectorTarget {
  public:
    std::vector<std::string> ran;
    NamedActions() {
        addSelector("refresh", [this] { ran.push_back("refresh"); });
        addSelector("close", [this] { ran.push_back("close"); });
    }
};

TEST_F(TpvCommonUtilsTest, SelectorByNameRunsOnlyAnOperationTheTargetHas) {
    NamedActions target;
    TpvCommonUtils::checkAndExecuteSelectorWithName("refresh", &target);
    TpvCommonUtils::checkAndExecuteSelectorWithName("", &target);
    TpvCommonUtils::checkAndExecuteSelectorWithName("refresh:", &target);  // not the same name
    TpvCommonUtils::checkAndExecuteSelectorWithName("reload", &target);
    TpvCommonUtils::checkAndExecuteSelectorWithName("close", nullptr);
    TpvCommonUtils::checkAndExecuteSelectorWithName("close", &target);
    EXPECT_EQ(target.ran, (std::vector<std::string>{"refresh", "close"}));
    EXPECT_TRUE(target.respondsToSelector("close"));
    EXPECT_FALSE(target.respondsToSelector("reload"));
    EXPECT_FALSE(target.performSelector("reload"));
}

}  // namespace
