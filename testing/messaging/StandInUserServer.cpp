#include "testing/messaging/StandInUserServer.h"

#include <algorithm>

#include "testing/messaging/StandInMessages.h"

namespace standin {

StandInUserServer::StandInUserServer(vocen::VocenConfig config)
    : StandInPacketServer(std::move(config)) {}

StandInUserServer::~StandInUserServer() { stop(); }

void StandInUserServer::acceptUserKey(const std::string& userKey, const std::string& userID) {
    std::lock_guard lock(mutex_);
    keys_[userKey] = userID;
}

std::optional<std::string> StandInUserServer::userOfKey(const std::string& userKey) const {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(userKey);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

void StandInUserServer::setLoginResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    loginResult_ = result;
}

void StandInUserServer::setMessageResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    messageResult_ = result;
}

void StandInUserServer::setGroupMembers(const std::string& groupID,
                                        std::vector<std::string> members) {
    std::lock_guard lock(mutex_);
    groups_[groupID] = std::move(members);
}

void StandInUserServer::setGroupResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    groupResult_ = result;
}

void StandInUserServer::setDeliveryTime(std::uint32_t seconds) {
    std::lock_guard lock(mutex_);
    deliveryTime_ = seconds;
}

void StandInUserServer::handle(ConnectionId id, Connection& connection,
                               const StandInPacket& packet) {
    switch (packet.command) {
        case command::kUserLogin: {
            auto request = readUserLoginRequest(packet.body);
            std::string userID;
            std::uint8_t result = 1;
            if (request && request->version == "3000") {
                const std::string key(request->key.begin(), request->key.end());
                std::lock_guard lock(mutex_);
                if (auto it = keys_.find(key); it != keys_.end()) {
                    userID = it->second;
                    result = loginResult_;
                }
            }
            // The login answer travels plain; the client enciphers from then on.
            answer(id, packet.command, command::kUserLoginAnswer, resultAnswerBody(result), true);
            if (result == 0) {
                setUserID(id, userID);
                connection.codec.enableCipher(request->key);
            }
            break;
        }
        case command::kLogout:
            answer(id, packet.command, command::kLogoutAnswer, resultAnswerBody(0));
            break;
        case command::kShortMessage: {
            auto message = readShortMessageRequest(packet.body);
            std::uint8_t result;
            std::uint32_t time;
            {
                std::lock_guard lock(mutex_);
                result = message ? messageResult_ : 1;
                time = deliveryTime_;
            }
            if (message && result == 0) {
                if (auto to = connectionOf(message->peerID)) {
                    StandInShortMessage delivery{connection.userID, message->contentType, time,
                                                 message->content};
                    push(*to, command::kShortMessageNotify, shortMessageNotifyBody(delivery));
                }
            }
            answer(id, packet.command, command::kShortMessageAnswer,
                   shortMessageAnswerBody("", result));
            break;
        }
        case command::kGroupMessage: {
            auto message = readGroupMessageRequest(packet.body);
            std::uint8_t result = 1;
            std::uint32_t time;
            std::vector<std::string> others;
            {
                std::lock_guard lock(mutex_);
                time = deliveryTime_;
                auto group = message ? groups_.find(message->groupID) : groups_.end();
                if (group != groups_.end()) {
                    const auto& members = group->second;
                    if (std::find(members.begin(), members.end(), connection.userID) !=
                        members.end()) {
                        result = groupResult_;
                        for (const auto& member : members)
                            if (member != connection.userID) others.push_back(member);
                    }
                }
            }
            if (result == 0) {
                StandInGroupMessage delivery{message->groupID, message->contentType,
                                             connection.userID, time, message->content};
                const auto body = groupMessageNotifyBody(delivery);
                for (const auto& member : others)
                    if (auto to = connectionOf(member))
                        push(*to, command::kGroupMessageNotify, body);
            }
            answer(id, packet.command, command::kGroupMessageAnswer,
                   shortMessageAnswerBody("", result));
            break;
        }
        default:
            break;  // keep-alives and anything else: recorded only
    }
}

}  // namespace standin
