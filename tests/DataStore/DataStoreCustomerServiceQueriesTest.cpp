// The customer-service queries of the facade on a real database file: the newest message of a
// conversation for the customer list, unread counts for its badges, reading a conversation,
// pages of a conversation, and a message stored again keeping its read state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/QMessageObject.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;

namespace {

class DataStoreCustomerServiceQueries : public datastore_test::EntityTest {
  protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        MessageListCache::setUserIdSource([] { return std::optional<std::string>("me"); });
    }
    void TearDown() override {
        MessageListCache::setUserIdSource({});
        EntityTest::TearDown();
    }

    // A message from the customer, as the service delivers it (milliseconds).
    void fromVip(const std::string& vip, const std::string& id, double seconds,
                 std::optional<std::string> text, std::optional<std::string> image = {}) {
        auto entry = context_->insert<MessageList>(MessageList::kEntityName);
        entry->setMessageId(id);
        entry->setVipId(vip);
        entry->setText(std::move(text));
        entry->setImageUrl(std::move(image));
        entry->setValue("timestamp", platform::Value(seconds * 1000.0));
        PelmarDBManager::instance().upinsertMessage({entry});
    }
    // A message the member wrote.
    static void fromMe(const std::string& vip, const std::string& id, double seconds,
                       const std::string& text) {
        MessageObject message;
        message.messageId = id;
        message.vipId = vip;
        message.text = text;
        message.timestamp = seconds;
        message.senderId = "me";
        message.receiverId = vip;
        PelmarDBManager::instance().upinsertMyMessage(message);
    }
    static std::vector<std::string> texts(const PelmarDBManager::List<QMessageObject>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->text().value_or(m->imageUrl().value_or("-")));
        return out;
    }

    PelmarDBManager& db = PelmarDBManager::instance();
};

TEST_F(DataStoreCustomerServiceQueries, LastMessageOfAConversationInEitherDirection) {
    EXPECT_EQ(db.lastMessageFromVIP("v1", std::optional<std::string>("me")), nullptr);
    EXPECT_EQ(db.lastMessageFromVIP("v1"), nullptr);
    fromVip("v1", "a", 100, "hello");
    fromMe("v1", "b", 200, "hi there");
    fromVip("v2", "c", 300, "other customer");

    auto last = db.lastMessageFromVIP("v1", std::optional<std::string>("me"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), "hi there");
    EXPECT_EQ(last->date(), 200);

    fromVip("v1", "d", 250, std::nullopt, std::string("http://127.0.0.1/p.jpg"));
    last = db.lastMessageFromVIP("v1", std::optional<std::string>("me"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), std::nullopt);
    EXPECT_EQ(last->imageUrl(), "http://127.0.0.1/p.jpg");
    EXPECT_EQ(last->date(), 250);

    auto fromCustomer = db.lastMessageFromVIP("v2");
    ASSERT_TRUE(fromCustomer);
    EXPECT_EQ(fromCustomer->text(), "other customer");
    // Another member's conversation is not this one.
    EXPECT_EQ(db.lastMessageFromVIP("v1", std::optional<std::string>("someone")), nullptr);
}

TEST_F(DataStoreCustomerServiceQueries, UnreadCountsFollowReadingAndSurviveARefetch) {
    fromVip("v1", "a", 100, "one");
    fromVip("v1", "b", 110, "two");
    fromMe("v1", "c", 120, "mine is never unread");
    fromVip("v2", "d", 130, "three");
    EXPECT_EQ(db.newMessageCountOfMessageByVip("v1"), 2);
    EXPECT_EQ(db.newMessageCountOfMessageByVip("v2"), 1);
    EXPECT_EQ(db.newMessageCountOfMessageByVip("v3"), 0);
    EXPECT_EQ(db.countOfUnreadMessages(), 3);

    db.updateToRead("v1");
    EXPECT_EQ(db.newMessageCountOfMessageByVip("v1"), 0);
    EXPECT_EQ(db.countOfUnreadMessages(), 1);

    // The service sends "b" again (an edit); it stays read. A new one is unread.
    fromVip("v1", "b", 110, "two, edited");
    fromVip("v1", "e", 140, "four");
    EXPECT_EQ(db.newMessageCountOfMessageByVip("v1"), 1);
    EXPECT_EQ(db.countOfUnreadMessages(), 2);
    EXPECT_EQ(texts(db.allMessagesByVipIdAndMe("v1")),
              (std::vector<std::string>{"one", "two, edited", "mine is never unread", "four"}));
}

TEST_F(DataStoreCustomerServiceQueries, ConversationPagesCountFromTheNewest) {
    for (int i = 1; i <= 7; ++i) {
        if (i % 2) {
            fromVip("v1", "m" + std::to_string(i), 100 + i, "msg " + std::to_string(i));
        } else {
            fromMe("v1", "m" + std::to_string(i), 100 + i, "msg " + std::to_string(i));
        }
    }
    fromVip("v2", "x", 500, "elsewhere");
    EXPECT_EQ(texts(db.messagesByVIPAndMe("v1", 0, 3)),
              (std::vector<std::string>{"msg 5", "msg 6", "msg 7"}));
    EXPECT_EQ(texts(db.messagesByVIPAndMe("v1", 1, 3)),
              (std::vector<std::string>{"msg 2", "msg 3", "msg 4"}));
    EXPECT_EQ(texts(db.messagesByVIPAndMe("v1", 2, 3)), (std::vector<std::string>{"msg 1"}));
    EXPECT_TRUE(db.messagesByVIPAndMe("v1", 3, 3).empty());
}

}  // namespace
