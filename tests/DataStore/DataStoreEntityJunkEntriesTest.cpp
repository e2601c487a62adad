// Every fill of every entity against entries that are not what a server should send: no
// object, a list, a text, null, and an object whose every value has the wrong kind. Nothing
// may fail, nothing of the junk lands in an attribute, ids read 0, and the model knows every
// entity by name.

#include <gtest/gtest.h>

#include <functional>

#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderDetailList.h"
#include "DataStore/Entity/OrderImageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;
using platform::Value;

namespace {

class DataStoreEntityJunkEntries : public datastore_test::EntityTest {
  protected:
    // An object with the given keys, each holding a value of the wrong kind.
    static Value wrongKinds(std::initializer_list<const char*> keys) {
        Value entry = Value::dictionary();
        int i = 0;
        for (const char* key : keys) {
            switch (i++ % 3) {
                case 0:
                    entry.set(key, Value::dictionary({{"nested", 1}}));
                    break;
                case 1:
                    entry.set(key, Value::array({1, "two"}));
                    break;
                default:
                    entry.set(key, Value(platform::Bytes{0xff, 0x00}));
            }
        }
        return entry;
    }

    template <class T>
    std::shared_ptr<T> make() {
        auto object = context_->insert<T>(T::kEntityName);
        EXPECT_TRUE(object) << T::kEntityName;
        return object;
    }
};

// Nothing of a junk entry may land in an attribute: each one the fill wrote is empty (no
// value, 0, false or the empty text), except those the caller gave along with the entry.
TEST_F(DataStoreEntityJunkEntries, FillsTakeAnyEntryWithoutFailing) {
    using Fill = std::function<std::shared_ptr<platform::ManagedObject>(const Value&)>;
    struct Case {
        const char* entity;
        Fill fill;
        platform::Dictionary given;  // attributes set from the fill's other arguments
    };
    auto plain = [this]<class T>(T*) -> Fill {
        return [this](const Value& e) {
            auto o = make<T>();
            o->updateData(e);
            return o;
        };
    };
    auto with = [this]<class T, class A>(T*, A argument) -> Fill {
        return [this, argument](const Value& e) {
            auto o = make<T>();
            o->updateData(e, argument);
            return o;
        };
    };
    const std::vector<Case> cases = {
        {"InformationList", plain((InformationList*)nullptr), {}},
        {"ImageList", plain((ImageList*)nullptr), {}},
        {"BusinessImageList", with((BusinessImageList*)nullptr, 3), {{"projectId", 3}}},
        {"BusinessItemModel", plain((BusinessItemModel*)nullptr), {}},
        {"BookList", plain((BookList*)nullptr), {}},
        {"BookImageList", plain((BookImageList*)nullptr), {}},
        {"EventList", with((EventList*)nullptr, 1), {}},
        {"EventImageList", with((EventImageList*)nullptr, 1), {{"imageType", 1}}},
        {"EventDetailList", plain((EventDetailList*)nullptr), {}},
        {"EventImageDetailList", with((EventImageDetailList*)nullptr, 2), {{"eventDetailType", 2}}},
        {"EventVoteList", plain((EventVoteList*)nullptr), {}},
        {"EventOptionList", plain((EventOptionList*)nullptr), {}},
        {"CommentList", with((CommentList*)nullptr, 1), {{"commentType", 1}}},
        {"EventApplyMemberList", plain((EventApplyMemberList*)nullptr), {}},
        {"TrainingList", plain((TrainingList*)nullptr), {}},
        {"CourseList", plain((CourseList*)nullptr), {}},
        {"CourseDetailList",
         with((CourseDetailList*)nullptr, 1386466867.0),
         {{"timestamp", 1386466867.0}}},
        {"ChapterList", with((ChapterList*)nullptr, 7), {{"courseID", 7}}},
        {"ChatGroupDataModal", plain((ChatGroupDataModal*)nullptr), {}},
        {"PrivateUserListDataModal", plain((PrivateUserListDataModal*)nullptr), {}},
        {"MessageList", plain((MessageList*)nullptr), {}},
        {"OrderList", plain((OrderList*)nullptr), {}},
        {"OrderDetailList", plain((OrderDetailList*)nullptr), {}},
        {"OrderImageList", plain((OrderImageList*)nullptr), {}},
    };
    auto isEmpty = [](const Value& v) {
        return v.isNil() || (v.isBool() && !v.boolValue()) ||
               (v.isInteger() && v.intValue() == 0) || (v.isDouble() && v.doubleValue() == 0) ||
               (v.isString() && v.string()->empty());
    };
    // Every key a fill reads, with real values, inside a list where no fill should look.
    Value listed = Value::array({Value::dictionary({{"param1", 5},
                                                    {"param2", "x"},
                                                    {"eventId", 5},
                                                    {"imageUrl", "http://h/p.jpg"},
                                                    {"MessageId", "m1"},
                                                    {"orderId", 9},
                                                    {"groupId", 4},
                                                    {"userId", 8}})});
    std::vector<Value> junk = {
        Value(),
        Value::null(),
        Value("param1"),
        listed,
        wrongKinds({"param1",        "param2",      "param3",     "param4",      "param5",
                    "param6",        "param7",      "param8",     "param9",      "param10",
                    "param11",       "param12",     "param13",    "param14",     "param15",
                    "param16",       "param17",     "param18",    "param19",     "param20",
                    "param21",       "param22",     "eventId",    "eventsType",  "startTime",
                    "endTime",       "showAvatar",  "groupId",    "userStatus",  "MessageId",
                    "orderId",       "totalAmount", "GG",         "voteId",      "commentId",
                    "userId",        "courseID",    "chapterID",  "imageUrl",    "trainingCourseID",
                    "chapterNumber", "isDelete",    "applyCount", "applyStatus", "displayIndex",
                    "timestamp"}),
    };
    for (const Value& entry : junk) {
        SCOPED_TRACE(entry.toJSON());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entity);
            auto object = c.fill(entry);
            ASSERT_TRUE(object);
            for (const auto& [key, value] : c.given) EXPECT_EQ(object->value(key), value) << key;
            for (const auto& [key, value] : object->attributes()) {
                if (c.given.contains(key)) continue;
                EXPECT_TRUE(isEmpty(value)) << key << " = " << value.toJSON();
            }
        }
    }
    EXPECT_TRUE(context_->save());
}

// The readings screens rely on after a junk fill.
TEST_F(DataStoreEntityJunkEntries, JunkReadsAsNothingThroughTheAccessors) {
    for (const Value& entry : {Value(), Value("param1"),
                               wrongKinds({"param1", "param2", "eventId", "startTime", "groupId",
                                           "MessageId", "totalAmount", "GG"})}) {
        SCOPED_TRACE(entry.toJSON());
        auto info = make<InformationList>();
        info->updateData(entry);
        EXPECT_EQ(info->informationID(), 0);
        EXPECT_EQ(info->title(), std::nullopt);
        auto event = make<EventList>();
        event->updateData(entry, 1);
        EXPECT_EQ(event->eventId(), 0);
        EXPECT_DOUBLE_EQ(event->startTime(), 0.0);
        auto group = make<ChatGroupDataModal>();
        group->updateData(entry);
        EXPECT_EQ(group->groupUserIdArray(), "");
        EXPECT_FALSE(group->isInGroup());
        auto message = make<MessageList>();
        message->updateData(entry);
        EXPECT_EQ(message->messageId(), "");
        auto order = make<OrderList>();
        order->updateData(entry);
        EXPECT_TRUE(order->value("totalAmount").isAbsent());
        auto line = make<OrderDetailList>();
        line->updateData(entry);
        // Missing reads as the empty text; a value of the wrong kind as no value.
        EXPECT_EQ(line->normas(),
                  entry.contains("GG") ? std::nullopt : std::optional<std::string>(""));
    }
}

TEST_F(DataStoreEntityJunkEntries, RowFillsOnAStatementWithoutARowReadEmptyValues) {
    // A statement that failed to prepare reads no row: numbers 0, texts without value.
    tpvlib::TpvDBConnection::closeDB();
    auto broken = tpvlib::TpvDBConnection::statementWithQuery("select * from infoList");
    EXPECT_EQ(broken, nullptr);
    insertRow("infoList", {1, "t", "0", 1, "z", "h", 1, 1, 1, 1, "l", 1, 1.0, 0});
    auto unstepped = tpvlib::TpvDBConnection::statementWithQuery("select * from infoList");
    ASSERT_TRUE(unstepped);
    auto info = make<InformationList>();
    info->setTitle("before");
    info->updateDataWithStmt(*unstepped);
    EXPECT_EQ(info->informationID(), 0);
    EXPECT_EQ(info->title(), std::nullopt);
    auto group = make<ChatGroupDataModal>();
    group->updateDataWithStmt(*unstepped);
    EXPECT_EQ(group->groupId(), 0);
    EXPECT_EQ(group->groupName(), std::nullopt);
}

TEST_F(DataStoreEntityJunkEntries, EveryEntityOfTheModelIsKnownByName) {
    const auto& names = EntityModel::entityNames();
    EXPECT_EQ(names.size(), 34u);
    for (const auto& name : names) {
        auto object = context_->insert(name);
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(object->entityName(), name);
        EXPECT_TRUE(std::dynamic_pointer_cast<EntityObject>(object)) << name;
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<PrivateUserListDataModal>(
        context_->insert("FirendUserListDataModal")));
}

}  // namespace
