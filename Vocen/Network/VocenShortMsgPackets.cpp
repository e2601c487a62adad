#include "Vocen/Network/VocenShortMsgPackets.h"

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"

namespace vocen {

void C2U_REQ_SHORT_MSG_T::Sn(MsgSn& writer) const {
    writer << head << receiverID << contentType << content;
}

void U2C_RESP_SHORT_MSG_T::Usn(MsgUsn& reader) {
    reader >> head >> tag >> result;
    truncated = reader.ranPastEnd();
}

void U2C_NOTIFY_SHORT_MSG_T::Usn(MsgUsn& reader) {
    reader >> head >> senderID >> contentType >> time >> content;
    truncated = reader.ranPastEnd();
}

void C2U_REQ_CHAT_VOICEBEGIN_T::Sn(MsgSn& writer) const { writer << head << peerID; }

void U2C_RESP_CHAT_VOICEBEGIN_T::Usn(MsgUsn& reader) {
    reader >> head >> tag >> value >> result;
    truncated = reader.ranPastEnd();
}

void C2U_REQ_CHAT_VOICEDATA_T::Sn(MsgSn& writer) const {
    writer << head << value << frameCount << data;
}

void C2U_REQ_CHAT_VOICEEND_T::Sn(MsgSn& writer) const { writer << head << value; }

}  // namespace vocen
