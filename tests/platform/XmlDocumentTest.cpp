#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/xml/HtmlEntities.h"
#include "platform/xml/XmlDocument.h"
#include "testing/TemporaryFolder.h"

using platform::HtmlEntities;
using platform::XmlDocument;
using platform::XmlNode;

namespace {

const char* kTagReply = R"(<?xml version="1.0" encoding="UTF-8"?>
<response>
  <code>500</code>
  <desc>first</desc>
  <code>200</code>
  <content>
    <tags>
      <tag><id>1</id><name>科技</name><sort>3</sort><type_id>2</type_id><part>1</part>
           <item_id>9007199254740993</item_id></tag>
      <tag><id>2</id><name>A &amp; B</name><name>renamed</name><sort>1</sort></tag>
      <tag kind="x"><id>3</id><name><![CDATA[<b>bold</b>]]></name></tag>
    </tags>
  </content>
</response>)";

// A listening socket on loopback: after a parse, a pending connection would show that the
// parser reached out.
class LoopbackListener {
  public:
    LoopbackListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 8);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~LoopbackListener() { close(fd_); }
    int port() const { return port_; }
    bool wasContacted() const {
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        close(client);
        return true;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

TEST(XmlDocument, XPathWithSeveralMatches) {
    std::string error;
    auto doc = XmlDocument::parse(kTagReply, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->root().name(), "response");

    // Where several nodes match, callers may take the last.
    EXPECT_EQ(doc->texts("//response/code"), (std::vector<std::string>{"500", "200"}));
    EXPECT_EQ(doc->lastText("//response/code"), "200");
    EXPECT_EQ(doc->firstText("//response/code"), "500");
    EXPECT_FALSE(doc->lastText("//response/missing"));

    auto tags = doc->evaluate("//content/tags/tag", &error);
    ASSERT_TRUE(tags) << error;
    ASSERT_EQ(tags->size(), 3u);
    const XmlNode& first = (*tags)[0];
    EXPECT_EQ(first.lastChild("name")->text(), "科技");
    EXPECT_EQ(first.lastChild("item_id")->text(), "9007199254740993");
    EXPECT_EQ(first.children().size(), 6u);
    EXPECT_EQ((*tags)[1].lastChild("name")->text(), "renamed");
    EXPECT_EQ((*tags)[1].firstChild("name")->text(), "A & B");
    EXPECT_EQ((*tags)[1].children("name").size(), 2u);
    EXPECT_FALSE((*tags)[1].lastChild("part"));
    EXPECT_EQ((*tags)[2].lastChild("name")->text(), "<b>bold</b>");
    EXPECT_EQ((*tags)[2].attribute("kind"), "x");
    EXPECT_FALSE((*tags)[2].attribute("other"));
    EXPECT_EQ((*tags)[2].parent()->name(), "tags");

    // Relative expressions, attributes and scalar results.
    EXPECT_EQ(first.texts("id"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(doc->texts("//tag/@kind"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(doc->evaluateString("count(//tag)"), "3");
    EXPECT_EQ(doc->evaluateString("//tag[id=2]/sort"), "1");
    auto attr = doc->evaluate("//tag/@kind");
    ASSERT_TRUE(attr && attr->size() == 1);
    EXPECT_EQ((*attr)[0].kind(), XmlNode::Kind::Attribute);
    EXPECT_EQ((*attr)[0].name(), "kind");
}

TEST(XmlDocument, NodesOutliveTheDocumentObject) {
    std::vector<XmlNode> tags;
    {
        auto doc = XmlDocument::parse(kTagReply);
        ASSERT_TRUE(doc);
        tags = *doc->evaluate("//tag");
    }
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[2].lastChild("id")->text(), "3");
}

TEST(XmlDocument, NamespaceNodesAreLeftOutOfNodeResults) {
    // libxml2 hands namespace nodes out as copies that die with the result, so a node that kept
    // one would point at freed memory. Results hold only the nodes that live in the document.
    auto doc = XmlDocument::parse(
        R"(<s:Envelope xmlns:s="urn:soap" xmlns="urn:reply"><s:Body a="1">)"
        R"(<item>x</item></s:Body></s:Envelope>)");
    ASSERT_TRUE(doc);
    struct Case {
        const char* xpath;
        std::vector<std::string> names;
    } cases[] = {
        {"//namespace::*", {}},
        {"/*/namespace::*[name()='s']", {}},
        {"//*|//namespace::*", {"Envelope", "Body", "item"}},
        {"//namespace::*/.. | //@*", {"Envelope", "Body", "a", "item"}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto nodes = doc->evaluate(c.xpath, &error);
        ASSERT_TRUE(nodes) << c.xpath << ": " << error;
        std::vector<std::string> names;
        for (const XmlNode& node : *nodes) {
            EXPECT_NE(node.kind(), XmlNode::Kind::Other) << c.xpath;
            names.push_back(node.name());
        }
        EXPECT_EQ(names, c.names) << c.xpath;
    }
    auto body = doc->root().children();
    ASSERT_EQ(body.size(), 1u);
    auto relative = body[0].evaluate("namespace::*");
    ASSERT_TRUE(relative);
    EXPECT_TRUE(relative->empty());
    EXPECT_TRUE(doc->texts("//namespace::*").empty());
    EXPECT_FALSE(doc->firstText("//namespace::*"));
    // As text, a namespace node is its URI (XPath's string()), read while the result lives.
    EXPECT_EQ(doc->evaluateString("/*/namespace::*[name()='s']"), "urn:soap");
    EXPECT_EQ(doc->evaluateString("count(//namespace::*)"), "9");
}

TEST(XmlDocument, ErrorsAreReported) {
    std::string error;
    EXPECT_FALSE(XmlDocument::parse("<a><b></a>", &error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_FALSE(XmlDocument::parse("", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(XmlDocument::parse("plain text", &error));
    EXPECT_FALSE(XmlDocument::parse("<a>&undeclared;</a>", &error));

    std::string big = "<a>" + std::string(2000, 'x') + "</a>";
    EXPECT_TRUE(XmlDocument::parse(big, nullptr, 4096));
    EXPECT_FALSE(XmlDocument::parse(big, &error, 1024));
    EXPECT_NE(error.find("larger"), std::string::npos);

    auto doc = XmlDocument::parse("<a><b/></a>");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->evaluate("//b[", &error));
    EXPECT_NE(error.find("invalid XPath"), std::string::npos);
    EXPECT_FALSE(doc->evaluate("count(//b)", &error)) << "a number is not a node set";
    EXPECT_TRUE(doc->texts("//b[").empty());
}

TEST(XmlDocument, ExternalEntitiesAreNeitherFetchedNorExpanded) {
    testing_support::TemporaryFolder tmp;
    const std::string secretPath = tmp / "secret.txt";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(secretPath, "TOP-SECRET"));
    LoopbackListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";

    const std::string withEntities =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE r [\n"
        "  <!ENTITY file SYSTEM \"file://" +
        secretPath +
        "\">\n"
        "  <!ENTITY net SYSTEM \"" +
        url +
        "\">\n"
        "]>\n<r><a>&file;</a><b>&net;</b></r>";
    std::string error;
    auto refused = XmlDocument::parse(withEntities, &error);
    EXPECT_FALSE(refused);
    EXPECT_NE(error.find("entities"), std::string::npos) << error;
    EXPECT_FALSE(listener.wasContacted());

    // An external DTD is not loaded either; the document itself is fine.
    const std::string externalDtd =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"" + url + "\">\n<r><a>text</a></r>";
    auto parsed = XmlDocument::parse(externalDtd, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->lastText("//a"), "text");
    EXPECT_FALSE(listener.wasContacted());

    // Entity expansion bombs are refused before anything grows.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<lolz>&lol9;</lolz>";
    EXPECT_FALSE(XmlDocument::parse(bomb, &error));
}

TEST(XmlHtmlEntities, NamedAndNumericReferences) {
    const std::pair<const char*, const char*> cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;p&gt; &quot;x&quot; &apos;y&apos;", "<p> \"x\" 'y'"},
        {"caf&eacute; &copy; &nbsp;|", "caf\xc3\xa9 \xc2\xa9 \xc2\xa0|"},
        {"&#20013;&#x6587;&#X6587;", "中文文"},
        {"&#128512;", "\xf0\x9f\x98\x80"},
        {"&amp;amp;", "&amp;"},  // decoded once only
        {"&unknown; &amp &#; &#xZZ; &#0; &#xD800; &#1114112;",
         "&unknown; &amp &#; &#xZZ; &#0; &#xD800; &#1114112;"},
        {"tail &", "tail &"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(HtmlEntities::decode(in), out) << in;
    }
}
