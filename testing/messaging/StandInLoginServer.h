#pragma once
// StandInLoginServer: the messaging login server on loopback. It reads the login request
// (15000), checks the application key and the protocol version, and answers 15001 plain with
// the user server's address and port, a fresh 32-character user key (which it hands to the user
// server) and the portal's base URL; or refuses with the result the test chose. A key is 16
// bytes of the system's cryptographic generator, in hex: no key can be told from another, and
// none is handed out twice, by this server, another, or one started again.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "testing/messaging/StandInPacketServer.h"

namespace standin {

class StandInUserServer;

class StandInLoginServer : public StandInPacketServer {
  public:
    // Listens on preferredPort when it is free, or else on a port the system picks.
    StandInLoginServer(vocen::VocenConfig config, StandInUserServer& userServer,
                       std::string portalURL = "http://127.0.0.1:8001/AppPortlet/",
                       std::uint16_t preferredPort = 0);
    ~StandInLoginServer() override;

    // The 15001 result for a well-formed request (a wrong application key always gets 1).
    void setLoginResult(std::uint8_t result);
    // The key handed out next (32 characters); by default each login gets a new random one.
    void setNextUserKey(std::string key);
    // The key handed out last.
    std::string lastUserKey() const;
    // A new user key as this server hands them out: 32 hex digits of random bytes; empty when
    // the generator cannot be read.
    static std::string freshUserKey();
    // The portal base address named in successful answers.
    void setPortalURL(std::string url);
    // The user server named in successful answers, instead of the stand-in user server's own
    // address (for clients that must fail to reach it).
    void setUserServerAddress(std::string host, std::uint16_t port);
    // Successful answers are cut to this many body bytes (none: whole).
    void setAnswerBodyCut(std::optional<std::size_t> bytes);

  protected:
    void handle(ConnectionId id, Connection& connection, const StandInPacket& packet) override;

  private:
    StandInUserServer& userServer_;
    std::string portalURL_;
    mutable std::mutex mutex_;
    std::uint8_t result_ = 0;
    std::string nextKey_;
    std::string lastKey_;
    std::optional<std::pair<std::string, std::uint16_t>> userServerAddress_;
    std::optional<std::size_t> answerCut_;
};

}  // namespace standin
