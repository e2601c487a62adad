#include "DataStore/Cache/MessageListCache.h"

#include <algorithm>

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/QMessageObject.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// The messages between a member and the signed-in member, either way round: the condition and
// its four values (parameters 1 to 4).
#define CONVERSATION_WHERE "(senderId = ? and receiverId = ?) or (senderId = ? and receiverId = ?)"
void bindConversation(TpvStatement& s, const std::string& vipId,
                      const std::optional<std::string>& me) {
    s.bindString(vipId, 1);
    s.bindString(me, 2);
    s.bindString(me, 3);
    s.bindString(vipId, 4);
}

MessageListCache::UserIdSource& userIdSource() {
    static MessageListCache::UserIdSource source;
    return source;
}

std::optional<std::string> currentUserId() {
    const auto& source = userIdSource();
    return source ? source() : std::nullopt;
}

// The fourteen columns every message write names; isRead is left to its reader.
constexpr const char* kUpsertMessage =
    "INSERT OR REPLACE INTO message (messageId, vipId, materialTypeId, text, imageUrl, videoUrl, "
    "voiceUrl, oriUrl, createTime, lastUpdateTime, timestamp, isMyMessage, senderId, receiverId) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

template <class Record, class Parse>
std::vector<Record> rows(const char* sql, const cachequeries::Binder& bind, Parse parse) {
    std::vector<Record> out;
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return out;
    if (bind) bind(*statement);
    while (statement->step() == TpvStatement::kRow) out.push_back(parse(*statement));
    return out;
}

}  // namespace

void MessageListCache::setUserIdSource(UserIdSource source) { userIdSource() = std::move(source); }

void MessageListCache::upinsertCustomerIntoDB(const MessageList& entry) {
    cachequeries::run(
        "INSERT OR REPLACE INTO customer (vipID, openID, weixinID, headImageUrl, vipName) "
        "VALUES(?,?,?,?,?)",
        [&](TpvStatement& s) {
            s.bindString(entry.vipId(), 1);
            s.bindString(entry.openId(), 2);
            s.bindString(entry.weixinId(), 3);
            s.bindString(entry.headImageUrl(), 4);
            s.bindString(entry.vipName(), 5);
        });
}

void MessageListCache::upinsertMessageIntoDB(const MessageList& entry) {
    std::optional<std::string> me = currentUserId();
    // The service sends a message again when it changes; the member's reading of it, and
    // hearing of its voice, stay.
    cachequeries::run(
        "INSERT OR REPLACE INTO message (messageId, vipId, materialTypeId, text, imageUrl, "
        "videoUrl, voiceUrl, oriUrl, createTime, lastUpdateTime, timestamp, isMyMessage, "
        "senderId, receiverId, isRead, isListened) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
        "(SELECT isRead FROM message WHERE messageId = ?1),"
        "(SELECT isListened FROM message WHERE messageId = ?1))",
        [&](TpvStatement& s) {
            s.bindString(entry.messageId(), 1);
            s.bindString(entry.vipId(), 2);
            s.bindInt32(entry.materialTypeId(), 3);
            s.bindString(entry.text(), 4);
            s.bindString(entry.imageUrl(), 5);
            s.bindString(entry.videoUrl(), 6);
            s.bindString(entry.voiceUrl(), 7);
            s.bindString(entry.oriUrl(), 8);
            s.bindString(entry.createTime(), 9);
            s.bindString(entry.lastUpdateTime(), 10);
            // The service counts milliseconds; the table holds seconds.
            s.bindDouble(entry.doubleAttribute("timestamp") / 1000.0, 11);
            s.bindInt32(0, 12);
            s.bindString(entry.vipId(), 13);
            s.bindString(me, 14);
        });
}

void MessageListCache::upinsertMyMessageIntoDB(const MessageObject& message) {
    cachequeries::run(kUpsertMessage, [&](TpvStatement& s) {
        s.bindString(message.messageId, 1);
        s.bindString(message.vipId, 2);
        s.bindInt32(message.materialTypeId, 3);
        s.bindString(message.text, 4);
        s.bindString(message.imageUrl, 5);
        s.bindString(message.videoUrl, 6);
        s.bindString(message.voiceUrl, 7);
        s.bindString(message.oriUrl, 8);
        s.bindString(message.createTime, 9);
        s.bindString(message.lastUpdateTime, 10);
        s.bindDouble(message.timestamp, 11);
        s.bindInt32(1, 12);
        s.bindString(message.senderId, 13);
        s.bindString(message.receiverId, 14);
    });
}

std::vector<VipObject> MessageListCache::getAllVips() {
    return rows<VipObject>("select * from customer", {}, &MessageListCache::parserVipObject);
}

std::vector<VipObject> MessageListCache::getVips(std::int32_t page, std::int32_t pageSize) {
    return rows<VipObject>(
        "select * from customer ORDER BY vipID DESC LIMIT ?*?,?",
        [&](TpvStatement& s) {
            s.bindInt32(page, 1);
            s.bindInt32(pageSize, 2);
            s.bindInt32(pageSize, 3);
        },
        &MessageListCache::parserVipObject);
}

std::optional<VipObject> MessageListCache::vipInfoByVipId(const std::string& vipId) {
    auto statement = TpvDBConnection::statementWithQuery("select * from customer where vipId = ?");
    if (!statement) return std::nullopt;
    statement->bindString(vipId, 1);
    if (statement->step() != TpvStatement::kRow) return std::nullopt;
    return parserVipObject(*statement);
}

std::vector<std::shared_ptr<QMessageObject>> MessageListCache::getAllMessagesByVipId(
    const std::string& vipId) {
    return rows<std::shared_ptr<QMessageObject>>(
        "select * from message where vipId = ? order by timestamp asc",
        [&](TpvStatement& s) { s.bindString(vipId, 1); }, &MessageListCache::getQMessageObject);
}

std::vector<std::shared_ptr<QMessageObject>> MessageListCache::getAllMessagesForMe() {
    return rows<std::shared_ptr<QMessageObject>>(
        "select * from message where isMyMessage = 1 order by timestamp asc", {},
        &MessageListCache::getQMessageObject);
}

std::vector<std::shared_ptr<QMessageObject>> MessageListCache::getAllMessagesByVipIdAndMe(
    const std::string& vipId) {
    std::optional<std::string> me = currentUserId();
    return rows<std::shared_ptr<QMessageObject>>(
        "select * from message where (senderId = ? and receiverId = ?) or (senderId = ? and "
        "receiverId = ?) order by timestamp asc",
        [&](TpvStatement& s) { bindConversation(s, vipId, me); },
        &MessageListCache::getQMessageObject);
}

std::optional<std::string> MessageListCache::lastMessageIdByVipId(const std::string& vipId) {
    // The newest message, named by an explicit order rather than left to how a grouping picks
    // its row.
    auto statement = TpvDBConnection::statementWithQuery(
        "select messageId from message where vipId = ? order by timestamp desc limit 1");
    if (!statement) return std::nullopt;
    statement->bindString(vipId, 1);
    if (statement->step() != TpvStatement::kRow) return std::nullopt;
    return statement->getString(0);
}

std::vector<std::shared_ptr<QMessageObject>> MessageListCache::messagesByVIPAndMe(
    const std::string& vipId, std::int32_t page, std::int32_t count) {
    std::optional<std::string> me = currentUserId();
    auto newestFirst = rows<std::shared_ptr<QMessageObject>>(
        "select * from message where " CONVERSATION_WHERE
        " order by timestamp desc, rowid desc limit ? * ?, ?",
        [&](TpvStatement& s) {
            bindConversation(s, vipId, me);
            s.bindInt32(page, 5);
            s.bindInt32(count, 6);
            s.bindInt32(count, 7);
        },
        &MessageListCache::getQMessageObject);
    return {newestFirst.rbegin(), newestFirst.rend()};
}

std::shared_ptr<QMessageObject> MessageListCache::lastMessageFromVIP(const std::string& vipId) {
    auto found = rows<std::shared_ptr<QMessageObject>>(
        "select * from message where vipId = ? and isMyMessage = 0 "
        "order by timestamp desc, rowid desc limit 1",
        [&](TpvStatement& s) { s.bindString(vipId, 1); }, &MessageListCache::getQMessageObject);
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<QMessageObject> MessageListCache::lastMessageFromVIPAndMe(
    const std::string& vipId, const std::optional<std::string>& me) {
    auto found = rows<std::shared_ptr<QMessageObject>>(
        "select * from message where " CONVERSATION_WHERE
        " order by timestamp desc, rowid desc limit 1",
        [&](TpvStatement& s) { bindConversation(s, vipId, me); },
        &MessageListCache::getQMessageObject);
    return found.empty() ? nullptr : found.front();
}

void MessageListCache::updateToRead(const std::string& vipId) {
    cachequeries::run(
        "update message set isRead = 1 where vipId = ? and isMyMessage = 0 and "
        "(isRead is null or isRead = 0)",
        [&](TpvStatement& s) { s.bindString(vipId, 1); });
}

std::int32_t MessageListCache::getMessageListened(const std::string& messageId) {
    return static_cast<std::int32_t>(cachequeries::firstDouble(
        "select coalesce(isListened, 0) from message where messageId = ?",
        [&](TpvStatement& s) { s.bindString(messageId, 1); }));
}

void MessageListCache::setMessageListened(const std::string& messageId) {
    cachequeries::run("update message set isListened = 1 where messageId = ?",
                      [&](TpvStatement& s) { s.bindString(messageId, 1); });
}

std::int32_t MessageListCache::newMessageCountOfMessageByVip(const std::string& vipId) {
    return static_cast<std::int32_t>(cachequeries::firstDouble(
        "select count(*) from message where vipId = ? and isMyMessage = 0 and "
        "(isRead is null or isRead = 0)",
        [&](TpvStatement& s) { s.bindString(vipId, 1); }));
}

std::int32_t MessageListCache::countOfUnreadMessages() {
    return static_cast<std::int32_t>(cachequeries::firstDouble(
        "select count(*) from message where isMyMessage = 0 and (isRead is null or isRead = 0)"));
}

std::int64_t MessageListCache::getLastestMessageListTimestamp() {
    return static_cast<std::int64_t>(
        cachequeries::firstDouble("SELECT timestamp FROM message ORDER BY timestamp DESC LIMIT 1"));
}

VipObject MessageListCache::parserVipObject(const TpvStatement& row) {
    VipObject vip;
    vip.vipId = row.getString(0);
    vip.openId = row.getString(1);
    vip.weixinId = row.getString(2);
    vip.headImageUrl = row.getString(3);
    vip.vipName = row.getString(4);
    return vip;
}

std::shared_ptr<QMessageObject> MessageListCache::getQMessageObject(const TpvStatement& row) {
    auto message = std::make_shared<QMessageObject>();
    message->setMessageId(row.getString(0));
    // The first content present decides what the chat view shows.
    if (auto text = row.getString(3); hasText(text)) {
        message->setType(vocen::VocenMessage::kTypeText);
        message->setText(text);
    } else if (auto image = row.getString(4); hasText(image)) {
        message->setType(vocen::VocenMessage::kTypeBigImage);
        message->setImageUrl(image);
    } else if (auto voice = row.getString(6); hasText(voice)) {
        message->setType(vocen::VocenMessage::kTypeVoice);
        message->setVoiceUrl(voice);
    }
    // A stored time outside the message's range is junk; clamp rather than overflow.
    double seconds = std::clamp(row.getDouble(10), -2147483648.0, 2147483647.0);
    message->setDate(static_cast<std::int32_t>(seconds));
    message->setSenderID(row.getString(12));
    message->setReceiverID(row.getString(13));
    message->setPrivate(false);
    message->setIsRoomMsg(true);
    return message;
}

MessageObject MessageListCache::parserMessageObject(const TpvStatement& row) {
    MessageObject message;
    message.messageId = row.getString(0);
    message.vipId = row.getString(1);
    message.materialTypeId = row.getInt32(2);
    message.text = row.getString(3);
    message.imageUrl = row.getString(4);
    message.videoUrl = row.getString(5);
    message.voiceUrl = row.getString(6);
    message.oriUrl = row.getString(7);
    message.createTime = row.getString(8);
    message.lastUpdateTime = row.getString(9);
    message.timestamp = row.getDouble(10);
    return message;
}

}  // namespace datastore
