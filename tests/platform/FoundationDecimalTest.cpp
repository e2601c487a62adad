#include <gtest/gtest.h>

#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Value.h"

using platform::DecimalNumber;
using platform::NumberFormatter;
using Mode = DecimalNumber::RoundingMode;

namespace {
DecimalNumber dec(const char* text) {
    auto d = DecimalNumber::fromString(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d ? *d : DecimalNumber::notANumber();
}
}  // namespace

TEST(FoundationDecimalTest, ReadsAndWritesPlainNotation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},
        {"-0.000", "0"},
        {"12.50", "12.5"},
        {"+3", "3"},
        {"3e-2", "0.03"},
        {"1.5E3", "1500"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-0.0012", "-0.0012"},
        {"00012", "12"},
        {"123456789012345678901234567890.123", "123456789012345678901234567890.123"},
    };
    for (const auto& c : cases) EXPECT_EQ(dec(c.in).string(), c.out) << c.in;
    for (const char* bad : {"", "-", ".", "1.2.3", "12a", "e5", "1e", " 1"}) {
        EXPECT_EQ(DecimalNumber::fromString(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(DecimalNumber::fromDouble(0.1).string(), "0.1");
    EXPECT_EQ(DecimalNumber::fromDouble(-2.999).string(), "-2.999");
    EXPECT_TRUE(DecimalNumber::fromDouble(1.0 / 0.0).isNaN());
    EXPECT_EQ(DecimalNumber::fromInteger(INT64_MIN).string(), "-9223372036854775808");
}

TEST(FoundationDecimalTest, RoundingModes) {
    struct Case {
        const char* in;
        int scale;
        Mode mode;
        const char* out;
    } cases[] = {
        {"2.5", 0, Mode::Plain, "3"},      {"-2.5", 0, Mode::Plain, "-3"},
        {"2.5", 0, Mode::Bankers, "2"},    {"3.5", 0, Mode::Bankers, "4"},
        {"2.51", 0, Mode::Bankers, "3"},   {"-2.1", 0, Mode::Down, "-3"},
        {"2.9", 0, Mode::Down, "2"},       {"2.1", 0, Mode::Up, "3"},
        {"-2.9", 0, Mode::Up, "-2"},       {"1.23456", 4, Mode::Plain, "1.2346"},
        {"1250", -2, Mode::Plain, "1300"}, {"7", 2, Mode::Plain, "7"},
        {"0.0000001", 0, Mode::Up, "1"},   {"-0.0000001", 0, Mode::Down, "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(c.in).rounding(c.scale, c.mode).string(), c.out) << c.in << " " << c.scale;
    }
}

TEST(FoundationDecimalTest, ArithmeticKeepsThirtyEightDigitsAndFlagsOverflow) {
    EXPECT_EQ(dec("0.1").adding(dec("0.2")), dec("0.3"));
    EXPECT_EQ(dec("1e20").adding(dec("1e-10")).string(), "100000000000000000000.0000000001");
    DecimalNumber big = dec("99999999999999999999999999999999999999");  // 38 nines
    EXPECT_EQ(big.adding(DecimalNumber::one()).string(), "100000000000000000000000000000000000000");
    // (10^38 - 1)^2 = 10^76 - 2 * 10^38 + 1: 37 nines, an 8, then digits below the precision.
    std::string square = "9." + std::string(36, '9') + "8e75";
    EXPECT_EQ(big.multiplying(big), dec(square.c_str()));
    EXPECT_EQ(big.multiplying(dec("-1")).string(), "-" + std::string(38, '9'));
    EXPECT_EQ(dec("1.05").multiplying(dec("0.5")).string(), "0.525");
    EXPECT_TRUE(dec("1e100").multiplying(dec("1e100")).isNaN());
    EXPECT_TRUE(DecimalNumber::notANumber().adding(DecimalNumber::one()).isNaN());
    EXPECT_EQ(dec("1.5").subtracting(dec("2")).string(), "-0.5");
    EXPECT_LT(dec("-1").compare(dec("0.5")), 0);
    EXPECT_GT(dec("1e-30").compare(DecimalNumber()), 0);
    EXPECT_EQ(dec("12.75").int64Value(), 12);
    EXPECT_EQ(dec("-12.75").int64Value(), -12);
    EXPECT_DOUBLE_EQ(dec("12.75").doubleValue(), 12.75);
}

TEST(FoundationDecimalTest, FormatterStylesAndLocales) {
    NumberFormatter plain;
    plain.setLocale("en_US");
    EXPECT_EQ(plain.format(1234.56), "1235");  // no fraction digits, half-even by default
    plain.setMaximumFractionDigits(1);
    EXPECT_EQ(plain.format(1234.56), "1234.6");

    NumberFormatter grouped;
    grouped.setLocale("en_US");
    grouped.setNumberStyle(NumberFormatter::Style::Decimal);
    EXPECT_EQ(grouped.maximumFractionDigits(), 3);
    EXPECT_EQ(grouped.format(1234567.8912), "1,234,567.891");
    grouped.setRoundingMode(NumberFormatter::RoundingMode::Up);
    EXPECT_EQ(grouped.format(1234567.8912), "1,234,567.892");
    EXPECT_EQ(grouped.format(dec("12345678901234567890.1234")), "12,345,678,901,234,567,890.124");
    EXPECT_EQ(grouped.format(platform::Value("2.5")), "2.5");
    grouped.setLocale("de_DE");
    EXPECT_EQ(grouped.format(std::int64_t{1234567}), "1.234.567");
    EXPECT_EQ(grouped.format(DecimalNumber::notANumber()), "NaN");
}
