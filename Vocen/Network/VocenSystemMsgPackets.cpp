#include "Vocen/Network/VocenSystemMsgPackets.h"

#include "Vocen/Network/MsgUsn.h"

namespace vocen {

void U2C_NOTIFY_FORCE_LOGOUT_T::Usn(MsgUsn& reader) { reader >> head >> reason; }

void U2C_NOTIFY_PUSH_MSG_T::Usn(MsgUsn& reader) { reader >> head >> kind; }

}  // namespace vocen
