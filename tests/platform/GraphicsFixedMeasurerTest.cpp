#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "testing/FixedTextMeasurer.h"

using namespace platform::graphics;

TEST(GraphicsFixedMeasurer, FollowsItsDocumentedRules) {
    testing::FixedTextMeasurer m;
    Font font("HelveticaNeue", 10);  // ASCII 5 wide, others 10, lines 12.5
    struct Case {
        const char* text;
        Size constraint;
        LineBreakMode mode;
        Size expected;
    } cases[] = {
        {"", {100, kUnlimited}, LineBreakMode::WordWrap, {0, 0}},
        {"abcd", {100, kUnlimited}, LineBreakMode::WordWrap, {20, 13}},
        {"你好", {100, kUnlimited}, LineBreakMode::WordWrap, {20, 13}},
        // "aaaa bbbb" is 45 wide: at 30 the second word moves down.
        {"aaaa bbbb", {30, kUnlimited}, LineBreakMode::WordWrap, {25, 25}},
        {"aaaa bbbb", {30, kUnlimited}, LineBreakMode::CharWrap, {30, 25}},
        {"aaaaaaaaaa", {30, kUnlimited}, LineBreakMode::WordWrap, {30, 25}},
        {"aaaa bbbb cccc dddd", {30, 26}, LineBreakMode::TailTruncation, {25, 25}},
        {"aaaa bbbb cccc dddd", {30, 5}, LineBreakMode::WordWrap, {25, 13}},
        {"aaaa bbbb cccc dddd", {30, kUnlimited}, LineBreakMode::MiddleTruncation, {30, 13}},
        {"ab\ncdef", {100, kUnlimited}, LineBreakMode::WordWrap, {20, 25}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.measure(c.text, font, c.constraint, c.mode), c.expected) << c.text;
    }
    EXPECT_EQ(m.lineHeight(font), 12.5);
}

TEST(GraphicsFixedMeasurer, InstalledItDrivesFontLineHeight) {
    TextMeasurer::setCurrent(std::make_shared<testing::FixedTextMeasurer>());
    EXPECT_EQ(Font("ArialMT", 16).lineHeight(), 20);
    EXPECT_EQ(TextMeasurer::current()->measureLine("abc", Font("ArialMT", 16)), (Size{24, 20}));
    TextMeasurer::setCurrent(nullptr);
}
