#include "Vocen/Network/VocenLoginPackets.h"

#include <algorithm>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"

namespace vocen {
namespace {

template <std::size_t N>
std::string textUpToNul(const FixArray<N>& bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return std::string(bytes.begin(), end);
}

}  // namespace

void C2L_REQ_LOGIN_T::Sn(MsgSn& writer) const {
    writer << head << strVer << loginKind << userID << password << appKey << clientDesc;
}

void L2C_RESP_LOGIN_T::Usn(MsgUsn& reader) {
    reader >> head >> result >> userServer >> userPort >> userKey;
    truncated = reader.ranPastEnd();
    // The portal URL is optional: an answer that ends before it (or inside it) leaves it empty
    // and is still whole.
    reader >> portalURL;
}

std::string L2C_RESP_LOGIN_T::userServerText() const { return textUpToNul(userServer); }

std::string L2C_RESP_LOGIN_T::userKeyText() const { return textUpToNul(userKey); }

void C2U_REQ_LOGIN_T::Sn(MsgSn& writer) const { writer << head << strVer << terminalName << key; }

void U2C_RESULT_T::Usn(MsgUsn& reader) {
    reader >> head >> result;
    truncated = reader.ranPastEnd();
}

}  // namespace vocen
