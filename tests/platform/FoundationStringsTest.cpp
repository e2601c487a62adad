#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Strings.h"

namespace s = platform::strings;

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
const std::string kReplacement = "\xEF\xBF\xBD";

}  // namespace

TEST(FoundationStrings, PercentEscapeLeavesLegalURLCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"http://h.example/p?a=b&c=d", "http://h.example/p?a=b&c=d"},
        {"a b", "a%20b"},
        {"中", "%E4%B8%AD"},
        {"?name=张三&x=1", "?name=%E5%BC%A0%E4%B8%89&x=1"},
        {kEmoji, "%F0%9F%98%80"},
        // Escapes already present stay single; a lone "%" is left too.
        {"a%20b", "a%20b"},
        {"100%", "100%"},
        // Reserved characters and unreserved marks keep their meaning.
        {";/?:@&=+$,", ";/?:@&=+$,"},
        {"-_.!~*'()", "-_.!~*'()"},
        // Excluded and unwise characters under RFC 2396.
        {"\"<>#", "%22%3C%3E%23"},
        {"[]\\^`{|}", "%5B%5D%5C%5E%60%7B%7C%7D"},
        {std::string("\t\n\x7f\0", 4), "%09%0A%7F%00"},
        {R"({"a":1})", "%7B%22a%22:1%7D"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(s::percentEscape(c.in), c.out);
    }
}

TEST(FoundationStrings, ComponentEscapeKeepsOnlyUnreserved) {
    EXPECT_EQ(s::percentEscapeComponent("&+#%="), "%26%2B%23%25%3D");
    EXPECT_EQ(s::percentEscapeComponent("a b~-._Z9"), "a%20b~-._Z9");
    EXPECT_EQ(s::percentEscapeComponent("/?:@!$'()*,;[]"),
              "%2F%3F%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D");
    EXPECT_EQ(s::percentEscapeComponent("中"), "%E4%B8%AD");
    // A query value taken apart again gives the original text.
    const std::string json = R"({"name":"张 三","q":"a&b=c+d%"})";
    EXPECT_EQ(s::percentDecode(s::percentEscapeComponent(json)), json);
}

TEST(FoundationStrings, PercentDecodeAndItsErrors) {
    EXPECT_EQ(s::percentDecode("a%20b"), "a b");
    EXPECT_EQ(s::percentDecode("%E4%B8%AD%e6%96%87"), "中文");
    EXPECT_EQ(s::percentDecode("a+b"), "a+b");
    EXPECT_EQ(s::percentDecode(""), "");
    const char* bad[] = {"%", "abc%2", "%zz", "%G0", "%E4%B8", "%FF", "%C0%80", "\xff"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(s::percentDecode(text), std::nullopt);
    }
    EXPECT_EQ(s::percentDecodeForm("a+b%2Bc%20d"), "a b+c d");
    EXPECT_EQ(s::percentDecodeForm("%zz+"), std::nullopt);
}

TEST(FoundationStrings, UTF8ValidationAndCounting) {
    struct Case {
        std::string text;
        bool valid;
        std::size_t codePoints;
        std::size_t utf16;
    };
    const Case cases[] = {
        {"", true, 0, 0},
        {"abc", true, 3, 3},
        {"中文", true, 2, 2},
        {kEmoji, true, 1, 2},
        {"a" + kEmoji + "中", true, 3, 4},
        {"\xC3\xA9", true, 1, 1},
        {"\xF4\x8F\xBF\xBF", true, 1, 2},  // U+10FFFF, the last code point
        // Each byte that starts no valid sequence counts as one replacement character.
        {"\xff", false, 1, 1},
        {"\x80", false, 1, 1},
        {"\xC0\x80", false, 2, 2},          // overlong NUL
        {"\xED\xA0\x80", false, 3, 3},      // UTF-16 surrogate written as UTF-8
        {"\xF4\x90\x80\x80", false, 4, 4},  // above U+10FFFF
        {"\xE4\xB8", false, 2, 2},          // cut short
        {"a\xE4\xB8"
         "b",
         false, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(s::isValidUTF8(c.text), c.valid);
        EXPECT_EQ(s::codePointCount(c.text), c.codePoints);
        EXPECT_EQ(s::utf16Length(c.text), c.utf16);
        EXPECT_EQ(s::toUTF16(c.text).size(), c.utf16);
    }
}

TEST(FoundationStrings, UTF16SubstringNeverSplitsACharacter) {
    const std::string text = "a" + kEmoji + "b中";  // units: a=0, emoji=1-2, b=3, 中=4
    struct Case {
        std::size_t start, length;
        std::string out;
    };
    const Case cases[] = {
        {0, 5, text},         {0, 100, text}, {0, std::string::npos, text},
        {0, 1, "a"},          {0, 2, "a"},                  // would end inside the pair
        {0, 3, "a" + kEmoji}, {1, 2, kEmoji}, {2, 2, "b"},  // would start inside the pair
        {4, 1, "中"},         {5, 1, ""},     {50, 3, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "," << c.length);
        std::string out = s::utf16Substring(text, c.start, c.length);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(s::isValidUTF8(out));
    }
    EXPECT_EQ(s::utf16Substring("x\xffy", 0, 2), "x" + kReplacement);
}

TEST(FoundationStrings, UTF16ConversionAndSanitizing) {
    const std::string text = "a中" + kEmoji;
    std::u16string u = s::toUTF16(text);
    EXPECT_EQ(u, (std::u16string{u'a', u'中', 0xD83D, 0xDE00}));
    EXPECT_EQ(s::fromUTF16(u), text);
    // Unpaired surrogates, at the end or followed by a non-surrogate, are replaced.
    EXPECT_EQ(s::fromUTF16(std::u16string{u'x', 0xD83D}), "x" + kReplacement);
    EXPECT_EQ(s::fromUTF16(std::u16string{0xDE00, u'y'}), kReplacement + "y");
    EXPECT_EQ(s::fromUTF16(std::u16string{0xD83D, u'y'}), kReplacement + "y");

    EXPECT_EQ(s::sanitizeUTF8(text), text);
    EXPECT_EQ(s::sanitizeUTF8("a\xff"
                              "b"),
              "a" + kReplacement + "b");
    EXPECT_EQ(s::sanitizeUTF8("\xE4\xB8"), kReplacement + kReplacement);
    EXPECT_TRUE(s::isValidUTF8(s::sanitizeUTF8("\xC0\x80\xED\xA0\x80\xF8")));
}

TEST(FoundationStrings, TrimPrefixSuffixReplaceSplitJoin) {
    EXPECT_EQ(s::trim("  a b \n\t"), "a b");
    EXPECT_EQ(s::trim("\xE3\x80\x80中文\xE3\x80\x80"), "中文");  // ideographic spaces
    EXPECT_EQ(s::trim("\xC2\xA0x\xE2\x80\xA8"), "x");            // no-break space, line separator
    EXPECT_EQ(s::trim(" \r\n "), "");
    EXPECT_EQ(s::trim(""), "");

    EXPECT_TRUE(s::hasPrefix("http://x", "http"));
    EXPECT_FALSE(s::hasPrefix("ht", "http"));
    EXPECT_FALSE(s::hasPrefix("abc", ""));
    EXPECT_TRUE(s::hasSuffix("log.zip", ".zip"));
    EXPECT_FALSE(s::hasSuffix("abc", ""));
    EXPECT_TRUE(s::contains("<session_id>x", "<session_id>"));
    EXPECT_FALSE(s::contains("abc", ""));

    EXPECT_EQ(s::replaceAll("a&amp;b&amp;", "&amp;", "&"), "a&b&");
    EXPECT_EQ(s::replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(s::replaceAll("a b c", " ", ""), "abc");
    EXPECT_EQ(s::replaceAll("abc", "", "x"), "abc");

    using V = std::vector<std::string>;
    EXPECT_EQ(s::split("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(s::split("", ","), (V{""}));
    EXPECT_EQ(s::split("x<s>y<s>", "<s>"), (V{"x", "y", ""}));
    EXPECT_EQ(s::split("abc", ""), (V{"abc"}));
    EXPECT_EQ(s::join(V{"1", "2", "3"}, ","), "1,2,3");
    EXPECT_EQ(s::join(V{}, ","), "");
    EXPECT_EQ(s::join(s::split("a--b--c", "--"), "--"), "a--b--c");
}

TEST(FoundationStrings, CaseMappingAndComparison) {
    EXPECT_EQ(s::toLowerASCII("AbC Ä"), "abc Ä");
    EXPECT_EQ(s::toUpperASCII("abc ä"), "ABC ä");
    EXPECT_EQ(s::toLower("ÄBC Ω"), "äbc ω");
    EXPECT_EQ(s::toUpper("straße"), "STRASSE");
    EXPECT_EQ(s::toUpper("中文abc"), "中文ABC");

    EXPECT_EQ(s::compareCaseInsensitive("Hello", "hELLO"), 0);
    EXPECT_LT(s::compareCaseInsensitive("apple", "Banana"), 0);
    EXPECT_GT(s::compareCaseInsensitive("Zebra", "apple"), 0);
    EXPECT_TRUE(s::equalsIgnoringCase("ÄRGER", "ärger"));
    EXPECT_FALSE(s::equalsIgnoringCase("abc", "abd"));
}

TEST(FoundationStrings, FoldingCaseAndDiacritics) {
    const std::pair<const char*, const char*> cases[] = {
        {"Café", "cafe"},        {"CAFÉ", "cafe"},   {"Ångström", "angstrom"},
        {"naïve Straße", "naive strasse"}, {"资讯 Über", "资讯 uber"}, {"", ""},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(s::foldCaseAndDiacritics(text), folded) << text;
}

TEST(FoundationStrings, LeadingNumbers) {
    struct Case {
        const char* text;
        std::int64_t integer;
        std::int32_t int32;
        double number;
        bool boolean;
    };
    const Case cases[] = {
        {"12abc", 12, 12, 12, true},
        {"  -7.5", -7, -7, -7.5, true},
        {"+3", 3, 3, 3, true},
        {"\t\n42 ", 42, 42, 42, true},
        {"abc", 0, 0, 0, false},
        {"", 0, 0, 0, false},
        {"-", 0, 0, 0, false},
        {"yes", 0, 0, 0, true},
        {"True", 0, 0, 0, true},
        {"no", 0, 0, 0, false},
        {"00", 0, 0, 0, false},
        {"007", 7, 7, 7, true},
        {".5", 0, 0, 0.5, false},
        {"5.", 5, 5, 5, true},
        {"-1.5e3xyz", -1, -1, -1500, true},
        {"2e", 2, 2, 2, true},
        {"1E+2", 1, 1, 100, true},
        {"0x10", 0, 0, 0, false},
        {"inf", 0, 0, 0, false},
        {"99999999999", 99999999999LL, INT32_MAX, 99999999999.0, true},
        {"-99999999999", -99999999999LL, INT32_MIN, -99999999999.0, true},
        {"99999999999999999999", INT64_MAX, INT32_MAX, 1e20, true},
        {"-99999999999999999999", INT64_MIN, INT32_MIN, -1e20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s::leadingInteger(c.text), c.integer);
        EXPECT_EQ(s::leadingInt32(c.text), c.int32);
        EXPECT_DOUBLE_EQ(s::leadingDouble(c.text), c.number);
        EXPECT_EQ(s::leadingBool(c.text), c.boolean);
    }
    EXPECT_EQ(s::leadingDouble("1e999"), INFINITY);
    EXPECT_EQ(s::leadingDouble("-1e999"), -INFINITY);
    EXPECT_EQ(s::leadingDouble("1e-999"), 0.0);
}

TEST(FoundationStrings, GraphemeClustersAreWholeEmojiSequencesFlagsAndAccentedLetters) {
    // Each text is a run of clusters; every byte inside one belongs to its start, and stepping
    // back from the end goes one whole cluster at a time.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                               "\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
    const std::string china = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";  // 🇨🇳
    const std::string usa = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";    // 🇺🇸
    const std::string thumbMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍🏽
    const std::string keycap = "1\xEF\xB8\x8F\xE2\x83\xA3";            // 1️⃣
    const std::string scotland =
        "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3"
        "\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF";  // 🏴 with its tags
    const std::string accented = "e\xCC\x81";  // e + combining acute
    const std::vector<std::vector<std::string>> cases = {
        {"好", family},
        {china, usa, china},
        {"a", thumbMedium, "b"},
        {keycap, scotland},
        {accented, "\r\n", "中"},
        {family, family, kEmoji},
        {"o", "k"},
    };
    for (const auto& clusters : cases) {
        std::string text;
        for (const auto& c : clusters) text += c;
        SCOPED_TRACE(text);
        std::vector<std::size_t> starts;
        std::size_t at = 0;
        for (const auto& c : clusters) {
            for (std::size_t k = 0; k < c.size(); ++k) {
                EXPECT_EQ(s::graphemeStart(text, at + k), at) << "byte " << at + k;
                EXPECT_EQ(s::nextGraphemeStart(text, at + k), at + c.size()) << "byte " << at + k;
            }
            starts.push_back(at);
            at += c.size();
        }
        std::size_t end = text.size();
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            EXPECT_EQ(s::previousGraphemeStart(text, end), *it);
            end = *it;
        }
        EXPECT_EQ(s::previousGraphemeStart(text, 0), 0u);
        EXPECT_EQ(s::graphemeStart(text, text.size() + 5), text.size());
        EXPECT_EQ(s::nextGraphemeStart(text, text.size()), text.size());
    }
    // Invalid bytes stand alone.
    const std::string broken = "a\xFF\xF0\x9F";
    EXPECT_EQ(s::previousGraphemeStart(broken, broken.size()) < broken.size(), true);
    EXPECT_EQ(s::graphemeStart(broken, 1), 1u);
}
