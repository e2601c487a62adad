/*
 * Checks how text tables are parsed and how a bundle finds its files, texts and Info.plist values.
 * The parser tests work on strings in memory, while the fixture writes a small app folder with
 * English and Chinese parts and opens bundles on it. Language choice depends on the device
 * profile, and the main bundle on a path set for the whole program, so both are cleared after each
 * fixture test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringsFile.h"
#include "platform/services/Device.h"
#include "platform/xml/PropertyList.h"
#include "testing/TemporaryFolder.h"

using platform::Bundle;
using platform::Device;
using platform::StringsFile;
using platform::StringsTable;
using platform::Value;
using testing_support::TemporaryFolder;

namespace {

// Writes a byte-order mark and then each 16-bit unit in the chosen order: U+0043 becomes 00 43 or
// 43 00. A character beyond U+FFFF is already two units in the source and is written as both. The
// result contains zero bytes, so its length must travel with it.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    }
    return out;
}

}  // namespace

TEST(BundleStrings, EscapesCommentsAndForms) {
    // The raw string hands the backslashes to the parser untouched. It needs its own delimiter
    // because the text contains a closing parenthesis followed by a quote, which would end a plain
    // raw string.
    const char* text = R"strings(/* Texts of the login screen.
   "commented" = "out"; */
"loadingTitle" = "Loading...";   // trailing comment
"timeoutMsg"="Request \"timed out\",\nplease retry.\t(\\)";
TEXT_OK = "OK";
"unicode" = "\U4E2D\U6587 \U00e9 \UD83D\UDE00";
"更多" = "More";
"keyOnly";
// "skipped" = "no";
"multi
line" = "value /* not a comment */ // nor this";
"dup" = "first";
"dup" = "second";
"octal" = "\101\102";
)strings";
    std::string error;
    auto table = StringsFile::parse(text, &error);
    ASSERT_TRUE(table) << error;
    // The whole table is compared, so a pair wrongly read out of a comment would show up as an
    // extra entry. The two escapes D83D and DE00 must join into one character, octal 101 is 65 or
    // "A", a key without a value stands for itself, and the later of two equal keys wins.
    const StringsTable expected = {
        {"loadingTitle", "Loading..."},
        {"timeoutMsg", "Request \"timed out\",\nplease retry.\t(\\)"},
        {"TEXT_OK", "OK"},
        {"unicode", "中文 é 😀"},
        {"更多", "More"},
        {"keyOnly", "keyOnly"},
        {"multi\nline", "value /* not a comment */ // nor this"},
        {"dup", "second"},
        {"octal", "AB"},
    };
    EXPECT_EQ(*table, expected);
}

// The emoji needs a surrogate pair in UTF-16, so both byte orders also test that two units are
// joined into one UTF-8 character.
TEST(BundleStrings, Utf16WithByteOrderMarkAndUtf8Bom) {
    const std::u16string source = u"\"聊天\" = \"Chat\";\n\"emoji\" = \"😀\";";
    for (bool bigEndian : {false, true}) {
        auto table = StringsFile::parse(utf16(source, bigEndian));
        ASSERT_TRUE(table) << bigEndian;
        EXPECT_EQ(table->at("聊天"), "Chat");
        EXPECT_EQ(table->at("emoji"), "😀");
    }
    auto bom = StringsFile::parse("\xEF\xBB\xBF\"a\" = \"b\";");
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->at("a"), "b");
    // A table with nothing but comments is valid and empty, which callers can tell from a failed
    // parse.
    auto empty = StringsFile::parse("  // nothing\n/* at all */\n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(BundleStrings, MalformedTablesAreErrors) {
    // The byte cases follow the rules of UTF-8: E0 80 AF would decode to 2F and C1 BF to 7F, both
    // longer than needed, ED A0 80 to the surrogate D800, and F4 90 80 80 to 110000, one past the
    // last code point.
    const char* bad[] = {
        "\"a\" = \"b\"",              // no semicolon
        "\"a\" = \"b;",               // unterminated string
        "\"a\" = ;",                  // no value
        "/* open comment",            //
        "\"a\" \"b\";",               // no equals sign
        "\"ok\" = \"1\";\n= \"x\";",  // no key
        "\"bad\xff\" = \"utf8\";",    // not UTF-8
        "\"k\" = \"\xE0\x80\xAF\";",      // "/" in an overlong form
        "\"k\" = \"\xC1\xBF\";",          // overlong two-byte form
        "\"\xED\xA0\x80\" = \"v\";",      // a UTF-16 surrogate written as UTF-8
        "\xEF\xBB\xBF\"k\" = \"\xED\xBF\xBF\";",  // the same after a byte-order mark
        "\"k\" = \"\xF4\x90\x80\x80\";",  // above U+10FFFF
        "\"k\" = \"\xF0\x8F\xBF\xBF\";",  // overlong four-byte form
    };
    for (const char* text : bad) {
        // The error string is new for each case, so a message left by an earlier one cannot
        // satisfy the check.
        std::string error;
        EXPECT_FALSE(StringsFile::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The largest code point is still text.
    auto last = StringsFile::parse("\"k\" = \"\xF4\x8F\xBF\xBF\";");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->at("k"), "\xF4\x8F\xBF\xBF");
    std::string error;
    StringsFile::parse("\"ok\" = \"1\";\n\n\"a\" = \"b\"", &error);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_FALSE(StringsFile::readFile("/nonexistent/Localizable.strings"));
}

// Lays out a bundle whose two languages differ on purpose: both have a banner and "moreTitle",
// only English has "onlyEn", and the Chinese table is UTF-16 while the English one is UTF-8.
class BundleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = tmp_ / "Pelmar.app";
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/en.lproj/Localizable.strings",
                                               "\"moreTitle\" = \"More\";\n\"onlyEn\" = \"E\";"));
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/zh-Hans.lproj/Localizable.strings",
                                               utf16(u"\"moreTitle\" = \"更多\";", false)));
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/zh-Hans.lproj/banner.png", "zh png"));
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/en.lproj/banner.png", "en png"));
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/login4.png", "png"));
        ASSERT_TRUE(TemporaryFolder::writeFile(root_ + "/scripts/JSTools.js", "js"));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            root_ + "/Info.plist", Value::dictionary({{"CFBundleDisplayName", "Pelmar"},
                                                      {"CFBundleVersion", "1.1.9"},
                                                      {"CFBundleShortVersionString", "1.1"}})));
        // Lies beside the app folder, not in it, so that lookups through ".." aim at a file that
        // really exists and fail only because they leave the bundle.
        ASSERT_TRUE(TemporaryFolder::writeFile(tmp_ / "outside.png", "secret"));
    }
    // An empty profile brings back the default languages, and an empty path takes the main bundle
    // away. The texts test counts on that when it first expects none.
    void TearDown() override {
        Device::setProfile(Value());
        Bundle::setMainBundlePath("");
    }
    TemporaryFolder tmp_;
    std::string root_;
};

TEST_F(BundleTest, ResourcesByNameTypeAndLanguage) {
    Bundle bundle(root_);
    EXPECT_EQ(bundle.pathForResource("login4", "png"), root_ + "/login4.png");
    EXPECT_EQ(bundle.pathForResource("login4.png", ""), root_ + "/login4.png");
    // An extension already in the name is not added a second time.
    EXPECT_EQ(bundle.pathForResource("login4.png", "png"), root_ + "/login4.png");
    EXPECT_EQ(bundle.pathForResource("JSTools", "js", "scripts"), root_ + "/scripts/JSTools.js");
    // Subfolders are not searched unless named: the script is found only when "scripts" is given.
    EXPECT_FALSE(bundle.pathForResource("JSTools", "js"));
    EXPECT_FALSE(bundle.pathForResource("missing", "png"));
    EXPECT_FALSE(bundle.pathForResource("../outside", "png"));
    EXPECT_FALSE(bundle.pathForResource("outside", "png", ".."));

    // Localised resources follow the device's preferred languages (default: Chinese first).
    EXPECT_EQ(bundle.pathForResource("banner", "png"), root_ + "/zh-Hans.lproj/banner.png");
    // There is no folder for en-GB, so the lookup has to fall back to the plain "en" one. The
    // bundle is created after the profile is set.
    Device::setProfile(Value::dictionary({{"preferredLanguages", Value::array({"en-GB"})}}));
    Bundle english(root_);
    EXPECT_EQ(english.pathForResource("banner", "png"), root_ + "/en.lproj/banner.png");
    // A language named in the call overrides the device's preference, now English. If that
    // language has no folder the result is empty, without falling back to another.
    EXPECT_EQ(bundle.pathForResource("banner", "png", "", "zh-Hans"),
              root_ + "/zh-Hans.lproj/banner.png");
    EXPECT_FALSE(bundle.pathForResource("banner", "png", "", "fr"));

    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"en", "zh-Hans"}));
    EXPECT_EQ(bundle.pathForResource("zh-Hans", "lproj"), std::nullopt) << "folders are no files";
}

TEST_F(BundleTest, LanguageBundlesAndTexts) {
    Bundle bundle(root_);
    auto zh = bundle.localizationBundle("zh-Hans");
    auto en = bundle.localizationBundle("en");
    ASSERT_TRUE(zh && en);
    EXPECT_FALSE(bundle.localizationBundle("fr"));
    // Joined to the root, this name would lead back to the existing English folder, so it is
    // refused for its form and not for a missing folder.
    EXPECT_FALSE(bundle.localizationBundle("../Pelmar.app/en"));

    EXPECT_EQ(zh->localizedString("moreTitle"), "更多");
    EXPECT_EQ(en->localizedString("moreTitle"), "More");
    EXPECT_EQ(zh->localizedString("onlyEn"), "onlyEn") << "a missing key shows the key";
    EXPECT_EQ(zh->localizedString("onlyEn", "fallback"), "fallback");
    // With an empty fallback the key itself is returned, for a missing table just as for a missing
    // key.
    EXPECT_EQ(en->localizedString("x", "", "NoSuchTable"), "x");

    // The main bundle answers from the preferred language folder.
    EXPECT_FALSE(Bundle::mainBundle());
    Bundle::setMainBundlePath(root_);
    ASSERT_TRUE(Bundle::mainBundle());
    EXPECT_EQ(Bundle::mainBundle()->localizedString("moreTitle"), "更多");
    // The change takes effect on the existing main bundle, so the next lookup of the same key
    // already answers in English.
    Bundle::mainBundle()->setPreferredLocalizations({"en"});
    EXPECT_EQ(Bundle::mainBundle()->localizedString("moreTitle"), "More");
}

TEST_F(BundleTest, InfoValues) {
    Bundle bundle(root_);
    EXPECT_EQ(bundle.displayName(), "Pelmar");
    EXPECT_EQ(bundle.version(), "1.1.9");
    EXPECT_EQ(bundle.shortVersion(), "1.1");
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").isAbsent());

    // A bundle on a folder that does not exist can still be asked: its info is a dictionary, its
    // version an empty string and its list of languages empty.
    Bundle empty(tmp_ / "nowhere");
    EXPECT_TRUE(empty.infoDictionary().isDictionary());
    EXPECT_EQ(empty.version(), "");
    EXPECT_TRUE(empty.localizations().empty());
}
