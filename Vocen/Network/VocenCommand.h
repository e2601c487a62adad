#pragma once
// Command numbers of the kit's wire protocol. A request that has an answer is always the
// answer's number minus one.

#include <cstdint>

namespace vocen::cmd {

inline constexpr std::uint16_t C2L_REQ_LOGIN = 15000;
inline constexpr std::uint16_t L2C_RESP_LOGIN = 15001;
inline constexpr std::uint16_t C2U_REQ_LOGIN = 15002;
inline constexpr std::uint16_t U2C_RESP_LOGIN = 15003;
inline constexpr std::uint16_t C2U_REQ_LOGOUT = 15004;
inline constexpr std::uint16_t U2C_RESP_LOGOUT = 15005;
inline constexpr std::uint16_t C2U_NOTIFY_ONLINE = 15006;

inline constexpr std::uint16_t U2C_NOTIFY_FORCE_LOGOUT = 15100;
inline constexpr std::uint16_t U2C_NOTIFY_PUSH_MSG = 15101;

inline constexpr std::uint16_t C2U_REQ_SHORT_MSG = 15200;
inline constexpr std::uint16_t U2C_RESP_SHORT_MSG = 15201;
inline constexpr std::uint16_t U2C_NOTIFY_SHORT_MSG = 15202;
inline constexpr std::uint16_t C2U_REQ_CHAT_VOICEBEGIN = 15203;
inline constexpr std::uint16_t U2C_RESP_CHAT_VOICEBEGIN = 15204;
inline constexpr std::uint16_t C2U_REQ_CHAT_VOICEDATA = 15206;

inline constexpr std::uint16_t C2U_REQ_ENTER_ROOM = 15300;
inline constexpr std::uint16_t U2C_RESP_ENTER_ROOM = 15301;
inline constexpr std::uint16_t C2U_REQ_LEAVE_ROOM = 15302;
inline constexpr std::uint16_t U2C_RESP_LEAVE_ROOM = 15303;
inline constexpr std::uint16_t C2U_REQ_USER_LIST = 15304;
inline constexpr std::uint16_t U2C_RESP_USER_LIST = 15305;
inline constexpr std::uint16_t C2U_REQ_ROOM_SENDMSG = 15306;
inline constexpr std::uint16_t U2C_RESP_ROOM_SENDMSG = 15307;
inline constexpr std::uint16_t U2C_NOTIFY_ROOM_RECVTMSG = 15308;
inline constexpr std::uint16_t C2U_REQ_ROOM_VOICEBEGIN = 15309;
inline constexpr std::uint16_t U2C_RESP_ROOM_VOICEBEGIN = 15310;
inline constexpr std::uint16_t U2C_NOTIFY_ROOM_VOICEBEGIN = 15311;
inline constexpr std::uint16_t C2U_REQ_ROOM_VOICEDATA = 15312;
inline constexpr std::uint16_t U2C_NOTIFY_ROOM_RECVVOICE = 15313;
inline constexpr std::uint16_t C2U_REQ_ROOM_VOICEEND = 15314;
inline constexpr std::uint16_t U2C_RESP_ROOM_VOICEEND = 15315;
inline constexpr std::uint16_t U2C_NOTIFY_ROOM_VOICEEND = 15316;
inline constexpr std::uint16_t C2U_REQ_ROOM_PRIVATE_SENDMSG_API = 15317;
inline constexpr std::uint16_t U2C_RESP_ROOM_PRIVATE_SENDMSG_API = 15318;
inline constexpr std::uint16_t U2C_NOTIFY_ROOM_PRIVATE_RECVTMSG_API = 15319;

inline constexpr std::uint16_t C2U_REQ_GROUP_SENDMSG = 15402;
inline constexpr std::uint16_t U2C_RESP_GROUP_SENDMSG = 15403;
inline constexpr std::uint16_t U2C_NOTIFY_GROUP_RECVTMSG = 15404;

}  // namespace vocen::cmd
