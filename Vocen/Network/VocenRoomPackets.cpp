#include "Vocen/Network/VocenRoomPackets.h"

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"

namespace vocen {

void C2U_REQ_ROOM_T::Sn(MsgSn& writer) const { writer << head << roomID; }

void C2U_REQ_ROOM_SENDMSG_T::Sn(MsgSn& writer) const {
    writer << head << roomID << contentType << content;
}

void C2U_REQ_ROOM_SENDVOICE_T::Sn(MsgSn& writer) const {
    writer << head << roomID << frameCount << data;
}

void U2C_RESP_ROOM_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> result;
    truncated = reader.ranPastEnd();
}

void U2C_RESP_USER_LIST_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> userIDs >> result;
    truncated = reader.ranPastEnd();
}

void U2C_NOTIFY_ROOM_RECVTMSG_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> contentType >> senderID >> time >> content;
    truncated = reader.ranPastEnd();
}

void U2C_NOTIFY_ROOM_VOICEBEGIN_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> text >> value1 >> value2;
}

void U2C_NOTIFY_ROOM_RECVVOICE_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> value >> frameCount >> data;
}

void U2C_NOTIFY_ROOM_VOICEEND_T::Usn(MsgUsn& reader) { reader >> head >> roomID >> value; }

void U2C_RESP_ROOM_PRIVATE_SENDMSG_API_T::Usn(MsgUsn& reader) {
    reader >> head >> roomID >> text >> result;
    truncated = reader.ranPastEnd();
}

}  // namespace vocen
