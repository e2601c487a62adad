#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using platform::Value;

TEST(Value, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    Value v;
    v.set("b", 1).set("a", "x").set("c", nullptr);
    v.set("b", 2);
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(v.dictionaryEntries()->keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(v["b"].intValue(), 2);
    EXPECT_TRUE(v["c"].isNull());
    EXPECT_TRUE(v["missing"].isAbsent());
    EXPECT_TRUE(v["b"]["deeper"].isAbsent());
}

TEST(Value, LargeDictionaryLookupSurvivesCopiesAndRemovals) {
    Value v;
    for (int i = 0; i < 100; ++i) v.set("k" + std::to_string(i), i);
    Value copy = v;
    v.remove("k50");
    copy.set("k10", "changed");
    EXPECT_TRUE(v["k50"].isAbsent());
    EXPECT_EQ(copy["k50"].intValue(), 50);
    EXPECT_EQ(v["k10"].intValue(), 10);
    EXPECT_EQ(copy["k10"].stringValue(), "changed");
    EXPECT_EQ(v["k99"].intValue(), 99);
    EXPECT_EQ(v.size(), 99u);
}

TEST(Value, ConvertingReadersFollowThePlatformRules) {
    struct Case {
        Value value;
        bool b;
        std::int64_t i;
        double d;
        std::string s;
    };
    const Case cases[] = {
        {Value("12abc"), true, 12, 12, "12abc"},
        {Value("  -7.5"), true, -7, -7.5, "  -7.5"},
        {Value("yes"), true, 0, 0, "yes"},
        {Value("0"), false, 0, 0, "0"},
        {Value(""), false, 0, 0, ""},
        {Value(3), true, 3, 3, "3"},
        {Value(2.5), true, 2, 2.5, "2.5"},
        {Value(0.1), true, 0, 0.1, "0.1"},
        {Value(true), true, 1, 1, "1"},
        {Value(nullptr), false, 0, 0, ""},
        {Value(), false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.intValue(), c.i);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
        EXPECT_EQ(c.value.stringValue(), c.s);
    }
}

TEST(Value, CopiesAreIndependent) {
    Value a = Value::array({1, "two"});
    Value b = a;
    b.append(3);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(a, Value::array({1, "two"}));
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_FALSE(Value("1") == Value(1));
}
