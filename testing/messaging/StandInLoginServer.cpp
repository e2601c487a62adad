#include "testing/messaging/StandInLoginServer.h"

#include <tuple>

#include "platform/security/SecureRandom.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInUserServer.h"

namespace standin {

StandInLoginServer::StandInLoginServer(vocen::VocenConfig config, StandInUserServer& userServer,
                                       std::string portalURL, std::uint16_t preferredPort)
    : StandInPacketServer(std::move(config), preferredPort),
      userServer_(userServer),
      portalURL_(std::move(portalURL)) {}

StandInLoginServer::~StandInLoginServer() { stop(); }

void StandInLoginServer::setLoginResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    result_ = result;
}

void StandInLoginServer::setNextUserKey(std::string key) {
    std::lock_guard lock(mutex_);
    nextKey_ = std::move(key);
}

void StandInLoginServer::setPortalURL(std::string url) {
    std::lock_guard lock(mutex_);
    portalURL_ = std::move(url);
}

void StandInLoginServer::setUserServerAddress(std::string host, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    userServerAddress_.emplace(std::move(host), port);
}

void StandInLoginServer::setAnswerBodyCut(std::optional<std::size_t> bytes) {
    std::lock_guard lock(mutex_);
    answerCut_ = bytes;
}

std::string StandInLoginServer::freshUserKey() {
    // The key is the member's session: whoever holds it is him to the user server and the
    // portal. So it is drawn from the system's cryptographic generator, never from a count or a
    // clock, and no key of another process or of this one before a restart is ever handed out
    // again.
    const auto random = platform::SecureRandom::bytes(16);
    if (!random) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    key.reserve(32);
    for (std::uint8_t b : *random) {
        key += kDigits[b >> 4];
        key += kDigits[b & 0xf];
    }
    return key;
}

std::string StandInLoginServer::lastUserKey() const {
    std::lock_guard lock(mutex_);
    return lastKey_;
}

void StandInLoginServer::handle(ConnectionId id, Connection&, const StandInPacket& packet) {
    if (packet.command != command::kLogin) return;
    auto request = readLoginRequest(packet.body);
    std::uint8_t result = 1;
    std::string key;
    std::string portal;
    std::string host = "127.0.0.1";
    std::uint16_t port = userServer_.port();
    std::optional<std::size_t> cut;
    {
        std::lock_guard lock(mutex_);
        if (request && request->version == "3000" && request->loginKind == 1 &&
            !request->userID.empty() && request->appKey == config().appKey) {
            result = result_;
        }
        if (result == 0) {
            if (!nextKey_.empty()) {
                key = std::move(nextKey_);
                nextKey_.clear();
            } else {
                key = freshUserKey();
            }
            lastKey_ = key;
            portal = portalURL_;
            if (userServerAddress_) std::tie(host, port) = *userServerAddress_;
            cut = answerCut_;
        }
    }
    if (result == 0 && key.size() != 32) result = 1;  // no key could be drawn: nobody logs in
    if (result == 0) {
        setUserID(id, request->userID);
        userServer_.acceptUserKey(key, request->userID);
        platform::Bytes body = loginAnswerBody(0, host, port, key, portal);
        if (cut && *cut < body.size()) body.resize(*cut);
        answer(id, packet.command, command::kLoginAnswer, body, true);
    } else {
        answer(id, packet.command, command::kLoginAnswer, loginAnswerBody(result, "", 0, "", ""),
               true);
    }
}

}  // namespace standin
