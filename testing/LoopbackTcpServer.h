#pragma once
// LoopbackTcpServer: a TCP server on 127.0.0.1 (ephemeral port) for tests, running its own
// thread. It accepts connections, hands each received chunk to the test's handler and sends
// what it is told to, so a stand-in can speak any protocol over a real socket.
//
// Handlers run on the server's thread. send(), close() and post() may be called from any thread
// (a handler included); they are carried out on the server's thread in the order made. A
// connection the peer closes (or that fails) is reported through onClosed; one the test closes
// is not.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace testing {

// A socket listening on 127.0.0.1 at preferredPort when it is free, or else at a port the system
// picks (0: at once); its port in `port`. -1 when none could be had.
int listenOnLoopback(std::uint16_t preferredPort, std::uint16_t& port, bool nonBlocking);

// For a server that listens where it did before a restart: `kept` when it is free on 127.0.0.1
// now, else a free port below the range the system hands out by itself (the local ports of
// outgoing connections, the ports of servers that ask for any), which it finds free again after
// its next restart however many connections the machine has made meanwhile. 0 when none was
// found (the system then picks, as for port 0).
std::uint16_t keepablePort(std::uint16_t kept = 0);

class LoopbackTcpServer {
  public:
    using ConnectionId = std::uint64_t;
    using Bytes = std::vector<std::uint8_t>;

    struct Handlers {
        std::function<void(ConnectionId)> onAccept;
        std::function<void(ConnectionId, std::span<const std::uint8_t>)> onData;
        std::function<void(ConnectionId)> onClosed;
    };

    // Listens on preferredPort when it is free (a server started again keeps its address), or
    // else on a port the system picks.
    explicit LoopbackTcpServer(Handlers handlers, std::uint16_t preferredPort = 0);
    ~LoopbackTcpServer();
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

    // False when the server could not listen (then port() is 0).
    bool isRunning() const;
    std::uint16_t port() const;

    void send(ConnectionId id, Bytes bytes);
    // Closes one connection (after sending what was queued for it before).
    void close(ConnectionId id);
    // Runs a task on the server's thread.
    void post(std::function<void()> task);
    // Connections open right now.
    std::size_t connectionCount() const;
    // Connections accepted since the start, closed ones included.
    std::size_t acceptedCount() const;

    // Stops listening, closes every connection and joins the thread. Called by the destructor.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
