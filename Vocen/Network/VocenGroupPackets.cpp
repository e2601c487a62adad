#include "Vocen/Network/VocenGroupPackets.h"

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"

namespace vocen {

void C2U_REQ_GROUP_SENDMSG_T::Sn(MsgSn& writer) const {
    writer << head << groupID << contentType << content;
}

void U2C_RESP_GROUP_SENDMSG_T::Usn(MsgUsn& reader) {
    reader >> head >> tag >> result;
    truncated = reader.ranPastEnd();
}

void U2C_NOTIFY_GROUP_RECVTMSG_T::Usn(MsgUsn& reader) {
    reader >> head >> groupID >> contentType >> senderID >> time >> content;
    truncated = reader.ranPastEnd();
}

}  // namespace vocen
