#pragma once
// The stand-in messaging server's records: the requests it reads from a client (login to the
// login server 15000, login to the user server 15002, one-to-one message 15200), the bodies it
// answers with (15001, the one-byte results 15003/15005, 15201) and the one-to-one message it
// delivers (15202), and the chat message contents inside them:
//   type 0 text (UTF-8), 2 small picture (the JPEG), 3 big picture (u8 URL length, URL,
//   u16 thumbnail length, thumbnail), 6 voice (u16 count of 20 ms frames, then the file id).
// Readers answer nothing when a field is missing or bytes are left over.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "testing/messaging/StandInBody.h"

namespace standin {

namespace command {
inline constexpr std::uint16_t kLogin = 15000;
inline constexpr std::uint16_t kLoginAnswer = 15001;
inline constexpr std::uint16_t kUserLogin = 15002;
inline constexpr std::uint16_t kUserLoginAnswer = 15003;
inline constexpr std::uint16_t kLogout = 15004;
inline constexpr std::uint16_t kLogoutAnswer = 15005;
inline constexpr std::uint16_t kOnline = 15006;
inline constexpr std::uint16_t kForceLogout = 15100;
inline constexpr std::uint16_t kShortMessage = 15200;
inline constexpr std::uint16_t kShortMessageAnswer = 15201;
inline constexpr std::uint16_t kShortMessageNotify = 15202;
inline constexpr std::uint16_t kEnterRoom = 15300;
inline constexpr std::uint16_t kLeaveRoom = 15302;
inline constexpr std::uint16_t kRoomUserList = 15304;
inline constexpr std::uint16_t kRoomMessage = 15306;
inline constexpr std::uint16_t kRoomMessageNotify = 15308;
inline constexpr std::uint16_t kRoomVoiceBegin = 15309;
inline constexpr std::uint16_t kRoomVoiceBeginNotify = 15311;
inline constexpr std::uint16_t kRoomVoiceData = 15312;
inline constexpr std::uint16_t kRoomVoiceDataNotify = 15313;
inline constexpr std::uint16_t kRoomVoiceEnd = 15314;
inline constexpr std::uint16_t kRoomVoiceEndNotify = 15316;
inline constexpr std::uint16_t kGroupMessage = 15402;
inline constexpr std::uint16_t kGroupMessageAnswer = 15403;
inline constexpr std::uint16_t kGroupMessageNotify = 15404;
}  // namespace command

struct StandInLoginRequest {
    std::string version;  // 4 bytes
    std::uint8_t loginKind = 0;
    std::string userID;
    std::string password;
    std::string appKey;
    std::string clientDesc;
};

struct StandInUserLoginRequest {
    std::string version;       // 4 bytes
    std::string terminalName;  // "iOS"
    platform::Bytes key;       // 32 bytes
};

struct StandInShortMessage {
    std::string peerID;  // the receiver in a request, the sender in a delivery
    std::uint8_t contentType = 0;
    std::uint32_t time = 0;  // deliveries only
    platform::Bytes content;
};

// A group message: the group, its sender (deliveries only), content, and time (deliveries only).
struct StandInGroupMessage {
    std::string groupID;
    std::uint8_t contentType = 0;
    std::string senderID;
    std::uint32_t time = 0;
    platform::Bytes content;
};

struct StandInContent {
    std::uint8_t type = 0;
    std::string text;          // type 0
    platform::Bytes image;     // type 2
    std::string url;           // type 3
    platform::Bytes thumb;     // type 3
    std::uint16_t frames = 0;  // type 6
    std::string resID;         // type 6
};

std::optional<StandInLoginRequest> readLoginRequest(ByteSpan body);
std::optional<StandInUserLoginRequest> readUserLoginRequest(ByteSpan body);
std::optional<StandInShortMessage> readShortMessageRequest(ByteSpan body);
// 15402: group, content type, content.
std::optional<StandInGroupMessage> readGroupMessageRequest(ByteSpan body);
// 15202: sender, content type, time, content.
std::optional<StandInShortMessage> readShortMessageNotify(ByteSpan body);
// 15404: group, content type, sender, time, content.
std::optional<StandInGroupMessage> readGroupMessageNotify(ByteSpan body);

// 15001: the user server's address goes in a 16-byte NUL-padded field, the user key in 32.
platform::Bytes loginAnswerBody(std::uint8_t result, const std::string& userServer,
                                std::uint16_t userPort, const std::string& userKey,
                                const std::string& portalURL);
// 15003 and 15005.
platform::Bytes resultAnswerBody(std::uint8_t result);
// 15201: a text the client skips, then the result.
platform::Bytes shortMessageAnswerBody(const std::string& tag, std::uint8_t result);
// 15202.
platform::Bytes shortMessageNotifyBody(const StandInShortMessage& message);
// 15404.
platform::Bytes groupMessageNotifyBody(const StandInGroupMessage& message);

std::optional<StandInContent> readContent(std::uint8_t type, ByteSpan content);
platform::Bytes textContent(const std::string& text);
platform::Bytes bigImageContent(const std::string& url, ByteSpan thumb);
platform::Bytes voiceContent(std::uint16_t frames, const std::string& resID);

}  // namespace standin
