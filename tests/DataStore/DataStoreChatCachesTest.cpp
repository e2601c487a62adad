// The chat, user, customer-service and chat-group caches over a real database file: every
// store read back, conversation queries in both directions with the member as "me", unread
// counts and read marks, profiles with their property groups and choice options, customers
// paged, chat groups read back through the group entity, and texts with quotes and SQL kept
// verbatim.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Cache/CommunicateGroupListCache.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Cache/PelmarChatCache.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Cache/UserCache.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Model/QMessageObject.h"
#include "DataStore/Model/UserProfile.h"
#include "DataStoreEntityTestSupport.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"

using namespace datastore;
using platform::Value;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;
using vocen::VocenMessage;

namespace {

// This text is stored as a message, a user name, a profile value and a group description. Its
// single quote would end an SQL literal if a cache pasted it into a statement, its "--" would
// start an SQL comment, and "%_" are the wildcards of LIKE. Reading it back unchanged shows that
// the value was passed as data.
const std::string kQuotedChat = "it's \"quoted\"; drop table chats; -- 你好 %_";
constexpr double kNow = 1386466867.0;  // the manual clock of the entity tests

// The four caches are built without being handed a connection; they work on whatever database
// TpvDBConnection has open. One test goes on using chats_ and vips_ after the file has been closed
// and opened again, so a cache must not hold on to a handle or statement from an earlier opening.
class DataStoreChatCachesTest : public datastore_test::EntityTest {
  protected:
    // The base fixture is set up first, then the database is opened. The ASSERT is fatal, and
    // googletest skips the test body after a fatal failure in SetUp, so no test runs on a database
    // that did not open.
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }
    // The user id source is static and outlives a test. One test installs a lambda that captures a
    // local string by reference, so the source has to be emptied here; otherwise a later store
    // could call it after that string is gone.
    void TearDown() override {
        MessageListCache::setUserIdSource({});
        EntityTest::TearDown();
    }

    // Builds a message that is not stored yet. Leaving out the text gives a message without text,
    // which is not the same as an empty one: the content lookup tells the two apart. A media
    // object has to be set by the caller, and two messages built from equal arguments still have
    // different uuids.
    static std::unique_ptr<VocenMessage> message(std::int32_t type, std::int32_t date,
                                                 const std::string& from, const std::string& to,
                                                 bool room, std::optional<std::string> text = {}) {
        auto m = std::make_unique<VocenMessage>();
        m->setType(type);
        m->setDate(date);
        m->setSenderID(from);
        m->setReceiverID(to);
        m->setIsRoomMsg(room);
        m->setText(std::move(text));
        return m;
    }

    // The stored row of a table as values, by a fixed condition of the test.
    static std::vector<Value> row(const std::string& table, const std::string& where) {
        // The values come back in column order, so the indexes in the tests are column positions,
        // and a column inserted in the middle of a table would shift them. The condition goes into
        // the SQL as it stands, so pass it text made by the test and not kQuotedChat.
        auto statement = selectRow(table, where);
        std::vector<Value> values;
        for (int i = 0; i < statement->columnCount(); ++i) values.push_back(statement->getValue(i));
        return values;
    }

    static int countRows(const std::string& table) {
        // A table name cannot be bound as an SQL parameter, hence the concatenation. The count is
        // there to read after step() has moved to the single result row.
        auto statement =
            TpvDBConnection::statementWithQuery(("select count(*) from " + table).c_str());
        statement->step();
        return statement->getInt32(0);
    }

    PelmarChatCache chats_;
    UserCache users_;
    MessageListCache vips_;
    CommunicateGroupListCache groups_;
};

// ---- chats

TEST_F(DataStoreChatCachesTest, ChatMessagesStoreTheirRowAndTheirAttachmentUnderOneUuid) {
    // A plain text message with the private flag set, no group and the read flag 1. Each of these
    // should land in its own column of chats, and neither attachment table should get a row.
    auto text = message(VocenMessage::kTypeText, 1000, "u1", "u2", false, kQuotedChat);
    text->setPrivate(true);
    chats_.insertChatIntoDB(*text, std::nullopt, 1);
    auto r = row("chats", "uuid = '" + text->uuid() + "'");
    // The size is asserted before any index is used, since a shorter row would be read past its
    // end. Column 3 is the message's own date (1000) while column 10 is the time of storing, taken
    // from the test clock; column 9 is NULL because no group id was given.
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[1].intValue(), 0);
    EXPECT_EQ(r[2].intValue(), 0);
    EXPECT_DOUBLE_EQ(r[3].doubleValue(), 1000.0);
    EXPECT_EQ(r[4].stringValue(), kQuotedChat);
    EXPECT_TRUE(r[5].isNil());
    EXPECT_EQ(r[6].intValue(), 1);
    EXPECT_EQ(r[7].stringValue(), "u1");
    EXPECT_EQ(r[8].stringValue(), "u2");
    EXPECT_TRUE(r[9].isNil());
    EXPECT_DOUBLE_EQ(r[10].doubleValue(), kNow);
    EXPECT_EQ(r[11].intValue(), 1);
    EXPECT_EQ(countRows("chatsImage"), 0);
    EXPECT_EQ(countRows("chatsVoice"), 0);

    // An image message puts its common fields in chats and its path, URL and thumbnail in
    // chatsImage. The message's uuid is the link between the two rows, so both are looked up by
    // it.
    auto picture = message(VocenMessage::kTypeImage, 1001, "u1", "g9", true);
    auto image = std::make_shared<vocen::VocenImageObject>();
    image->setResPath("/docs/a b.jpg");
    image->setResURL("http://portal/x?y='1'");
    // The thumbnail holds a zero byte in third place. If the blob were stored or read as a C
    // string, it would come back as two bytes instead of four.
    image->setThumbData(std::make_shared<platform::Bytes>(platform::Bytes{0xff, 0xd8, 0x00, 0x01}));
    picture->setMediaObject(image);
    chats_.insertChatIntoDB(*picture, "g9", 0);
    auto p = row("chatsImage", "uuid = '" + picture->uuid() + "'");
    EXPECT_EQ(p[1].stringValue(), "/docs/a b.jpg");
    EXPECT_EQ(p[2].stringValue(), "http://portal/x?y='1'");
    ASSERT_TRUE(p[3].isBytes());
    EXPECT_EQ(*p[3].bytes(), (platform::Bytes{0xff, 0xd8, 0x00, 0x01}));
    EXPECT_TRUE(p[4].isNil());
    EXPECT_EQ(row("chats", "uuid = '" + picture->uuid() + "'")[9].stringValue(), "g9");

    // A voice message goes the same way into chatsVoice, with path, resource id and duration in
    // columns 1 to 3. By now three messages are stored, so chats has three rows while chatsImage
    // still has one.
    auto voice = message(VocenMessage::kTypeVoice, 1002, "u2", "u1", false);
    auto recording = std::make_shared<vocen::VocenVoiceObject>();
    recording->setResPath("/docs/v.amr");
    recording->setResID("res-7");
    recording->setDuration(3400);
    voice->setMediaObject(recording);
    chats_.insertChatIntoDB(*voice, std::string(), 0);
    auto v = row("chatsVoice", "uuid = '" + voice->uuid() + "'");
    EXPECT_EQ(v[1].stringValue(), "/docs/v.amr");
    EXPECT_EQ(v[2].stringValue(), "res-7");
    EXPECT_EQ(v[3].intValue(), 3400);
    EXPECT_EQ(countRows("chats"), 3);
    EXPECT_EQ(countRows("chatsImage"), 1);

    // Storing the same message again replaces its rows.
    chats_.insertChatIntoDB(*picture, "g9", 1);
    EXPECT_EQ(countRows("chats"), 3);
    EXPECT_EQ(countRows("chatsImage"), 1);
}

// The rows go in out of date order: for g1 the dates are 100, 300 and 200. Taking the last
// inserted row would give "mid"; the expected answer is the row of date 300.
TEST_F(DataStoreChatCachesTest, LastMessagesAreTheNewestOfTheirConversation) {
    // A conversation without messages gives an empty model and no error, so a caller has to test
    // empty() before using the fields.
    EXPECT_TRUE(chats_.getGroupLastMessage("g1").empty());
    EXPECT_TRUE(chats_.getPrivateLastMessage("me", "u2").empty());

    chats_.insertChatIntoDB(*message(0, 100, "u2", "g1", true, "old"), "g1", 0);
    chats_.insertChatIntoDB(*message(0, 300, "u3", "g1", true, kQuotedChat), "g1", 0);
    chats_.insertChatIntoDB(*message(0, 200, "me", "g1", true, "mid"), "g1", 0);
    chats_.insertChatIntoDB(*message(0, 900, "u3", "g2", true, "other group"), "g2", 0);
    chats_.insertChatIntoDB(*message(0, 400, "me", "u2", false, "to u2"), std::nullopt, 1);
    chats_.insertChatIntoDB(*message(3, 500, "u2", "me", false, "voice from u2"), std::nullopt, 0);
    // This has the highest date in the table and u2 as its sender. It would win if the private
    // query matched just one of the two ids; both have to match, so the message of date 500 is the
    // answer for me and u2.
    chats_.insertChatIntoDB(*message(0, 999, "u2", "u4", false, "not with me"), std::nullopt, 0);

    ChatModel group = chats_.getGroupLastMessage("g1");
    EXPECT_EQ(group.text, kQuotedChat);
    EXPECT_EQ(group.date, 300.0);
    EXPECT_EQ(group.type, 0);
    EXPECT_EQ(group.senderID, "u3");
    EXPECT_EQ(group.receiverID, "g1");
    EXPECT_EQ(group.groupID, "g1");

    // Either direction, and the order of the two ids does not matter.
    for (auto [a, b] : {std::pair{"me", "u2"}, std::pair{"u2", "me"}}) {
        ChatModel last = chats_.getPrivateLastMessage(a, b);
        EXPECT_EQ(last.text, "voice from u2");
        EXPECT_EQ(last.type, 3);
        EXPECT_EQ(last.date, 500.0);
        EXPECT_EQ(last.senderID, "u2");
        EXPECT_EQ(last.receiverID, "me");
        EXPECT_FALSE(last.groupID);
    }
}

// The badge is worked out in two steps: take the twenty newest rows of the whole chats table,
// whatever conversation they belong to, then count the distinct dates among those that are unread,
// in this group and not sent by the member. The dates here rise in the order of insertion, so the
// test does not tell newest by date from newest by insertion.
TEST_F(DataStoreChatCachesTest, GroupBadgeCountsDistinctUnreadDatesAmongTheTwentyNewestRows) {
    // Five older unread messages of the group, then twenty newer ones from others.
    for (int i = 0; i < 5; ++i) {
        chats_.insertChatIntoDB(*message(0, 100 + i, "u2", "G", true, "old"), "G", 0);
    }
    for (int i = 0; i < 20; ++i) {
        chats_.insertChatIntoDB(*message(0, 1000 + i, "u2", "G", true, "new"), "G", 0);
    }
    // There are 25 unread rows, but the window holds dates 1000 to 1019, so the five older ones
    // are not counted although they are unread.
    EXPECT_EQ(chats_.getGroupNewMessageCount("G", "me"), 20);

    // The member's own message pushes one of them out of the window and is not counted.
    chats_.insertChatIntoDB(*message(0, 2000, "me", "G", true, "mine"), "G", 0);
    // The window is now date 2000 and dates 1001 to 1019. The member's own row uses up a place
    // without counting, which leaves 19.
    EXPECT_EQ(chats_.getGroupNewMessageCount("G", "me"), 19);
    // Traffic elsewhere narrows the window too; two messages of one date count once.
    chats_.insertChatIntoDB(*message(0, 2001, "u5", "u6", false, "private"), {}, 0);
    chats_.insertChatIntoDB(*message(0, 2002, "u3", "G", true, "a"), "G", 0);
    chats_.insertChatIntoDB(*message(0, 2002, "u4", "G", true, "b"), "G", 0);
    // Four places of the window go to 2002 twice, 2001 and 2000, leaving sixteen for dates 1004 to
    // 1019. Those give 16; the two messages of date 2002 add one, while the private message and
    // the member's own add nothing.
    EXPECT_EQ(chats_.getGroupNewMessageCount("G", "me"), 16 + 1);
    EXPECT_EQ(chats_.getGroupNewMessageCount("other", "me"), 0);

    // Marking the group read must not spill over to private messages: the one from u5 to u6 is
    // still counted afterwards.
    chats_.setGroupMessageReaded("G");
    EXPECT_EQ(chats_.getGroupNewMessageCount("G", "me"), 0);
    EXPECT_EQ(chats_.getPrivateNewMessageCount("u5", "u6"), 1);
}

// The private count takes the sender first and the receiver second, while getNewMessageCount takes
// the member first and the other side second, with a last argument of 1 for a group. Mixing up the
// order asks about the opposite direction: S to me has two unread messages, me to S has one.
TEST_F(DataStoreChatCachesTest, PrivateReadMarksCoverTheSenderToAnybodyButNotGroups) {
    chats_.insertChatIntoDB(*message(0, 1, "S", "me", false, "a"), {}, 0);
    chats_.insertChatIntoDB(*message(0, 2, "S", "me", false, "b"), {}, 0);
    chats_.insertChatIntoDB(*message(0, 3, "S", "x", false, "c"), {}, 0);
    chats_.insertChatIntoDB(*message(0, 4, "S", "G", true, "d"), "G", 0);
    chats_.insertChatIntoDB(*message(0, 5, "me", "S", false, "e"), {}, 0);

    EXPECT_EQ(chats_.getPrivateNewMessageCount("S", "me"), 2);
    EXPECT_EQ(chats_.getPrivateNewMessageCount("S", "x"), 1);
    EXPECT_EQ(chats_.getNewMessageCount("me", "S", 0), 2);
    EXPECT_EQ(chats_.getNewMessageCount("me", "G", 1), 1);
    EXPECT_EQ(chats_.getNewMessageCount("S", "G", 1), 0);  // one's own group messages

    // The mark goes by sender alone, so it clears a and b sent to me and also c sent to x. Message
    // d from S stays unread because it went to a group, and e stays unread because S is its
    // receiver.
    chats_.setPrivateMessageReaded("S");
    EXPECT_EQ(chats_.getPrivateNewMessageCount("S", "me"), 0);
    EXPECT_EQ(chats_.getPrivateNewMessageCount("S", "x"), 0);
    EXPECT_EQ(chats_.getNewMessageCount("me", "S", 0), 0);
    EXPECT_EQ(chats_.getGroupNewMessageCount("G", "me"), 1);
    EXPECT_EQ(chats_.getPrivateNewMessageCount("me", "S"), 1);
}

TEST_F(DataStoreChatCachesTest, VoiceListenedStateIsFoundByContentNotUuid) {
    // The listened mark is kept in the chats row but looked up by the message's content. The
    // rebuilt message is never stored and has no media object, yet setting the mark through it
    // changes the stored row, so neither the uuid nor the attachment takes part in the match.
    auto voice = message(VocenMessage::kTypeVoice, 777, "u2", "me", false);
    voice->setMediaObject(std::make_shared<vocen::VocenVoiceObject>());
    chats_.insertChatIntoDB(*voice, {}, 0);

    // The same message rebuilt from history has a new uuid.
    auto rebuilt = message(VocenMessage::kTypeVoice, 777, "u2", "me", false);
    ASSERT_NE(rebuilt->uuid(), voice->uuid());
    EXPECT_EQ(chats_.getVoiceMessageListened(*rebuilt), 0);
    chats_.setVoiceMessageListened(*rebuilt);
    EXPECT_EQ(chats_.getVoiceMessageListened(*voice), 1);
    EXPECT_EQ(row("chats", "uuid = '" + voice->uuid() + "'")[12].intValue(), 1);

    // Any difference in content is another message.
    auto other = message(VocenMessage::kTypeVoice, 777, "u2", "me", false);
    // The private flag belongs to the content compared here: with it set, the message no longer
    // matches the stored row and reads as not listened. The next check does the same with a date
    // that is one second off.
    other->setPrivate(true);
    EXPECT_EQ(chats_.getVoiceMessageListened(*other), 0);
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 778, "u2", "me", false)), 0);
}

// Heard and read are two marks: reading a conversation (opening or leaving it) leaves its voices
// unheard, and a voice heard stays heard when it is stored again or read.
TEST_F(DataStoreChatCachesTest, AVoiceIsHeardOnlyWhenPlayedWhateverIsRead) {
    auto group = message(VocenMessage::kTypeVoice, 900, "u2", "g7", true);
    group->setMediaObject(std::make_shared<vocen::VocenVoiceObject>());
    auto single = message(VocenMessage::kTypeVoice, 901, "u3", "me", false);
    single->setMediaObject(std::make_shared<vocen::VocenVoiceObject>());
    chats_.insertChatIntoDB(*group, std::string("g7"), 0);
    chats_.insertChatIntoDB(*single, std::string("u3"), 0);

    // Both kinds of read mark are set before anything has been played. The unread counts drop to 0
    // and the listened marks have to stay 0, which fails if the two share a column.
    chats_.setGroupMessageReaded("g7");
    chats_.setPrivateMessageReaded("u3");
    EXPECT_EQ(chats_.getGroupNewMessageCount("g7", "me"), 0);
    EXPECT_EQ(chats_.getPrivateNewMessageCount("u3", "me"), 0);
    EXPECT_EQ(chats_.getVoiceMessageListened(*group), 0) << "read, not heard";
    EXPECT_EQ(chats_.getVoiceMessageListened(*single), 0) << "read, not heard";

    chats_.setVoiceMessageListened(*group);
    EXPECT_EQ(chats_.getVoiceMessageListened(*group), 1);
    EXPECT_EQ(chats_.getVoiceMessageListened(*single), 0);
    // Stored again, unread, under its uuid or (from history) another: still heard.
    chats_.insertChatIntoDB(*group, std::string("g7"), 0);
    // Storing under the same uuid replaces the row, and the message being stored carries no
    // listened mark. The insert therefore has to carry the mark over from the row it replaces, or
    // a played voice would turn unheard each time its conversation is loaded again.
    EXPECT_EQ(chats_.getVoiceMessageListened(*group), 1);
    auto fromHistory = message(VocenMessage::kTypeVoice, 900, "u2", "g7", true);
    chats_.insertChatIntoDB(*fromHistory, std::string("g7"), 0);
    // A copy with a new uuid replaces nothing, so its mark has to come from the row with the same
    // content.
    EXPECT_EQ(chats_.getVoiceMessageListened(*fromHistory), 1);
    // Both copies have the date 900 and the badge counts distinct dates, so the answer is 1 even
    // if both are unread.
    EXPECT_EQ(chats_.getGroupNewMessageCount("g7", "me"), 1) << "its read flag is its own";
}

// A database file written by the earlier version, where a voice's listened mark was its read
// flag, opens with every row; its voices marked read stay heard, its unread ones are unheard, and
// from then on reading and hearing are apart.
TEST_F(DataStoreChatCachesTest, AFileOfTheEarlierVersionOpensWithAllItsRowsAndItsHeardVoices) {
    // SetUp has already made a database in the present layout at this path. The connection is
    // closed before the files are deleted, and SQLite's "-wal" and "-shm" companions go too, so
    // that nothing of the old database is applied to the file made next. Removing a file that does
    // not exist is not an error here.
    const std::string path = TpvDBConnection::assembleBizDBPath(TpvDBConnection::kDatabaseName);
    TpvDBConnection::closeDB();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    {
        sqlite3* old = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
        // In this layout chats has 12 columns and message has 15, both ending with isRead. The
        // tables in use have 13 and 16. The rows cover a voice marked read, a voice not read, a
        // text marked read and a customer-service voice marked read.
        const char* earlier =
            "create table chats (uuid TEXT PRIMARY KEY, type integer, isRoomMsg integer, "
            "data double, text TEXT, messageObject blob, isPrivate integer, senderID TEXT, "
            "receiverID text, groupID text, insertData double, isRead integer);"
            "create table message (messageId TEXT PRIMARY KEY, vipId TEXT, "
            "materialTypeId integer, text TEXT, imageUrl TEXT, videoUrl TEXT, voiceUrl TEXT, "
            "oriUrl TEXT, createTime TEXT, lastUpdateTime TEXT, timestamp double, "
            "isMyMessage integer, senderId TEXT, receiverId TEXT, isRead integer);"
            "insert into chats values('heard', 3, 1, 500, NULL, NULL, 0, 'u2', 'g7', 'g7', 1, 1);"
            "insert into chats values('unheard', 3, 1, 501, NULL, NULL, 0, 'u2', 'g7', 'g7', 1, 0);"
            "insert into chats values('text', 0, 1, 502, 'hello', NULL, 0, 'u2', 'g7', 'g7', 1, 1);"
            "insert into message values('m1', 'V7', 1, NULL, NULL, NULL, 'http://v/1.amr', NULL,"
            " NULL, NULL, 1386466000, 0, 'V7', 'me', 1);";
        ASSERT_EQ(sqlite3_exec(old, earlier, nullptr, nullptr, nullptr), SQLITE_OK);
        // The raw connection is closed before prepareBizDB opens the same file, so the upgrade
        // does not run beside a second open handle.
        sqlite3_close(old);
    }
    // Opening the file is what upgrades it: no separate call is made, and the tables must keep
    // their rows while they gain the listened column.
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);

    EXPECT_EQ(countRows("chats"), 3);
    EXPECT_EQ(countRows("message"), 1);
    auto text = row("chats", "uuid = 'text'");
    ASSERT_EQ(text.size(), 13u);
    EXPECT_EQ(text[4].stringValue(), "hello");
    EXPECT_EQ(text[11].intValue(), 1);
    // The probes are new messages with the content of the stored rows, date 500 for the one marked
    // read and 501 for the other. The first is heard because its read flag was taken over as its
    // listened mark.
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 500, "u2", "g7", true)), 1);
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 501, "u2", "g7", true)), 0);
    EXPECT_EQ(chats_.getNewMessageCount("me", "g7", 1), 1) << "the read flags are as they were";
    MessageListCache::setUserIdSource([] { return std::optional<std::string>("me"); });
    auto service = vips_.getAllMessagesByVipIdAndMe("V7");
    ASSERT_EQ(service.size(), 1u);
    EXPECT_EQ(service[0]->voiceUrl(), std::optional<std::string>("http://v/1.amr"));
    EXPECT_EQ(vips_.newMessageCountOfMessageByVip("V7"), 0);
    // A customer-service voice is treated differently from a chat voice here: m1 was marked read
    // in the old file, and still starts as not listened.
    EXPECT_EQ(vips_.getMessageListened("m1"), 0);

    // Reading and hearing are apart from now on, and stay so across the next start.
    chats_.setGroupMessageReaded("g7");
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 501, "u2", "g7", true)), 0);
    vips_.setMessageListened("m1");
    // The second opening checks that the read flags are taken over once. The voice of date 501 has
    // been read in the meantime but not played, so copying the flags again at this start would
    // wrongly turn it into a heard one.
    TpvDBConnection::closeDB();
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(countRows("chats"), 3);
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 500, "u2", "g7", true)), 1);
    EXPECT_EQ(chats_.getVoiceMessageListened(*message(3, 501, "u2", "g7", true)), 0);
    EXPECT_EQ(vips_.getMessageListened("m1"), 1);
}

// Type, date, sender, receiver and text decide whether a message counts as stored already; uuid
// and room flag do not. The second stored message has no text, and since "=" is never true for
// NULL in SQL, the query needs a comparison that lets NULL match NULL while keeping it apart from
// an empty string.
TEST_F(DataStoreChatCachesTest, AStoredMessageIsFoundAgainByItsContentWhateverItsUuid) {
    chats_.insertChatIntoDB(*message(0, 500, "u2", "g7", true, "hello"), std::string("g7"), 0);
    chats_.insertChatIntoDB(*message(0, 501, "u2", "g7", true), std::string("g7"), 0);
    struct Case {
        const char* what;
        std::unique_ptr<VocenMessage> probe;
        bool found;
    };
    // This is a plain array because each case owns its probe through a unique_ptr. A vector filled
    // from a braced list would have to copy the cases, which does not compile.
    Case cases[] = {
        {"the same content, another uuid", message(0, 500, "u2", "g7", true, "hello"), true},
        {"the room flag is not part of it", message(0, 500, "u2", "g7", false, "hello"), true},
        {"no text matches no text", message(0, 501, "u2", "g7", true), true},
        {"other text", message(0, 500, "u2", "g7", true, "hello!"), false},
        {"other date", message(0, 499, "u2", "g7", true, "hello"), false},
        {"other sender", message(0, 500, "u3", "g7", true, "hello"), false},
        {"other receiver", message(0, 500, "u2", "g8", true, "hello"), false},
        {"other type", message(3, 500, "u2", "g7", true, "hello"), false},
        {"a text where none was", message(0, 501, "u2", "g7", true, ""), false},
        {"quotes stay data", message(0, 500, "u2' or '1'='1", "g7", true, "hello"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chats_.hasChatWithContent(*c.probe), c.found);
    }
}

// ---- users

UserBaseInfo user(std::int32_t id, std::string name) {
    UserBaseInfo u;
    u.userID = id;
    u.portraitName = "http://img/" + std::to_string(id) + ".png";
    u.chName = std::move(name);
    u.enName = "En";
    u.company = "Co";
    u.department = "Dept";
    u.position = "Pos";
    u.city = "City";
    u.address = "Addr";
    u.phone = "123";
    u.weixin = "wx";
    u.email = "a@b.c";
    u.firstChar = "Z";
    u.isActivation = 1;
    u.isFriend = 1;
    return u;
}

TEST_F(DataStoreChatCachesTest, UsersAreStoredAndReadBackWithoutTheirFlags) {
    EXPECT_FALSE(users_.getUserInfoFromDB(5));
    EXPECT_EQ(users_.getLatestUserTimestamp(), 0.0);

    UserBaseInfo stored = user(5, kQuotedChat);
    // A missing department has to come back as missing and not as an empty string.
    stored.department = std::nullopt;
    users_.upinsertUserIntoDB(stored, 1500.5);
    auto back = users_.getUserInfoFromDB(5);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->chName, kQuotedChat);
    EXPECT_EQ(back->portraitName, "http://img/5.png");
    EXPECT_EQ(back->department, std::nullopt);
    EXPECT_EQ(back->email, "a@b.c");
    EXPECT_EQ(back->firstChar, "Z");
    EXPECT_EQ(back->isActivation, 1);
    EXPECT_EQ(back->isFriend, 0);  // asked for on its own
    EXPECT_EQ(users_.isFriend(5), 1);
    EXPECT_EQ(users_.isFriend(6), 0);
    auto r = row("user", "userId = 5");
    // Column 15 holds the timestamp passed beside the user, and column 16 the deleted flag.
    EXPECT_DOUBLE_EQ(r[15].doubleValue(), 1500.5);
    EXPECT_EQ(r[16].intValue(), 0);

    // A deleted user is still stored. User 6 is left out of the full list, yet its timestamp
    // counts: of 1500.5, 2000 and 1000 the latest is 2000, which belongs to the deleted row.
    UserBaseInfo gone = user(6, "gone");
    gone.isDelete = 1;
    users_.upinsertUserIntoDB(gone, 2000);
    users_.upinsertUserIntoDB(user(7, "seven"), 1000);
    std::vector<std::int32_t> ids;
    for (const auto& u : users_.getAllUserInfoFromDB()) ids.push_back(u.userID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(users_.getLatestUserTimestamp(), 2000.0);
}

TEST_F(DataStoreChatCachesTest, FriendFlagsAreWrittenPerUser) {
    for (int id : {1, 2, 3}) {
        UserBaseInfo u = user(id, "n");
        u.isFriend = 0;
        users_.upinsertUserIntoDB(u, 1);
    }
    auto a = context_->insert<PrivateUserListDataModal>(PrivateUserListDataModal::kEntityName);
    a->setUserId(1);
    auto b = context_->insert<PrivateUserListDataModal>(PrivateUserListDataModal::kEntityName);
    b->setUserId(3);
    // The list sets the flag for the users it names and leaves the others as they are, so user 2
    // stays at 0. The null entry has to be skipped and must not end the loop or crash it.
    users_.updateIsFriend({a, b, nullptr});
    EXPECT_EQ(users_.isFriend(1), 1);
    EXPECT_EQ(users_.isFriend(2), 0);
    EXPECT_EQ(users_.isFriend(3), 1);

    // The id may arrive as text or as a number; both forms have to find the same integer column.
    // Here "2" makes user 2 a friend and the number 3 takes the flag away from user 3.
    users_.updateIsFriendWithId(Value("2"), true);
    users_.updateIsFriendWithId(Value(std::int64_t{3}), false);
    EXPECT_EQ(users_.isFriend(2), 1);
    EXPECT_EQ(users_.isFriend(3), 0);
}

TEST_F(DataStoreChatCachesTest, KeywordSearchMatchesAPartOfTheDisplayNameLiterally) {
    users_.upinsertUserIntoDB(user(1, "张三丰"), 1);
    users_.upinsertUserIntoDB(user(2, "Li Si"), 1);
    users_.upinsertUserIntoDB(user(3, "100% sure"), 1);
    struct Case {
        std::string keyword;
        std::vector<std::int32_t> ids;
    };
    // As a LIKE wildcard "%" would find all three users and so would "_", so the search has to
    // escape them: "%" finds just "100% sure" and "_" finds nobody. The keyword "li s" finds "Li
    // Si", so Latin letters match in either case.
    for (const Case& c : std::vector<Case>{
             {"三", {1}}, {"li s", {2}}, {"%", {3}}, {"_", {}}, {"王", {}}, {"' or 1=1 --", {}}}) {
        std::vector<std::int32_t> ids;
        for (const auto& u : users_.getUserInfoWithKeyword(c.keyword)) ids.push_back(u.userID);
        EXPECT_EQ(ids, c.ids) << c.keyword;
    }
}

// With the default control type the value is stored as it stands. With kChoiceControl the value is
// the id of an option, and the options given here supply the text for it.
PropertyList property(std::int32_t index, std::string name, std::string value,
                      std::int32_t control = 1,
                      std::vector<std::pair<int, std::string>> options = {}) {
    PropertyList p;
    p.setDisplayIndex(index);
    p.setPropertyName(std::move(name));
    p.setPropertyValue(std::move(value));
    p.setControlType(control);
    std::vector<OptionList> list;
    for (auto& [id, text] : options) {
        OptionList o;
        o.setOptionLookupID(id);
        o.setOptionValue(text);
        list.push_back(o);
    }
    p.setOptionLists(std::move(list));
    return p;
}

PropertyGroup group(std::int32_t id, std::vector<PropertyList> properties) {
    PropertyGroup g;
    g.setPropertyGroupID(id);
    g.setPropertyLists(std::move(properties));
    return g;
}

TEST_F(DataStoreChatCachesTest, ProfilesStoreEachPropertyOfEachGroupWithChoicesAsText) {
    // The properties are given in the display order 2, 1, 0, 3 over two groups, and reading the
    // user back sorts them by display index across the groups, not group by group.
    UserProfile profile;
    profile.setUserID(42);
    profile.setIsFriend(1);
    profile.setPropertyGroups({
        group(10, {property(2, "Motto", kQuotedChat),
                   property(1, "Gender", "2", PropertyList::kChoiceControl,
                            {{1, "male"}, {2, "female"}, {2, "woman"}})}),
        group(20, {property(0, "Region", "9", PropertyList::kChoiceControl, {{1, "north"}}),
                   property(3, "Plain three", "3", 1, {{3, "not used"}})}),
    });
    users_.upinsertUserProfile(profile);

    std::vector<std::tuple<int, int, std::string, std::string, int, int>> all;
    for (const UserDBProperty& p : users_.getUserPropertiesByUserId(42)) {
        EXPECT_EQ(p.userId(), 42);
        all.emplace_back(p.groupId(), p.displayIndex(), p.propName(), p.propValue(), p.isFriend(),
                         p.isDelete());
    }
    using Row = std::tuple<int, int, std::string, std::string, int, int>;
    // Choices are turned into text when stored. Gender "2" has two options with id 2, and the
    // later one, "woman", wins. Region "9" has no matching option and becomes an empty string.
    // "Plain three" keeps its "3" although an option with that id exists, because it is not a
    // choice control.
    EXPECT_EQ(all,
              (std::vector<Row>{Row{20, 0, "Region", "", 1, 0}, Row{10, 1, "Gender", "woman", 1, 0},
                                Row{10, 2, "Motto", kQuotedChat, 1, 0},
                                Row{20, 3, "Plain three", "3", 1, 0}}));
    auto second = users_.getUserPropertiesByUserId(42, 20);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].propName(), "Region");
    EXPECT_EQ(second[1].propName(), "Plain three");
    EXPECT_EQ(users_.getGroupCountByUserId(42), 2);
    EXPECT_EQ(users_.getGroupCountByUserId(43), 0);
    EXPECT_TRUE(users_.getUserPropertiesByUserId(43).empty());

    // A later profile without a group: its old rows stay; a property changed is replaced.
    profile.setIsFriend(0);
    profile.setPropertyGroups({group(10, {property(2, "Motto", "new")})});
    users_.upinsertUserProfile(profile);
    auto after = users_.getUserPropertiesByUserId(42);
    // Storing a profile updates the properties it contains and deletes none, so there are still
    // four rows. The friend flag is kept per row: Motto now has 0 while the untouched Region row
    // still has 1, so the rows of one user can disagree.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].propValue(), "new");
    EXPECT_EQ(after[2].isFriend(), 0);
    EXPECT_EQ(after[0].isFriend(), 1);

    // A profile without groups writes nothing.
    UserProfile empty;
    empty.setUserID(43);
    users_.upinsertUserProfile(empty);
    EXPECT_EQ(countRows("userProfile"), 4);
}

// ---- customer service

std::shared_ptr<MessageList> serverMessage(platform::ManagedObjectContext& context,
                                           const std::string& id, const std::string& vip,
                                           const std::string& millis) {
    // The timestamp is text in milliseconds, as opposed to myMessage, which takes seconds. The
    // entry also gets a text by default, and text takes precedence over other content when the
    // message is read back, so a test that wants a voice has to empty it.
    auto m = context.insert<MessageList>(MessageList::kEntityName);
    m->setMessageId(id);
    m->setVipId(vip);
    m->setVipName("name of " + vip);
    m->setOpenId("open-" + vip);
    m->setWeixinId("wx-" + vip);
    m->setHeadImageUrl("http://head/" + vip);
    m->setMaterialTypeId(1);
    m->setText(kQuotedChat);
    m->setCreateTime("2013-12-08 09:41:07");
    m->setLastUpdateTime("2013-12-08 09:41:08");
    m->setTimestamp(millis);
    return m;
}

MessageObject myMessage(const std::string& id, const std::string& vip, double seconds) {
    // The sender is fixed to "me-7", so a test that reads conversations back has to install the
    // same id as the user id source. No text is set, which makes the image the first content and
    // the message an image one.
    MessageObject m;
    m.messageId = id;
    m.vipId = vip;
    m.materialTypeId = 2;
    m.imageUrl = "http://img/" + id;
    m.timestamp = seconds;
    m.senderId = "me-7";
    m.receiverId = vip;
    return m;
}

// A customer-service voice keeps its listened mark in its own row: read, or sent again by the
// service, it stays as it was.
TEST_F(DataStoreChatCachesTest, ACustomerServiceVoiceIsHeardInItsOwnRow) {
    MessageListCache::setUserIdSource([] { return std::optional<std::string>("me"); });
    auto entry = serverMessage(*context_, "m-voice", "V7", "1386466000000");
    // Without this the message would read back as text, since the text is looked at before the
    // voice address; an empty string counts as no text.
    entry->setText("");
    entry->setVoiceUrl("http://example.invalid/v.amr");
    vips_.upinsertMessageIntoDB(*entry);
    auto& db = PelmarDBManager::instance();
    auto shown = vips_.getAllMessagesByVipIdAndMe("V7");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->type(), VocenMessage::kTypeVoice);
    // The message read back carries its messageId. The manager's listened calls below work on the
    // customer-service row and leave the chats table empty, unlike those for a chat voice, which
    // are matched by content.
    EXPECT_EQ(shown[0]->messageId(), std::optional<std::string>("m-voice"));
    EXPECT_EQ(db.getVoiceMessageListened(*shown[0]), 0);

    vips_.updateToRead("V7");
    EXPECT_EQ(db.getVoiceMessageListened(*shown[0]), 0) << "read, not heard";
    db.setVoiceMessageListened(*shown[0]);
    EXPECT_EQ(countRows("chats"), 0) << "nothing of it goes to the chat cache";
    // The entry from the service knows nothing of the listened mark, so storing it over the
    // existing row must leave the mark as it is. The conversation still has one message, as the
    // messageId is the key.
    vips_.upinsertMessageIntoDB(*entry);
    auto again = vips_.getAllMessagesByVipIdAndMe("V7");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(db.getVoiceMessageListened(*again[0]), 1);
    EXPECT_EQ(vips_.newMessageCountOfMessageByVip("V7"), 0);
}

TEST_F(DataStoreChatCachesTest, ServerMessagesGoFromTheCustomerToTheMember) {
    std::string me = "me-7";
    // The lambda reads the local string at each call, which lets the test switch the member
    // halfway without installing a new source.
    MessageListCache::setUserIdSource([&] { return std::optional<std::string>(me); });
    auto entry = serverMessage(*context_, "m1", "vip1", "1386466867123");
    vips_.upinsertMessageIntoDB(*entry);
    vips_.upinsertCustomerIntoDB(*entry);

    auto r = row("message", "messageId = 'm1'");
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[1].stringValue(), "vip1");
    EXPECT_EQ(r[2].intValue(), 1);
    EXPECT_EQ(r[3].stringValue(), kQuotedChat);
    EXPECT_TRUE(r[4].isNil());
    EXPECT_EQ(r[8].stringValue(), "2013-12-08 09:41:07");
    // The milliseconds "1386466867123" are stored as 1386466867.123 seconds, with the fraction
    // kept. The columns after it say that the message is not the member's own, that the customer
    // sent it and that the member received it.
    EXPECT_DOUBLE_EQ(r[10].doubleValue(), 1386466867.123);
    EXPECT_EQ(r[11].intValue(), 0);
    EXPECT_EQ(r[12].stringValue(), "vip1");
    EXPECT_EQ(r[13].stringValue(), "me-7");
    // A message that has just arrived has NULL here, not 0, in the column for the read flag. A
    // query that compares this column has to reckon with both.
    EXPECT_TRUE(r[14].isNil());

    auto c = row("customer", "vipID = 'vip1'");
    EXPECT_EQ(c[1].stringValue(), "open-vip1");
    EXPECT_EQ(c[4].stringValue(), "name of vip1");
    EXPECT_TRUE(c[5].isNil());
    auto vip = vips_.vipInfoByVipId("vip1");
    ASSERT_TRUE(vip);
    EXPECT_EQ(vip->weixinId, "wx-vip1");
    EXPECT_EQ(vip->headImageUrl, "http://head/vip1");
    EXPECT_FALSE(vips_.vipInfoByVipId("vip2"));

    // The member changes: the source is read at each store.
    me = "someone-else";
    vips_.upinsertMessageIntoDB(*serverMessage(*context_, "m2", "vip1", "5000"));
    EXPECT_EQ(row("message", "messageId = 'm2'")[13].stringValue(), "someone-else");
}

TEST_F(DataStoreChatCachesTest, TheConversationWithAVipReadsBothDirectionsOldestFirst) {
    // The messages go in out of order and in two units: "3000000" milliseconds is 3000 seconds,
    // which puts s1 between o1 at 1000 and o2 at 5000. Messages of vip2 are mixed in to show that
    // they stay out of the conversation.
    MessageListCache::setUserIdSource([] { return std::optional<std::string>("me-7"); });
    vips_.upinsertMessageIntoDB(*serverMessage(*context_, "s1", "vip1", "3000000"));
    vips_.upinsertMyMessageIntoDB(myMessage("o1", "vip1", 1000));
    vips_.upinsertMyMessageIntoDB(myMessage("o2", "vip1", 5000));
    vips_.upinsertMyMessageIntoDB(myMessage("x1", "vip2", 2000));
    vips_.upinsertMessageIntoDB(*serverMessage(*context_, "s2", "vip2", "4000000"));

    auto conversation = vips_.getAllMessagesByVipIdAndMe("vip1");
    ASSERT_EQ(conversation.size(), 3u);
    EXPECT_EQ(conversation[0]->date(), 1000);
    EXPECT_EQ(conversation[0]->type(), VocenMessage::kTypeBigImage);
    EXPECT_EQ(conversation[0]->imageUrl(), "http://img/o1");
    EXPECT_EQ(conversation[0]->senderID(), "me-7");
    EXPECT_EQ(conversation[0]->receiverID(), "vip1");
    EXPECT_EQ(conversation[1]->date(), 3000);
    EXPECT_EQ(conversation[1]->type(), VocenMessage::kTypeText);
    EXPECT_EQ(conversation[1]->text(), kQuotedChat);
    EXPECT_EQ(conversation[1]->senderID(), "vip1");
    EXPECT_EQ(conversation[1]->receiverID(), "me-7");
    // Customer-service messages read back as room messages that are not private, although the
    // conversation is between two people. Code that tells groups from single chats by this flag
    // has to allow for that.
    EXPECT_TRUE(conversation[1]->isRoomMsg());
    EXPECT_FALSE(conversation[1]->isPrivate());
    EXPECT_EQ(conversation[2]->date(), 5000);

    EXPECT_EQ(vips_.getAllMessagesByVipId("vip2").size(), 2u);
    // Three fits the messages the member sent (o1, o2 and x1); the two addressed to the member, s1
    // and s2, are not among them.
    EXPECT_EQ(vips_.getAllMessagesForMe().size(), 3u);
    EXPECT_EQ(vips_.lastMessageIdByVipId("vip1"), "o2");
    EXPECT_EQ(vips_.lastMessageIdByVipId("vip3"), std::nullopt);
    // The member's own messages count for this timestamp: 5000 comes from o2, while the newest
    // message from a customer is s2 at 4000.
    EXPECT_EQ(vips_.getLastestMessageListTimestamp(), 5000);
}

TEST_F(DataStoreChatCachesTest, StoredMessagesReadBackByTheirFirstContent) {
    struct Case {
        std::optional<std::string> text, image, voice;
        std::int32_t type;
    };
    // The type is chosen from the first content that is not empty, in the order text, image,
    // voice. Case 2 has an empty text and so becomes an image; case 4 has nothing but an empty
    // voice address and gets kTypeNone. The stored materialTypeId is 2 in each case, so it does
    // not decide the type.
    int n = 0;
    for (const Case& c :
         std::vector<Case>{{"t", "i", "v", VocenMessage::kTypeText},
                           {"", "i", "v", VocenMessage::kTypeBigImage},
                           {std::nullopt, "", "v", VocenMessage::kTypeVoice},
                           {std::nullopt, std::nullopt, "", VocenMessage::kTypeNone}}) {
        ++n;
        MessageObject m = myMessage("c" + std::to_string(n), "vipC", 10.0 + n);
        m.text = c.text;
        m.imageUrl = c.image;
        m.voiceUrl = c.voice;
        vips_.upinsertMyMessageIntoDB(m);
        auto statement = selectRow("message", "messageId = 'c" + std::to_string(n) + "'");
        auto q = MessageListCache::getQMessageObject(*statement);
        EXPECT_EQ(q->type(), c.type) << n;
        EXPECT_EQ(q->date(), 10 + n);
        // This reader keeps the fields as they were stored, so an empty string and a missing value
        // stay different here, although both count as no content when the type is chosen.
        MessageObject back = MessageListCache::parserMessageObject(*statement);
        EXPECT_EQ(back.messageId, m.messageId);
        EXPECT_EQ(back.text, c.text);
        EXPECT_EQ(back.voiceUrl, c.voice);
        EXPECT_EQ(back.materialTypeId, 2);
        EXPECT_DOUBLE_EQ(back.timestamp, 10.0 + n);
    }
}

TEST_F(DataStoreChatCachesTest, CustomersArePagedByDescendingId) {
    EXPECT_TRUE(vips_.getAllVips().empty());
    for (int i = 1; i <= 25; ++i) {
        char id[8];
        // The ids are sorted as text, so the number is padded to two digits; unpadded, "v9" would
        // come before "v25" in descending order.
        std::snprintf(id, sizeof id, "v%02d", i);
        vips_.upinsertCustomerIntoDB(*serverMessage(*context_, "m", id, "0"));
    }
    EXPECT_EQ(vips_.getAllVips().size(), 25u);
    struct Case {
        int page, size;
        std::vector<std::string> ids;
    };
    // Pages count from 0 and skip page times size rows. Page 1 of size 10 skips v25 to v16 and
    // starts at v15, page 2 has the five that are left, and a page past the end is empty and not
    // an error.
    for (const Case& c : std::vector<Case>{
             {0, 3, {"v25", "v24", "v23"}},
             {1, 10, {"v15", "v14", "v13", "v12", "v11", "v10", "v09", "v08", "v07", "v06"}},
             {2, 10, {"v05", "v04", "v03", "v02", "v01"}},
             {3, 10, {}}}) {
        std::vector<std::string> ids;
        for (const VipObject& v : vips_.getVips(c.page, c.size)) ids.push_back(*v.vipId);
        EXPECT_EQ(ids, c.ids) << c.page;
    }
}

// ---- chat groups

std::shared_ptr<ChatGroupDataModal> chatGroup(platform::ManagedObjectContext& context, int id) {
    // Sets the attributes that the read-back test compares, so an attribute added to the table
    // needs a value here and its name in the lists of that test. The same id gives the same values
    // again, which lets a second call serve as the expected group.
    auto g = context.insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
    g->setCanChat(1);
    g->setCanDelete(0);
    g->setCanInvite(1);
    g->setCanQuit(1);
    g->setCanViewLog(0);
    g->setDisplayIndex(id * 10);
    g->setGroupDescription(kQuotedChat);
    g->setGroupEmail("g@x");
    g->setGroupId(id);
    g->setGroupImage("http://g/" + std::to_string(id));
    g->setGroupName("group " + std::to_string(id));
    g->setGroupPhone("555");
    g->setGroupType(2);
    // Digits with a leading zero: a column that converts text to numbers would return 123, so this
    // shows whether the value stays text.
    g->setGroupWebsite("0123");
    g->setInvitationPublicLevel(3);
    g->setUserCount(17);
    g->setUserStatus(3);
    g->setAuditNeededLevel(4);
    g->setGroupUserImageArray("a#b");
    g->setGroupUserIdArray("1#2");
    g->setGroupUserNameArray("A#B");
    return g;
}

TEST_F(DataStoreChatCachesTest, ChatGroupsReadBackThroughTheGroupEntity) {
    EXPECT_EQ(groups_.getLatestCommunicateGroupListTime(), 0.0);
    // The time is given as text and stored as the same number, without the division by 1000 that
    // customer-service messages go through.
    groups_.upinsertCommunicateGroupList("u1", {chatGroup(*context_, 5), chatGroup(*context_, 6)},
                                         Value("1386466867000"));
    EXPECT_EQ(countRows("communicateGroupList"), 2);

    auto statement = selectRow("communicateGroupList", "groupId = 5");
    EXPECT_EQ(statement->getString(0), "u1");
    EXPECT_EQ(statement->getValue(14), Value("0123"));
    EXPECT_EQ(statement->getValue(15), Value(std::int64_t{3}));
    EXPECT_DOUBLE_EQ(statement->getDouble(22), 1386466867000.0);
    EXPECT_EQ(statement->getInt32(23), 0);
    // The row is read into a fresh entity and compared by attribute name, so two columns swapped
    // between the writing and the reading side show up wherever their values differ.
    auto back = context_->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
    back->updateDataWithStmt(*statement);
    auto original = chatGroup(*context_, 5);
    for (const char* name :
         {"canChat", "canDelete", "canInvite", "canQuit", "canViewLog", "displayIndex", "groupId",
          "groupType", "invitationPublicLevel", "userCount", "userStatus", "auditNeededLevel"}) {
        EXPECT_EQ(back->int32Attribute(name), original->int32Attribute(name)) << name;
    }
    for (const char* name :
         {"groupDescription", "groupEmail", "groupImage", "groupName", "groupPhone", "groupWebsite",
          "groupUserImageArray", "groupUserIdArray", "groupUserNameArray"}) {
        EXPECT_EQ(back->textAttribute(name), original->textAttribute(name)) << name;
    }
}

TEST_F(DataStoreChatCachesTest, ChatGroupsAreSoftDeletedForEveryMemberAndClearedTogether) {
    // Rows are kept per member and group, so group 5 has one row for u1 and one for u2, three rows
    // in all.
    groups_.upinsertCommunicateGroupList("u1", {chatGroup(*context_, 5)}, Value(2000.0));
    groups_.upinsertCommunicateGroupList("u2", {chatGroup(*context_, 5), chatGroup(*context_, 6)},
                                         Value(1000.0));
    EXPECT_EQ(groups_.getLatestCommunicateGroupListTime(), 1000.0);  // the smallest
    EXPECT_EQ(groups_.getGroupIsDeleted("5"), 0);
    // A group that was never stored answers 0, the same as one that is stored and not deleted, so
    // the answer does not say whether the group is known.
    EXPECT_EQ(groups_.getGroupIsDeleted("7"), 0);

    groups_.deleteGroup(5);
    EXPECT_EQ(groups_.getGroupIsDeleted("5"), 1);
    EXPECT_EQ(groups_.getGroupIsDeleted("6"), 0);
    // getGroupIsDeleted gives one answer per group, so the rows are counted directly to see that
    // both members' rows of group 5 were marked.
    auto rows = TpvDBConnection::statementWithQuery(
        "select count(*) from communicateGroupList where isDelete = 1");
    rows->step();
    EXPECT_EQ(rows->getInt32(0), 2);

    // Storing the group again brings it back.
    groups_.upinsertCommunicateGroupList("u1", {chatGroup(*context_, 5)}, Value(3000.0));
    groups_.updateGroupInfo(*chatGroup(*context_, 5));
    // u1 has just one row, so the member id is enough to find it. Column 23 is the deleted flag,
    // which has to be 0 again after the store.
    EXPECT_EQ(row("communicateGroupList", "userId = 'u1'")[23].intValue(), 0);

    // Unlike deleteGroup, this removes the rows themselves, and the latest time falls back to the
    // 0 of an empty table.
    groups_.deleteAllGroupListData();
    EXPECT_EQ(countRows("communicateGroupList"), 0);
    EXPECT_EQ(groups_.getLatestCommunicateGroupListTime(), 0.0);
}

// ---- without a database

TEST_F(DataStoreChatCachesTest, AClosedDatabaseReadsEmptyAndIgnoresWrites) {
    // With the database closed, writes do nothing and reads give the same answers as an empty
    // table. A caller therefore cannot tell a closed database from one without data by the result.
    TpvDBConnection::closeDB();
    auto text = message(0, 1, "a", "b", false, "t");
    chats_.insertChatIntoDB(*text, {}, 0);
    EXPECT_TRUE(chats_.getGroupLastMessage("g").empty());
    EXPECT_EQ(chats_.getGroupNewMessageCount("g", "me"), 0);
    EXPECT_EQ(chats_.getVoiceMessageListened(*text), 0);
    users_.upinsertUserIntoDB(user(1, "n"), 1);
    EXPECT_FALSE(users_.getUserInfoFromDB(1));
    EXPECT_TRUE(users_.getUserInfoWithKeyword("n").empty());
    users_.updateIsFriend({});
    EXPECT_TRUE(vips_.getAllMessagesByVipIdAndMe("v").empty());
    EXPECT_EQ(vips_.lastMessageIdByVipId("v"), std::nullopt);
    groups_.upinsertCommunicateGroupList("u", {chatGroup(*context_, 1)}, Value(1.0));
    EXPECT_EQ(groups_.getGroupIsDeleted("1"), 0);
    // Nothing was written while closed.
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // The counts come after reopening, since they need an open connection. They would also show a
    // write that had been held back and carried out at the next opening.
    EXPECT_EQ(countRows("chats"), 0);
    EXPECT_EQ(countRows("user"), 0);
    EXPECT_EQ(countRows("communicateGroupList"), 0);
}

}  // namespace
