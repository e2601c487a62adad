#pragma once
// The wire structures of the login chain: the request to the login server (15000) and its
// answer (15001), the request to the user server (15002), and the one-byte result answers of
// the user-server login (15003) and logout (15005). Requests carry the values the kit sends
// by default. Incoming structures start zeroed with the expected command, and their Usn()
// records whether the body ran short: a truncated answer is never a success.
//
// The logout request (15004) and the keep-alive (15006) are a head alone.

#include <cstdint>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/VocenCommand.h"

namespace vocen {

class MsgSn;
class MsgUsn;

inline constexpr FixArray<4> kProtocolVersion = {'3', '0', '0', '0'};

struct C2L_REQ_LOGIN_T {
    msg_head head{0, 0, cmd::C2L_REQ_LOGIN};
    FixArray<4> strVer = kProtocolVersion;
    std::uint8_t loginKind = 1;
    std::string userID;
    std::string password;  // always empty: the login server knows users by id and app key
    std::string appKey;
    std::string clientDesc = "ios client 2.3";

    void Sn(MsgSn& writer) const;
};

struct L2C_RESP_LOGIN_T {
    msg_head head{0, 0, cmd::L2C_RESP_LOGIN};
    std::uint8_t result = 0;
    FixArray<16> userServer{};
    std::uint16_t userPort = 0;
    FixArray<32> userKey{};
    std::string portalURL;
    // The body ended before the user key was whole (an answer cut before the portal URL only
    // leaves the URL empty).
    bool truncated = false;

    void Usn(MsgUsn& reader);
    // The user server's address: the bytes before the first NUL.
    std::string userServerText() const;
    std::string userKeyText() const;
    bool succeeded() const { return !truncated && result == 0; }
};

struct C2U_REQ_LOGIN_T {
    msg_head head{0, 0, cmd::C2U_REQ_LOGIN};
    FixArray<4> strVer = kProtocolVersion;
    std::string terminalName = "iOS";
    FixArray<32> key{};

    void Sn(MsgSn& writer) const;
};

// The answers 15003 and 15005: a head and a result byte.
struct U2C_RESULT_T {
    msg_head head;
    std::uint8_t result = 0;
    bool truncated = false;

    void Usn(MsgUsn& reader);
    bool succeeded() const { return !truncated && result == 0; }
};

struct U2C_RESP_LOGIN_T : U2C_RESULT_T {
    U2C_RESP_LOGIN_T() { head.msgID = cmd::U2C_RESP_LOGIN; }
};

struct U2C_RESP_LOGOUT_T : U2C_RESULT_T {
    U2C_RESP_LOGOUT_T() { head.msgID = cmd::U2C_RESP_LOGOUT; }
};

}  // namespace vocen
