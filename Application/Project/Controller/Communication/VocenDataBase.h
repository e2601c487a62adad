#pragma once
// VocenDataBase: the in-memory chat store of the process: the kit messages of the conversations
// on screen, per group and per friend (in the order they were added), the friend ids with a
// new-message flag each (always the same length and order), the open private conversation and
// the chat user's own id. Not persistent: the chat cache in SQLite is the durable copy.
//
// After creation and after clearDatabase() the friend list holds only the announcement friend
// "公告". Class operations only; main thread only, no lock.

#include <memory>
#include <string>
#include <vector>

namespace vocen {
class VocenMessage;
}

namespace application {

class VocenDataBase {
  public:
    using MessagePtr = std::shared_ptr<vocen::VocenMessage>;
    using MessageList = std::vector<MessagePtr>;
    // The live list of one conversation: later additions show in a list obtained earlier.
    using MessageListPtr = std::shared_ptr<MessageList>;

    static constexpr const char* kAnnouncementFriend = "公告";

    VocenDataBase() = delete;

    // The one-time creation (also done by the first use of any operation).
    static void initialize();
    // Empties every container and the open conversation, then adds "公告" again.
    static void clearDatabase();

    // Null when the group or friend has none.
    static MessageListPtr getGroupMsgList(const std::string& groupID);
    static void addGroupMsg(const MessagePtr& message, const std::string& groupID);
    static MessageListPtr getFriendMsgList(const std::string& friendID);
    // Flags the friend as having new messages, unless his conversation is the open one.
    static void addFriendMsg(const MessagePtr& message, const std::string& friendID);

    static void markMessageStatus(const std::string& friendID, bool status);
    // False when the id is listed already.
    static bool addToFriendList(const std::string& friendID);
    static void removeFromFriendList(const std::string& friendID);
    static void initFriendList(const std::vector<std::string>& friendIDs);
    static bool isFriend(const std::string& friendID);
    static bool hasNewMessage(const std::string& friendID);
    static void setCurrentChatFriend(const std::string& friendID, bool inChat);
    static std::vector<std::string> getFriendList();
    static std::vector<bool> newMessageFlags();
    static std::vector<std::string> getChatList();
    static void addToChatList(const std::string& chat);

    static void setLoginUserID(const std::string& userID);
    static std::string loginUserID();
};

}  // namespace application
