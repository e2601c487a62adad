#pragma once
// The wire structures of chat rooms (15300 to 15319). A room is named by its u32 id; message
// contents are chat message contents as VocenPacketUtil reads and writes them, with their
// one-byte content type. Every answer is its request's command plus one.
//
// Readers leave a field that a short packet does not reach at its initial value and mark the
// record truncated; the room service still reports it (the room listeners decide from the
// result, which then reads as a failure).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/Network/VocenCommand.h"

namespace vocen {

class MsgSn;
class MsgUsn;
class VocenMessage;

// Requests that carry only the room id: enter (15300), leave (15302), user list (15304),
// voice begin (15309), voice end (15314). The head's command says which.
struct C2U_REQ_ROOM_T {
    msg_head head;
    std::uint32_t roomID = 0;
    void Sn(MsgSn& writer) const;
};
struct C2U_REQ_ENTER_ROOM_T : C2U_REQ_ROOM_T {
    explicit C2U_REQ_ENTER_ROOM_T(std::uint32_t room = 0) {
        head = {0, 0, cmd::C2U_REQ_ENTER_ROOM};
        roomID = room;
    }
};
struct C2U_REQ_LEAVE_ROOM_T : C2U_REQ_ROOM_T {
    explicit C2U_REQ_LEAVE_ROOM_T(std::uint32_t room = 0) {
        head = {0, 0, cmd::C2U_REQ_LEAVE_ROOM};
        roomID = room;
    }
};
struct C2U_REQ_USER_LIST_T : C2U_REQ_ROOM_T {
    explicit C2U_REQ_USER_LIST_T(std::uint32_t room = 0) {
        head = {0, 0, cmd::C2U_REQ_USER_LIST};
        roomID = room;
    }
};
struct C2U_REQ_ROOM_VOICEBEGIN_T : C2U_REQ_ROOM_T {
    explicit C2U_REQ_ROOM_VOICEBEGIN_T(std::uint32_t room = 0) {
        head = {0, 0, cmd::C2U_REQ_ROOM_VOICEBEGIN};
        roomID = room;
    }
};
struct C2U_REQ_ROOM_VOICEEND_T : C2U_REQ_ROOM_T {
    explicit C2U_REQ_ROOM_VOICEEND_T(std::uint32_t room = 0) {
        head = {0, 0, cmd::C2U_REQ_ROOM_VOICEEND};
        roomID = room;
    }
};

// 15306: a message into a room.
struct C2U_REQ_ROOM_SENDMSG_T {
    msg_head head{0, 0, cmd::C2U_REQ_ROOM_SENDMSG};
    std::uint32_t roomID = 0;
    std::uint8_t contentType = 0;
    TShortBuff<unsigned short> content;
    void Sn(MsgSn& writer) const;
};

// 15312: voice frames of the room's talk (never answered).
struct C2U_REQ_ROOM_SENDVOICE_T {
    msg_head head{0, 0, cmd::C2U_REQ_ROOM_VOICEDATA};
    std::uint32_t roomID = 0;
    std::uint8_t frameCount = 0;
    TShortBuff<unsigned char> data;
    void Sn(MsgSn& writer) const;
};

// The answers 15301, 15303, 15307, 15310 and 15315: room id and result (0 success).
struct U2C_RESP_ROOM_T {
    msg_head head;
    std::uint32_t roomID = 0;
    std::uint8_t result = 0;
    bool truncated = false;
    void Usn(MsgUsn& reader);
    bool succeeded() const { return !truncated && result == 0; }
};

// 15305: the ids of the room's users.
struct U2C_RESP_USER_LIST_T {
    msg_head head{0, 0, cmd::U2C_RESP_USER_LIST};
    std::uint32_t roomID = 0;
    std::vector<std::string> userIDs;
    std::uint8_t result = 0;
    bool truncated = false;
    void Usn(MsgUsn& reader);
    bool succeeded() const { return !truncated && result == 0; }
};

// 15308 (a room message) and 15319 (a private message inside a room).
struct U2C_NOTIFY_ROOM_RECVTMSG_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_ROOM_RECVTMSG};
    std::uint32_t roomID = 0;
    std::uint8_t contentType = 0;
    std::string senderID;
    std::uint32_t time = 0;  // seconds since 1970
    TShortBuff<unsigned short> content;
    bool truncated = false;
    void Usn(MsgUsn& reader);
};
using U2C_NOTIFY_ROOM_PRIVATE_RECVTMSG_API_T = U2C_NOTIFY_ROOM_RECVTMSG_T;

// 15311: someone began talking; the fields after the room id are not interpreted.
struct U2C_NOTIFY_ROOM_VOICEBEGIN_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_ROOM_VOICEBEGIN};
    std::uint32_t roomID = 0;
    std::string text;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    void Usn(MsgUsn& reader);
};

// 15313: voice frames of the room's talk.
struct U2C_NOTIFY_ROOM_RECVVOICE_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_ROOM_RECVVOICE};
    std::uint32_t roomID = 0;
    std::uint32_t value = 0;
    std::uint8_t frameCount = 0;
    TShortBuff<unsigned char> data;
    void Usn(MsgUsn& reader);
};

// 15316: a talk ended.
struct U2C_NOTIFY_ROOM_VOICEEND_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_ROOM_VOICEEND};
    std::uint32_t roomID = 0;
    std::uint32_t value = 0;
    void Usn(MsgUsn& reader);
};

// 15318: the answer to a private message.
struct U2C_RESP_ROOM_PRIVATE_SENDMSG_API_T {
    msg_head head{0, 0, cmd::U2C_RESP_ROOM_PRIVATE_SENDMSG_API};
    std::uint32_t roomID = 0;
    std::string text;
    std::uint8_t result = 0;
    bool truncated = false;
    void Usn(MsgUsn& reader);
    bool succeeded() const { return !truncated && result == 0; }
};

// What the private-send notification carries: the number kept with the pending private
// message (its target user), whether the server accepted it, and the message.
struct VocenPrivateSendParam {
    std::int32_t target = 0;
    bool result = false;
    std::shared_ptr<VocenMessage> message;
};

}  // namespace vocen
