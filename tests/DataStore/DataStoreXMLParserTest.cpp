// The post service's XML replies: the status read from the last code under response, failures
// told to the requester with the decoded description, the tag list taken into Tag objects, and
// bodies that are empty, broken or hostile (a DTD, an entity, an oversized document) refused
// with the banner or the alert the user sees.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DataStore/Entity/Tag.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/XMLParser.h"
#include "DataStoreEntityTestSupport.h"
#include "RecordingParserDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZones.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "testing/DebugLogEntries.h"
#include "testing/TestPaths.h"
#include "testing/TextBytes.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace datastore;
using platform::Bytes;
using platform::FetchRequest;
using tpvlib::TpvCoreDataUtils;

namespace {

class AppDelegate : public platform::ui::UIApplicationDelegate {
  public:
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
    std::shared_ptr<platform::ui::UIWindow> window_ =
        platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
};

using ::testing::bytes;

const char* kUrl = "http://127.0.0.1/post/tags";

class DataStoreXMLParser : public datastore_test::EntityTest {
  protected:
    void SetUp() override {
        EntityTest::SetUp();
        platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
        tpvlib::TpvCommonUtils::setLanguage("en");
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
        platform::ui::UIApplication::sharedApplication().setDelegate(app_);
        app_->window_->makeKeyAndVisible();
    }
    void TearDown() override {
        tpvlib::TpvUIUtils::resetForTesting();
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        EntityTest::TearDown();
    }

    bool parse(const std::string& body, std::int32_t type) {
        return XMLParser::parserResponseXml(bytes(body), type, context_, &delegate_, kUrl);
    }
    static std::string bannerText() {
        auto label = tpvlib::TpvUIUtils::messageLabel();
        return label ? label->text() : "";
    }
    static std::vector<std::string> alertTexts() {
        std::vector<std::string> out;
        for (auto& alert : platform::ui::UIAlertView::visibleAlerts()) {
            out.push_back(alert->message().value_or(""));
        }
        return out;
    }
    std::shared_ptr<Tag> tag(int id) {
        return std::dynamic_pointer_cast<Tag>(TpvCoreDataUtils::fetchObjectFromMOC(
            context_, "Tag", FetchRequest::equals("tagId", id)));
    }

    std::shared_ptr<AppDelegate> app_ = std::make_shared<AppDelegate>();
    datastore_test::RecordingParserDelegate delegate_;
};

TEST_F(DataStoreXMLParser, StatusAndResultByContentType) {
    const std::string failed =
        "HTTP junk before <response><code>200</code><code>500</code>"
        "<desc>%E6%A0%87%E7%AD%BE+not+found%21</desc></response>";
    const std::string noResponse = "<?xml version=\"1.0\"?><result><ok/></result>";
    const std::string ok = "<response><code>200</code></response>";
    struct Case {
        const char* name;
        const std::string* body;
        std::int32_t type;
        bool result;
        bool reported;
    } cases[] = {
        {"failed status, composer submit", &failed, 28, true, true},
        {"failed status, tag list", &failed, LOAD_POST_TAG_TY, false, true},
        {"failed status, favourite", &failed, FAVORITE_POST_TY, false, true},
        {"no response element, composer", &noResponse, 28, true, false},
        {"no response element, tag list", &noResponse, LOAD_POST_TAG_TY, false, false},
        // Without a code the favourite counts as done, as the service answers it.
        {"no response element, unfavourite", &noResponse, UNFAVORITE_POST_TY, true, false},
        {"ok, favourite", &ok, FAVORITE_POST_TY, true, false},
        {"ok, post submit", &ok, 27, true, false},
        // The old XML event list: a code 200 and a saved context.
        {"ok, event list", &ok, 4, true, false},
        {"failed status, event list", &failed, 4, false, true},
        {"no response element, event list", &noResponse, 4, false, false},
        // Nothing reads known-alumni replies: not taken in.
        {"ok, known alumni", &ok, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate_.reports.clear();
        EXPECT_EQ(parse(*c.body, c.type), c.result);
        if (c.reported) {
            ASSERT_EQ(delegate_.reports.size(), 1u);
            EXPECT_EQ(delegate_.reports[0].first, "标签 not found!");
            EXPECT_EQ(delegate_.reports[0].second, kUrl);
        } else {
            EXPECT_TRUE(delegate_.reports.empty());
        }
    }
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(testing::countDebugLogEntries("error response description: 标签 not found! for url"),
              4u);
}

TEST_F(DataStoreXMLParser, NoDelegateOrNoUrlHearsNothingButTheResultStands) {
    const std::string failed = "<response><code>404</code><desc>gone</desc></response>";
    EXPECT_TRUE(XMLParser::parserResponseXml(bytes(failed), 28, context_, nullptr, kUrl));
    EXPECT_TRUE(XMLParser::parserResponseXml(bytes(failed), 28, context_, &delegate_, ""));
    EXPECT_TRUE(delegate_.reports.empty());
}

TEST_F(DataStoreXMLParser, AnEmptyBodyShowsTheNoDataBanner) {
    EXPECT_FALSE(parse("", LOAD_POST_TAG_TY));
    EXPECT_EQ(bannerText(), "The server returned no data.");
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(delegate_.reports.empty());
}

TEST_F(DataStoreXMLParser, BrokenOrHostileDocumentsAreRefusedWithTheAlert) {
    const std::string entity =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"boom\">]>"
        "<response><code>200</code><content><tags><tag><id>1</id><name>&x;</name></tag>"
        "</tags></content></response>";
    const std::string externalEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<r>&x;</r>";
    std::string oversized = "<response><code>200</code><desc>";
    oversized.append(17 * 1024 * 1024, 'a');
    oversized += "</desc></response>";
    const std::string broken = "<response><code>200</code>";
    struct Case {
        const char* name;
        const std::string* body;
    } cases[] = {{"internal entity", &entity},
                 {"external entity", &externalEntity},
                 {"oversized", &oversized},
                 {"not well-formed", &broken}};
    std::size_t alerts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parse(*c.body, LOAD_POST_TAG_TY));
        auto texts = alertTexts();
        ASSERT_EQ(texts.size(), ++alerts);
        EXPECT_EQ(texts.back(), "The server reply could not be read.");
    }
    EXPECT_EQ(testing::countDebugLogEntries("Parser xml failed: "), 4u);
    EXPECT_EQ(count("Tag"), 0u);
    EXPECT_TRUE(delegate_.reports.empty());
}

// A document may name an external DTD, but it is never read: what it would define never
// reaches the requester.
TEST_F(DataStoreXMLParser, AnExternalDtdIsNeverRead) {
    const auto dtd = home_.root() / "evil.dtd";
    {
        std::ofstream out(dtd);
        out << "<!ENTITY x \"secret-from-dtd\">";
    }
    const std::string body = "<!DOCTYPE response SYSTEM \"file://" + dtd.string() +
                             "\"><response><code>500</code><desc>a&x;b</desc></response>";
    parse(body, 28);
    for (const auto& report : delegate_.reports) {
        EXPECT_EQ(report.first.find("secret"), std::string::npos) << report.first;
    }
    EXPECT_EQ(count("Tag"), 0u);
}

TEST_F(DataStoreXMLParser, TagListUpdatesKnownTagsAndInsertsNewOnes) {
    auto known = context_->insert<Tag>(Tag::kEntityName);
    known->setTagId(7);
    known->setTagName(std::string("old"));
    known->setSelected(1);
    known->setOrder(9);
    ASSERT_TRUE(TpvCoreDataUtils::saveMOCChange(context_));

    const std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><code>200</code><content><tags>"
        "<tag><id>7</id><name>first</name><name>供应</name><sort>2</sort><type_id>3</type_id>"
        "<part>4</part><item_id>5000000000</item_id></tag>"
        "<tag><id>8</id><sort>1</sort></tag>"
        "<tag><id>9</id><name>需求 &amp; more</name><sort>x</sort><item_id>-12</item_id></tag>"
        "</tags></content></response>";
    ASSERT_TRUE(parse(reply, LOAD_POST_TAG_TY));
    EXPECT_EQ(count("Tag"), 3u);

    auto seven = tag(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->tagName(), "供应");
    EXPECT_EQ(seven->order(), 2);
    EXPECT_EQ(seven->typeId(), 3);
    EXPECT_EQ(seven->part(), 4);
    EXPECT_EQ(seven->groupId(), 5000000000LL);
    EXPECT_EQ(seven->selected(), 1);

    auto eight = tag(8);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->tagName(), "");
    EXPECT_EQ(eight->order(), 1);
    EXPECT_EQ(eight->value("selected").intValue(), 0);
    EXPECT_FALSE(eight->value("selected").isNil());
    EXPECT_EQ(eight->groupId(), 0);

    auto nine = tag(9);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->tagName(), "需求 & more");
    EXPECT_EQ(nine->order(), 0);
    EXPECT_EQ(nine->groupId(), -12);
    EXPECT_FALSE(context_->hasChanges());

    // The same reply again finds every tag: nothing new.
    ASSERT_TRUE(parse(reply, LOAD_POST_TAG_TY));
    EXPECT_EQ(count("Tag"), 3u);
}

TEST_F(DataStoreXMLParser, ParsedDocumentAndStatusAreHandedBack) {
    std::optional<platform::XmlDocument> doc;
    ASSERT_TRUE(XMLParser::parserResponseNode(bytes("x<response><code>302</code></response>"), doc,
                                              nullptr, "", 28));
    ASSERT_TRUE(doc);
    EXPECT_EQ(XMLParser::parserResponseCode(*doc), 302);
    ASSERT_TRUE(XMLParser::converStringToXML(doc, "<a><response/></a>"));
    EXPECT_EQ(XMLParser::parserResponseCode(*doc), 200);
}

// 2013-12-08 09:41:07 in China time is the test's now (the manual clock of the fixture).
TEST_F(DataStoreXMLParser, EventDatesFallIntoTodayThisMonthOrNeither) {
    platform::setLocalTimeZone("Asia/Shanghai");
    const double midnight = 1386432000.0;  // 2013-12-08 00:00 China time
    struct Case {
        const char* name;
        double time;
        std::int32_t category;
    } cases[] = {
        {"just after midnight", midnight + 1, 1},
        {"midnight itself is yesterday", midnight, 2},
        {"tomorrow's midnight", midnight + 86400, 1},
        {"tomorrow morning", midnight + 86401, 2},
        {"the first of the month", 1385827200.0 + 60, 2},  // 2013-12-01 00:01
        {"the first of next month", 1388505600.0, 2},      // 2014-01-01 00:00
        {"after that", 1388505601.0, 0},
        {"last month", 1385827200.0 - 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XMLParser::getEventDateCategoryByDatetime(c.time), c.category);
    }
    platform::setLocalTimeZone("");
}

}  // namespace
