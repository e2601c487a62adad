// The older services' XML replies on small documents: the sign-in check and the user message
// kept in the session holder (and the user defaults), and a member element made into an Alumni
// object of a real context, found again by its person id on the next reply.

#include <memory>
#include <string>

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/DataProvider.h"
#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Parser/XMLParser.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "testing/TextBytes.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"

using application::DataProvider;
using datastore::Alumni;
using datastore::XMLParser;
using platform::XmlDocument;

namespace {

using ::testing::bytes;

// A parse failure is recorded with EXPECT, which lets the test go on, so the function still has to
// return something. It then hands back a document with one empty element instead of moving from an
// empty optional, and the failure message carries the text that did not parse.
XmlDocument document(const std::string& text) {
    auto doc = XmlDocument::parse(text);
    EXPECT_TRUE(doc) << text;
    return doc ? std::move(*doc) : *XmlDocument::parse("<empty/>");
}

platform::XmlNode element(const XmlDocument& doc) {
    auto nodes = doc.evaluate("/*");
    return nodes->at(0);
}

// The session holder is a singleton that outlives a test, so it is reset on both sides of each
// one. The context is a member and therefore new for each test, because the framework builds a
// fixture object per test. Members inserted by one test are not in the context of the next.
class AppXmlSessionRepliesTest : public AppTest {
  protected:
    // The clock is fixed so that elapsed times are worked out from a known moment: the time
    // 1699990000 used further down lies 10,000 seconds before it. The context is created with the
    // fixture object, before this runs, but it is first used in the test bodies, when the entities
    // are registered.
    void SetUp() override {
        AppTest::SetUp();
        datastore::EntityModel::registerEntities();
        DataProvider::instance()->reset();
        platform::Clock::setManual(1'700'000'000.0);
    }
    void TearDown() override {
        DataProvider::instance()->reset();
        AppTest::TearDown();
    }
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
};

// The refused reply comes first, while nothing is stored yet, so an empty session afterwards shows
// that the reply left no trace.
TEST_F(AppXmlSessionRepliesTest, ASignInCheckKeepsTheLastUserAndSessionOnlyWhenItSucceeded) {
    const auto& session = DataProvider::instance();
    auto& defaults = platform::UserDefaults::standard();
    // The reply carries a user id along with the code 500. The empty values below therefore show
    // that the code decides, not the absence of an id.
    EXPECT_FALSE(XMLParser::handleUserVerify(
        document("<response><code>500</code><user_id>7</user_id></response>"), moc));
    EXPECT_EQ(session->userId(), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("USER_ID_LOCAL_KEY"), std::nullopt);

    // Two user_id elements are given on purpose. The last one wins, so 8 and not 7 must reach both
    // the session holder and the user defaults.
    EXPECT_TRUE(XMLParser::handleUserVerify(
        document("<response><code>200</code><user_id>7</user_id><user_id>8</user_id>"
                 "<user_name>lina</user_name><session_value>s-42</session_value></response>"),
        moc));
    EXPECT_EQ(session->userId(), std::optional<std::string>("8"));
    EXPECT_EQ(session->username(), std::optional<std::string>("lina"));
    EXPECT_EQ(session->sessionId(), std::optional<std::string>("s-42"));
    EXPECT_EQ(defaults.stringForKey("USER_ID_LOCAL_KEY"), std::optional<std::string>("8"));
    EXPECT_EQ(defaults.stringForKey("USER_NAME_LOCAL_KEY"), std::optional<std::string>("lina"));
}

// One message is read twice with a different type argument. Type 2 succeeds without touching the
// session, and only then does type 1 fill it. In the other order the session would already be full
// and the first check would prove nothing.
TEST_F(AppXmlSessionRepliesTest, AUserMessageSetsTheSessionFromItsContent) {
    const auto& session = DataProvider::instance();
    // The session id is percent-encoded: %2B is a plus, %3D an equals sign and %20 a space, which
    // gives "ab+c= d". The plus has to survive, so decoding must not go on to turn plus signs into
    // spaces.
    const std::string message =
        "<contents><code>200</code><content><sessionId>ab%2Bc%3D%20d</sessionId>"
        "<personId>P-7</personId><userId>ZhangSan</userId><name>Zhang San</name></content>"
        "</contents>";
    // Another type reads the reply and takes nothing from it.
    EXPECT_TRUE(XMLParser::parserSyncResponseXml(bytes(message), 2, moc));
    EXPECT_EQ(session->sessionId(), std::nullopt);

    EXPECT_TRUE(XMLParser::parserSyncResponseXml(bytes(message), 1, moc));
    EXPECT_EQ(session->sessionId(), std::optional<std::string>("ab+c= d"));
    // The person id keeps its capital P, while the user id and the name just below come out in
    // lower case: "ZhangSan" becomes "zhangsan" and "Zhang San" becomes "zhang san".
    EXPECT_EQ(session->personId(), std::optional<std::string>("P-7"));
    EXPECT_EQ(session->userId(), std::optional<std::string>("zhangsan"));
    EXPECT_EQ(session->username(), std::optional<std::string>("zhang san"));

    // Without this reset the user id from the accepted message would still be held, and the check
    // after the refused reply could not tell whether that reply had stored its "x".
    session->reset();
    EXPECT_FALSE(XMLParser::parserSyncResponseXml(
        bytes("<contents><code>401</code><content><userId>x</userId></content></contents>"), 1,
        moc));
    EXPECT_EQ(session->userId(), std::nullopt);
}

// Two steps are covered: finding or creating the object for a person id, then filling it from an
// element. The objects made in the first half are the ones filled in the second, so the order of
// the blocks matters.
TEST_F(AppXmlSessionRepliesTest, AMemberIsFoundAgainByItsPersonIdAndFilledFromItsElement) {
    auto first = XMLParser::prepareForAlumniParserWithElement(
        element(document("<user><personId>p-1</personId></user>")), moc, Alumni::kEntityName);
    auto alumni = std::dynamic_pointer_cast<Alumni>(first);
    ASSERT_NE(alumni, nullptr);
    // Nothing has filled the fields yet. The lookup step itself puts the person id into the user
    // id of the object it creates.
    EXPECT_EQ(alumni->userId(), std::optional<std::string>("p-1"));
    // The element is parsed afresh, so only the person id links it to the first object. The test
    // has saved nothing in between, so the object must be found without a save by the caller.
    EXPECT_EQ(XMLParser::prepareForAlumniParserWithElement(
                  element(document("<user><personId>p-1</personId></user>")), moc,
                  Alumni::kEntityName),
              first);
    auto other = XMLParser::prepareForAlumniParserWithElement(
        element(document("<user><personId>p-2</personId></user>")), moc, Alumni::kEntityName);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // An entity name the model does not know gives a null pointer, even though the element is
    // valid and p-3 has not been used before.
    EXPECT_EQ(XMLParser::prepareForAlumniParserWithElement(
                  element(document("<user><personId>p-3</personId></user>")), moc, "NoSuchEntity"),
              nullptr);

    // A full element.
    const auto full = document(
        "<user><personId>p-1</personId><userId>u-1</userId><user_type>3</user_type>"
        "<table_info>Table%205</table_info><times>1699990000</times><distance>1.2km</distance>"
        "<orders>9</orders><companyCity>Shenzhen</companyCity><jobTitle>CEO</jobTitle>"
        "<is_approve>1</is_approve><name>张三</name><companyName>Pelmar</companyName>"
        "<imageUrl>http://img/1.jpg</imageUrl><class>A2</class><is_check>1</is_check>"
        "<not_read_count>4</not_read_count><is_last_message_from_self>1</is_last_message_from_self>"
        "<has_applied>1</has_applied><mobile>138</mobile><shake_where>Park</shake_where>"
        "<last_message>hi</last_message><fee_paid>100</fee_paid></user>");
    // The last two arguments are the container type, 6, and the row index, 2. The container type
    // is stored as passed, while the index gives way here to the element's own order of 9.
    XMLParser::parserAlumniInfo(element(full), "p-1", *alumni, moc, 6, 2);
    // The element's userId replaces the person id that the lookup step had put there. From here on
    // this member can no longer be found by a user id of p-1.
    EXPECT_EQ(alumni->userId(), std::optional<std::string>("u-1"));
    EXPECT_EQ(alumni->userType(), std::optional<std::string>("3"));
    EXPECT_EQ(alumni->containerType(), 6);
    EXPECT_EQ(alumni->tableInfo(), std::optional<std::string>("Table 5"));
    ASSERT_TRUE(alumni->time());
    EXPECT_FALSE(alumni->time()->empty());
    // The wording of the elapsed time is left open. It only has to be non-empty and different from
    // the raw seconds, which lie 2 hours 46 minutes before the fixed clock.
    EXPECT_NE(alumni->time(), std::optional<std::string>("1699990000")) << "shown as elapsed time";
    EXPECT_EQ(alumni->distance(), std::optional<std::string>("1.2km"));
    EXPECT_EQ(alumni->orderId(), 9);
    EXPECT_EQ(alumni->companyCity(), std::optional<std::string>("Shenzhen"));
    EXPECT_EQ(alumni->jobTitle(), std::optional<std::string>("CEO"));
    EXPECT_EQ(alumni->isApprove(), std::optional<std::string>("1"));
    EXPECT_EQ(alumni->userName(), std::optional<std::string>("张三"));
    // The letter comes from the reading of the Chinese family name, Zhang, not from its first byte
    // or character.
    EXPECT_EQ(alumni->firstNamePinyinChar(), std::optional<std::string>("Z"));
    EXPECT_EQ(alumni->companyName(), std::optional<std::string>("Pelmar"));
    EXPECT_EQ(alumni->imageUrl(), std::optional<std::string>("http://img/1.jpg"));
    EXPECT_EQ(alumni->classGroupName(), std::optional<std::string>("A2"));
    EXPECT_EQ(alumni->isCheckIn(), 1);
    EXPECT_EQ(alumni->notReadMsgCount(), 4);
    EXPECT_EQ(alumni->isLastMessageFromSelf(), 1);
    EXPECT_EQ(alumni->hasApplied(), std::optional<std::string>("1"));
    EXPECT_EQ(alumni->mobile(), std::optional<std::string>("138"));
    EXPECT_EQ(alumni->shakePlace(), std::optional<std::string>("Park"));
    EXPECT_EQ(alumni->lastMsg(), std::optional<std::string>("hi"));
    EXPECT_EQ(alumni->feePaid(), std::optional<std::string>("100"));
    EXPECT_EQ(alumni->email(), std::optional<std::string>("")) << "missing: the empty text";

    // A sparse element on the same object: the defaults, the row index as order, and the texts
    // the lists show left empty rather than without a value.
    auto sparse = std::dynamic_pointer_cast<Alumni>(other);
    // Only the person id and is_check are given. The row index 5 must now become the order, since
    // there is no orders element to override it.
    XMLParser::parserAlumniInfo(
        element(document("<user><personId>p-2</personId><is_check>2</is_check></user>")), "p-2",
        *sparse, moc, 1, 5);
    EXPECT_EQ(sparse->userId(), std::optional<std::string>("p-2"));
    EXPECT_EQ(sparse->userType(), std::optional<std::string>("1"));
    // The table and the time stay without a value, in contrast to the texts in the loop below,
    // which must be present but empty.
    EXPECT_EQ(sparse->tableInfo(), std::nullopt);
    EXPECT_EQ(sparse->time(), std::nullopt);
    EXPECT_EQ(sparse->orderId(), 5);
    // A member without a name gets "#" in place of a letter.
    EXPECT_EQ(sparse->firstNamePinyinChar(), std::optional<std::string>("#"));
    // An is_check of "2" counts as not checked in, whereas "1" gave 1 above.
    EXPECT_EQ(sparse->isCheckIn(), 0);
    EXPECT_EQ(sparse->notReadMsgCount(), 0);
    EXPECT_EQ(sparse->hasApplied(), std::optional<std::string>("0"));
    for (const char* attribute : {"companyPhone", "email", "mobile", "plat", "version", "shakePlace",
                                  "shakeThing", "lastMsg", "latitude", "longitude", "memberLevel",
                                  "feeToPay", "feePaid"})
        EXPECT_EQ(sparse->textAttribute(attribute), std::optional<std::string>("")) << attribute;

    // Both were taken into the context and save.
    EXPECT_TRUE(tpvlib::TpvCoreDataUtils::saveMOCChange(moc));
    // The search goes by userId and still finds p-2, because the sparse element had no userId and
    // the person id was kept in its place.
    auto found = tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
        moc, Alumni::kEntityName, platform::FetchRequest::equals("userId", std::string("p-2")));
    EXPECT_EQ(found, other);
}

// Guards the rule that a member is identified by person id alone. The user id can change from
// reply to reply and can even equal another member's person id, so it must not take part in the
// lookup.
TEST_F(AppXmlSessionRepliesTest, ARepeatedReplyForOnePersonUpdatesTheOneMember) {
    // Each reply read as the member lists read it: the member for the person, then its fields.
    auto read = [&](const std::string& xml, std::int32_t index) {
        // The document stays in a local because it is read several times: for the lookup, for the
        // fields and for the person id.
        const auto doc = document(xml);
        auto object =
            XMLParser::prepareForAlumniParserWithElement(element(doc), moc, Alumni::kEntityName);
        auto alumni = std::dynamic_pointer_cast<Alumni>(object);
        EXPECT_NE(alumni, nullptr) << xml;
        // The failure is recorded above and a null pointer is returned, so the caller has to
        // assert before it uses the member. A fatal assertion cannot stand in a lambda that
        // returns a value.
        if (!alumni) return alumni;
        // The person id is dereferenced unchecked, so every document given to this lambda needs a
        // personId under its user element.
        XMLParser::parserAlumniInfo(element(doc), *doc.lastText("/user/personId"), *alumni, moc, 1,
                                    index);
        // Saving after each reply means that the next lookup meets a member that is already saved,
        // not a pending one.
        EXPECT_TRUE(tpvlib::TpvCoreDataUtils::saveMOCChange(moc));
        return alumni;
    };
    // The predicate accepts every object, so this counts all members in the context and would
    // reveal a duplicate that the pointer comparison misses.
    const auto members = [&] {
        return tpvlib::TpvCoreDataUtils::objectCountsFromMOC(
            moc, Alumni::kEntityName,
            platform::FetchRequest::Predicate{"all",
                                              [](const platform::ManagedObject&) { return true; }});
    };

    struct Reply {
        const char* xml;
        const char* userId;  // what the member holds afterwards
        const char* name;
    };
    // The same person three times: with the member's own userId, with a new name, and without
    // a userId at all (the person id stands in for it then).
    const Reply replies[] = {
        {"<user><personId>p-7</personId><userId>u-7</userId><name>张三</name></user>", "u-7",
         "张三"},
        {"<user><personId>p-7</personId><userId>u-7</userId><name>李四</name></user>", "u-7",
         "李四"},
        {"<user><personId>p-7</personId><name>王五</name></user>", "p-7", "王五"},
    };
    std::shared_ptr<Alumni> first;
    for (const Reply& reply : replies) {
        auto alumni = read(reply.xml, 0);
        ASSERT_NE(alumni, nullptr);
        // The first round sets the reference, so the comparison below only starts to mean
        // something with the second reply.
        if (!first) first = alumni;
        EXPECT_EQ(alumni, first) << reply.xml;
        EXPECT_EQ(members(), 1u) << reply.xml;
        EXPECT_EQ(alumni->userId(), std::optional<std::string>(reply.userId));
        EXPECT_EQ(alumni->userName(), std::optional<std::string>(reply.name));
    }

    // Another person is another member, even when its userId is the first one's person id.
    auto other = read("<user><personId>p-8</personId><userId>p-7</userId></user>", 1);
    ASSERT_NE(other, nullptr);
    // At this point both members hold the user id p-7: the first from its last reply, which had no
    // userId, the second from its own element. A lookup by user id would have merged them.
    EXPECT_NE(other, first);
    EXPECT_EQ(members(), 2u);
    // Reading the first reply once more has to choose between two members with the same user id.
    // It must return the first one and leave the count at 2.
    EXPECT_EQ(read(replies[0].xml, 0), first);
    EXPECT_EQ(members(), 2u);
}

}  // namespace
