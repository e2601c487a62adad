// How the entity fills read a reply entry's values: each value form against every kind of
// value a server may send in its place (missing, null, the text "null", numbers as texts,
// texts with trailing junk, out-of-range numbers, lists and objects).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "DataStore/Entity/EntityObject.h"
#include "platform/foundation/Value.h"

using datastore::EntityObject;
using platform::Value;

namespace {

Value entryWith(const Value& v) {
    Value entry = Value::dictionary({{"other", 1}});
    if (!v.isAbsent()) entry.set("k", v);
    return entry;
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(DataStoreEntityValues, IntFormReadsAnyValueAsA32BitInteger) {
    struct Case {
        const char* what;
        Value value;
        std::int32_t expected;
    } cases[] = {
        {"missing", Value(), 0},
        {"null", Value::null(), 0},
        {"integer", Value(1024), 1024},
        {"negative", Value(-7), -7},
        {"numeric text", Value("1024"), 1024},
        {"text with junk", Value("12abc"), 12},
        {"text without digits", Value("abc"), 0},
        {"the text null", Value("null"), 0},
        {"double truncates", Value(3.9), 3},
        {"bool", Value(true), 1},
        {"too large", Value(std::int64_t{1} << 40), kMax},
        {"too small", Value(-(std::int64_t{1} << 40)), kMin},
        {"huge double", Value(1e300), kMax},
        {"huge text", Value("99999999999"), kMax},
        {"list", Value::array({1}), 0},
        {"object", Value::dictionary({{"a", 1}}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntityObject::intOf(entryWith(c.value), "k"), c.expected) << c.what;
    }
    // Anything but an object as the entry reads as missing.
    EXPECT_EQ(EntityObject::intOf(Value("k"), "k"), 0);
    EXPECT_EQ(EntityObject::intOf(Value::array({Value::dictionary({{"k", 5}})}), "k"), 0);
}

TEST(DataStoreEntityValues, TextFormsTellMissingFromNull) {
    struct Case {
        const char* what;
        Value value;
        Value text, plainText, present;
        std::string textForm;
    } cases[] = {
        {"missing", Value(), Value(), Value(), Value(""), ""},
        {"null", Value::null(), Value(""), Value(), Value(), ""},
        {"text", Value("链接"), Value("链接"), Value("链接"), Value("链接"), "链接"},
        {"empty text", Value(""), Value(""), Value(""), Value(""), ""},
        {"the text null", Value("null"), Value("null"), Value("null"), Value("null"), "null"},
        {"integer", Value(2013), Value("2013"), Value("2013"), Value("2013"), "2013"},
        {"double", Value(1.5), Value("1.5"), Value("1.5"), Value("1.5"), "1.5"},
        {"list", Value::array({"a"}), Value(), Value(), Value(), ""},
        {"object", Value::dictionary({{"a", "b"}}), Value(), Value(), Value(), ""},
    };
    for (const auto& c : cases) {
        Value entry = entryWith(c.value);
        EXPECT_EQ(EntityObject::textOf(entry, "k"), c.text) << c.what;
        EXPECT_EQ(EntityObject::textOf(entry, "k").type(), c.text.type()) << c.what;
        EXPECT_EQ(EntityObject::plainTextOf(entry, "k").type(), c.plainText.type()) << c.what;
        EXPECT_EQ(EntityObject::plainTextOf(entry, "k"), c.plainText) << c.what;
        EXPECT_EQ(EntityObject::presentOf(entry, "k").type(), c.present.type()) << c.what;
        EXPECT_EQ(EntityObject::presentOf(entry, "k"), c.present) << c.what;
        EXPECT_EQ(EntityObject::textFormOf(entry, "k"), c.textForm) << c.what;
    }
}

TEST(DataStoreEntityValues, PlainNumbersKeepNumbersAndReadOnlyWholeNumericTexts) {
    struct Case {
        const char* what;
        Value value;
        Value expected;
    } cases[] = {
        {"missing", Value(), Value()},
        {"null", Value::null(), Value()},
        {"integer", Value(7), Value(7)},
        {"double", Value(12.5), Value(12.5)},
        {"milliseconds", Value(std::int64_t{1386466867000}), Value(std::int64_t{1386466867000})},
        {"integer text", Value("1386466867000"), Value(std::int64_t{1386466867000})},
        {"decimal text", Value(" 12.50 "), Value(12.5)},
        {"signed text", Value("+3"), Value(3)},
        {"text with junk", Value("12abc"), Value()},
        {"empty text", Value(""), Value()},
        {"the text null", Value("null"), Value()},
        {"not a number", Value("nan"), Value()},
        {"bool", Value(true), Value(1)},
        {"list", Value::array({1}), Value()},
    };
    for (const auto& c : cases) {
        Value got = EntityObject::plainNumberOf(entryWith(c.value), "k");
        EXPECT_EQ(got.type(), c.expected.type()) << c.what;
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

}  // namespace
