#include "DataStore/Cache/PelmarChatCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Clock.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// The newest row of a last-message query, as the chat list shows it.
ChatModel lastMessage(const char* sql, const cachequeries::Binder& bind) {
    ChatModel model;
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return model;
    bind(*statement);
    if (statement->step() != TpvStatement::kRow) return model;
    model.type = statement->getInt32(1);
    model.date = statement->getDouble(3);
    model.text = statement->getString(4);
    model.senderID = statement->getString(7);
    model.receiverID = statement->getString(8);
    return model;
}

std::int32_t firstInt32(const char* sql, const cachequeries::Binder& bind) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return 0;
    bind(*statement);
    if (statement->step() != TpvStatement::kRow) return 0;
    return statement->getInt32(0);
}

// The content that identifies a message apart from its uuid, bound in the order of the
// "type, isRoomMsg, data, isPrivate, senderID, receiverID" conditions.
void bindContent(TpvStatement& s, const vocen::VocenMessage& message) {
    s.bindInt32(message.type(), 1);
    s.bindInt32(message.isRoomMsg() ? 1 : 0, 2);
    s.bindDouble(static_cast<double>(message.date()), 3);
    s.bindInt32(message.isPrivate() ? 1 : 0, 4);
    s.bindString(message.senderID(), 5);
    s.bindString(message.receiverID(), 6);
}

}  // namespace

const char* const PelmarChatCache::kInsertChat =
    "INSERT OR REPLACE INTO chats (uuid, type, isRoomMsg, data, text, messageObject, isPrivate, "
    "senderID, receiverID, groupID, insertData, isRead, isListened) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,(SELECT isListened FROM chats WHERE uuid = ?1))";

void PelmarChatCache::insertChatIntoDB(const vocen::VocenMessage& message,
                                       const std::optional<std::string>& groupId,
                                       std::int32_t isRead) {
    // A message stored again (the same uuid) keeps whether its voice was heard.
    cachequeries::run(kInsertChat, [&](TpvStatement& s) {
        s.bindString(message.uuid(), 1);
        s.bindInt32(message.type(), 2);
        s.bindInt32(message.isRoomMsg() ? 1 : 0, 3);
        s.bindDouble(static_cast<double>(message.date()), 4);
        s.bindString(message.text(), 5);
        // The attachment lives in its own table; column 6 stays NULL.
        s.bindInt32(message.isPrivate() ? 1 : 0, 7);
        s.bindString(message.senderID(), 8);
        s.bindString(message.receiverID(), 9);
        s.bindString(groupId, 10);
        s.bindDouble(platform::Clock::now(), 11);
        s.bindInt32(isRead, 12);
    });
    switch (message.type()) {
        case vocen::VocenMessage::kTypeVoice:
            insertChatVoiceIntoDB(message);
            break;
        case vocen::VocenMessage::kTypeImage:
        case vocen::VocenMessage::kTypeBigImage:
            insertChatImageIntoDB(message);
            break;
        default:
            break;
    }
}

void PelmarChatCache::deleteChatFromDB(const vocen::VocenMessage& message) {
    for (const char* sql :
         {"DELETE FROM chats WHERE uuid = ?", "DELETE FROM chatsImage WHERE uuid = ?",
          "DELETE FROM chatsVoice WHERE uuid = ?"})
        cachequeries::run(sql, [&](TpvStatement& s) { s.bindString(message.uuid(), 1); });
}

void PelmarChatCache::insertChatImageIntoDB(const vocen::VocenMessage& message) {
    auto image = message.imageObject();
    cachequeries::run("INSERT OR REPLACE INTO chatsImage VALUES(?,?,?,?,?)", [&](TpvStatement& s) {
        s.bindString(message.uuid(), 1);
        if (!image) return;
        s.bindString(image->resPath(), 2);
        s.bindString(image->resURL(), 3);
        if (image->thumbData()) s.bindData(*image->thumbData(), 4);
        // thumbDataSize (5) stays NULL.
    });
}

void PelmarChatCache::insertChatVoiceIntoDB(const vocen::VocenMessage& message) {
    auto voice = message.voiceObject();
    cachequeries::run("INSERT OR REPLACE INTO chatsVoice VALUES(?,?,?,?)", [&](TpvStatement& s) {
        s.bindString(message.uuid(), 1);
        if (!voice) return;
        s.bindString(voice->resPath(), 2);
        s.bindString(voice->resID(), 3);
        s.bindInt64(voice->duration(), 4);
    });
}

ChatModel PelmarChatCache::getGroupLastMessage(const std::string& groupId) {
    ChatModel model = lastMessage(
        "select  * from chats where groupID = ?  and isRoomMsg = 1 order by data desc, rowid desc "
        "limit 1",
        [&](TpvStatement& s) { s.bindString(groupId, 1); });
    if (!model.empty()) model.groupID = groupId;
    return model;
}

ChatModel PelmarChatCache::getPrivateLastMessage(const std::string& userIdA,
                                                 const std::string& userIdB) {
    return lastMessage(
        "select  * from chats where isRoomMsg = 0 and ( (senderID = ? and receiverID = ? )  or "
        "(senderID = ? and receiverID = ? ))order by data desc, rowid desc limit 1",
        [&](TpvStatement& s) {
            s.bindString(userIdA, 1);
            s.bindString(userIdB, 2);
            s.bindString(userIdB, 3);
            s.bindString(userIdA, 4);
        });
}

std::int32_t PelmarChatCache::getGroupNewMessageCount(const std::string& groupId,
                                                      const std::string& userId) {
    // The window of 20 rows is the whole table's, not the group's: the badge only ever looks at
    // recent traffic.
    return firstInt32(
        "select count(*) from (select count(*) as cnt from (select * from chats order by data "
        "DESC LIMIT 20 ) where isRoomMsg = 1 and isRead = 0 and receiverID = ? and senderID != ? "
        "group by data)",
        [&](TpvStatement& s) {
            s.bindString(groupId, 1);
            s.bindString(userId, 2);
        });
}

std::int32_t PelmarChatCache::getPrivateNewMessageCount(const std::string& senderId,
                                                        const std::string& receiverId) {
    return firstInt32(
        "select count(*) from chats where isRoomMsg = 0 and isRead = 0 and senderID = ? and "
        "receiverID = ?",
        [&](TpvStatement& s) {
            s.bindString(senderId, 1);
            s.bindString(receiverId, 2);
        });
}

std::int32_t PelmarChatCache::getNewMessageCount(const std::string& userId,
                                                 const std::string& targetId,
                                                 std::int32_t isRoomMsg) {
    // Two fixed queries: the conversation decides the columns, the ids are only ever values.
    const char* sql =
        isRoomMsg != 0
            ? "select count(*) from chats where isRoomMsg = 1 and isRead = 0 and receiverID = ? "
              "and senderID != ?"
            : "select count(*) from chats where isRoomMsg = 0 and isRead = 0 and senderID = ? "
              "and receiverID = ?";
    return firstInt32(sql, [&](TpvStatement& s) {
        s.bindString(targetId, 1);
        s.bindString(userId, 2);
    });
}

bool PelmarChatCache::hasChatWithContent(const vocen::VocenMessage& message) {
    return firstInt32(
               "select count(*) from chats where type = ? and data = ? and senderID IS ? "
               "and receiverID IS ? and text IS ?",
               [&](TpvStatement& s) {
                   s.bindInt32(message.type(), 1);
                   s.bindDouble(static_cast<double>(message.date()), 2);
                   s.bindString(message.senderID(), 3);
                   s.bindString(message.receiverID(), 4);
                   s.bindString(message.text(), 5);
               }) > 0;
}

std::vector<StoredChat> PelmarChatCache::chatsLike(
    const vocen::VocenMessage& message, std::optional<double> dateWindow) {
    std::vector<StoredChat> found;
    auto statement = TpvDBConnection::statementWithQuery(
        "select uuid, data from chats where type = ? and senderID IS ? and receiverID IS ? and "
        "text IS ? and data >= ? and data <= ? order by rowid");
    if (!statement) return found;
    const double date = static_cast<double>(message.date());
    const double window = dateWindow ? *dateWindow : 0;
    statement->bindInt32(message.type(), 1);
    statement->bindString(message.senderID(), 2);
    statement->bindString(message.receiverID(), 3);
    statement->bindString(message.text(), 4);
    statement->bindDouble(date - window, 5);
    statement->bindDouble(date + window, 6);
    while (statement->step() == TpvStatement::kRow)
        found.push_back({statement->getString(0).value_or(""), statement->getDouble(1)});
    return found;
}

// The listened mark has a column of its own: reading a chat (its read flags) never marks a voice
// heard. A message stored twice (with another uuid from history) is heard when either row is.
std::int32_t PelmarChatCache::getVoiceMessageListened(const vocen::VocenMessage& message) {
    return firstInt32(
        "select coalesce(max(isListened), 0) from chats where type = ? and isRoomMsg = ? and "
        "data = ? and isPrivate = ? and senderID = ? and receiverID = ?",
        [&](TpvStatement& s) { bindContent(s, message); });
}

void PelmarChatCache::setVoiceMessageListened(const vocen::VocenMessage& message) {
    cachequeries::run(
        "update chats set isListened = 1 where type = ? and isRoomMsg = ? and data = ? and "
        "isPrivate = ? and senderID = ? and receiverID = ?",
        [&](TpvStatement& s) { bindContent(s, message); });
}

void PelmarChatCache::setGroupMessageReaded(const std::string& groupId) {
    cachequeries::run("update chats set  isRead = 1 where isRoomMsg = 1 and receiverID = ?",
                      [&](TpvStatement& s) { s.bindString(groupId, 1); });
}

void PelmarChatCache::setPrivateMessageReaded(const std::string& senderId) {
    cachequeries::run("update chats set  isRead = 1 where isRoomMsg = 0 and senderID = ?",
                      [&](TpvStatement& s) { s.bindString(senderId, 1); });
}

}  // namespace datastore
