#include <gtest/gtest.h>

#include "KexIOSLib/base/KexIOSLibDictionary.h"

using KexIOSLib::PairPtr;
using platform::Value;

namespace {

// A decoded reply as the servers send it: texts, numbers, numbers as texts, JSON null and
// nested containers.
Value reply() {
    auto parsed = Value::fromJSON(R"({
        "name": "张三", "count": 7, "price": 2.5, "pageNo": "12", "flag": true,
        "yes": "YES", "nothing": null, "list": [1, 2], "obj": {"a": 1}, "nullText": "null",
        "neg": "-3abc", "zero": 0
    })");
    return parsed ? *parsed : Value();
}

}  // namespace

TEST(KexIOSLibDictionaryTest, IntegerReadsFollowTheDefaultRules) {
    Value d = reply();
    struct Case {
        const char* key;
        std::int64_t expected;
    } cases[] = {
        {"missing", -1}, {"nothing", -1}, {"pageNo", 12},  {"count", 7},
        {"price", 2},    {"flag", 1},     {"neg", -3},     {"list", -1},
        {"obj", -1},     {"zero", 0},     {"nullText", 0},  // a text that is not a number reads as
                                                            // 0, not as missing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KexIOSLib::integer(d, c.key), c.expected) << c.key;
    }
    EXPECT_EQ(KexIOSLib::integer(d, "missing", 5), 5);
    EXPECT_EQ(KexIOSLib::integer(d, "nothing", 9), 9);
    EXPECT_EQ(KexIOSLib::integer(d, "pageNo", 9), 12);
    // A receiver that is not a dictionary has no keys.
    EXPECT_EQ(KexIOSLib::integer(Value("text"), "count"), -1);
    EXPECT_EQ(KexIOSLib::integer(Value(), "count"), -1);
}

TEST(KexIOSLibDictionaryTest, BooleanReadsDefaultToNoForMissingAndNull) {
    Value d = reply();
    EXPECT_FALSE(KexIOSLib::boolean(d, "missing"));
    EXPECT_FALSE(KexIOSLib::boolean(d, "nothing"));
    EXPECT_TRUE(KexIOSLib::boolean(d, "missing", true));
    EXPECT_TRUE(KexIOSLib::boolean(d, "nothing", true));
    EXPECT_TRUE(KexIOSLib::boolean(d, "flag"));
    EXPECT_TRUE(KexIOSLib::boolean(d, "yes"));
    EXPECT_TRUE(KexIOSLib::boolean(d, "count"));
    EXPECT_FALSE(KexIOSLib::boolean(d, "zero", true));
    EXPECT_FALSE(KexIOSLib::boolean(d, "name", true));
    EXPECT_TRUE(KexIOSLib::boolean(d, "list", true));  // no boolean reading: the default
}

TEST(KexIOSLibDictionaryTest, StringAndNumberReads) {
    Value d = reply();
    EXPECT_EQ(KexIOSLib::string(d, "name"), "张三");
    EXPECT_EQ(KexIOSLib::string(d, "missing"), std::nullopt);
    EXPECT_EQ(KexIOSLib::string(d, "nothing"), std::nullopt);
    EXPECT_EQ(KexIOSLib::string(d, "count"), "7");
    EXPECT_EQ(KexIOSLib::string(d, "price"), "2.5");
    EXPECT_EQ(KexIOSLib::string(d, "nullText"), "null");  // a text, not JSON null
    EXPECT_EQ(KexIOSLib::string(d, "list"), std::nullopt);
    EXPECT_EQ(KexIOSLib::string(d, "nothing", "none"), "none");
    EXPECT_EQ(KexIOSLib::string(d, "obj", "none"), "none");

    EXPECT_EQ(KexIOSLib::number(d, "count"), Value(7));
    EXPECT_EQ(KexIOSLib::number(d, "pageNo"), Value(12));
    EXPECT_TRUE(KexIOSLib::number(d, "pageNo")->isInteger());
    EXPECT_EQ(KexIOSLib::number(d, "missing"), std::nullopt);
    EXPECT_EQ(KexIOSLib::number(d, "nothing"), std::nullopt);
    EXPECT_EQ(KexIOSLib::number(d, "nothing", Value(4)), Value(4));
    auto fromText = KexIOSLib::number(Value::dictionary({{"v", " 1.25kg"}}), "v");
    ASSERT_TRUE(fromText);
    EXPECT_TRUE(fromText->isDouble());
    EXPECT_DOUBLE_EQ(fromText->doubleValue(), 1.25);

    EXPECT_EQ(KexIOSLib::objectForKey(d, "nothing", Value("dflt")), Value("dflt"));
    EXPECT_EQ(KexIOSLib::objectForKey(d, "missing", Value("dflt")), Value("dflt"));
    EXPECT_EQ(KexIOSLib::objectForKey(d, "list", Value()), Value::array({1, 2}));
}

TEST(KexIOSLibDictionaryTest, StringsForKeysKeepsOrderAndBlanksNulls) {
    Value d = reply();
    EXPECT_EQ(KexIOSLib::stringsForKeys(d, {"count", "nothing", "name", "missing"}),
              (std::vector<std::string>{"7", "", "张三", ""}));
    EXPECT_TRUE(KexIOSLib::stringsForKeys(d, {}).empty());
}

TEST(KexIOSLibDictionaryTest, EntriesTellMissingFromNull) {
    Value d = reply();
    EXPECT_EQ(KexIOSLib::entry(d, "missing"), nullptr);

    PairPtr nullEntry = KexIOSLib::entry(d, "nothing");
    ASSERT_NE(nullEntry, nullptr);
    EXPECT_EQ(std::get<Value>(nullEntry->car()), Value("nothing"));
    EXPECT_TRUE(nullEntry->hasCdr(KexIOSLib::Pair::Kind::Null));

    PairPtr withDefault = KexIOSLib::entry(d, "missing", Value("ignored"));
    ASSERT_NE(withDefault, nullptr);
    EXPECT_EQ(std::get<Value>(withDefault->car()), Value("missing"));
    EXPECT_TRUE(KexIOSLib::isAbsent(withDefault->cdr()));

    PairPtr count = KexIOSLib::entry(d, "count", Value("ignored"));
    EXPECT_EQ(count->cdrInt(), 7);
    EXPECT_EQ(count->description(), "Pair<count,7>");
}

TEST(KexIOSLibDictionaryTest, PresenceAndEqualityChecks) {
    Value d = reply();
    EXPECT_TRUE(KexIOSLib::nullAtKey(d, "missing"));
    EXPECT_TRUE(KexIOSLib::nullAtKey(d, "nothing"));
    EXPECT_FALSE(KexIOSLib::nullAtKey(d, "nullText"));
    EXPECT_TRUE(KexIOSLib::notNullAtKey(d, "zero"));
    EXPECT_FALSE(KexIOSLib::notNullAtKey(d, "nothing"));

    EXPECT_TRUE(KexIOSLib::hasString(d, "张三", "name"));
    EXPECT_FALSE(KexIOSLib::hasString(d, "7", "count"));  // a number is not that text
    EXPECT_FALSE(KexIOSLib::hasString(d, "", "missing"));

    EXPECT_TRUE(KexIOSLib::hasValue(d, Value(7), "count"));
    EXPECT_TRUE(KexIOSLib::hasValue(d, Value(7.0), "count"));
    EXPECT_TRUE(KexIOSLib::hasValue(d, Value::null(), "nothing"));
    EXPECT_FALSE(KexIOSLib::hasValue(d, Value(), "missing"));
    EXPECT_FALSE(KexIOSLib::hasValue(d, Value("12"), "count"));
}
