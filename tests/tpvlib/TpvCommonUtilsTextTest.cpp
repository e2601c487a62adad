// The framework's string helpers: request URLs, session-id replacement, the CR LF field text,
// cleaning server text, HTML to plain text, links in text, contact joins and digests.

#include <cctype>
#include <random>
#include <regex>

#include "TpvTestEnvironment.h"
#include "platform/foundation/Value.h"

using platform::Value;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvSystemInfoManager;

namespace {

class TpvTextUtilsTest : public TpvTest {
  protected:
    void SetUp() override {
        TpvTest::SetUp();
        TpvSystemInfoManager::instance().setHostUrl("http://example.com/app");
        TpvSystemInfoManager::instance().setCurrentLanguageDesc("zh");
    }
};

TEST_F(TpvTextUtilsTest, AssembleUrlAddsSessionAndLanguageAndEscapes) {
    auto& info = TpvSystemInfoManager::instance();
    EXPECT_EQ(TpvCommonUtils::assembleUrl(std::nullopt), "http://example.com/app/phone_controller");

    info.setSessionId("S1");
    EXPECT_EQ(TpvCommonUtils::assembleUrl(std::string("?action=a&x=y")),
              "http://example.com/app/phone_controller?action=a&x=y&session=S1&lang=zh");

    info.setSessionId("");
    // Spaces and Chinese are escaped as UTF-8; the query's delimiters and escapes stay.
    EXPECT_EQ(TpvCommonUtils::assembleUrl(std::string("?action=find&q=a b&name=中&p=%41")),
              "http://example.com/app/phone_controller?action=find&q=a%20b&name=%E4%B8%AD&p=%41"
              "&lang=zh");
    // The base alone is escaped too.
    info.setHostUrl("http://example.com/my app");
    EXPECT_EQ(TpvCommonUtils::assembleUrl(std::nullopt),
              "http://example.com/my%20app/phone_controller");
}

TEST_F(TpvTextUtilsTest, RequestAndXmlUrls) {
    EXPECT_EQ(TpvCommonUtils::assembleRequestUrl("?a=b c"),
              "http://example.com/app/phone_controller?a=b c");
    EXPECT_EQ(TpvCommonUtils::assembleXmlRequestUrl("save", "<r a=\"1&2\">x y</r>"),
              "http://example.com/app/phone_controller?action=save&strxml="
              "%3Cr%20a%3D%221%262%22%3Ex%20y%3C%2Fr%3E");
}

TEST_F(TpvTextUtilsTest, QueryValueEncodingLeavesOnlyUnreserved) {
    EXPECT_EQ(TpvCommonUtils::stringByURLEncodingStringParameter("!*'();:@&=+$,/?%#[] a-_.~Z9"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20a-_.~Z9");
    EXPECT_EQ(TpvCommonUtils::stringByURLEncodingStringParameter("中"), "%E4%B8%AD");
    EXPECT_EQ(TpvCommonUtils::stringByURLEncodingStringParameter(""), "");
}

TEST_F(TpvTextUtilsTest, SessionIdReplacement) {
    struct Case {
        const char* url;
        std::optional<std::string> expected;
    } cases[] = {
        {"http://h/x?<session_id>old</session_id>&y=1",
         "http://h/x?<session_id>NEW</session_id>&y=1"},
        {"<session_id></session_id>", "<session_id>NEW</session_id>"},
        // Text after a second closing tag is dropped.
        {"a<session_id>old</session_id>b</session_id>c", "a<session_id>NEW</session_id>b"},
        {"http://h/x?session=old", std::nullopt},
        {"http://h/x?<session_id>old", std::nullopt},
        {"<session_id>a</session_id><session_id>b</session_id>", std::nullopt},
        // The closing tag only before the opening one.
        {"</session_id>x<session_id>y", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TpvCommonUtils::replaceWithNewSessionId("NEW", c.url), c.expected) << c.url;
    }
}

TEST_F(TpvTextUtilsTest, CarriageReturnFieldTextKeepsKeyOrder) {
    Value one = Value::dictionary({{"k", "v"}});
    EXPECT_EQ(TpvCommonUtils::convertParaToHttpBodyStr(one),
              "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n");
    Value two = Value::dictionary({{"zeta", "1"}, {"alpha", "二"}});
    EXPECT_EQ(
        TpvCommonUtils::convertParaToHttpBodyStr(two),
        "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"zeta\"\r\n\r\n1\r\n"
        "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"alpha\"\r\n\r\n二\r\n");
    EXPECT_EQ(TpvCommonUtils::convertParaToHttpBodyStr(Value::dictionary()), "");
}

TEST_F(TpvTextUtilsTest, ServerTextCleaning) {
    EXPECT_EQ(TpvCommonUtils::decodeAndReplacePlusForText(std::string("a+b%20c&amp;d")), "a b c&d");
    EXPECT_EQ(TpvCommonUtils::decodeAndReplacePlusForText(std::string("")), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::decodeAndReplacePlusForText(std::nullopt), std::nullopt);
    // Escapes that do not decode leave the text of the first step.
    EXPECT_EQ(TpvCommonUtils::decodeAndReplacePlusForText(std::string("100%+&amp;%zz")),
              "100% &%zz");
    // Escapes are decoded before plus signs turn into spaces, so an escaped "+" becomes one too.
    EXPECT_EQ(TpvCommonUtils::decodeAndReplacePlusForText(std::string("%E4%B8%AD+%2B")), "中  ");

    EXPECT_EQ(TpvCommonUtils::decodeForText(std::string("%E4%B8%AD%20x")), "中 x");
    EXPECT_EQ(TpvCommonUtils::decodeForText(std::string("%FF")), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::decodeForText(std::nullopt), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::replaceHtmlSpecialChar("a&amp;b&amp;amp;"), "a&b&amp;");
    EXPECT_EQ(TpvCommonUtils::replacePlusForText(std::string("1+1")), "1 1");
    EXPECT_EQ(TpvCommonUtils::replaceSpaceForText(std::string(" a b ")), "ab");
    EXPECT_EQ(TpvCommonUtils::replaceSpaceForText(std::nullopt), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::stringByDecodingHTMLEntitiesFromContent("&lt;b&gt; &#20013;&copy;"),
              "<b> 中©");
}

TEST_F(TpvTextUtilsTest, HtmlToPlainText) {
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        // Each block tag gives its own space.
        {"<p>Hello</p><p>World</p>", "Hello  World"},
        // Inline tags join their neighbours without a space.
        {"Hel<b>lo</b> <span>W</span>orld", "Hello World"},
        {"a<!-- note <p> -->b", "ab"},
        {"a<!-- never closed", "a"},
        {"one\n\t  two\r\nthree", "one two three"},
        // Digits are text, not white space.
        {"<div>Room 1238, floor 2</div><p>tel 123 88</p>", "Room 1238, floor 2  tel 123 88"},
        // Next line, form feed, line and paragraph separators are white space.
        {"a\xC2\x85"
         "b\x0C"
         "c\xE2\x80\xA8"
         "d\xE2\x80\xA9"
         "e",
         "a b c d e"},
        {"x &amp; y&nbsp;&lt;z&gt;", "x & y\xC2\xA0<z>"},
        // No space at the very start or end.
        {"<br/>  lead and trail  <br>", "lead and trail "},
        {"<H1>Title</H1>body", "Title body"},
        {"中文<br>文本", "中文 文本"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TpvCommonUtils::convertingHTMLToPlainTextFromContent(std::string(c.html)),
                  std::string(c.text))
            << c.html;
    }
    EXPECT_EQ(TpvCommonUtils::convertingHTMLToPlainTextFromContent(std::string()), std::nullopt);
    EXPECT_EQ(TpvCommonUtils::convertingHTMLToPlainTextFromContent(std::nullopt), std::nullopt);
}

TEST_F(TpvTextUtilsTest, WebAddressesBecomeLinks) {
    const std::string bold =
        "style=\"color:#7D9EC0;text-decoration:none;text-shadow:1px 1px 1px "
        "white;word-break:break-word\"";
    const std::string plain =
        "style=\"font-family:ArialMT;color:#7D9EC0;text-shadow:1px 1px 1px "
        "white;word-break:break-word\"";
    EXPECT_EQ(TpvCommonUtils::parsedTextForHyperLink("see www.example.com/a?b=1&c=2 now"),
              "see <a href=\"http://www.example.com/a?b=1&c=2\" " + bold +
                  "><b>www.example.com/a?b=1&c=2</b></a> now");
    EXPECT_EQ(TpvCommonUtils::parsedTextForHyperLinkNoBold("HTTPS://Shop.Example.cn:8080/x"),
              "<a href=\"HTTPS://Shop.Example.cn:8080/x\" " + plain +
                  ">HTTPS://Shop.Example.cn:8080/x</a>");
    // Two addresses in order, text between them copied.
    EXPECT_EQ(TpvCommonUtils::parsedTextUrl("a.com,b.org", false),
              "<a href=\"http://a.com\" " + plain + ">a.com</a>,<a href=\"http://b.org\" " + plain +
                  ">b.org</a>");
    // The top-level name is letters only, 2 to 6 of them.
    EXPECT_EQ(TpvCommonUtils::parsedTextUrl("a.b v1.2 no links", true), "a.b v1.2 no links");
    EXPECT_EQ(TpvCommonUtils::parsedTextUrl("mail bob@mail.example.com", false),
              "mail bob@<a href=\"http://mail.example.com\" " + plain + ">mail.example.com</a>");
    EXPECT_EQ(TpvCommonUtils::parsedTextUrl("中文 x.cn 中文", false),
              "中文 <a href=\"http://x.cn\" " + plain + ">x.cn</a> 中文");
    EXPECT_EQ(TpvCommonUtils::parsedTextUrl("", true), "");
}

// The links the finder should make, by an independent route: the address pattern as a
// backtracking regular expression, applied left to right.
std::string linkedByPattern(const std::string& text) {
    static const std::regex kAddress(
        "(https?://)?([A-Za-z0-9-]+\\.)+[A-Za-z]{2,6}(:[0-9]+)?(/[-A-Za-z0-9_#!:.?+=&%@~*';,/$]*)?",
        std::regex::ECMAScript | std::regex::icase);
    std::string out;
    std::size_t copied = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kAddress);
         it != std::sregex_iterator(); ++it) {
        std::string match = it->str();
        std::size_t at = static_cast<std::size_t>(it->position());
        std::string lower = match;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string href = lower.find("http") != std::string::npos ? match : "http://" + match;
        out += text.substr(copied, at - copied);
        out += "<a href=\"" + href +
               "\" style=\"font-family:ArialMT;color:#7D9EC0;text-shadow:1px 1px 1px "
               "white;word-break:break-word\">" +
               match + "</a>";
        copied = at + match.size();
    }
    return out + text.substr(copied);
}

TEST_F(TpvTextUtilsTest, LinksMatchTheAddressPatternOnRandomText) {
    // Letters that make labels, top-level names, prefixes, ports and paths, and breaks.
    const std::string alphabet = "aBhtps1-.:/ ?%x";
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::size_t length = rng() % 40;
        for (std::size_t k = 0; k < length; ++k) text.push_back(alphabet[rng() % alphabet.size()]);
        if (round % 3 == 0) text.insert(rng() % (text.size() + 1), round % 2 ? "http://" : "HTTPS://");
        ASSERT_EQ(TpvCommonUtils::parsedTextUrl(text, false), linkedByPattern(text)) << text;
    }
}

TEST_F(TpvTextUtilsTest, LongRunsWithoutAddressesAreReadInOnePass) {
    // Text like this once cost a scan to the end of the run from every position. Each position
    // is now looked at a fixed number of times, so 64 KB is as quick as a line.
    std::string dotted;
    while (dotted.size() < 64 * 1024) dotted += "a.";
    dotted += "a";
    const std::string plain =
        "style=\"font-family:ArialMT;color:#7D9EC0;text-shadow:1px 1px 1px "
        "white;word-break:break-word\"";
    struct Case {
        std::string text;
        std::string linked;
    } cases[] = {
        {dotted, dotted},
        {std::string(64 * 1024, 'a'), std::string(64 * 1024, 'a')},
        {std::string(64 * 1024, '-') + ".", std::string(64 * 1024, '-') + "."},
        {dotted + " x.cn", dotted + " <a href=\"http://x.cn\" " + plain + ">x.cn</a>"},
        {dotted + "com", "<a href=\"http://" + dotted + "com\" " + plain + ">" + dotted + "com</a>"},
        {"see " + dotted + "bc.", "see <a href=\"http://" + dotted + "bc\" " + plain + ">" +
                                      dotted + "bc</a>."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TpvCommonUtils::parsedTextUrl(c.text, false), c.linked) << c.text.substr(0, 40);
    }
}

TEST_F(TpvTextUtilsTest, ContactJoins) {
    EXPECT_EQ(TpvCommonUtils::telFilter("+86 (10) 1234-5678"), "861012345678");
    std::string text;
    TpvCommonUtils::appenSpace(text);
    EXPECT_EQ(text, "");
    text = "x";
    TpvCommonUtils::appenSpace(text);
    EXPECT_EQ(text, "x, ");

    std::string phones;
    TpvCommonUtils::assemblePhoneNumber({"+1 (555) 010", "139-0000"}, phones);
    EXPECT_EQ(phones, "1555010,1390000");
    std::string mails;
    TpvCommonUtils::assembleEmails({"a@x.cn", "b@y.cn"}, mails);
    EXPECT_EQ(mails, "a@x.cn,b@y.cn");
}

TEST_F(TpvTextUtilsTest, Digests) {
    EXPECT_EQ(TpvCommonUtils::hashStringAsMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(TpvCommonUtils::hashStringAsMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // MD5 stops at a zero byte; SHA-1 takes every byte.
    EXPECT_EQ(TpvCommonUtils::hashStringAsMD5(std::string_view("abc\0def", 7)),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(TpvCommonUtils::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(TpvCommonUtils::sha1(std::string_view("abc\0def", 7)),
              "487b1975d97215516d7267dff3557c0676956056");
    EXPECT_EQ(TpvCommonUtils::hashStringAsMD5("中"), "aed1dfbc31703955e64806b799b67645");
}

}  // namespace
