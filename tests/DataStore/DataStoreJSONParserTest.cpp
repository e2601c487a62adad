// The reply parser against real replies written from the server's field lists: the envelope
// status and its report to the requester and the debug log, the status mappings, every list
// family upserted into a real object context (same id twice gives one object), events with
// their pictures and sign-up items, votes, comments, training categories and course chapters,
// the image-upload reply, failed saves, and malformed bodies, nulls and mistyped values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "DataStoreEntityTestSupport.h"
#include "RecordingParserDelegate.h"
#include "testing/DebugLogEntries.h"
#include "testing/TextBytes.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

using namespace datastore;
using platform::Value;

namespace {

using ::testing::bytes;

class DataStoreJSONParser : public datastore_test::EntityTest {
  public:
    using EntityTest::context_;

  protected:
    void TearDown() override {
        JSONParser::setUserPageNoCountReceiver(nullptr);
        EntityTest::TearDown();
    }

    std::int32_t parse(std::string_view body, std::int32_t type, std::int32_t paramID = 0) {
        return JSONParser::parserResponseJsonData(bytes(body), type, context_, &delegate_, kUrl,
                                                  paramID);
    }

    template <class T>
    std::vector<std::shared_ptr<T>> all() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& object : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(context_, T::kEntityName,
                                                                          std::nullopt)) {
            if (auto typed = std::dynamic_pointer_cast<T>(object)) out.push_back(typed);
        }
        return out;
    }

    template <class T>
    std::shared_ptr<T> one(const std::string& key, Value value) {
        return std::dynamic_pointer_cast<T>(tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
            context_, T::kEntityName, platform::FetchRequest::equals(key, std::move(value))));
    }

    static constexpr const char* kUrl = "http://127.0.0.1/InformationService/Information";
    datastore_test::RecordingParserDelegate delegate_;
};

// ---- Envelope ----

TEST_F(DataStoreJSONParser, EnvelopeStatusAndWhatIsReported) {
    struct Case {
        const char* body;
        std::int32_t type;
        std::int32_t expected;
        std::optional<std::string> report;  // nullopt: nothing reported
    };
    const Case cases[] = {
        {R"({"code":"200","content":{}})", 31, 200, std::nullopt},
        {R"({"code":"404","description":"No+such%20list%EF%BC%81"})", 31, 404,
         "No such list\xEF\xBC\x81"},
        {R"({"code":null,"description":"x"})", 31, 1001, std::nullopt},
        // A null code is a reply without status, but a list type still runs its handler.
        {R"({"code":null})", LOAD_INFORMATION_TY, 200, std::nullopt},
        // The customer-service replies carry "Code", which wins over "code".
        {R"({"Code":"200","code":"500"})", ACTIVATE_EMAIL_TY, 200, std::nullopt},
        {R"({"code":"200","Code":"502","description":"busy"})", ACTIVATE_EMAIL_TY, 502, "busy"},
        {R"({"code":200})", ACTIVATE_EMAIL_TY, 200, std::nullopt},
        {R"({"code":"abc"})", ACTIVATE_EMAIL_TY, 0, ""},
        {R"({"code":"201","description":null})", ACTIVATE_EMAIL_TY, 201, ""},
        {R"({"code":"203","description":{"a":1}})", ACTIVATE_EMAIL_TY, 203, ""},
        // Bodies that are not a JSON object read as the empty reply: status 0, empty report.
        {"<html>502 Bad Gateway</html>", ACTIVATE_EMAIL_TY, 0, ""},
        {"", ACTIVATE_EMAIL_TY, 0, ""},
        {"[1,2,3]", ACTIVATE_EMAIL_TY, 0, ""},
        {R"("200")", ACTIVATE_EMAIL_TY, 0, ""},
        {R"({"code":"200",)", ACTIVATE_EMAIL_TY, 0, ""},
        {"<html>", LOGIN_TY, -1, ""},
        {"<html>", LOAD_INFORMATION_TY, 200, ""},
        // Types without a handler, also out of range, answer with the envelope status.
        {R"({"code":"301"})", UPLOAD_IMAGE_TY, 301, ""},
        {R"({"code":"301"})", -5, 301, ""},
        {R"({"code":"301"})", 1111, 301, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " type " + std::to_string(c.type));
        delegate_.reports.clear();
        EXPECT_EQ(parse(c.body, c.type), c.expected);
        if (c.report) {
            ASSERT_EQ(delegate_.reports.size(), 1u);
            EXPECT_EQ(delegate_.reports[0].first, *c.report);
            EXPECT_EQ(delegate_.reports[0].second, kUrl);
        } else {
            EXPECT_TRUE(delegate_.reports.empty());
        }
    }
}

TEST_F(DataStoreJSONParser, FailureDescriptionGoesToTheDebugLogWithoutSecrets) {
    std::string url =
        "http://127.0.0.1/UserService/signIn?password=5f4dcc3b5aa765d61d8327deb882cf99";
    EXPECT_EQ(JSONParser::parserResponseJsonData(
                  bytes(R"({"code":"302","description":"%E5%AF%86%E7%A0%81+wrong"})"), LOGIN_TY,
                  context_, nullptr, url, 0),
              302);
    auto entries = testing::debugLogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("error response description: 密码 wrong for url "),
              std::string::npos);
    EXPECT_EQ(entries[0].find("5f4dcc3b5aa765d61d8327deb882cf99"), std::string::npos);
    EXPECT_EQ(entries[0].find("(null)"), std::string::npos);
}

// ---- Status handlers ----

TEST_F(DataStoreJSONParser, StatusMappingsOfEachHandler) {
    struct Case {
        std::int32_t type;
        const char* body;
        std::int32_t expected;
    };
    const Case cases[] = {
        {LOGIN_TY, R"({"code":"200","content":{"userId":"42","clientID":"7",
            "isLoginLicall":"1","loginName":"li.lei","refreshTime":"60","groupViable":"1",
            "oaUrl":"http://oa","updateURL":"","isMandatoryUpdate":"0"}})",
         200},
        {LOGIN_TY, R"({"code":"301"})", 301},
        {LOGIN_TY, R"({"code":"302"})", 302},
        {LOGIN_TY, R"({"code":"303"})", 303},
        {LOGIN_TY, R"({"code":"103"})", 103},
        {LOGIN_TY, R"({"code":"500"})", -1},
        {LOGIN_TY, R"({"code":null})", -1},
        {LOGIN_TY, R"({})", -1},
        {LOGIN_TY, R"({"code":301})", 301},
        {LOGIN_TY, R"({"code":[200]})", -1},
        {LOGIN_TY, R"({"code":" 200"})", -1},
        {SUBMIT_FEEDBACK_TY, R"({"code":"200"})", 200},
        {SUBMIT_FEEDBACK_TY, R"({"code":"201"})", -1},
        {DELETE_CHAT_GROUP_TY, R"({"code":"200"})", 200},
        {UPDATE_CHAT_GROUP_TY, R"({"code":"404"})", -1},
        {CHECK_VERSION_TY, R"({"code":"220","content":{"updateUrl":"http://u"}})", 220},
        {CHECK_VERSION_TY, R"({"code":"200"})", 200},
        {CHECK_VERSION_TY, R"({"code":"221"})", -1},
        {LOAD_ALONE_MARKETING_TY, R"({"code":"200","content":{"list1":[]}})", 200},
        {LOAD_ALONE_MARKETING_TY, R"({"code":"500"})", -1},
        {SUBMIT_APPLY_TY, R"({"code":"200"})", 200},
        {UPDATE_READER_TY, R"({"code":"500"})", -1},
        {SUBMIT_EVENT_COMMENT_TY, R"({"code":"200"})", 200},
        {SUBMIT_EVENT_COMMENT_2_TY, R"({"code":"300"})", -1},
        {SUBMIT_CHAPTER_COMPLETION_TY, R"({"code":"200"})", 200},
        {SUBMIT_VOTE_TY, R"({"code":"200"})", 200},
        {SUBMIT_PRIVATE_LETTER_TY, R"({"code":null})", -1},
        {SUBMIT_PRIVATE_LETTER_TY, R"({"code":"200"})", 200},
        // The customer-service sends read "Code" only.
        {SEND_VIP_TEXT_TY, R"({"Code":"200"})", 200},
        {SEND_VIP_TEXT_TY, R"({"Code":null,"code":"200"})", -1},
        {SEND_VIP_TEXT_TY, R"({"code":"200"})", -1},
        {SEND_VIP_IMAGE_TY, R"({"Code":"200"})", 200},
        {SEND_VIP_IMAGE_TY, R"({"Code":"500"})", -1},
        {JOIN_CHAT_GROUP_TY, R"({"code":"200"})", 200},
        {JOIN_CHAT_GROUP_TY, R"({"code":"307"})", 308},
        {JOIN_CHAT_GROUP_TY, R"({"code":"308"})", 309},
        {JOIN_CHAT_GROUP_TY, R"({"code":"309"})", -1},
        {QUIT_CHAT_GROUP_TY, R"({"code":"200"})", 200},
        {QUIT_CHAT_GROUP_TY, R"({"code":"309"})", 400},
        {QUIT_CHAT_GROUP_TY, R"({"code":"501"})", 501},
        {QUIT_CHAT_GROUP_TY, R"({"code":null})", -1},
        {QUIT_CHAT_GROUP_TY, R"({})", -1},
        {CHANGE_PASSWORD_TY, R"({"code":"200"})", 200},
        {CHANGE_PASSWORD_TY, R"({"code":"425"})", 425},
        {CHANGE_PASSWORD_TY, R"({"code":"426"})", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " type " + std::to_string(c.type));
        EXPECT_EQ(parse(c.body, c.type), c.expected);
    }
    EXPECT_EQ(JSONParser::handleMsgGet(json(R"({"code":"500"})")), 0);
    // Status handlers never touch the context.
    EXPECT_FALSE(context_->hasChanges());
}

TEST_F(DataStoreJSONParser, UserProfilePageCountHandedToTheShellOnSuccessOnly) {
    std::vector<std::int32_t> counts;
    JSONParser::setUserPageNoCountReceiver([&](std::int32_t n) { counts.push_back(n); });
    const char* page = R"({"code":"200","totalPage":"12","timestamp":1386466867000,
        "content":{"userList":[{"userId":"3","propertyGroup":[]}]}})";
    EXPECT_EQ(parse(page, LOAD_USER_PROFILE_TY), 200);
    EXPECT_EQ(parse(R"({"code":"200","totalPage":null})", LOAD_USER_PROFILE_TY), 200);
    EXPECT_EQ(parse(R"({"code":"500","totalPage":9})", LOAD_USER_PROFILE_TY), -1);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{12, 0}));
}

// ---- List families ----

struct ListFamily {
    const char* name;
    std::int32_t type;
    const char* listKey;
    std::string entity;
    // One entry with the given id and title text, written from the family's field list.
    std::function<std::string(int id, const char* title)> entry;
    // The stored title of the object found by id.
    std::function<std::optional<std::string>(DataStoreJSONParser*, int id)> titleOf;
};

TEST_F(DataStoreJSONParser, EveryListFamilyUpsertsByItsKey) {
    auto params = [](int id, const char* title, int titleParam) {
        std::string e = R"({"param1":")" + std::to_string(id) + "\"";
        for (int p = 2; p <= 24; ++p) {
            e += ",\"param" + std::to_string(p) + "\":";
            e += p == titleParam ? "\"" + std::string(title) + "\""
                                 : "\"" + std::to_string(p) + "\"";
        }
        return e + "}";
    };
    auto find = [](DataStoreJSONParser* t, const std::string& entity, const std::string& key,
                   Value id) {
        return std::dynamic_pointer_cast<EntityObject>(tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
            t->context_, entity, platform::FetchRequest::equals(key, std::move(id))));
    };
    auto text = [find](const std::string& entity, const std::string& key,
                       const std::string& attribute) {
        return [=](DataStoreJSONParser* t, int id) -> std::optional<std::string> {
            auto object = find(t, entity, key, Value(id));
            return object ? object->textAttribute(attribute) : std::nullopt;
        };
    };
    const std::vector<ListFamily> families = {
        {"information", LOAD_INFORMATION_TY, "list1", "InformationList",
         [&](int id, const char* t) { return params(id, t, 11); },
         text("InformationList", "informationID", "title")},
        {"search information", SEARCH_INFORMATION_TY, "list1", "InformationList",
         [&](int id, const char* t) { return params(id, t, 11); },
         text("InformationList", "informationID", "title")},
        {"specified information", LOAD_SPECIFIED_INFORMATION_TY, "list1", "InformationList",
         [&](int id, const char* t) { return params(id, t, 11); },
         text("InformationList", "informationID", "title")},
        {"info images", LOAD_INFO_IMAGE_TY, "list1", "ImageList",
         [&](int id, const char* t) { return params(id, t, 3); },
         text("ImageList", "imageID", "title")},
        {"business category", LOAD_BUSINESS_CATEGORY_TY, "list1", "BusinessItemModel",
         [&](int id, const char* t) { return params(id, t, 3); },
         text("BusinessItemModel", "businessId", "itemName")},
        {"books", LOAD_BOOK_LIST_TY, "list1", "BookList",
         [&](int id, const char* t) { return params(id, t, 22); },
         text("BookList", "bookID", "bookTitle")},
        {"book images", LOAD_BOOK_IMAGE_TY, "list1", "BookImageList",
         [&](int id, const char* t) { return params(id, t, 3); },
         text("BookImageList", "bookID", "bookTitle")},
        {"chat groups", LOAD_CHAT_GROUP_TY, "groupList", "ChatGroupDataModal",
         [](int id, const char* t) {
             return R"({"groupId":)" + std::to_string(id) + R"(,"groupName":")" + t +
                    R"(","groupType":1,"userCount":"3","displayIndex":1,"showAvatar":[
                    {"headerImage":"a.png","userID":5,"userName":"Li"}]})";
         },
         text("ChatGroupDataModal", "groupId", "groupName")},
        {"created chat group", CREATE_CHAT_GROUP_TY, "groupList", "ChatGroupDataModal",
         [](int id, const char* t) {
             return R"({"groupId":")" + std::to_string(id) + R"(","groupName":")" + t + "\"}";
         },
         text("ChatGroupDataModal", "groupId", "groupName")},
        {"private letter users", LOAD_PRIVATE_LETTER_USER_TY, "userList",
         "PrivateUserListDataModal",
         [](int id, const char* t) {
             return R"({"displayIndex":)" + std::to_string(id) + R"(,"userId":"9","userName":")" +
                    t + R"(","userImageUrl":"u.png"})";
         },
         text("PrivateUserListDataModal", "displayIndex", "userName")},
        {"friends", LOAD_FRIEND_LIST_TY, "userList", "FirendUserListDataModal",
         [](int id, const char* t) {
             return R"({"displayIndex":")" + std::to_string(id) + R"(","userId":9,"userName":")" +
                    t + "\"}";
         },
         text("FirendUserListDataModal", "displayIndex", "userName")},
        {"apply members", LOAD_APPLY_MEMBER_TY, "userList", "EventApplyMemberList",
         [](int id, const char* t) {
             return R"({"userId":)" + std::to_string(id) +
                    R"(,"eventId":"8","displayIndex":1,"userName":")" + t + "\"}";
         },
         text("EventApplyMemberList", "userId", "userName")},
        {"orders", LOAD_ORDER_LIST_TY, "orderList", "OrderList",
         [](int id, const char* t) {
             return R"({"orderId":")" + std::to_string(id) + R"(","orderCode":")" + t +
                    R"(","orderDate":"2013-12-08","status":"1","statusDesc":"new",
                    "totalAmount":120,"totalQty":2,"username":"li","vipLevel":1,"timestamp":5})";
         },
         [find](DataStoreJSONParser* t, int id) -> std::optional<std::string> {
             auto o = find(t, "OrderList", "orderID", Value(std::to_string(id)));
             return o ? o->textAttribute("orderCode") : std::nullopt;
         }},
        {"customer-service messages", LOAD_VIP_MESSAGE_TY, "msgList", "MessageList",
         [](int id, const char* t) {
             return R"({"MessageId":")" + std::to_string(id) + R"(","VipId":"v1","Text":")" + t +
                    R"(","CreateTime":"2013-12-08 10:00","MaterialTypeId":1})";
         },
         [find](DataStoreJSONParser* t, int id) -> std::optional<std::string> {
             auto o = find(t, "MessageList", "messageId", Value(std::to_string(id)));
             return o ? o->textAttribute("text") : std::nullopt;
         }},
    };

    for (const ListFamily& family : families) {
        SCOPED_TRACE(family.name);
        tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(context_, family.entity, std::nullopt);
        auto reply = [&](std::vector<std::string> entries, const char* code = "200") {
            std::string body = std::string(R"({"code":")") + code +
                               R"(","timestamp":1386466867000,"content":{")" + family.listKey +
                               "\":[";
            for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
            return body + "]}}";
        };
        EXPECT_EQ(parse(reply({family.entry(1, "one"), family.entry(2, "two")}), family.type), 200);
        EXPECT_EQ(count(family.entity), 2u);
        EXPECT_EQ(family.titleOf(this, 1), "one");
        EXPECT_EQ(family.titleOf(this, 2), "two");

        // The same id again refills its object; a failure status does not stop the upsert.
        EXPECT_EQ(
            parse(reply({family.entry(2, "deux"), family.entry(3, "three")}, "500"), family.type),
            200);
        EXPECT_EQ(count(family.entity), 3u);
        EXPECT_EQ(family.titleOf(this, 2), "deux");
        EXPECT_EQ(family.titleOf(this, 3), "three");
        EXPECT_FALSE(context_->hasChanges());
    }
}

// A customer-service entry without a message id (missing or null) is a message of its own: it
// neither refills another such entry's object nor one found by id.
TEST_F(DataStoreJSONParser, CustomerServiceEntriesWithoutAnIdAreEachTheirOwnMessage) {
    const char* body = R"({"code":"200","content":{"msgList":[
        {"VipId":"v1","Text":"first"},
        {"MessageId":null,"VipId":"v1","Text":"second"},
        {"VipId":"v1","Text":"third"},
        {"MessageId":"m1","VipId":"v1","Text":"with id"}]}})";
    EXPECT_EQ(parse(body, LOAD_VIP_MESSAGE_TY), 200);
    EXPECT_EQ(parse(R"({"code":"200","content":{"msgList":[{"VipId":"v1","Text":"later"}]}})",
                    LOAD_VIP_MESSAGE_TY),
              200);
    std::vector<std::string> texts;
    for (const auto& m : all<MessageList>()) texts.push_back(m->text().value_or(""));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"first", "later", "second", "third", "with id"}));
}

// A list finds each entry's object as a fetch by its key would: the first object in id order
// whose key compares equal to the entry's (numbers by value whatever their type; not-a-number
// equals every number; texts never equal a number), and an entry whose key came earlier in the
// same list refills the object made for it.
TEST_F(DataStoreJSONParser, AListFindsEachEntrysObjectAsAFetchByItsKeyWould) {
    struct Case {
        const char* name;
        std::vector<Value> existingKeys;  // saved before the reply, in id order
        std::vector<int> replyKeys;       // the reply's entries, titled "t0", "t1", ...
        std::vector<std::string> titles;  // afterwards, of every object in id order
    };
    const std::vector<Case> cases = {
        {"a key twice in the list", {}, {4, 5, 4}, {"t2", "t1"}},
        {"a whole double key", {Value(7.0)}, {7}, {"t0"}},
        {"two objects with the key: the first", {Value(3), Value(3.0)}, {3}, {"t0", "old"}},
        {"a text key is not a number", {Value("5")}, {5}, {"old", "t0"}},
        {"a fraction equals no entry", {Value(5.5)}, {5}, {"old", "t0"}},
        // The first entry takes the not-a-number object, which then holds its key.
        {"not-a-number equals every entry", {Value(std::nan("")), Value(2)}, {2, 9}, {"t0", "old", "t1"}},
        {"a number before not-a-number", {Value(2), Value(std::nan(""))}, {2, 9}, {"t0", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(context_, InformationList::kEntityName,
                                                        std::nullopt);
        for (const Value& key : c.existingKeys) {
            auto o = context_->insert<InformationList>(InformationList::kEntityName);
            o->setValue("informationID", key);
            o->setTitle("old");
        }
        ASSERT_TRUE(context_->save());
        std::string body = R"({"code":"200","content":{"list1":[)";
        for (std::size_t i = 0; i < c.replyKeys.size(); ++i) {
            body += (i ? "," : "") + std::string(R"({"param1":")") +
                    std::to_string(c.replyKeys[i]) + R"(","param11":"t)" + std::to_string(i) +
                    "\"}";
        }
        EXPECT_EQ(parse(body + "]}}", LOAD_INFORMATION_TY), 200);
        std::vector<std::string> titles;
        for (const auto& o : all<InformationList>()) titles.push_back(o->title().value_or(""));
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(DataStoreJSONParser, BusinessImagesKeepTheGivenProjectId) {
    const char* body = R"({"code":"200","content":{"list1":[
        {"param1":"1","param2":"http://img/1.jpg","param3":"Hall","param4":"1"},
        {"param1":2,"param2":"http://img/2.jpg","param3":"Gate","param4":2}]}})";
    EXPECT_EQ(parse(body, LOAD_BUSINESS_IMAGE_TY, 77), 200);
    auto images = all<BusinessImageList>();
    ASSERT_EQ(images.size(), 2u);
    for (auto& image : images) EXPECT_EQ(image->projectId(), 77);
    EXPECT_EQ(one<BusinessImageList>("imageID", 2)->imageURL(), "http://img/2.jpg");
}

TEST_F(DataStoreJSONParser, OrderIdsAsTextOrNumberFindTheSameOrder) {
    EXPECT_EQ(parse(R"({"code":"200","content":{"orderList":[{"orderId":"7","status":"1"}]}})",
                    LOAD_ORDER_LIST_TY),
              200);
    EXPECT_EQ(parse(R"({"code":"200","content":{"orderList":[{"orderId":7,"status":"2"}]}})",
                    LOAD_ORDER_LIST_TY),
              200);
    auto orders = all<OrderList>();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->status(), "2");
}

// ---- Events, votes, comments ----

TEST_F(DataStoreJSONParser, NewEventGetsPicturesAndSignUpItemsAKnownOneKeepsThem) {
    const char* first = R"({"code":"200","content":{"eventList":[{"eventId":"31",
        "eventsType":"1","applyCount":4,"displayIndex":1,"startTime":1386466867000,
        "endTime":1386553267000,"startTimeStr":"12-08","endTimeStr":"12-09","param1":"Spring",
        "param2":"Sell","param3":"All","param4":"1","param5":"http://z.zip","applyStatus":0,
        "eventDescription":"d","eventAddress":"Hall 1","eventTitle":"Launch","eventUrl":"u",
        "isDelete":0,
        "imageList":[{"imageUrl":"http://img/a.jpg"},{"imageUrl":"http://img/b.jpg"}],
        "applyList":[{"applyId":"5","applyResult":"yes","applyTitle":"Name"},
                     {"applyId":6,"applyResult":null,"applyTitle":"Phone"}]}]}})";
    EXPECT_EQ(parse(first, LOAD_EVENT_LIST_TY), 200);
    auto event = one<EventList>("eventId", 31);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventTitle(), "Launch");
    EXPECT_EQ(event->eventTheme(), "Spring");
    auto images = event->eventImageList();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->imageUrl(), "http://img/a.jpg");
    EXPECT_EQ(images[1]->imageUrl(), "http://img/b.jpg");
    auto items = event->eventApplyList();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->applyId(), 5);
    EXPECT_EQ(items[0]->applyResult(), "yes");
    EXPECT_EQ(items[1]->applyId(), 6);
    EXPECT_EQ(items[1]->applyResult(), std::nullopt);
    EXPECT_EQ(items[1]->applyTitle(), "Phone");

    const char* second = R"({"code":"200","content":{"eventList":[{"eventId":31,
        "eventTitle":"Launch II","imageList":[{"imageUrl":"http://img/c.jpg"}],
        "applyList":[]}]}})";
    EXPECT_EQ(parse(second, LOAD_EVENT_LIST_2_TY), 200);
    EXPECT_EQ(count("EventList"), 1u);
    EXPECT_EQ(event->eventTitle(), "Launch II");
    EXPECT_EQ(event->eventImageList().size(), 2u);
    EXPECT_EQ(event->eventApplyList().size(), 2u);
    EXPECT_EQ(count("EventImageList"), 2u);
}

TEST_F(DataStoreJSONParser, EventDetailFromTheContentItself) {
    const char* first = R"({"code":"200","content":{"eventId":"12","applyCount":3,
        "applyStatus":1,"startTimeStr":"12-08","endTimeStr":"12-09","eventTitle":"Fair",
        "param1":"Theme","eventsType":"2","param2":"Purpose","param3":"All","param4":"1",
        "param5":"http://z.zip","eventDescription":"About","eventAddress":"Hall",
        "imageList":[{"imageUrl":"http://img/1.jpg"}],
        "applyList":[{"applyId":"4","applyResult":"null","applyTitle":"Name"}]}})";
    EXPECT_EQ(parse(first, LOAD_EVENT_DETAIL_2_TY), 200);
    auto detail = one<EventDetailList>("eventId", 12);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->eventTitle(), "Fair");
    auto images = detail->eventImageDetailList();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->imageUrl(), "http://img/1.jpg");
    EXPECT_EQ(images[0]->eventDetailType(), 2);
    auto items = detail->eventApplyList();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->applyId(), 4);
    EXPECT_EQ(items[0]->applyResult(), std::nullopt);  // the text "null" is no value
    EXPECT_EQ(items[0]->applyTitle(), "Name");

    EXPECT_EQ(parse(R"({"code":"200","content":{"eventId":12,"eventTitle":"Fair 2",
        "imageList":[{"imageUrl":"http://img/2.jpg"}]}})",
                    LOAD_EVENT_DETAIL_TY),
              200);
    EXPECT_EQ(count("EventDetailList"), 1u);
    EXPECT_EQ(detail->eventTitle(), "Fair 2");
    EXPECT_EQ(detail->eventImageDetailList().size(), 1u);
}

TEST_F(DataStoreJSONParser, NewVoteGetsItsOptions) {
    const char* body = R"({"code":"200","content":{"eventList":[{"voteId":"3","voteFlag":0,
        "eventId":12,"voteTitle":"Best booth","displayIndex":[
            {"optionId":1,"optionTitle":"North"},{"optionId":2,"optionTitle":"South"}]}]}})";
    EXPECT_EQ(parse(body, LOAD_EVENT_VOTE_TY), 200);
    auto vote = one<EventVoteList>("voteId", 3);
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->voteTitle(), "Best booth");
    auto options = vote->displayIndex();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->optionTitle(), "North");
    EXPECT_EQ(options[1]->optionTitle(), "South");

    EXPECT_EQ(parse(R"({"code":"200","content":{"eventList":[{"voteId":3,"voteFlag":1,
        "voteTitle":"Best booth!","displayIndex":[{"optionId":9,"optionTitle":"East"}]}]}})",
                    LOAD_EVENT_VOTE_TY),
              200);
    EXPECT_EQ(count("EventVoteList"), 1u);
    EXPECT_EQ(vote->voteFlag(), 1);
    EXPECT_EQ(vote->voteTitle(), "Best booth!");
    EXPECT_EQ(vote->displayIndex().size(), 2u);
}

TEST_F(DataStoreJSONParser, LoadingCommentsOfOneTypeReplacesThoseOfTheOther) {
    auto reply = [](int first, int second) {
        return R"({"code":"200","content":{"eventList":[{"commentId":)" + std::to_string(first) +
               R"(,"userId":5,"userName":"Li","userImageUrl":"u","content":"Nice",
               "createTime":"12-08","timestamp":1},{"commentId":")" +
               std::to_string(second) + R"(","content":"Good"}]}})";
    };
    EXPECT_EQ(parse(reply(1, 2), LOAD_EVENT_COMMENT_2_TY), 200);
    EXPECT_EQ(count("CommentList"), 2u);
    EXPECT_EQ(parse(reply(3, 4), LOAD_EVENT_COMMENT_TY), 200);
    auto comments = all<CommentList>();
    ASSERT_EQ(comments.size(), 2u);
    for (auto& c : comments) EXPECT_EQ(c->commentType(), 1);
    EXPECT_TRUE(one<CommentList>("commentId", 3));
    EXPECT_FALSE(one<CommentList>("commentId", 1));

    EXPECT_EQ(parse(reply(5, 5), LOAD_EVENT_COMMENT_2_TY), 200);
    comments = all<CommentList>();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->commentType(), 2);
    EXPECT_EQ(comments[0]->content(), "Good");
}

// ---- Training ----

TEST_F(DataStoreJSONParser, TrainingCategoriesWithTheirCoursesKeptOnRefresh) {
    const char* first = R"({"code":"200","content":{"trainingList":[
        {"trainingCategoryID":"4","trainingCategoryName":"Sales","courseNumber":2,
         "courseList":[{"courseID":30,"courseName":"Opening","courseType":1,"chapterNumber":5},
                       {"courseID":"31","courseName":"Closing"}]},
        {"trainingCategoryID":5,"trainingCategoryName":"Service","courseList":null}]}})";
    EXPECT_EQ(parse(first, LOAD_CATEGORY_COURSE_TY), 200);
    auto sales = one<TrainingList>("trainingCategoryID", 4);
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->trainingCategoryName(), "Sales");
    EXPECT_EQ(sales->courseNumber(), 2);
    auto courses = sales->courseLists();
    ASSERT_EQ(courses.size(), 2u);
    EXPECT_EQ(courses[0]->courseName(), "Opening");
    EXPECT_EQ(courses[1]->courseID(), 31);
    EXPECT_TRUE(one<TrainingList>("trainingCategoryID", 5)->courseLists().empty());

    EXPECT_EQ(parse(R"({"code":"200","content":{"trainingList":[{"trainingCategoryID":4,
        "trainingCategoryName":"Sales 2","courseNumber":1,
        "courseList":[{"courseID":40,"courseName":"New"}]}]}})",
                    LOAD_CATEGORY_COURSE_TY),
              200);
    EXPECT_EQ(count("TrainingList"), 2u);
    EXPECT_EQ(sales->trainingCategoryName(), "Sales 2");
    EXPECT_EQ(sales->courseLists().size(), 2u);
    EXPECT_EQ(count("CourseList"), 2u);
}

TEST_F(DataStoreJSONParser, CourseChaptersIndexedByTheirPlaceInTheReply) {
    const char* body = R"({"code":"200","timestamp":1386466867000.0,"content":{"course":{
        "trainingCourseID":"9","trainingCourseTitle":"Basics","trainingCourseIntroduction":"i",
        "chapterNumber":3,"completedChapterNumber":1,"isDelete":0,"chapterList":[
          {"chapterID":"100","chapterTitle":"One","chapterFileURL":"ftp://h/1.zip",
           "chapterCompletion":"1"},
          {"chapterTitle":"No id"},
          {"chapterID":"","chapterTitle":"Empty id"},
          {"chapterID":null},
          {"chapterID":102,"chapterTitle":"Three"}]}}})";
    EXPECT_EQ(parse(body, LOAD_COURSE_CHAPTER_TY), 200);
    auto course = one<CourseDetailList>("trainingCourseID", 9);
    ASSERT_TRUE(course);
    EXPECT_EQ(course->trainingCourseTitle(), "Basics");
    EXPECT_DOUBLE_EQ(course->timestamp(), 1386466867000.0);
    auto chapters = course->chapterLists();
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]->chapterID(), 100);
    EXPECT_EQ(chapters[0]->index(), 0);
    EXPECT_EQ(chapters[0]->courseID(), 9);
    EXPECT_EQ(chapters[1]->chapterID(), 102);
    EXPECT_EQ(chapters[1]->index(), 4);

    // A known chapter is refilled and re-indexed, not added again.
    EXPECT_EQ(parse(R"({"code":"200","timestamp":5,"content":{"course":{"trainingCourseID":9,
        "chapterList":[{"chapterID":102,"chapterTitle":"Three!"}]}}})",
                    LOAD_COURSE_CHAPTER_TY),
              200);
    EXPECT_EQ(count("ChapterList"), 2u);
    EXPECT_EQ(chapters[1]->chapterTitle(), "Three!");
    EXPECT_EQ(chapters[1]->index(), 0);
    EXPECT_EQ(course->chapterLists().size(), 2u);
    EXPECT_DOUBLE_EQ(course->timestamp(), 5);

    for (const char* without : {R"({"code":"200"})", R"({"code":"200","content":{}})",
                                R"({"code":"200","content":{"course":null}})",
                                R"({"code":"200","content":{"course":"null"}})",
                                R"({"code":"200","content":{"course":[1]}})", "garbage"}) {
        SCOPED_TRACE(without);
        EXPECT_EQ(parse(without, LOAD_COURSE_CHAPTER_TY), -1);
    }
}

// ---- Failures ----

TEST_F(DataStoreJSONParser, FailedSaveAnswersOneAndKeepsTheChanges) {
    context_->setSaveFailure(
        platform::ManagedObjectContext::Error{"NSCocoaErrorDomain", 134030, "disk full"});
    EXPECT_EQ(parse(R"({"code":"200","content":{"list1":[{"param1":"1","param11":"t"}]}})",
                    LOAD_INFORMATION_TY),
              1);
    EXPECT_TRUE(context_->hasChanges());
    context_->setSaveFailure(std::nullopt);
    EXPECT_EQ(JSONParser::saveMOC(context_), 200);
    EXPECT_EQ(JSONParser::saveMOC(nullptr), 1);
}

TEST_F(DataStoreJSONParser, MalformedRepliesNeverFailAListHandler) {
    const char* bodies[] = {
        R"({"code":"200","content":null})",
        R"({"code":"200","content":"null"})",
        R"({"code":"200","content":[1,2]})",
        R"({"code":"200","content":{"list1":null,"eventList":"x","groupList":{},
            "trainingList":7,"userList":"null","orderList":[null,1,"a",[]],"msgList":[true]}})",
        R"({"code":"200","content":{"list1":[null,"a",3,[],{"param1":null}]}})",
        R"({"code":"200","content":{"eventList":[{"eventId":"x","imageList":"a",
            "applyList":[1,null,{"applyId":"z"}],"displayIndex":{"a":1}}]}})",
        R"({"code":"200","content":{"trainingList":[{"courseList":[null,"x"]}]}})",
        R"({"code":"200","content":{"eventId":[],"imageList":{"imageUrl":1},"applyList":7}})",
        R"({"code":"200","content":{"course":{"chapterList":[null,"x",{"chapterID":{}}]}}})",
    };
    const std::int32_t types[] = {
        LOAD_INFORMATION_TY,       LOAD_INFO_IMAGE_TY,          LOAD_BUSINESS_IMAGE_TY,
        LOAD_BUSINESS_CATEGORY_TY, LOAD_BOOK_LIST_TY,           LOAD_BOOK_IMAGE_TY,
        LOAD_APPLY_MEMBER_TY,      LOAD_PRIVATE_LETTER_USER_TY, LOAD_FRIEND_LIST_TY,
        LOAD_ORDER_LIST_TY,        LOAD_VIP_MESSAGE_TY,         LOAD_CHAT_GROUP_TY,
        LOAD_EVENT_LIST_TY,        LOAD_EVENT_DETAIL_TY,        LOAD_EVENT_VOTE_TY,
        LOAD_EVENT_COMMENT_TY,     LOAD_CATEGORY_COURSE_TY};
    for (const char* body : bodies) {
        for (std::int32_t type : types) {
            SCOPED_TRACE(std::string(body) + " type " + std::to_string(type));
            EXPECT_EQ(parse(body, type), 200);
        }
    }
    // Only object entries became objects: of the information entries, the one with a null id.
    EXPECT_EQ(count("InformationList"), 1u);
    EXPECT_EQ(parse(bodies[8], LOAD_COURSE_CHAPTER_TY), 200);
    EXPECT_EQ(count("ChapterList"), 1u);
    // No context at all: entries are dropped, the answer is a failed save.
    EXPECT_EQ(JSONParser::parserResponseJsonData(
                  bytes(R"({"code":"200","content":{"list1":[{"param1":"1"}]}})"),
                  LOAD_INFORMATION_TY, nullptr, nullptr, kUrl, 0),
              1);
}

// ---- Image upload ----

TEST_F(DataStoreJSONParser, ImageUploadReplyGivesTheThreeSizes) {
    const char* body = R"({"code":"200",
        "thumbnailImage":{"imageUrl":"http://img/t.jpg","width":"60","height":40},
        "middleImage":{"imageUrl":"http://img/m.jpg","width":300,"height":200},
        "originalImage":{"imageUrl":"http://img/o.jpg","width":1200.5,"height":null}})";
    auto image = JSONParser::handleImageUploadResponseData(bytes(body), &delegate_, kUrl);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->thumbnailUrl, "http://img/t.jpg");
    EXPECT_EQ(image->middleUrl, "http://img/m.jpg");
    EXPECT_EQ(image->originalUrl, "http://img/o.jpg");
    EXPECT_FLOAT_EQ(image->thumbnailWidth, 60);
    EXPECT_FLOAT_EQ(image->thumbnailHeight, 40);
    EXPECT_FLOAT_EQ(image->middleSizeWidth, 300);
    EXPECT_FLOAT_EQ(image->middleSizeHeight, 200);
    EXPECT_FLOAT_EQ(image->originalSizeWidth, 1200.5f);
    EXPECT_FLOAT_EQ(image->originalSizeHeight, 0);
    EXPECT_TRUE(delegate_.reports.empty());

    auto partial = JSONParser::handleImageUploadResponseData(
        bytes(R"({"code":"200","middleImage":"null","originalImage":{"imageUrl":null}})"),
        &delegate_, kUrl);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->originalUrl, std::nullopt);
    EXPECT_FLOAT_EQ(partial->middleSizeWidth, 0);

    EXPECT_FALSE(JSONParser::handleImageUploadResponseData(
        bytes(R"({"code":"413","description":"too+large"})"), &delegate_, kUrl));
    ASSERT_EQ(delegate_.reports.size(), 1u);
    EXPECT_EQ(delegate_.reports[0].first, "too large");
    EXPECT_FALSE(JSONParser::handleImageUploadResponseData(bytes("not json"), &delegate_, kUrl));
    EXPECT_FALSE(
        JSONParser::handleImageUploadResponseData(bytes(R"({"code":null})"), &delegate_, kUrl));

    // "Code" wins over "code" when both are there; alone it is the status too.
    for (const char* body : {R"({"Code":"200","code":"500","originalImage":{"imageUrl":"u","width":"320"}})",
                             R"({"Code":200,"originalImage":{"imageUrl":"u","width":320}})"}) {
        SCOPED_TRACE(body);
        auto image = JSONParser::handleImageUploadResponseData(bytes(body), &delegate_, kUrl);
        ASSERT_TRUE(image);
        EXPECT_FLOAT_EQ(image->originalSizeWidth, 320);
    }
    EXPECT_FALSE(JSONParser::handleImageUploadResponseData(
        bytes(R"({"Code":"500","code":"200"})"), &delegate_, kUrl));
}

}  // namespace
