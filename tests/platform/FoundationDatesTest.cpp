#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZones.h"

using platform::Calendar;
using platform::Date;
using platform::DateComponents;
using platform::DateDifference;
using platform::DateFormatter;

namespace {

// 2013-12-08 09:41:07 in China, a Sunday.
constexpr double kSundayMorningShanghai = 1386466867;

// Pins the process's local zone for one test and puts the process zone back afterwards.
class LocalZone {
  public:
    explicit LocalZone(const char* name) { EXPECT_TRUE(platform::setLocalTimeZone(name)); }
    ~LocalZone() { platform::setLocalTimeZone(""); }
};

}  // namespace

TEST(FoundationDates, UnixConversionsRoundTrip) {
    for (double seconds : {0.0, 1386466867.0, -86400.5, 1e10}) {
        Date d = platform::fromUnix(seconds);
        EXPECT_EQ(platform::toUnix(d), seconds);
    }
    Date a = platform::fromUnix(100);
    Date b = platform::addingSeconds(a, 2.5);
    EXPECT_DOUBLE_EQ(platform::timeIntervalSince(b, a), 2.5);
    EXPECT_DOUBLE_EQ(platform::timeIntervalSince(a, b), -2.5);
}

TEST(FoundationDates, DescriptionIsUTCToTheSecondWhateverTheLocalZone) {
    LocalZone china("Asia/Shanghai");
    const std::pair<double, const char*> cases[] = {
        {kSundayMorningShanghai, "2013-12-08 01:41:07 +0000"},
        {kSundayMorningShanghai + 0.999, "2013-12-08 01:41:07 +0000"},
        {0, "1970-01-01 00:00:00 +0000"},
        {-0.5, "1969-12-31 23:59:59 +0000"},
        {INFINITY, ""},
        {NAN, ""},
        {1e300, ""},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(platform::dateDescription(Date{seconds}), text) << seconds;
    }
}

TEST(FoundationDates, NowFollowsTheManualClock) {
    platform::Clock::setManual(kSundayMorningShanghai);
    DateFormatter hourKey("yyyy-MM-dd HH", "Asia/Shanghai");
    EXPECT_EQ(platform::dateNow(), Date{kSundayMorningShanghai});
    EXPECT_EQ(hourKey.format(platform::dateNow()), "2013-12-08 09");
    platform::RunLoop::current().advance(19 * 60);
    EXPECT_EQ(hourKey.format(platform::dateNow()), "2013-12-08 10");
    platform::Clock::setReal();
    EXPECT_GT(platform::toUnix(platform::dateNow()), kSundayMorningShanghai);
}

TEST(FoundationDates, FormatAndParseTable) {
    struct Case {
        const char* pattern;
        const char* zone;
        const char* locale;
        double seconds;
        const char* text;
        bool exact = true;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "UTC", "", 0, "1970-01-01 00:00:00"},
        {"yyyy-MM-dd HH:mm:ss", "UTC", "", kSundayMorningShanghai, "2013-12-08 01:41:07"},
        {"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", "", kSundayMorningShanghai, "2013-12-08 09:41:07"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "Asia/Shanghai", "", kSundayMorningShanghai + 0.123,
         "2013-12-08 09:41:07.123"},
        {"yyyyMMddHHmmssSSS", "Asia/Shanghai", "", kSundayMorningShanghai + 0.5,
         "20131208094107500"},
        {"yyyy-MM-dd", "Asia/Shanghai", "", kSundayMorningShanghai, "2013-12-08", false},
        {"yyyy/MM/dd HH:mm:ss", "Asia/Shanghai", "", kSundayMorningShanghai, "2013/12/08 09:41:07"},
        {"yyyy年MM月dd日 HH:mm", "Asia/Shanghai", "", kSundayMorningShanghai,
         "2013年12月08日 09:41", false},
        // "CCT" is the abbreviation the system uses for China's zone.
        {"yyyy-MM-dd HH:mm:ss", "CCT", "", kSundayMorningShanghai, "2013-12-08 09:41:07"},
        // New York across the spring-forward and fall-back transitions of 2014.
        {"yyyy-MM-dd HH:mm:ss", "America/New_York", "", 1394348399, "2014-03-09 01:59:59"},
        {"yyyy-MM-dd HH:mm:ss", "America/New_York", "", 1394348400, "2014-03-09 03:00:00"},
        {"yyyy-MM-dd HH:mm:ss Z", "America/New_York", "", 1414906200, "2014-11-02 01:30:00 -0400"},
        {"yyyy-MM-dd HH:mm:ss Z", "America/New_York", "", 1414909800, "2014-11-02 01:30:00 -0500"},
        {"EEEE", "Asia/Shanghai", "en_US_POSIX", kSundayMorningShanghai, "Sunday", false},
        {"EEEE", "Asia/Shanghai", "zh_CN", kSundayMorningShanghai, "星期日", false},
        {"dd MMM yyyy", "Asia/Shanghai", "en", kSundayMorningShanghai, "08 Dec 2013", false},
        {"dd MMM HH:mm", "Asia/Shanghai", "en-US", kSundayMorningShanghai, "08 Dec 09:41", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.zone + " / " + c.text);
        DateFormatter f(c.pattern, c.zone, c.locale);
        EXPECT_EQ(f.format(Date{c.seconds}), c.text);
        std::optional<Date> parsed = f.parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        // Every text reads back to a date showing the same; patterns down to the second (or
        // millisecond) give the very date.
        EXPECT_EQ(f.format(*parsed), c.text);
        if (c.exact) {
            EXPECT_NEAR(parsed->secondsSince1970, c.seconds, 1e-6);
        }
    }
}

TEST(FoundationDates, ChineseMonthDayPatternsAndNames) {
    DateFormatter monthDay("MM月dd日", "Asia/Shanghai");
    EXPECT_EQ(monthDay.format(Date{kSundayMorningShanghai}), "12月08日");
    // Reads back as that day in 1970, the pattern having no year.
    auto parsed = monthDay.parse("12月08日");
    ASSERT_TRUE(parsed);
    DateComponents c = Calendar("Asia/Shanghai").components(*parsed);
    EXPECT_EQ(c.year, 1970);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 8);

    DateFormatter chinese("MMM EEEE", "Asia/Shanghai", "zh_CN");
    EXPECT_EQ(chinese.format(Date{kSundayMorningShanghai}), "12月 星期日");
    EXPECT_EQ(chinese.format(Date{kSundayMorningShanghai + 86400}), "12月 星期一");
}

TEST(FoundationDates, StrictParseRefusesWhatDoesNotMatchExactly) {
    DateFormatter f("yyyy/MM/dd HH:mm:ss", "Asia/Shanghai");
    ASSERT_TRUE(f.parse("2013/12/08 09:41:07"));
    const char* refused[] = {
        "",
        "garbage",
        "2013-12-08 09:41:07",           // other separators
        "2013/12/08 09:41:07 trailing",  // unread rest
        " 2013/12/08 09:41:07",          // leading white space
        "2013/12/08",                    // too short
        "2013/02/30 00:00:00",           // no such day
        "2013/13/01 00:00:00",           // no such month
        "2013/12/08 25:00:00",           // no such hour
        "2013/12/08 09:41:07\xff",       // invalid UTF-8
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(f.parse(text).has_value());
    }
    // A wall time that New York skips when it springs forward does not exist.
    DateFormatter ny("yyyy-MM-dd HH:mm:ss", "America/New_York");
    EXPECT_FALSE(ny.parse("2014-03-09 02:30:00").has_value());
    EXPECT_TRUE(ny.parse("2014-03-09 03:30:00").has_value());
}

TEST(FoundationDates, FormatterWithoutPatternOrWithBadSettings) {
    DateFormatter empty;
    EXPECT_EQ(empty.format(Date{0}), "");
    EXPECT_FALSE(empty.parse("1970").has_value());

    DateFormatter f("HH:mm", "UTC");
    EXPECT_FALSE(f.setTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(f.timeZone(), "UTC");
    EXPECT_EQ(f.format(Date{3600 * 13 + 60 * 5}), "13:05");
    EXPECT_EQ(f.format(Date{NAN}), "");

    // "j" is no pattern letter.
    DateFormatter unknownLetter("yyyy-jj", "UTC");
    EXPECT_EQ(unknownLetter.format(Date{0}), "");
}

TEST(FoundationDates, OneFormatterSharedBetweenThreads) {
    DateFormatter f("yyyy-MM-dd HH:mm:ss", "Asia/Shanghai");
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread works on its own day, so a mix-up shows in the text.
                Date d{kSundayMorningShanghai + 86400.0 * t + i};
                auto back = f.parse(f.format(d));
                if (!back || back->secondsSince1970 != d.secondsSince1970) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

TEST(FoundationDates, FormatterRebuildsAfterEachSettingChange) {
    DateFormatter f("yyyy-MM-dd HH:mm", "UTC");
    Date d{kSundayMorningShanghai};
    EXPECT_EQ(f.format(d), "2013-12-08 01:41");
    EXPECT_TRUE(f.setTimeZone("Asia/Shanghai"));
    EXPECT_EQ(f.format(d), "2013-12-08 09:41");
    f.setPattern("EEEE HH");
    EXPECT_EQ(f.format(d), "Sunday 09");
    f.setLocale("zh_CN");
    EXPECT_EQ(f.format(d), "星期日 09");
    EXPECT_EQ(f.locale(), "zh_CN");
    f.setLocale("");
    EXPECT_EQ(f.locale(), "en_US_POSIX");
    EXPECT_EQ(f.format(d), "Sunday 09");
}

TEST(FoundationDates, LocalZoneIsFollowedWhenItChanges) {
    DateFormatter f("yyyy-MM-dd HH:mm");
    Calendar calendar;
    EXPECT_TRUE(f.followsLocalTimeZone());
    Date d{kSundayMorningShanghai};
    {
        LocalZone zone("Asia/Shanghai");
        EXPECT_EQ(platform::localTimeZone(), "Asia/Shanghai");
        EXPECT_EQ(f.format(d), "2013-12-08 09:41");
        EXPECT_EQ(calendar.components(d).hour, 9);
        ASSERT_TRUE(platform::setLocalTimeZone("America/New_York"));
        EXPECT_EQ(f.format(d), "2013-12-07 20:41");
        EXPECT_EQ(calendar.components(d).hour, 20);
        EXPECT_EQ(f.timeZone(), "America/New_York");
        EXPECT_FALSE(platform::setLocalTimeZone("Nowhere/Atlantis"));
        EXPECT_EQ(platform::localTimeZone(), "America/New_York");
    }
}

TEST(FoundationDates, AFormatterMadeAfterTheLocalZoneChangedFollowsTheNewZone) {
    // Formatters of the same settings made one after another (each one's work is reused by
    // the next), across a change of the local zone and beside fixed zones.
    Date d{kSundayMorningShanghai};
    LocalZone zone("Asia/Shanghai");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").format(d), "2013-12-08 09:41");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "UTC").format(d), "2013-12-08 01:41");
    ASSERT_TRUE(platform::setLocalTimeZone("America/New_York"));
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").format(d), "2013-12-07 20:41");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "UTC").format(d), "2013-12-08 01:41");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "Asia/Shanghai").format(d), "2013-12-08 09:41");
    // A formatter whose pattern changed leaves the old pattern's work to others.
    DateFormatter f("yyyy-MM-dd HH:mm");
    EXPECT_EQ(f.format(d), "2013-12-07 20:41");
    f.setPattern("HH:mm");
    EXPECT_EQ(f.format(d), "20:41");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").format(d), "2013-12-07 20:41");
}

TEST(FoundationDates, TimeZoneNamesResolve) {
    EXPECT_EQ(platform::resolveTimeZone("Asia/Shanghai"), "Asia/Shanghai");
    EXPECT_EQ(platform::resolveTimeZone("UTC"), "UTC");
    EXPECT_EQ(platform::resolveTimeZone("CCT"), "Asia/Shanghai");
    EXPECT_EQ(platform::resolveTimeZone("GMT+8"), "GMT+08:00");
    EXPECT_FALSE(platform::resolveTimeZone("Nowhere/Atlantis"));
    EXPECT_FALSE(platform::resolveTimeZone("../../etc/passwd"));
    EXPECT_EQ(platform::resolveTimeZone(""), platform::localTimeZone());
}

TEST(FoundationCalendar, ComponentsInAZone) {
    Calendar shanghai("Asia/Shanghai");
    ASSERT_TRUE(shanghai.isValid());
    DateComponents c = shanghai.components(Date{kSundayMorningShanghai});
    EXPECT_EQ(c, (DateComponents{2013, 12, 8, 9, 41, 7, 1, 50}));
    DateComponents utc = Calendar("UTC").components(Date{kSundayMorningShanghai});
    EXPECT_EQ(utc.hour, 1);
    EXPECT_EQ(utc.weekday, 1);

    Calendar unknown("Nowhere/Atlantis");
    EXPECT_FALSE(unknown.isValid());
}

TEST(FoundationCalendar, StartOfDayAndDayArithmeticAcrossDaylightSaving) {
    Calendar shanghai("Asia/Shanghai");
    EXPECT_EQ(shanghai.startOfDay(Date{kSundayMorningShanghai}).secondsSince1970, 1386432000);

    Calendar ny("America/New_York");
    // 9 March 2014 is 23 hours long in New York.
    Date noonOnShortDay{1394380800};
    Date start = ny.startOfDay(noonOnShortDay);
    EXPECT_EQ(start.secondsSince1970, 1394341200);
    EXPECT_EQ(ny.addingDays(start, 1).secondsSince1970, 1394424000);
    // Adding a day keeps the wall clock: noon before the change to noon after it.
    Date noonBefore{1394298000};
    EXPECT_EQ(ny.addingDays(noonBefore, 1), noonOnShortDay);
    EXPECT_EQ(ny.addingDays(noonOnShortDay, -1), noonBefore);

    // São Paulo skipped midnight on 20 October 2013: the day began at 01:00.
    Calendar saoPaulo("America/Sao_Paulo");
    EXPECT_EQ(saoPaulo.startOfDay(Date{1382277600}).secondsSince1970, 1382238000);
}

TEST(FoundationCalendar, DateFromComponentsCarriesOver) {
    Calendar shanghai("Asia/Shanghai");
    auto d = shanghai.date(DateComponents{2013, 12, 8, 9, 41, 7});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->secondsSince1970, kSundayMorningShanghai);
    auto newYear = shanghai.date(DateComponents{2013, 13, 1});
    ASSERT_TRUE(newYear);
    EXPECT_EQ(newYear->secondsSince1970, 1388505600);
    auto endOfFebruary = shanghai.date(DateComponents{2014, 3, 0});
    ASSERT_TRUE(endOfFebruary);
    EXPECT_EQ(endOfFebruary->secondsSince1970, 1393516800);
}

TEST(FoundationCalendar, DifferenceInWholeUnits) {
    Calendar calendar("Asia/Shanghai");
    Date now{kSundayMorningShanghai};
    struct Case {
        double secondsAgo;
        DateDifference expected;
    };
    const Case cases[] = {
        {2 * 86400 + 3 * 3600, {2, 3, 0, 0}},
        {3600 + 20 * 60, {0, 1, 20, 0}},
        {40, {0, 0, 0, 40}},
        {0.5, {0, 0, 0, 0}},
        {-5 * 60, {0, 0, -5, 0}},
        {-(86400 + 1), {-1, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(calendar.difference(Date{now.secondsSince1970 - c.secondsAgo}, now), c.expected);
    }
    // Across the short New York day, noon to noon is one day though only 23 hours pass.
    Calendar ny("America/New_York");
    EXPECT_EQ(ny.difference(Date{1394298000}, Date{1394380800}), (DateDifference{1, 0, 0, 0}));
}
