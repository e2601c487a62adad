#pragma once
// VocenMTMUserDetail: the kit's one record of what is known about a user. It is filled from
// sources that know different amounts: a full user-info answer of the portal (ifWholeInfo
// true), or a list entry (friend, search, recommended, online or chat list). A fill writes
// into the existing record: fields its source does not know are cleared or kept as the fill
// says, so a record shared by reference changes for everyone who holds it.
//
// Fills from a full source: ifWholeInfo true. Plain record with public fields; texts and the
// application list may be absent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vocen {

struct HttpChat;
struct HttpUser;
struct HttpApp;
struct HttpFriendDetailResult;
struct HttpUserDetailResult;
class VocenBaseUserInfo;

struct VocenMTMUserDetail {
    bool ifWholeInfo = false;
    std::int32_t userid = 0;
    std::optional<std::string> name;
    std::optional<std::string> mail;
    std::int32_t age = 0;
    std::int32_t sex = 0;
    std::optional<std::string> birthday;
    std::int32_t canStrangerChat = 0;
    std::int32_t level = 0;
    std::int32_t headType = 0;
    std::optional<std::string> headValue;
    std::optional<std::vector<std::shared_ptr<HttpApp>>> applist;

    // From the portal's friend-detail answer: everything but the mail and birthday, which
    // that answer does not carry (cleared).
    void initWithHttpUser(std::int32_t userID, const HttpFriendDetailResult& info);
    // From the portal's own-user answer: everything but the age (0).
    void initWithHttpDetail(std::int32_t userID, const HttpUserDetailResult& info);
    // From a room user: id, nickname, sex and level; the age is kept, the rest cleared.
    void initWithRoomUser(const VocenBaseUserInfo& user);
    // From a list entry: id, name, level and head; the age is kept, the rest cleared.
    void initWithHttpSimple(const HttpUser& user);
    // The same from a chat-list entry of a user; a room entry changes nothing.
    void initWithHttpChat(const HttpChat& chat);
};

}  // namespace vocen
