#pragma once
// The wire structures of one-to-one messages: the request (15200), its answer (15201) and a
// message delivered by the server (15202). The content is a chat message content as
// VocenPacketUtil reads and writes it, with its one-byte content type beside it.
//
// Also the real-time voice chat between two members: begin (answered by 15204), voice data
// (never answered) and end. The caller's record carries the command of each request; the kit
// does not interpret their u32 fields.

#include <cstdint>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/Network/VocenCommand.h"

namespace vocen {

class MsgSn;
class MsgUsn;

struct C2U_REQ_SHORT_MSG_T {
    msg_head head{0, 0, cmd::C2U_REQ_SHORT_MSG};
    std::string receiverID;
    std::uint8_t contentType = 0;
    TShortBuff<unsigned short> content;

    void Sn(MsgSn& writer) const;
};

struct U2C_RESP_SHORT_MSG_T {
    msg_head head{0, 0, cmd::U2C_RESP_SHORT_MSG};
    std::string tag;  // not used by the kit
    std::uint8_t result = 0;
    bool truncated = false;

    void Usn(MsgUsn& reader);
    // Accepted only when the whole answer arrived and says 0.
    bool succeeded() const { return !truncated && result == 0; }
};

struct U2C_NOTIFY_SHORT_MSG_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_SHORT_MSG};
    std::string senderID;
    std::uint8_t contentType = 0;
    std::uint32_t time = 0;  // seconds since 1970
    TShortBuff<unsigned short> content;
    bool truncated = false;

    void Usn(MsgUsn& reader);
};

struct C2U_REQ_CHAT_VOICEBEGIN_T {
    msg_head head{0, 0, cmd::C2U_REQ_CHAT_VOICEBEGIN};
    std::string peerID;

    void Sn(MsgSn& writer) const;
};

struct U2C_RESP_CHAT_VOICEBEGIN_T {
    msg_head head{0, 0, cmd::U2C_RESP_CHAT_VOICEBEGIN};
    std::string tag;  // not used by the kit
    std::uint32_t value = 0;
    std::uint8_t result = 0;
    bool truncated = false;

    void Usn(MsgUsn& reader);
    // Granted only when the whole answer arrived and says 0.
    bool succeeded() const { return !truncated && result == 0; }
};

struct C2U_REQ_CHAT_VOICEDATA_T {
    msg_head head{0, 0, cmd::C2U_REQ_CHAT_VOICEDATA};
    std::uint32_t value = 0;
    std::uint8_t frameCount = 0;
    TShortBuff<unsigned char> data;

    void Sn(MsgSn& writer) const;
};

struct C2U_REQ_CHAT_VOICEEND_T {
    msg_head head{0, 0, 0};  // the caller names the command
    std::uint32_t value = 0;

    void Sn(MsgSn& writer) const;
};

}  // namespace vocen
