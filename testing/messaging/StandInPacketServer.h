#pragma once
// StandInPacketServer: what the stand-in login server and user server share. It listens on
// loopback, cuts each connection's stream into packets with the stand-in codec (its own cipher
// state per connection), counts the packets it receives by command and, when a test asks
// (keepReceived()), keeps them deciphered, and lets a test hold answers back and release them
// later (in order or reversed), push packets, send any bytes at all, or drop a connection.
// Nothing else grows with the traffic: the last kMaxErrors read errors are kept.
//
// Packets are handled on the server's thread; every call a test makes is thread-safe. A test
// waits for what the server recorded by running the client's run loop until the count it
// expects is there, never by sleeping.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vocen/VocenConfig.h"
#include "platform/foundation/Value.h"
#include "testing/LoopbackTcpServer.h"
#include "testing/messaging/StandInPacketCodec.h"

namespace standin {

// One packet as the server received it.
struct StandInReceived {
    std::uint16_t command = 0;
    std::uint8_t flag = 0;         // as on the wire
    std::size_t wireBodySize = 0;  // as on the wire (enciphered size when flagged)
    platform::Bytes body;          // deciphered
    std::string userID;            // who sent it, once known
    double time = 0;               // platform::Clock::now() on arrival
    testing::LoopbackTcpServer::ConnectionId connection = 0;
};

class StandInPacketServer {
  public:
    using ConnectionId = testing::LoopbackTcpServer::ConnectionId;

    // Listens on preferredPort when it is free, or else on a port the system picks.
    explicit StandInPacketServer(vocen::VocenConfig config, std::uint16_t preferredPort = 0);
    virtual ~StandInPacketServer();
    StandInPacketServer(const StandInPacketServer&) = delete;
    StandInPacketServer& operator=(const StandInPacketServer&) = delete;

    bool isRunning() const;
    std::uint16_t port() const;

    static constexpr std::size_t kMaxErrors = 100;

    // From now on every packet received is kept until clearReceived() (or keepReceived(false)).
    void keepReceived(bool keep = true);
    // The packets kept; std::logic_error unless they are being kept.
    std::vector<StandInReceived> received() const;
    std::vector<StandInReceived> received(std::uint16_t command) const;
    // Packets of that command received since the start or the last clearReceived(), kept or not.
    std::size_t count(std::uint16_t command) const;
    void clearReceived();
    // Streams the server could not read (the connection was then dropped).
    std::vector<std::string> errors() const;
    std::size_t connectionCount() const { return server_->connectionCount(); }
    std::size_t acceptedCount() const { return server_->acceptedCount(); }
    // Connections the client closed (or that broke), as the server saw it.
    std::size_t peerClosedCount() const;

    // Answers to requests of this command are kept back until released.
    void holdAnswers(std::uint16_t requestCommand);
    // Answers are sent at once again (held ones stay held until released).
    void stopHolding(std::uint16_t requestCommand);
    std::size_t heldCount() const;
    // Sends every held answer, in the order held or reversed (answers out of order).
    void releaseHeld(bool reversed = false);
    // Returns once what the server was asked to send before (answers released, pushes) has
    // been written to its connections, so that it reaches the client even if the server stops
    // right after, as the bytes a server wrote before it went are still read by the client.
    void waitUntilWritten();

    // The connection of a logged-in user (user server) or the latest one (login server).
    std::optional<ConnectionId> connectionOf(const std::string& userID) const;
    std::optional<ConnectionId> latestConnection() const;
    // Sends a packet over the connection, enciphered when its cipher is on.
    void push(ConnectionId connection, std::uint16_t command, platform::Bytes body);
    // Sends these bytes exactly.
    void sendRaw(ConnectionId connection, platform::Bytes bytes);
    void drop(ConnectionId connection);
    // Drops every connection open now.
    void dropAll();

    // Stops listening and closes every connection. Derived servers call it first thing in
    // their destructors, so no packet reaches a half-destroyed server.
    void stop();

  protected:
    struct Connection {
        StandInPacketCodec codec;
        platform::Bytes stream;
        std::string userID;
    };

    // A whole packet from a connection, on the server's thread.
    virtual void handle(ConnectionId id, Connection& connection, const StandInPacket& packet) = 0;
    // Sends an answer to a request, or holds it back. `plain` forces flag 0 (login answers).
    void answer(ConnectionId id, std::uint16_t requestCommand, std::uint16_t command,
                platform::Bytes body, bool plain = false);
    // Server thread only.
    Connection* connection(ConnectionId id);
    void setUserID(ConnectionId id, const std::string& userID);
    const vocen::VocenConfig& config() const { return config_; }

  private:
    struct Held {
        ConnectionId id;
        std::uint16_t command;
        platform::Bytes body;
        bool plain;
    };
    void onData(ConnectionId id, std::span<const std::uint8_t> bytes);
    void sendNow(ConnectionId id, std::uint16_t command, const platform::Bytes& body, bool plain);

    vocen::VocenConfig config_;
    mutable std::mutex mutex_;
    bool keeping_ = false;
    std::vector<StandInReceived> received_;
    std::map<std::uint16_t, std::size_t> counts_;
    std::vector<std::string> errors_;
    std::set<std::uint16_t> holding_;
    std::vector<Held> held_;
    std::map<std::string, ConnectionId> users_;
    std::optional<ConnectionId> latest_;
    std::size_t peerClosed_ = 0;
    // Server thread only.
    std::map<ConnectionId, Connection> connections_;
    std::unique_ptr<testing::LoopbackTcpServer> server_;
};

}  // namespace standin
