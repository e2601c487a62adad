#include "testing/messaging/StandInPeerClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "testing/messaging/StandInBody.h"
#include "testing/messaging/StandInMessages.h"

namespace standin {

StandInPeerClient::StandInPeerClient(vocen::VocenConfig config) : codec_(std::move(config)) {}

StandInPeerClient::~StandInPeerClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool StandInPeerClient::logIn(std::uint16_t port, const std::string& userKey) {
    if (userKey.size() != 32) return false;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;

    StandInBodyWriter body;
    body.fixed("3000", 4).text("iOS").fixed(userKey, 32);
    if (!sendAll(StandInPacketCodec::encodePlain(command::kUserLogin, body.bytes()))) return false;
    auto answer = readPacket();
    if (!answer || answer->command != command::kUserLoginAnswer || answer->body.size() != 1 ||
        answer->body[0] != 0)
        return false;
    const platform::Bytes key(userKey.begin(), userKey.end());
    return codec_.enableCipher(key);
}

bool StandInPeerClient::sendShortMessage(const std::string& receiverID, std::uint8_t contentType,
                                         const platform::Bytes& content) {
    StandInBodyWriter body;
    body.text(receiverID).u8(contentType).buf16(content);
    return sendAll(codec_.encode(command::kShortMessage, body.bytes()));
}

bool StandInPeerClient::sendGroupMessage(const std::string& groupID, std::uint8_t contentType,
                                         const platform::Bytes& content) {
    StandInBodyWriter body;
    body.text(groupID).u8(contentType).buf16(content);
    return sendAll(codec_.encode(command::kGroupMessage, body.bytes()));
}

bool StandInPeerClient::sendPacket(std::uint16_t command, const platform::Bytes& body) {
    return sendAll(codec_.encode(command, body));
}

std::optional<StandInPacket> StandInPeerClient::readPacket(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (fd_ >= 0) {
        if (pending_.empty()) {
            for (auto& packet : codec_.takePackets(stream_)) pending_.push_back(std::move(packet));
        }
        if (!pending_.empty()) {
            StandInPacket packet = std::move(pending_.front());
            pending_.pop_front();
            return packet;
        }
        // With the time up the socket is still looked at once, without waiting.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiter{fd_, POLLIN, 0};
        if (::poll(&waiter, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            return std::nullopt;
        std::uint8_t chunk[4096];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return std::nullopt;
        stream_.insert(stream_.end(), chunk, chunk + got);
    }
    return std::nullopt;
}

bool StandInPeerClient::sendAll(const platform::Bytes& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size();
}

}  // namespace standin
