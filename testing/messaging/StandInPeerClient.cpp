/*
 * Plays a second chat member over one blocking loopback socket. connectTo() starts each connection
 * with empty buffers and the cipher off, a login goes out as a plain packet, and logIn() turns the
 * cipher on once the server has accepted the key, so the send methods come after it. Received
 * bytes gather in stream_, the codec cuts them into packets, and these wait in pending_ until
 * readPacket() hands them out one at a time.
 */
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

StandInPeerClient::StandInPeerClient(vocen::VocenConfig config)
    : appKey_(config.appKey), codec_(std::move(config)) {}

StandInPeerClient::~StandInPeerClient() {
    if (fd_ >= 0) ::close(fd_);
}

// Bytes, packets and cipher state left from an earlier connection would garble the new one, so all
// are dropped first. After a failed connect the descriptor stays in fd_ and is closed by the next
// call or the destructor.
bool StandInPeerClient::connectTo(std::uint16_t port) {
    if (fd_ >= 0) ::close(fd_);
    stream_.clear();
    pending_.clear();
    codec_.disableCipher();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

std::optional<StandInPeerClient::LoginServerAnswer> StandInPeerClient::logInAtLoginServer(
    std::uint16_t port, const std::string& userID) {
    // This uses the same socket member as logIn(), so a call ends a session already open; ask the
    // login server first, then log in with the key and port it gave.
    if (!connectTo(port)) return std::nullopt;
    StandInBodyWriter body;
    body.fixed("3000", 4).u8(1).text(userID).text("").text(appKey_).text("ios client 2.3");
    std::optional<LoginServerAnswer> answered;
    if (sendAll(StandInPacketCodec::encodePlain(command::kLogin, body.bytes()))) {
        auto answer = readPacket();
        if (answer && answer->command == command::kLoginAnswer) {
            // result, 16-byte user server, u16 port, 32-byte user key, portal URL.
            StandInBodyReader reader(answer->body);
            const auto result = reader.u8();
            // The address is read only to step over its 16 bytes and to see that they are there;
            // callers get just the port and the key.
            const bool server = reader.raw(16).has_value();
            const auto userPort = reader.u16();
            const auto userKey = reader.raw(32);
            if (result && *result == 0 && server && userPort && userKey)
                answered =
                    LoginServerAnswer{std::string(userKey->begin(), userKey->end()), *userPort};
        }
    }
    ::close(fd_);
    // Without the reset the destructor would close this number again, by then perhaps another
    // descriptor.
    fd_ = -1;
    return answered;
}

bool StandInPeerClient::logIn(std::uint16_t port, const std::string& userKey) {
    // The key fills a fixed 32-byte field, so another length is turned down before connecting.
    if (userKey.size() != 32) return false;
    if (!connectTo(port)) return false;

    StandInBodyWriter body;
    body.fixed("3000", 4).text("iOS").fixed(userKey, 32);
    if (!sendAll(StandInPacketCodec::encodePlain(command::kUserLogin, body.bytes()))) return false;
    auto answer = readPacket();
    if (!answer || answer->command != command::kUserLoginAnswer || answer->body.size() != 1 ||
        answer->body[0] != 0)
        return false;
    // The answer to the login is still read with the cipher off; the same 32 bytes then become the
    // cipher key for what follows.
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
    // The deadline is set once for the whole call, so bytes of an unfinished packet do not extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (fd_ >= 0) {
        // One read can bring several packets or part of one. The stream is cut again only when the
        // queue is empty, which keeps packets in order of arrival.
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
        // A negative timeout would make poll wait without end, so time overrun, say -3 ms, becomes
        // 0.
        if (::poll(&waiter, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            return std::nullopt;
        std::uint8_t chunk[4096];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return std::nullopt;
        stream_.insert(stream_.end(), chunk, chunk + got);
    }
    return std::nullopt;
}

// send() may take only part of the bytes, so the rest is offered until all are gone. MSG_NOSIGNAL
// turns a connection the peer closed into a false result instead of a SIGPIPE that would end the
// test process.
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
