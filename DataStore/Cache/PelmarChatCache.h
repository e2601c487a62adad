#pragma once
// PelmarChatCache: every chat message the member sends or receives, in chats (one row per
// message, keyed by its uuid, with the time it was stored, its read flag and, for a voice, its
// listened mark), with a picture's
// files in chatsImage and a recording's in chatsVoice under the same uuid. The chat list reads
// each conversation's last message and unread count from here; the chat view its voice
// messages' listened state.
//
// A voice message is found again by what it says (type, flags, date, sender, receiver), not by
// its uuid, so a message rebuilt from the history with a new uuid keeps its listened state.
//
// Main thread only. Failures are not reported: writes leave the tables as they were, counts
// and flags read 0, last-message reads an empty record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/ChatModel.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace vocen {
class VocenMessage;
}

namespace datastore {

class PelmarChatCache : public tpvlib::TpvConnectorDelegate {
  public:
    // The statement that stores a message (thirteen bound values; the listened mark is kept
    // from the row it replaces).
    static const char* const kInsertChat;

    // The message with the group it belongs to (the empty text or nullopt for a private one)
    // and its read flag; then its picture or recording row for types 1, 2 and 3.
    void insertChatIntoDB(const vocen::VocenMessage& message,
                          const std::optional<std::string>& groupId, std::int32_t isRead);
    // Whether a message with the same content (type, date, sender, receiver and text) is
    // stored, whatever its uuid: a message fetched again from the history is made anew by the
    // kit and must not be stored twice.
    bool hasChatWithContent(const vocen::VocenMessage& message);
    // The stored messages that say what this one says (type, sender, receiver and text), oldest
    // stored first: their uuids and dates. With a date window only those dated within that many
    // seconds of the message, otherwise only those of its very date.
    std::vector<StoredChat> chatsLike(const vocen::VocenMessage& message,
                                      std::optional<double> dateWindow = std::nullopt);
    // Forgets the message (its row and its picture's or recording's): one the server refused,
    // which must not read as said, in the chat list's last message or anywhere else.
    void deleteChatFromDB(const vocen::VocenMessage& message);
    void insertChatImageIntoDB(const vocen::VocenMessage& message);
    void insertChatVoiceIntoDB(const vocen::VocenMessage& message);

    // The newest group message stored for the group; of messages with one date, the one stored
    // last (messages are stored in the order they were sent and received).
    ChatModel getGroupLastMessage(const std::string& groupId);
    // The newest private message between the two members, in either direction.
    ChatModel getPrivateLastMessage(const std::string& userIdA, const std::string& userIdB);

    // Among the 20 newest rows of the whole table, the distinct dates of unread messages to the
    // group not sent by the member: the chat list's badge, at most 20.
    std::int32_t getGroupNewMessageCount(const std::string& groupId, const std::string& userId);
    // Unread private messages from the sender to the receiver.
    std::int32_t getPrivateNewMessageCount(const std::string& senderId,
                                           const std::string& receiverId);
    // Unread messages of one conversation of the member userId: with the room flag those to the
    // group targetId from others, without it those the member targetId sent to userId.
    std::int32_t getNewMessageCount(const std::string& userId, const std::string& targetId,
                                    std::int32_t isRoomMsg);

    // The listened mark of a voice (isListened, apart from the read flag): 1 when a stored
    // message with the same content was heard; 0 when none was, or none is stored.
    std::int32_t getVoiceMessageListened(const vocen::VocenMessage& message);
    // Marks every stored message with that content heard, for good: reading a chat, storing the
    // message again or restarting leaves the mark.
    void setVoiceMessageListened(const vocen::VocenMessage& message);
    // Every group message to the group read.
    void setGroupMessageReaded(const std::string& groupId);
    // Every private message from the sender read, whoever received it.
    void setPrivateMessageReaded(const std::string& senderId);

    // No request runs on behalf of the cache; the reports have nothing to do.
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override {}
    void connectCancelled(const std::string&, std::int32_t) override {}
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {}
};

}  // namespace datastore
