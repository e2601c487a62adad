// Pinyin initials of names and the first-letter table, with the tables generated from ICU.

#include <gtest/gtest.h>

#include "Application/Project/Utils/PYMethod.h"
#include "Application/Project/Utils/PinyinTables.h"
#include "Application/Project/Utils/UnicodeUtils.h"

using application::PYMethod;
using application::UnicodeUtils;
namespace pinyin = application::pinyin;

namespace {

std::int32_t reading(int lead, int trail) {
    return pinyin::kReadings[(lead - 0x81) * pinyin::kTrailCount + (trail - 0x40)];
}

TEST(AppPinyinTest, InitialsOfTheKnownExamples) {
    struct Case {
        const char* text;
        const char* initials;
    } cases[] = {
        {"Tom", "TOM"},    {"tom lee", "TOMLEE"}, {"a*b", "AB"}, {"重庆", "CQ"},
        {"重庆市", "CQS"}, {"西藏", "XZ"},        {"长", "C"},   {"佛", "F"},
        {"Ａ", "A"},       {"⑩", "10"},           {"Ⅻ", "12"},   {"张三", "ZS"},
        {"王小明", "WXM"}, {"李a1", "LA1"},       {"", ""},      {"重要", "ZY"},
        {"长江", "CJ"},    {"藏族", "CZ"},
    };
    for (const Case& c : cases) EXPECT_EQ(PYMethod::getPinYin(c.text), c.initials) << c.text;
}

TEST(AppPinyinTest, CharactersWithoutAReadingBecomeSpaces) {
    // Chinese punctuation has no reading and stands as a space; full-width punctuation
    // becomes its ASCII twin.
    EXPECT_EQ(PYMethod::getPinYin("张、三"), "Z S");
    EXPECT_EQ(PYMethod::getPinYin("张，三"), "Z,S");
    // Outside the two-byte range a character comes out as the digits of its four-byte code.
    std::string emoji = PYMethod::getPinYin("😀");
    for (char c : emoji) EXPECT_TRUE(c >= '0' && c <= '9') << emoji;
    EXPECT_EQ(emoji.size(), 2u);
}

TEST(AppPinyinTest, FirstCharOfName) {
    EXPECT_EQ(PYMethod::firstCharOfNamePinyin("张三"), "Z");
    EXPECT_EQ(PYMethod::firstCharOfNamePinyin("alice"), "A");
    EXPECT_EQ(PYMethod::firstCharOfNamePinyin(""), std::nullopt);
    EXPECT_EQ(PYMethod::firstCharOfNamePinyin("  "), std::nullopt);
}

TEST(AppPinyinTest, TellingRowsOfTheReadingTable) {
    EXPECT_EQ(reading(0xB0, 0xA1), 1);    // 啊
    EXPECT_EQ(reading(0xB0, 0xA3), 2);    // 埃
    EXPECT_EQ(reading(0xD6, 0xD8), 376);  // 重
    EXPECT_EQ(reading(0xB3, 0xA4), 370);  // 长
    EXPECT_EQ(reading(0xB7, 0xF0), 0);    // 佛
    EXPECT_EQ(reading(0xA1, 0xA1), 0);    // the ideographic space has no reading
    EXPECT_STREQ(pinyin::kSyllables[0], "");
    EXPECT_STREQ(pinyin::kSyllables[1], "A");
    EXPECT_STREQ(pinyin::kSyllables[2], "AI");
    EXPECT_STREQ(pinyin::kSyllables[370], "ZHANG");
    EXPECT_STREQ(pinyin::kSyllables[376], "ZHONG");
    EXPECT_STREQ(pinyin::kSyllables[405], "LVE");
    // Number forms: ① (A2 D9) is 1, Ⅰ (A2 F1) is 1, ⒛ (A2 C4) is 20; a gap holds nothing.
    EXPECT_STREQ(pinyin::kSyllables[0xD9 + 245], "1");
    EXPECT_STREQ(pinyin::kSyllables[0xF1 + 245], "1");
    EXPECT_STREQ(pinyin::kSyllables[0xC4 + 245], "20");
    EXPECT_STREQ(pinyin::kSyllables[0xAB + 245], "");
    // Most of GBK's 21,000 characters have a reading.
    int read = 0;
    for (std::size_t i = 0; i < pinyin::kReadingCount; ++i) read += pinyin::kReadings[i] != 0;
    EXPECT_GT(read, 20900);
}

TEST(AppPinyinTest, FirstLetterPerCharacter) {
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'张'), 'z');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'一'), 'y');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'啊'), 'a');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(0x9FA5), 'y');  // 龥
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(0x9FA6), 0);
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'b'), 'b');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'Q'), 'Q');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'9'), '$');
    EXPECT_EQ(UnicodeUtils::pinyinFirstLetter(u'，'), '$');
}

TEST(AppPinyinTest, HexDumpOfUTF16Codes) {
    EXPECT_EQ(UnicodeUtils::Chinese_To_Hex("中a"), "4e2d61");
    EXPECT_EQ(UnicodeUtils::Chinese_To_Hex(""), "");
    EXPECT_EQ(UnicodeUtils::Chinese_To_Hex("😀"), "d83dde00");
}

}  // namespace
