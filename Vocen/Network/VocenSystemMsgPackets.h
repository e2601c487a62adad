#pragma once
// The user server's system notices: a forced logout (15100) and a push message (15101). The
// kit reads their fields but acts on the command alone.
//
// Also the room invitation that one member sends another inside a one-to-one message's
// content:
//   u8 notify type (0 = room invitation), u32 room ID, u8 length + text A,
//   u16 length + text B
// all little-endian, the texts UTF-8 without terminator.

#include <cstdint>
#include <optional>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/VocenCommand.h"

namespace vocen {

class MsgUsn;

struct U2C_NOTIFY_FORCE_LOGOUT_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_FORCE_LOGOUT};
    std::string reason;

    void Usn(MsgUsn& reader);
};

struct U2C_NOTIFY_PUSH_MSG_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_PUSH_MSG};
    std::uint8_t kind = 0;

    void Usn(MsgUsn& reader);
};

// A room invitation, as sent and as read back from a message's content.
struct VocenRoomInviteNty {
    static constexpr std::uint8_t kNotifyRoomInvite = 0;

    std::uint32_t receiverID = 0;  // the invited member (sending only)
    std::uint32_t roomID = 0;
    std::optional<std::string> textA;
    std::optional<std::string> textB;
};

}  // namespace vocen
