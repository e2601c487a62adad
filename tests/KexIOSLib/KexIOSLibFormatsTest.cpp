#include <gtest/gtest.h>

#include <set>

#include "KexIOSLib/base/KexIOSLibDate.h"
#include "KexIOSLib/base/KexIOSLibFormatters.h"
#include "KexIOSLib/base/KexIOSLibNumber.h"
#include "KexIOSLib/base/KexIOSLibString.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TimeZones.h"
#include "testing/Md5Vectors.h"

using platform::DecimalNumber;
using platform::Value;

namespace {

// 2014-03-01 08:05:09.120 in China (UTC+8) is 2014-03-01 00:05:09.120 UTC.
constexpr double kMorning = 1393632309.120;

class KexIOSLibFormatsTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::NumberFormatter::setCurrentLocale("en_US"); }
    void TearDown() override {
        platform::NumberFormatter::setCurrentLocale("zh_CN");
        platform::setLocalTimeZone("");
        platform::Clock::setReal();
    }
};

TEST_F(KexIOSLibFormatsTest, DateTextsAreChinaTimeWhateverTheLocalZone) {
    platform::setLocalTimeZone("America/New_York");
    platform::Date d{kMorning};
    EXPECT_EQ(KexIOSLib::dateTimeString(d), "2014-03-01 08:05:09.120");
    EXPECT_EQ(KexIOSLib::dateString(d), "2014-03-01");
    EXPECT_EQ(KexIOSLib::timeString(d), "08:05");
    EXPECT_EQ(KexIOSLib::timestampString(d), "20140301080509120");
    EXPECT_EQ(KexIOSLib::longDateString(d), "2014-03-01 00:00:00.000");
    // Any moment of the China day gives that day; one millisecond before it, the day before.
    EXPECT_EQ(KexIOSLib::longDateString(platform::Date{1393603200.0 + 86399.999}),
              "2014-03-01 00:00:00.000");
    EXPECT_EQ(KexIOSLib::longDateString(platform::Date{1393603200.0 - 0.001}),
              "2014-02-28 00:00:00.000");
}

TEST_F(KexIOSLibFormatsTest, CurrentTextsReadTheClock) {
    platform::Clock::setManual(kMorning);
    EXPECT_EQ(KexIOSLib::currentDateTimeString(), "2014-03-01 08:05:09.120");
    EXPECT_EQ(KexIOSLib::currentDateString(), "2014-03-01");
    EXPECT_EQ(KexIOSLib::currentTimeString(), "08:05");
}

TEST_F(KexIOSLibFormatsTest, ParsingNeedsTheExactShape) {
    EXPECT_EQ(KexIOSLib::dateFromDateTimeString("2014-03-01 08:05:09.120"),
              platform::Date{kMorning});
    EXPECT_EQ(KexIOSLib::dateFromDateString("2014-03-01"), platform::Date{1393603200.0});
    EXPECT_EQ(KexIOSLib::dateFromTimeString("08:05"), platform::Date{8 * 3600 + 5 * 60 - 8 * 3600});
    EXPECT_EQ(KexIOSLib::dateFromDateTimeString("2014-03-01 08:05:09"), std::nullopt);
    EXPECT_EQ(KexIOSLib::dateFromDateString("2014/03/01"), std::nullopt);
    EXPECT_EQ(KexIOSLib::dateFromDateString("2014-02-30"), std::nullopt);
    EXPECT_EQ(KexIOSLib::dateFromTimeString("8h05"), std::nullopt);
    EXPECT_EQ(KexIOSLib::dateFromTimeString(""), std::nullopt);
}

TEST_F(KexIOSLibFormatsTest, CalendarQuestionsUseTheLocalZone) {
    platform::setLocalTimeZone("UTC");
    auto c = KexIOSLib::calendarComponents(platform::Date{kMorning});
    EXPECT_EQ(c.year, 2014);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.weekday, 7);  // a Saturday
    EXPECT_EQ(KexIOSLib::beginingOfDay(platform::Date{kMorning}), platform::Date{1393632000.0});
    platform::setLocalTimeZone("Asia/Tokyo");
    EXPECT_EQ(KexIOSLib::beginingOfDay(platform::Date{kMorning}),
              platform::Date{1393632000.0 - 9 * 3600});
}

TEST_F(KexIOSLibFormatsTest, NumberFormattersCutTowardsZero) {
    struct Case {
        Value number;
        const char* r0;
        const char* r2;
        const char* r3;
    } cases[] = {
        {Value(2.999), "2", "2.99", "2.999"},
        {Value(-2.999), "-2", "-2.99", "-2.999"},
        {Value(1.5), "1", "1.50", "1.5"},
        {Value(1.23456), "1", "1.23", "1.234"},
        {Value(1234.5), "1,234", "1,234.50", "1,234.5"},
        {Value(1.13), "1", "1.13", "1.13"},  // no binary residue creeps in
        {Value(1234567), "1,234,567", "1,234,567.00", "1,234,567"},
        {Value(0), "0", "0.00", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KexIOSLib::stringValueFormatted0(c.number), c.r0) << c.number.stringValue();
        EXPECT_EQ(KexIOSLib::stringValueFormatted(c.number), c.r2) << c.number.stringValue();
        EXPECT_EQ(KexIOSLib::stringValueFormatted3(c.number), c.r3) << c.number.stringValue();
    }
    // The separators are the current locale's.
    platform::NumberFormatter::setCurrentLocale("de_DE");
    EXPECT_EQ(KexIOSLib::stringValueFormatted(Value(1234.5)), "1.234,50");
}

TEST_F(KexIOSLibFormatsTest, FormattedNumberStringReadsTheLeadingNumber) {
    EXPECT_EQ(KexIOSLib::formattedNumberString("1234.567"), "1,234.56");
    EXPECT_EQ(KexIOSLib::formattedNumberString("12abc"), "12.00");
    EXPECT_EQ(KexIOSLib::formattedNumberString("-0.019"), "-0.01");
    EXPECT_EQ(KexIOSLib::formattedNumberString("99999999999999999999.999"),
              "99,999,999,999,999,999,999.99");
    EXPECT_EQ(KexIOSLib::formattedNumberString("abc"), "NaN");
    EXPECT_EQ(KexIOSLib::formattedNumberString(""), "NaN");
}

TEST_F(KexIOSLibFormatsTest, DecimalArithmeticIsExact) {
    EXPECT_EQ(KexIOSLib::decimalResultOfAdding(Value(0.1), Value(0.2)).string(), "0.3");
    EXPECT_EQ(KexIOSLib::decimalResultOfSubstracting(Value(1), Value(0.9)).string(), "0.1");
    EXPECT_EQ(KexIOSLib::decimalResultOfMultiplying(Value(19.99), Value(3)).string(), "59.97");
    EXPECT_EQ(KexIOSLib::decimalResultOfAdding(Value("12.5"), Value(1)).string(), "13.5");
    EXPECT_TRUE(KexIOSLib::decimalResultOfAdding(Value("x"), Value(1)).isNaN());

    auto d = [](const char* text) { return *DecimalNumber::fromString(text); };
    EXPECT_EQ(KexIOSLib::decimalNumberByFlooring(d("2.7")).string(), "2");
    EXPECT_EQ(KexIOSLib::decimalNumberByFlooring(d("-2.1")).string(), "-3");
    EXPECT_EQ(KexIOSLib::decimalNumberByFlooring(d("5")).string(), "5");
    EXPECT_EQ(KexIOSLib::decimalNumberByAddingOne(d("-0.5")).string(), "0.5");
    EXPECT_EQ(KexIOSLib::decimalNumberByTurningNegative(d("3.25")).string(), "-3.25");
    EXPECT_EQ(KexIOSLib::roundingAccordingToBehavior(d("1.23455"), KexIOSLib::scale4RoundHandler())
                  .string(),
              "1.2346");
    EXPECT_EQ(KexIOSLib::roundingAccordingToBehavior(d("-1.23455"), KexIOSLib::scale4RoundHandler())
                  .string(),
              "-1.2346");
    EXPECT_EQ(KexIOSLib::roundingAccordingToBehavior(d("1.23454"), KexIOSLib::scale4RoundHandler())
                  .string(),
              "1.2345");
}

TEST_F(KexIOSLibFormatsTest, GreaterOrEqualComparesAcrossKinds) {
    EXPECT_TRUE(KexIOSLib::isGTEQ(Value(2), Value(2.0)));
    EXPECT_TRUE(KexIOSLib::isGTEQ(Value(2.5), Value(2)));
    EXPECT_FALSE(KexIOSLib::isGTEQ(Value(1.999), Value(2)));
    EXPECT_TRUE(KexIOSLib::isGTEQ(Value(-1), Value(-1.5)));
    // Beyond double precision, decimals still tell these apart.
    EXPECT_FALSE(KexIOSLib::isGTEQ(Value(9007199254740992LL), Value(9007199254740993LL)));
}

TEST_F(KexIOSLibFormatsTest, TextHelpers) {
    for (const auto& [text, digest] : testing_support::kMd5Vectors) {
        EXPECT_EQ(KexIOSLib::MD5String(text), digest) << text;
    }
    // A NUL inside does not end the text.
    EXPECT_EQ(KexIOSLib::MD5String(std::string_view("a\0b", 3)),
              "70350f6027bce3713f6b76473084309b");

    EXPECT_TRUE(KexIOSLib::isNumber(""));
    EXPECT_TRUE(KexIOSLib::isNumber("0123456789"));
    for (const char* text : {"12a", "-1", "1.5", " 1", "１"}) {
        EXPECT_FALSE(KexIOSLib::isNumber(text)) << text;
    }

    EXPECT_EQ(KexIOSLib::encodedURLString("a b&中"), "a%20b%26%E4%B8%AD");
    EXPECT_EQ(KexIOSLib::encodedURLString("!*'();:@&=+$,/?%#[]"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(KexIOSLib::encodedURLString("Az09-._~"), "Az09-._~");

    EXPECT_EQ(KexIOSLib::stringFromInt(-42), "-42");
    EXPECT_EQ(KexIOSLib::stringFromInt(0), "0");

    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string id = KexIOSLib::UUID();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[23], '-');
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(KexIOSLibFormatsTest, DataAsUTF8) {
    std::string chinese = "你好";
    platform::Bytes ok(chinese.begin(), chinese.end());
    EXPECT_EQ(KexIOSLib::UTF8String(ok), "你好");
    EXPECT_EQ(KexIOSLib::UTF8String({}), "");
    EXPECT_EQ(KexIOSLib::UTF8String({0xE4, 0xBD}), std::nullopt);  // cut mid-character
    EXPECT_EQ(KexIOSLib::UTF8String({0xFF, 0x41}), std::nullopt);
}

}  // namespace
