#include "testing/messaging/StandInPacketServer.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "platform/foundation/Clock.h"

namespace standin {

StandInPacketServer::StandInPacketServer(vocen::VocenConfig config, std::uint16_t preferredPort)
    : config_(std::move(config)) {
    testing::LoopbackTcpServer::Handlers handlers;
    handlers.onAccept = [this](ConnectionId id) {
        connections_.emplace(id, Connection{StandInPacketCodec(config_), {}, {}});
        std::lock_guard lock(mutex_);
        latest_ = id;
    };
    handlers.onData = [this](ConnectionId id, std::span<const std::uint8_t> bytes) {
        onData(id, bytes);
    };
    handlers.onClosed = [this](ConnectionId id) {
        connections_.erase(id);
        std::lock_guard lock(mutex_);
        ++peerClosed_;
        for (auto it = users_.begin(); it != users_.end();) {
            it = it->second == id ? users_.erase(it) : std::next(it);
        }
    };
    server_ = std::make_unique<testing::LoopbackTcpServer>(std::move(handlers), preferredPort);
}

StandInPacketServer::~StandInPacketServer() { stop(); }

void StandInPacketServer::stop() { server_->stop(); }

bool StandInPacketServer::isRunning() const { return server_->isRunning(); }
std::uint16_t StandInPacketServer::port() const { return server_->port(); }

void StandInPacketServer::keepReceived(bool keep) {
    std::lock_guard lock(mutex_);
    keeping_ = keep;
    if (!keep) received_.clear();
}

std::vector<StandInReceived> StandInPacketServer::received() const {
    std::lock_guard lock(mutex_);
    if (!keeping_)
        throw std::logic_error("StandInPacketServer::received(): call keepReceived() first");
    return received_;
}

std::vector<StandInReceived> StandInPacketServer::received(std::uint16_t command) const {
    std::lock_guard lock(mutex_);
    if (!keeping_)
        throw std::logic_error("StandInPacketServer::received(): call keepReceived() first");
    std::vector<StandInReceived> out;
    for (const auto& r : received_)
        if (r.command == command) out.push_back(r);
    return out;
}

std::size_t StandInPacketServer::count(std::uint16_t command) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(command);
    return it == counts_.end() ? 0 : it->second;
}

void StandInPacketServer::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
    counts_.clear();
}

std::vector<std::string> StandInPacketServer::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

std::size_t StandInPacketServer::peerClosedCount() const {
    std::lock_guard lock(mutex_);
    return peerClosed_;
}

void StandInPacketServer::holdAnswers(std::uint16_t requestCommand) {
    std::lock_guard lock(mutex_);
    holding_.insert(requestCommand);
}

void StandInPacketServer::stopHolding(std::uint16_t requestCommand) {
    std::lock_guard lock(mutex_);
    holding_.erase(requestCommand);
}

std::size_t StandInPacketServer::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void StandInPacketServer::releaseHeld(bool reversed) {
    std::vector<Held> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    if (reversed) std::reverse(held.begin(), held.end());
    server_->post([this, held = std::move(held)] {
        for (const auto& h : held) sendNow(h.id, h.command, h.body, h.plain);
    });
}

void StandInPacketServer::waitUntilWritten() {
    if (!isRunning()) return;
    // Sending is itself a task the server's thread posts to itself (for a released answer,
    // from the task that releases it); a task posted from the thread after those tasks have
    // run comes after the writes they posted in turn.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    server_->post([this, written] { server_->post([written] { written->set_value(); }); });
    done.wait_for(std::chrono::seconds(10));
}

std::optional<StandInPacketServer::ConnectionId> StandInPacketServer::connectionOf(
    const std::string& userID) const {
    std::lock_guard lock(mutex_);
    auto it = users_.find(userID);
    if (it == users_.end()) return std::nullopt;
    return it->second;
}

std::optional<StandInPacketServer::ConnectionId> StandInPacketServer::latestConnection() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void StandInPacketServer::push(ConnectionId id, std::uint16_t command, platform::Bytes body) {
    server_->post(
        [this, id, command, body = std::move(body)] { sendNow(id, command, body, false); });
}

void StandInPacketServer::sendRaw(ConnectionId id, platform::Bytes bytes) {
    server_->send(id, std::move(bytes));
}

void StandInPacketServer::dropAll() {
    server_->post([this] {
        std::vector<ConnectionId> open;
        for (const auto& [id, connection] : connections_) open.push_back(id);
        for (ConnectionId id : open) drop(id);
    });
}

void StandInPacketServer::drop(ConnectionId id) {
    server_->post([this, id] {
        connections_.erase(id);
        std::lock_guard lock(mutex_);
        for (auto it = users_.begin(); it != users_.end();) {
            it = it->second == id ? users_.erase(it) : std::next(it);
        }
    });
    server_->close(id);
}

StandInPacketServer::Connection* StandInPacketServer::connection(ConnectionId id) {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : &it->second;
}

void StandInPacketServer::setUserID(ConnectionId id, const std::string& userID) {
    if (auto* c = connection(id)) c->userID = userID;
    std::lock_guard lock(mutex_);
    users_[userID] = id;
}

void StandInPacketServer::answer(ConnectionId id, std::uint16_t requestCommand,
                                 std::uint16_t command, platform::Bytes body, bool plain) {
    {
        std::lock_guard lock(mutex_);
        if (holding_.count(requestCommand)) {
            held_.push_back(Held{id, command, std::move(body), plain});
            return;
        }
    }
    sendNow(id, command, body, plain);
}

void StandInPacketServer::sendNow(ConnectionId id, std::uint16_t command,
                                  const platform::Bytes& body, bool plain) {
    Connection* c = connection(id);
    if (!c) return;
    server_->send(id, plain ? StandInPacketCodec::encodePlain(command, body)
                            : c->codec.encode(command, body));
}

void StandInPacketServer::onData(ConnectionId id, std::span<const std::uint8_t> bytes) {
    Connection* c = connection(id);
    if (!c) return;
    c->stream.insert(c->stream.end(), bytes.begin(), bytes.end());
    // One packet at a time: handling a packet may switch the connection's cipher on, and the
    // next packet must be read with the new state.
    while (c->stream.size() >= StandInPacketCodec::kHeadSize) {
        const std::size_t length = c->stream[1] | (c->stream[2] << 8);
        const std::size_t total = StandInPacketCodec::kHeadSize + length;
        if (c->stream.size() < total) break;
        std::string error;
        auto packet = c->codec.decode(std::span(c->stream.data(), total), &error);
        if (!packet) {
            {
                std::lock_guard lock(mutex_);
                errors_.push_back(error);
                if (errors_.size() > kMaxErrors) errors_.erase(errors_.begin());
            }
            drop(id);
            return;
        }
        c->stream.erase(c->stream.begin(), c->stream.begin() + total);
        {
            std::lock_guard lock(mutex_);
            ++counts_[packet->command];
            if (keeping_)
                received_.push_back(StandInReceived{packet->command, packet->flag,
                                                    packet->wireBody.size(), packet->body,
                                                    c->userID, platform::Clock::now(), id});
        }
        handle(id, *c, *packet);
        c = connection(id);
        if (!c) return;
    }
}

}  // namespace standin
