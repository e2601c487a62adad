// Every fill of every entity against entries that are not what a server should send: no
// object, a list, a text, null, and an object whose every value has the wrong kind. Nothing
// may fail, ids read 0, and the model knows every entity by name.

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

TEST_F(DataStoreEntityJunkEntries, FillsTakeAnyEntryWithoutFailing) {
    std::vector<Value> junk = {
        Value(),
        Value::null(),
        Value("param1"),
        Value::array({Value::dictionary({{"param1", 5}, {"eventId", 5}})}),
        wrongKinds({"param1",  "param2",     "param3",    "param8",    "param10",     "param11",
                    "param12", "param22",    "eventId",   "startTime", "endTime",     "showAvatar",
                    "groupId", "userStatus", "MessageId", "orderId",   "totalAmount", "GG",
                    "voteId",  "commentId",  "userId",    "courseID",  "chapterID",   "imageUrl"}),
    };
    for (const Value& entry : junk) {
        SCOPED_TRACE(entry.toJSON());
        auto info = make<InformationList>();
        info->updateData(entry);
        EXPECT_EQ(info->informationID(), 0);
        EXPECT_EQ(info->title(), std::nullopt);
        make<ImageList>()->updateData(entry);
        make<BusinessImageList>()->updateData(entry, 3);
        make<BusinessItemModel>()->updateData(entry);
        make<BookList>()->updateData(entry);
        make<BookImageList>()->updateData(entry);
        auto event = make<EventList>();
        event->updateData(entry, 1);
        EXPECT_EQ(event->eventId(), 0);
        EXPECT_DOUBLE_EQ(event->startTime(), 0.0);
        make<EventImageList>()->updateData(entry, 1);
        make<EventDetailList>()->updateData(entry);
        make<EventImageDetailList>()->updateData(entry, 2);
        make<EventVoteList>()->updateData(entry);
        make<EventOptionList>()->updateData(entry);
        make<CommentList>()->updateData(entry, 1);
        make<EventApplyMemberList>()->updateData(entry);
        make<TrainingList>()->updateData(entry);
        make<CourseList>()->updateData(entry);
        make<CourseDetailList>()->updateData(entry, 0.0);
        make<ChapterList>()->updateData(entry, 7);
        auto group = make<ChatGroupDataModal>();
        group->updateData(entry);
        EXPECT_EQ(group->groupUserIdArray(), "");
        EXPECT_FALSE(group->isInGroup());
        make<PrivateUserListDataModal>()->updateData(entry);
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
        make<OrderImageList>()->updateData(entry);
    }
    EXPECT_TRUE(context_->save());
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
