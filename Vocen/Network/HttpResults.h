#pragma once
// The portal's result models and the records its notifications carry.
//
// Models are plain values read from the portal's JSON answers: a number field is the integer
// value of its JSON value (0 when the key is missing), a text field is absent (std::nullopt)
// when its key is missing or is not a text or number.
//
// Records are what a portal notification carries under "param" (see
// VocenMFoundation::paramRecord): owned by the answer handler and valid only while the
// notification is delivered; an observer copies what it keeps. A list that is absent
// (std::nullopt) means the request failed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Network/HttpChat.h"
#include "Vocen/Network/HttpUser.h"
#include "platform/foundation/Value.h"

namespace vocen {

class VocenMessage;
class VocenRoom;
struct VocenDownloadDetails;

struct HttpAchievement {
    std::optional<std::string> icoResID;
    std::optional<std::string> achieve;
};

struct HttpApp {
    std::uint32_t appID = 0;
    std::optional<std::string> icoResID;
    std::optional<std::string> appName;
    std::vector<std::shared_ptr<HttpAchievement>> achievements;
};
using HttpAppList = std::vector<std::shared_ptr<HttpApp>>;

struct HttpChatRoom {
    std::int32_t roomID = 0;
    std::optional<std::string> roomName;
    std::optional<std::string> roomHeadValue;
    std::int32_t roomHeadType = 0;
    std::int32_t userCount = 0;
    std::int32_t upperLimit = 0;
    std::int32_t roomHeat = 0;
};

struct HttpPhotoURL {
    std::optional<std::string> photoURL;
    std::optional<std::string> photoResID;
};

// ---- Records ----

struct HttpUpdateResult {
    std::optional<std::string> LastRelease;
    platform::Value Upgrade;
};

struct HttpUserDetailResult {
    std::optional<std::string> name;
    std::optional<std::string> mail;
    std::int32_t sex = 0;
    std::optional<std::string> birthday;
    std::int32_t canStrangerChat = 0;
    std::int32_t level = 0;
    std::int32_t headType = 0;
    std::optional<std::string> headValue;
    std::optional<HttpAppList> apps;
};

struct HttpFriendDetailResult {
    std::int32_t friendId = 0;
    std::optional<std::string> name;
    std::int32_t sex = 0;
    std::int32_t age = 0;
    std::int32_t canStrangerChat = 0;
    std::int32_t level = 0;
    std::int32_t headType = 0;
    std::optional<std::string> headValue;
    std::optional<HttpAppList> apps;
};

// A downloaded file: its local path (absent when the download failed, for the types that say
// so) and what the caller kept with the request.
struct HttpDownloadResult {
    std::optional<std::string> path;
    platform::Value userInfo;
    // The media download's message and progress listener (VocenAPI downloads only).
    std::shared_ptr<VocenDownloadDetails> details;
};

template <class T>
struct HttpListResult {
    std::optional<std::vector<T>> list;
};

template <class T>
struct HttpPageResult {
    std::uint32_t nextIndex = 0;
    std::uint32_t count = 0;
    std::optional<std::vector<T>> list;
};

struct HttpFriendResult {
    std::string friendid;
    std::uint8_t result = 0;  // 1 the answer parsed
};

struct HttpPhotoUploadResult {
    std::optional<std::string> URL;
    std::uint32_t receiverType = 0;  // 1 single chat, 2 room, 3 group
    std::shared_ptr<VocenMessage> message;
};

struct HttpRoomLogResult {
    std::int32_t senderID = 0;
    platform::Value senderDate;
    std::int32_t msgType = 0;
    platform::Value msgContent;
};

struct HttpAppInfoResult {
    std::optional<std::string> appName;
    std::optional<std::string> appDescribe;
    std::optional<std::string> appURL;
    std::optional<std::vector<std::shared_ptr<HttpPhotoURL>>> photos;
};

struct HttpHistoryResult {
    std::string targetID;
    std::int32_t targetType = 0;
    std::optional<std::vector<std::shared_ptr<VocenMessage>>> messages;
};

// The friend list: user ids as text (a number in the answer is written in decimal).
using HttpFriendListResult = HttpListResult<std::string>;
using HttpChatListResult = HttpListResult<std::shared_ptr<HttpChat>>;
using HttpRoomListResult = HttpPageResult<std::shared_ptr<VocenRoom>>;
using HttpNoticeListResult = HttpPageResult<std::shared_ptr<VocenMessage>>;
using HttpSearchResult = HttpPageResult<std::shared_ptr<HttpUser>>;
using HttpCheckRoomResult = HttpPageResult<std::shared_ptr<HttpChatRoom>>;

}  // namespace vocen
