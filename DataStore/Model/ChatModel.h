#pragma once
// ChatModel: one line of the chat list: the last message of a conversation as the chat cache
// reads it back. Every field may be absent; the reads of a conversation without messages give a
// record with nothing set.

#include <cstdint>
#include <optional>
#include <string>

namespace datastore {

struct ChatModel {
    std::optional<std::string> uuid;
    std::optional<std::string> text;
    std::optional<std::string> senderID;
    std::optional<std::string> receiverID;
    std::optional<std::string> groupID;
    std::optional<std::int32_t> type;  // the kit's message type
    std::optional<double> date;        // seconds since 1970
    std::optional<bool> isRoomMsg;
    std::optional<bool> isPrivate;

    bool empty() const {
        return !uuid && !text && !senderID && !receiverID && !groupID && !type && !date &&
               !isRoomMsg && !isPrivate;
    }
};

// A stored chat message found again by what it says: its row's uuid and its date.
struct StoredChat {
    std::string uuid;
    double date = 0;  // seconds since 1970
};

}  // namespace datastore
