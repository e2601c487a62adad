#pragma once
// The user lists the local store keeps and hands out by reference for the portal client to
// fill: a list of users (friends, recommended users, online users), the search state, and the
// chat list in its room and user parts. A list that no answer has filled yet is absent
// (std::nullopt), which callers tell apart from an empty one.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Vocen/Network/HttpUser.h"

namespace vocen {

struct HttpChat;
class VocenMRoomInfo;

struct VocenMUserListInfo {
    std::optional<HttpUserList> userlst;
};

struct VocenMSearchInfo {
    // The next index to ask the portal for, and the count of its last answer.
    std::int32_t searchedNO = 0;
    std::int32_t curCount = 0;
    // Every user found so far.
    std::optional<HttpUserList> userlst;
};

struct VocenMChatListInfo {
    struct RoomPart {
        std::optional<std::vector<std::shared_ptr<VocenMRoomInfo>>> chatList;
    };
    struct UserPart {
        std::optional<std::vector<std::shared_ptr<HttpChat>>> chatList;
    };
    RoomPart roomlist;
    UserPart userlist;
};

}  // namespace vocen
