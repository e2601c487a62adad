/*
 * Keeps the chat state in memory for the whole process: messages per group and per friend, the
 * friend list with its new-message flags, the chat list, the open conversation and the login id.
 * All static methods work on one Store that is built on first use. setCurrentChatFriend records
 * which conversation is open, and addFriendMsg uses that to decide whether an arriving message
 * counts as new.
 */
#include "Application/Project/Controller/Communication/VocenDataBase.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace application {

namespace {

// friendList and newMessageFlags are parallel: entry i of one belongs to entry i of the other.
// Code that adds or removes a friend must change both together.
struct Store {
    std::map<std::string, VocenDataBase::MessageListPtr> groups;
    std::map<std::string, VocenDataBase::MessageListPtr> friends;
    std::vector<std::string> chatList;
    std::vector<std::string> friendList;
    std::vector<bool> newMessageFlags;
    bool inChat = false;
    std::optional<std::string> currentChatFriend;
    std::string loginUserID;

    Store() {
        currentChatFriend = std::string();
        addFriend(VocenDataBase::kAnnouncementFriend);
    }

    // Does not look for duplicates; addToFriendList checks before calling it.
    void addFriend(const std::string& id) {
        friendList.push_back(id);
        newMessageFlags.push_back(false);
    }

    std::optional<std::size_t> indexOf(const std::string& id) const {
        auto it = std::find(friendList.begin(), friendList.end(), id);
        if (it == friendList.end()) return std::nullopt;
        return static_cast<std::size_t>(it - friendList.begin());
    }
};

Store& store() {
    static Store instance;
    return instance;
}

void append(std::map<std::string, VocenDataBase::MessageListPtr>& lists,
            const VocenDataBase::MessagePtr& message, const std::string& id) {
    // operator[] inserts a null pointer for an unknown id, which the next line replaces with an
    // empty list.
    auto& list = lists[id];
    if (!list) list = std::make_shared<VocenDataBase::MessageList>();
    list->push_back(message);
}

// Looks up without inserting, so an id with no messages gives null. The list is shared, not
// copied: a caller that keeps it sees messages appended later.
VocenDataBase::MessageListPtr find(
    const std::map<std::string, VocenDataBase::MessageListPtr>& lists, const std::string& id) {
    auto it = lists.find(id);
    return it == lists.end() ? nullptr : it->second;
}

}  // namespace

// Touching the store is enough to have it built, with the announcement friend already in it.
void VocenDataBase::initialize() { store(); }

// Empties everything except loginUserID and puts the announcement friend back, as in a new store.
// Lists that callers still hold stay alive, but later messages go into new ones.
void VocenDataBase::clearDatabase() {
    Store& s = store();
    s.groups.clear();
    s.friends.clear();
    s.chatList.clear();
    s.friendList.clear();
    s.newMessageFlags.clear();
    s.inChat = false;
    s.currentChatFriend.reset();
    s.addFriend(kAnnouncementFriend);
}

VocenDataBase::MessageListPtr VocenDataBase::getGroupMsgList(const std::string& groupID) {
    return find(store().groups, groupID);
}

void VocenDataBase::addGroupMsg(const MessagePtr& message, const std::string& groupID) {
    append(store().groups, message, groupID);
}

VocenDataBase::MessageListPtr VocenDataBase::getFriendMsgList(const std::string& friendID) {
    return find(store().friends, friendID);
}

void VocenDataBase::addFriendMsg(const MessagePtr& message, const std::string& friendID) {
    const Store& s = store();
    // With the chat with "a" open, a message from "a" clears its flag while one from "b" sets the
    // flag of "b". An id outside the friend list has no flag, yet its message is still stored.
    const bool open = s.inChat && s.currentChatFriend && *s.currentChatFriend == friendID;
    markMessageStatus(friendID, !open);
    append(store().friends, message, friendID);
}

void VocenDataBase::markMessageStatus(const std::string& friendID, bool status) {
    Store& s = store();
    if (auto index = s.indexOf(friendID)) {
        std::printf("idx is %d\n", static_cast<int>(*index));
        s.newMessageFlags[*index] = status;
    }
}

bool VocenDataBase::addToFriendList(const std::string& friendID) {
    Store& s = store();
    if (s.indexOf(friendID)) return false;
    s.addFriend(friendID);
    return true;
}

// Removes the friend and its flag at the same index so that the following pairs still match.
// Messages already stored for the friend are kept.
void VocenDataBase::removeFromFriendList(const std::string& friendID) {
    Store& s = store();
    if (auto index = s.indexOf(friendID)) {
        s.friendList.erase(s.friendList.begin() + static_cast<std::ptrdiff_t>(*index));
        s.newMessageFlags.erase(s.newMessageFlags.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

// Adds to the present list and does not replace it; ids already there keep their place and flag.
void VocenDataBase::initFriendList(const std::vector<std::string>& friendIDs) {
    for (const auto& id : friendIDs) addToFriendList(id);
}

bool VocenDataBase::isFriend(const std::string& friendID) {
    return store().indexOf(friendID).has_value();
}

bool VocenDataBase::hasNewMessage(const std::string& friendID) {
    const Store& s = store();
    auto index = s.indexOf(friendID);
    // An unknown friend gives false, and the check on index keeps the flag from being read without
    // one.
    return index && s.newMessageFlags[*index];
}

// Opening a conversation clears its flag. Closing it with inChat false leaves the flag alone, and
// messages from that friend count as new again.
void VocenDataBase::setCurrentChatFriend(const std::string& friendID, bool inChat) {
    Store& s = store();
    s.currentChatFriend = friendID;
    s.inChat = inChat;
    if (inChat) markMessageStatus(friendID, false);
}

// Returns a copy; its indexes match those of newMessageFlags() only while no friend is added or
// removed between the two calls.
std::vector<std::string> VocenDataBase::getFriendList() { return store().friendList; }

std::vector<bool> VocenDataBase::newMessageFlags() { return store().newMessageFlags; }

std::vector<std::string> VocenDataBase::getChatList() { return store().chatList; }

void VocenDataBase::addToChatList(const std::string& chat) { store().chatList.push_back(chat); }

void VocenDataBase::setLoginUserID(const std::string& userID) { store().loginUserID = userID; }

std::string VocenDataBase::loginUserID() { return store().loginUserID; }

}  // namespace application
