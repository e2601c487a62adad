#pragma once
// StandInPeerClient: a second member connected to the stand-in user server, so a test can have
// someone else send to (and receive from) the client under test. It speaks the protocol with
// the stand-in codec over a plain blocking socket: it logs in with a user key the server knows
// (StandInUserServer::acceptUserKey), then sends one-to-one and group messages and reads what
// arrives.
//
// Reads wait on the socket for at most a bound and answer nothing when it passes; the server
// answers from its own thread, so the test's run loop need not turn meanwhile.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "Vocen/VocenConfig.h"
#include "platform/foundation/Value.h"
#include "testing/messaging/StandInPacketCodec.h"

namespace standin {

class StandInPeerClient {
  public:
    explicit StandInPeerClient(vocen::VocenConfig config);
    ~StandInPeerClient();
    StandInPeerClient(const StandInPeerClient&) = delete;
    StandInPeerClient& operator=(const StandInPeerClient&) = delete;

    // Connects to 127.0.0.1:port and logs in with the 32-byte user key; true when the server
    // answered 15003 with result 0 (the cipher is then on).
    bool logIn(std::uint16_t port, const std::string& userKey);
    // What a login server answered a login with (15001 result 0).
    struct LoginServerAnswer {
        std::string userKey;
        std::uint16_t userPort = 0;
    };
    // Asks the login server at 127.0.0.1:port for a login of the user (15000, as the kit sends
    // it) on a connection of its own; nothing unless it answered with result 0.
    std::optional<LoginServerAnswer> logInAtLoginServer(std::uint16_t port,
                                                        const std::string& userID);
    // Sends a 15200 to the receiver.
    bool sendShortMessage(const std::string& receiverID, std::uint8_t contentType,
                          const platform::Bytes& content);
    // Sends a 15402 to the group.
    bool sendGroupMessage(const std::string& groupID, std::uint8_t contentType,
                          const platform::Bytes& content);
    // Sends any request with this body (room requests and the like).
    bool sendPacket(std::uint16_t command, const platform::Bytes& body);
    // The next packet from the server, or nothing after `seconds` of silence or a broken stream
    // (0: only what has arrived already).
    std::optional<StandInPacket> readPacket(double seconds = 5.0);

  private:
    bool sendAll(const platform::Bytes& bytes);

    bool connectTo(std::uint16_t port);

    std::string appKey_;
    StandInPacketCodec codec_;
    int fd_ = -1;
    platform::Bytes stream_;
    std::deque<StandInPacket> pending_;
};

}  // namespace standin
