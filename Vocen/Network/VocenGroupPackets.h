#pragma once
// The wire structures of group messages: the request (15402), its answer (15403) and a group
// message delivered by the server (15404). A group is named by its ID text; the content is a
// chat message content as VocenPacketUtil reads and writes it, with its one-byte content type.

#include <cstdint>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/Network/VocenCommand.h"

namespace vocen {

class MsgSn;
class MsgUsn;

struct C2U_REQ_GROUP_SENDMSG_T {
    msg_head head{0, 0, cmd::C2U_REQ_GROUP_SENDMSG};
    std::string groupID;
    std::uint8_t contentType = 0;
    TShortBuff<unsigned short> content;

    void Sn(MsgSn& writer) const;
};

struct U2C_RESP_GROUP_SENDMSG_T {
    msg_head head{0, 0, cmd::U2C_RESP_GROUP_SENDMSG};
    std::string tag;  // not used by the kit
    std::uint8_t result = 0;
    bool truncated = false;

    void Usn(MsgUsn& reader);
    // Accepted only when the whole answer arrived and says 0.
    bool succeeded() const { return !truncated && result == 0; }
};

struct U2C_NOTIFY_GROUP_RECVTMSG_T {
    msg_head head{0, 0, cmd::U2C_NOTIFY_GROUP_RECVTMSG};
    std::string groupID;
    std::uint8_t contentType = 0;
    std::string senderID;
    std::uint32_t time = 0;  // seconds since 1970
    TShortBuff<unsigned short> content;
    bool truncated = false;

    void Usn(MsgUsn& reader);
};

}  // namespace vocen
