#include <gtest/gtest.h>
#include <pthread.h>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

using platform::JSONStyle;
using platform::Value;

namespace {

Value parse(std::string_view text) {
    std::string error;
    auto v = Value::fromJSON(text, &error);
    EXPECT_TRUE(v.has_value()) << text << ": " << error;
    return v ? *v : Value();
}

std::string nested(int depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// Runs work on a thread with a deliberately small stack, so that recursion which grows with
// nesting shows up as a crash here rather than in the field.
void runOnSmallStack(std::size_t stackBytes, std::function<void()> work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST(FoundationJson, ReadsEveryKindAndKeepsObjectOrder) {
    Value v = parse(R"({"z":1,"a":[true,false,null],"m":{"y":"s","b":2.5},"e":{},"l":[]})");
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(v.dictionaryEntries()->keys(), (std::vector<std::string>{"z", "a", "m", "e", "l"}));
    EXPECT_EQ(v["m"].dictionaryEntries()->keys(), (std::vector<std::string>{"y", "b"}));
    EXPECT_TRUE(v["z"].isInteger());
    EXPECT_TRUE(v["a"][0].isBool());
    EXPECT_TRUE(v["a"][0].boolValue());
    EXPECT_TRUE(v["a"][2].isNull());
    EXPECT_TRUE(v["m"]["b"].isDouble());
    EXPECT_TRUE(v["e"].isDictionary());
    EXPECT_TRUE(v["l"].isArray());
    // Written back in the same order, byte for byte.
    EXPECT_EQ(v.toJSON(), R"({"z":1,"a":[true,false,null],"m":{"y":"s","b":2.5},"e":{},"l":[]})");
}

TEST(FoundationJson, RepeatedKeyKeepsFirstPositionAndLastValue) {
    Value v = parse(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(v.toJSON(), R"({"a":3,"b":2})");
}

TEST(FoundationJson, LargeObjectsKeepEveryKeyFindable) {
    // Enough keys for the dictionary's lookup index to be built and to grow many times while
    // the parser fills it, with repeats spread through.
    constexpr int kKeys = 3000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) {
        if (i) text += ",";
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
        if (i % 500 == 499) text += ",\"k" + std::to_string(i / 2) + "\":-1";
    }
    text += "}";
    Value v = parse(text);
    ASSERT_EQ(v.size(), std::size_t{kKeys});
    for (int i = 0; i < kKeys; ++i) {
        std::string key = "k" + std::to_string(i);
        bool repeated = false;
        for (int r = 499; r < kKeys; r += 500) repeated = repeated || i == r / 2;
        ASSERT_EQ(v[key].intValue(), repeated ? -1 : i) << key;
    }
    EXPECT_EQ(v.dictionaryEntries()->keys()[kKeys - 1], "k" + std::to_string(kKeys - 1));
    EXPECT_TRUE(v["k" + std::to_string(kKeys)].isAbsent());
}

TEST(FoundationJson, IntegersStayIntegersAndDoublesStayDoubles) {
    struct Case {
        const char* text;
        Value::Type type;
        const char* writtenBack;
    };
    const Case cases[] = {
        {"0", Value::Type::Integer, "0"},
        {"-17", Value::Type::Integer, "-17"},
        {"9223372036854775807", Value::Type::Integer, "9223372036854775807"},
        {"-9223372036854775808", Value::Type::Integer, "-9223372036854775808"},
        // Past int64: a double, written in its shortest exact form.
        {"9223372036854775808", Value::Type::Double, "9223372036854775808.0"},
        {"18446744073709551615", Value::Type::Double, "18446744073709551616.0"},
        {"123456789012345678901234567890", Value::Type::Double, "1.2345678901234568e+29"},
        {"1.0", Value::Type::Double, "1.0"},
        {"2e3", Value::Type::Double, "2000.0"},
        {"0.1", Value::Type::Double, "0.1"},
        {"-0.5", Value::Type::Double, "-0.5"},
        {"-0.0", Value::Type::Double, "-0.0"},
        {"1e300", Value::Type::Double, "1e+300"},
        {"1.7e9", Value::Type::Double, "1700000000.0"},
        {"-4e15", Value::Type::Double, "-4000000000000000.0"},
        {"5e-324", Value::Type::Double, "5e-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Value v = parse(c.text);
        EXPECT_EQ(v.type(), c.type);
        EXPECT_EQ(v.toJSON(), c.writtenBack);
        Value again = parse(v.toJSON());
        EXPECT_EQ(again.type(), c.type);
        EXPECT_EQ(again, v);
    }
    EXPECT_EQ(parse("9223372036854775807").intValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse("-9223372036854775808").intValue(), std::numeric_limits<std::int64_t>::min());
}

#if defined(__SSE2__)
TEST(FoundationJson, SubnormalsSurviveWhenTheFpuReadsThemAsZero) {
    // Some libraries the program loads (SoundTouch, built with -ffast-math) switch the FPU to
    // flush subnormals and read them as zero; writing must not turn one into 0 then.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);  // denormals-are-zero, flush-to-zero
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double smallest = 2.2250738585072009e-308;  // the largest subnormal
    std::string tinyJSON = Value(tiny).toJSON();
    std::string smallestJSON = Value(smallest).toJSON();
    std::string tinyText = Value(tiny).stringValue();
    _mm_setcsr(saved);
    EXPECT_EQ(tinyJSON, "5e-324");
    EXPECT_EQ(smallestJSON, "2.225073858507201e-308");
    EXPECT_EQ(tinyText, "5e-324");
}
#endif

TEST(FoundationJson, DoublesWriteInShortestRoundTripForm) {
    const double values[] = {0.1,
                             1.0 / 3,
                             2.0 / 3,
                             1e-7,
                             123456.789,
                             1.7976931348623157e308,
                             -2.2250738585072014e-308,
                             0.30000000000000004};
    for (double d : values) {
        std::string text = Value(d).toJSON();
        SCOPED_TRACE(text);
        Value back = parse(text);
        ASSERT_TRUE(back.isDouble());
        EXPECT_EQ(back.doubleValue(), d);  // exactly, bit for bit
    }
    EXPECT_EQ(Value(1.0 / 3).toJSON(), "0.3333333333333333");
    EXPECT_EQ(Value(0.1 + 0.2).toJSON(), "0.30000000000000004");
}

TEST(FoundationJson, UnicodeEscapesAndRawUTF8) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u4e2d\u6587")", "中文"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // surrogate pair -> one code point
        {R"("\uD834\uDD1E")", "\xF0\x9D\x84\x9E"},
        {"\"中文 😀\"", "中文 😀"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0000x")", std::string("\0x", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Value v = parse(c.json);
        ASSERT_TRUE(v.isString());
        EXPECT_EQ(*v.string(), c.text);
        // Writing keeps UTF-8 as it is and reads back to the same text.
        EXPECT_EQ(*parse(v.toJSON()).string(), c.text);
    }
    EXPECT_EQ(Value("中文 😀").toJSON(), "\"中文 😀\"");
}

TEST(FoundationJson, WritingEscapesControlCharactersAndReplacesInvalidUTF8) {
    EXPECT_EQ(Value(std::string("a\"b\\c\n\t\x01\x1f\x7f", 10)).toJSON(),
              R"("a\"b\\c\n\t\u0001\u001f\u007f")");
    EXPECT_EQ(Value(std::string("\0", 1)).toJSON(), R"("\u0000")");
    EXPECT_EQ(Value("/").toJSON(), R"("/")");
    // Bytes that are not UTF-8 cannot travel in JSON: each becomes U+FFFD, valid UTF-8 around
    // them is kept, and the output always reads back.
    std::string bad = "ok\xFF\xC3(\xED\xA0\x80\xF4\x90\x80\x80\xC3\xA9";
    std::string written = Value(bad).toJSON();
    Value back = parse(written);
    ASSERT_TRUE(back.isString());
    EXPECT_EQ(back.string()->substr(0, 2), "ok");
    EXPECT_NE(back.string()->find("(\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(back.string()->substr(back.string()->size() - 2), "\xC3\xA9");
    EXPECT_EQ(back.string()->find('\xFF'), std::string::npos);
}

TEST(FoundationJson, NonJSONKindsHaveFixedForms) {
    Value v;
    v.set("absent", Value())
        .set("nan", std::nan(""))
        .set("inf", std::numeric_limits<double>::infinity())
        .set("ninf", -std::numeric_limits<double>::infinity())
        .set("date", platform::Date{1700000000})
        .set("fracDate", platform::Date{1700000000.25})
        .set("bytes", platform::Bytes{'f', 'o', 'o', 'b'});
    EXPECT_EQ(v.toJSON(), R"({"absent":null,"nan":null,"inf":null,"ninf":null,"date":1700000000,)"
                          R"("fracDate":1700000000.25,"bytes":"Zm9vYg=="})");
    EXPECT_EQ(Value().toJSON(), "null");
}

TEST(FoundationJson, BytesAreStandardBase64) {
    // The test vectors of RFC 4648, plus bytes that use '+' and '/'.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [raw, encoded] : cases) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(Value(platform::Bytes(raw.begin(), raw.end())).toJSON(), "\"" + encoded + "\"");
    }
}

TEST(FoundationJson, PrettyStyleIndents) {
    Value v = parse(R"({"a":1,"b":[true,{"c":"d"}],"e":[],"f":{}})");
    EXPECT_EQ(v.toJSON(JSONStyle::Pretty),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": [\n"
              "    true,\n"
              "    {\n"
              "      \"c\": \"d\"\n"
              "    }\n"
              "  ],\n"
              "  \"e\": [],\n"
              "  \"f\": {}\n"
              "}");
    EXPECT_EQ(parse(v.toJSON(JSONStyle::Pretty)).toJSON(), v.toJSON());
}

TEST(FoundationJson, MalformedInputIsAnErrorWithAMessage) {
    const std::string cases[] = {
        "",
        "   ",
        "[1,2",
        "{\"a\":1",
        "{\"a\":1,}",
        "[1,]",
        "{\"a\" 1}",
        "{a:1}",
        "tru",
        "nul",
        "\"abc",
        "[1] x",
        "1 2",
        "{} {}",
        "01",
        "-",
        "1.",
        ".5",
        "NaN",
        "Infinity",
        "'a'",
        "[1,2]]",
        "\"tab\there\"",         // raw control character inside a string
        "\"\xFF\"",              // invalid UTF-8 byte
        "\"\xC3\"",              // truncated sequence
        "\"\xC0\xAF\"",          // overlong form
        "\"\xED\xA0\x80\"",      // surrogate encoded in UTF-8
        "\"\xF4\x90\x80\x80\"",  // past U+10FFFF
        R"("\ud800")",           // lone high surrogate escape
        R"("\udc00")",           // lone low surrogate escape
        R"("\ud800\u0041")",     // high surrogate followed by a non-surrogate
        R"("\ud800x")",
        R"("\u12")",
        R"("\x41")",
        "/* comment */ 1",
        std::string("[1,\0 2]", 7),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        auto v = Value::fromJSON(text, &error);
        EXPECT_FALSE(v.has_value());
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    }
    // Without a place for the message it is still just nullopt.
    EXPECT_FALSE(Value::fromJSON("[", nullptr).has_value());
}

TEST(FoundationJson, NestingIsBoundedAndVeryDeepInputFailsCleanly) {
    const int max = Value::kMaxJSONDepth;
    Value deepest = parse(nested(max, "[", "1", "]"));
    EXPECT_TRUE(deepest.isArray());
    parse(nested(max, "{\"k\":", "1", "}"));

    struct Case {
        std::string text;
    };
    const Case cases[] = {
        {nested(max + 1, "[", "", "]")},     {nested(max + 1, "{\"k\":", "1", "}")},
        {nested(100000, "[", "", "")},       {nested(100000, "[", "", "]")},
        {nested(100000, "{\"a\":", "", "")}, {nested(50000, "[{\"a\":", "", "")},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Value::fromJSON(c.text, &error).has_value());
        EXPECT_NE(error.find("nesting deeper than"), std::string::npos) << error;
    }
}

TEST(FoundationJson, DeepestAllowedValueIsHandledOnASmallStack) {
    // 256 KiB is far below a thread's usual stack (8 MiB); every recursive path over a Value
    // of the deepest allowed nesting (writing, archiving, comparing, destroying) must fit in it.
    // Sanitizer builds (any of them) have much larger frames, so they get more room.
    std::size_t stack = 256 * 1024;
#if defined(PELMAR_SANITIZED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    stack *= 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    stack *= 8;
#endif
#endif
    bool done = false;
    runOnSmallStack(stack, [&] {
        const int max = Value::kMaxJSONDepth;
        // Mixed arrays and dictionaries, max levels in all.
        std::string text = nested(max / 2, "{\"k\":[", "1", "]}");
        auto v = Value::fromJSON(text);
        if (!v) return;
        std::string written = v->toJSON();
        auto back = Value::fromJSON(written);
        auto archived = platform::KeyedArchiver::unarchive(platform::KeyedArchiver::archive(*v));
        done = back && archived && *back == *v && *archived == *v && written == text;
    });
    EXPECT_TRUE(done);
}

TEST(FoundationJson, WholeValueRoundTrip) {
    std::string text =
        R"({"id":42,"name":"张三","score":98.5,"tags":["a","b"],"ok":true,"none":null,)"
        R"("nested":{"list":[1,2.25,{"x":-1}],"empty":""}})";
    Value v = parse(text);
    EXPECT_EQ(v.toJSON(), text);
    EXPECT_EQ(parse(v.toJSON(JSONStyle::Pretty)), v);
}
