#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/TcpSocket.h"
#include "testing/LoopbackTcpServer.h"

using platform::Clock;
using platform::RunLoop;
using platform::TcpSocket;

namespace {

// What the client socket reported, in order.
struct EventLog {
    std::vector<std::string> events;
    std::string data;

    TcpSocket::Events handlers() {
        TcpSocket::Events e;
        e.onConnect = [this](const std::string& host, std::uint16_t port) {
            events.push_back("connect " + host + ":" + std::to_string(port));
        };
        e.onData = [this](std::span<const std::uint8_t> bytes) {
            data.append(bytes.begin(), bytes.end());
        };
        e.onError = [this](int code, const std::string&) {
            events.push_back("error " + std::to_string(code));
        };
        e.onClose = [this] { events.push_back("close"); };
        return e;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

// A server that records what each connection sends.
struct RecordingServer {
    std::mutex mutex;
    std::string received;
    std::vector<testing::LoopbackTcpServer::ConnectionId> accepted;
    testing::LoopbackTcpServer server{
        testing::LoopbackTcpServer::Handlers{[this](auto id) {
                                                 std::lock_guard lock(mutex);
                                                 accepted.push_back(id);
                                             },
                                             [this](auto, std::span<const std::uint8_t> bytes) {
                                                 std::lock_guard lock(mutex);
                                                 received.append(bytes.begin(), bytes.end());
                                             },
                                             nullptr}};

    std::size_t receivedSize() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    std::string receivedText() {
        std::lock_guard lock(mutex);
        return received;
    }
    testing::LoopbackTcpServer::ConnectionId lastConnection() {
        std::lock_guard lock(mutex);
        return accepted.empty() ? 0 : accepted.back();
    }
};

class NetTcpSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::setManual(2'000'000.0);
        RunLoop::main().reset();
    }
    void TearDown() override {
        RunLoop::main().reset();
        Clock::setReal();
    }
    RunLoop& loop() { return RunLoop::main(); }
};

TEST_F(NetTcpSocketTest, ConnectsExchangesBytesAndReportsAPeerCloseOnce) {
    RecordingServer peer;
    ASSERT_TRUE(peer.server.isRunning());
    EventLog log;
    auto socket = TcpSocket::create(log.handlers());

    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    EXPECT_EQ(socket->state(), TcpSocket::State::Connecting);
    EXPECT_TRUE(log.events.empty());  // nothing is reported from inside connect()
    ASSERT_TRUE(loop().runUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events[0], "connect 127.0.0.1:" + std::to_string(peer.server.port()));
    EXPECT_TRUE(socket->isConnected());

    const std::string request = "ping\x00\x01\xff";
    ASSERT_TRUE(
        socket->write({reinterpret_cast<const std::uint8_t*>(request.data()), request.size()}));
    ASSERT_TRUE(loop().runUntil([&] { return peer.receivedSize() >= request.size(); }));
    EXPECT_EQ(peer.receivedText(), request);

    peer.server.send(peer.lastConnection(), {'w', 'e', 'l', 'c', 'o', 'm', 'e'});
    ASSERT_TRUE(loop().runUntil([&] { return log.data.size() >= 7; }));
    EXPECT_EQ(log.data, "welcome");

    peer.server.close(peer.lastConnection());
    ASSERT_TRUE(loop().runUntil([&] { return log.count("close") > 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              log.events[0], "error " + std::to_string(ECONNRESET), "close"}));
    EXPECT_EQ(socket->state(), TcpSocket::State::Idle);
    EXPECT_FALSE(socket->write({reinterpret_cast<const std::uint8_t*>("x"), 1}));
}

TEST_F(NetTcpSocketTest, WrittenIsReportedOnTheLoopOnceEveryQueuedByteWasTaken) {
    RecordingServer peer;
    ASSERT_TRUE(peer.server.isRunning());
    EventLog log;
    int written = 0;
    std::size_t pendingWhenWritten = 1;
    auto events = log.handlers();
    std::shared_ptr<TcpSocket> socket;
    events.onWritten = [&] {
        ++written;
        pendingWhenWritten = socket->pendingWriteBytes();
    };
    socket = TcpSocket::create(events);
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    ASSERT_TRUE(loop().runUntil([&] { return socket->isConnected(); }));

    // A few bytes the system takes at once: reported from the loop, not from write().
    ASSERT_TRUE(socket->write({reinterpret_cast<const std::uint8_t*>("abc"), 3}));
    EXPECT_EQ(written, 0);
    ASSERT_TRUE(loop().runUntil([&] { return written == 1; }));
    EXPECT_EQ(pendingWhenWritten, 0u);

    // More than the system buffers at once: reported when the last byte left, once.
    const std::string big(32 * 1024 * 1024, 'x');
    ASSERT_TRUE(socket->write({reinterpret_cast<const std::uint8_t*>(big.data()), big.size()}));
    EXPECT_GT(socket->pendingWriteBytes(), 0u);
    ASSERT_TRUE(loop().runUntil([&] { return written == 2; }, 30));
    EXPECT_EQ(pendingWhenWritten, 0u);
    ASSERT_TRUE(loop().runUntil([&] { return peer.receivedSize() == big.size() + 3; }, 30));
    loop().runUntilIdle();
    EXPECT_EQ(written, 2);
}

TEST_F(NetTcpSocketTest, RefusedConnectionIsAFailedConnectionNotAFailedStart) {
    // A bound socket that never listens: connecting to its port is refused.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    EventLog log;
    auto socket = TcpSocket::create(log.handlers());
    ASSERT_TRUE(socket->connect("127.0.0.1", ntohs(addr.sin_port), 10));
    ASSERT_TRUE(loop().runUntil([&] { return log.count("close") > 0; }));
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"error " + std::to_string(ECONNREFUSED), "close"}));
    EXPECT_EQ(socket->state(), TcpSocket::State::Idle);
    ::close(holder);
}

TEST_F(NetTcpSocketTest, ConnectTimeOutIsCrossedOnTheManualClock) {
    // A listener whose accept queue is full drops further connection attempts, so a connect
    // to it stays pending until our own time-out ends it.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fillers.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) break;  // this one hangs: the queue is full
    }

    EventLog log;
    auto socket = TcpSocket::create(log.handlers());
    ASSERT_TRUE(socket->connect("127.0.0.1", ntohs(addr.sin_port), 10));
    loop().runUntilIdle();
    loop().advance(9.9);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(socket->state(), TcpSocket::State::Connecting);
    loop().advance(0.1);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"error " + std::to_string(ETIMEDOUT), "close"}));
    EXPECT_EQ(socket->state(), TcpSocket::State::Idle);

    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

TEST_F(NetTcpSocketTest, CloseReportsBeforeItReturnsSoTheOwnerCanReconnectAtOnce) {
    RecordingServer peer;
    EventLog log;
    std::shared_ptr<TcpSocket> socket;
    bool reconnected = false;
    auto events = log.handlers();
    events.onClose = [&] {
        log.events.push_back("close");
        // Connecting again from inside the close report works: the socket is idle already.
        if (!reconnected) reconnected = socket->connect("127.0.0.1", peer.server.port(), 10);
    };
    socket = TcpSocket::create(events);

    // A close while still connecting reports too, and no connect follows it.
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    reconnected = true;  // not this time
    socket->close();
    EXPECT_EQ(log.events, (std::vector<std::string>{"close"}));
    loop().runUntilIdle();
    EXPECT_EQ(log.count("connect"), 0u);

    reconnected = false;
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    ASSERT_TRUE(loop().runUntil([&] { return log.count("connect") == 1; }));
    // A packet written right before the close still leaves.
    ASSERT_TRUE(socket->write({reinterpret_cast<const std::uint8_t*>("bye"), 3}));
    socket->close();
    EXPECT_EQ(log.count("close"), 2u);
    EXPECT_TRUE(reconnected);
    EXPECT_EQ(socket->state(), TcpSocket::State::Connecting);
    ASSERT_TRUE(loop().runUntil([&] { return log.count("connect") == 2; }));
    ASSERT_TRUE(loop().runUntil([&] { return peer.receivedText() == "bye"; }));
    EXPECT_EQ(log.count("error"), 0u);
    ASSERT_TRUE(loop().runUntil([&] { return peer.server.acceptedCount() >= 2; }));
}

TEST_F(NetTcpSocketTest, LargeWritesAreBufferedAndArriveWholeAndInOrder) {
    RecordingServer peer;
    EventLog log;
    auto socket = TcpSocket::create(log.handlers());
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    ASSERT_TRUE(loop().runUntil([&] { return socket->isConnected(); }));

    std::string expected;
    for (int part = 0; part < 3; ++part) {
        std::vector<std::uint8_t> bytes(1 << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 7 + part) % 251);
        expected.append(bytes.begin(), bytes.end());
        ASSERT_TRUE(socket->write(bytes));
    }
    ASSERT_TRUE(loop().runUntil([&] { return peer.receivedSize() >= expected.size(); }, 30));
    EXPECT_TRUE(peer.receivedText() == expected);
    EXPECT_EQ(socket->pendingWriteBytes(), 0u);
}

TEST_F(NetTcpSocketTest, ConnectsThatCannotStartReportNothing) {
    RecordingServer peer;
    EventLog log;
    auto socket = TcpSocket::create(log.handlers());
    std::string error;
    EXPECT_FALSE(socket->connect("", peer.server.port(), 10, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(socket->connect("127.0.0.1", 0, 10));
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    EXPECT_FALSE(socket->connect("127.0.0.1", peer.server.port(), 10, &error));  // not idle
    ASSERT_TRUE(loop().runUntil([&] { return socket->isConnected(); }));
    EXPECT_EQ(log.events.size(), 1u);
    socket->close();
}

TEST_F(NetTcpSocketTest, ReleasingTheSocketFromItsOwnEventIsSafe) {
    RecordingServer peer;
    EventLog log;
    std::shared_ptr<TcpSocket> socket;
    auto events = log.handlers();
    events.onData = [&](std::span<const std::uint8_t>) {
        log.events.push_back("data");
        socket.reset();
    };
    socket = TcpSocket::create(events);
    ASSERT_TRUE(socket->connect("127.0.0.1", peer.server.port(), 10));
    ASSERT_TRUE(loop().runUntil([&] { return log.count("connect") == 1; }));
    ASSERT_TRUE(loop().runUntil([&] { return peer.lastConnection() != 0; }));
    peer.server.send(peer.lastConnection(), {1, 2, 3});
    ASSERT_TRUE(loop().runUntil([&] { return socket == nullptr; }));
    // The peer sees the connection go away; nothing more is reported to anyone.
    ASSERT_TRUE(loop().runUntil([&] { return peer.server.connectionCount() == 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(log.events.back(), "data");
}

}  // namespace
