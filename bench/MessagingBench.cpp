// The messaging kit on loopback: a short message sent through the kit to the stand-in user
// server and its answer routed back to the module, against a plain socket echo of the same
// packet through the same loopback server machinery; and how many short messages one client
// gets sent and answered per second (the kit keeps one request of a kind in flight and queues
// the rest, so this is its real pace).
//
// The session is set up and logged in by the kit tests' own driver (login server, user server,
// session hooks, the login chain), so the benchmark measures the same path the tests check.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "BenchTable.h"
#include "Vocen/Network/VocenDes3.h"
#include "VocenSessionFixture.h"
#include "testing/LoopbackTcpServer.h"

namespace {

namespace cmd = vocen::cmd;

// The kit tests' fixture used as a plain driver: set up, logged in, torn down at the end.
class Session : public vocentest::VocenSessionFixture {
  public:
    bool start() {
        SetUp();
        return userServer.isRunning() && loginServer.isRunning() && logIn();
    }
    void finish() { TearDown(); }
    // Answers routed to the module so far, counted as they come (the module's record is
    // emptied now and then, so that counting never grows with the run).
    std::size_t answers() {
        auto& packets = singleChat->packets;
        for (; scanned_ < packets.size(); ++scanned_)
            answers_ += packets[scanned_].command == cmd::U2C_RESP_SHORT_MSG;
        if (scanned_ > 4096) {
            packets.clear();
            scanned_ = 0;
        }
        return answers_;
    }
    bool waitForAnswers(std::size_t n) {
        return pumpUntil([&] { return answers() >= n; });
    }
    using VocenSessionFixture::shortMessage;

  private:
    void TestBody() override {}
    std::size_t scanned_ = 0;
    std::size_t answers_ = 0;
};

// Logged in once for the whole run; nullptr when the login failed.
Session* session() {
    static Session* s = [] {
        auto* s = new Session;
        return s->start() ? s : nullptr;
    }();
    return s;
}

const std::string kText = "明天上午九点在三楼会议室开会, see you there";

void BM_PacketRoundTrip_Kit(benchmark::State& state) {
    if (!session()) {
        state.SkipWithError("no session");
        return;
    }
    Session& s = *session();
    auto hub = vocen::VocenMFoundation::defaultMFd();
    for (auto _ : state) {
        std::size_t before = s.answers();
        if (hub->mwFdNetworkSend(Session::shortMessage("bob", kText), cmd::C2U_REQ_SHORT_MSG) !=
                1 ||
            !s.waitForAnswers(before + 1)) {
            state.SkipWithError("message not answered");
            break;
        }
    }
}
BENCHMARK(BM_PacketRoundTrip_Kit)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int kBurst = 200;

// A burst of messages handed to the kit at once, until every one is answered.
void BM_MessagesPerSecond_Kit(benchmark::State& state) {
    if (!session()) {
        state.SkipWithError("no session");
        return;
    }
    Session& s = *session();
    auto hub = vocen::VocenMFoundation::defaultMFd();
    for (auto _ : state) {
        std::size_t before = s.answers();
        bool taken = true;
        for (int i = 0; i < kBurst; ++i) {
            int sent = hub->mwFdNetworkSend(Session::shortMessage("bob", kText),
                                            cmd::C2U_REQ_SHORT_MSG);
            taken &= sent == 1 || sent == vocen::VocenMFoundation::kQueued;
        }
        if (!taken || !s.waitForAnswers(before + kBurst)) {
            state.SkipWithError("messages not answered");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MessagesPerSecond_Kit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same number of bytes written to an echo over the loopback server the
// stand-ins are built on, and read back, with blocking calls.
void BM_PacketRoundTrip_Socket(benchmark::State& state) {
    const platform::Bytes packet = Session::shortMessage("bob", kText);
    testing::LoopbackTcpServer* echo = nullptr;
    echo = new testing::LoopbackTcpServer(
        {nullptr,
         [&echo](testing::LoopbackTcpServer::ConnectionId id,
                 std::span<const std::uint8_t> data) {
             echo->send(id, testing::LoopbackTcpServer::Bytes(data.begin(), data.end()));
         },
         nullptr});
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(echo->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no echo");
    } else {
        std::vector<std::uint8_t> back(packet.size());
        for (auto _ : state) {
            if (::write(fd, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) {
                state.SkipWithError("write failed");
                break;
            }
            std::size_t got = 0;
            while (got < back.size()) {
                ssize_t n = ::read(fd, back.data() + got, back.size() - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (got != back.size()) {
                state.SkipWithError("echo short");
                break;
            }
        }
    }
    ::close(fd);
    delete echo;
}
BENCHMARK(BM_PacketRoundTrip_Socket)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same echo with the cipher work the protocol imposes on a short message and its answer:
// the client enciphers the message body (Triple DES, as the kit does), the server deciphers it
// and enciphers a short answer, the client deciphers that. It shows how much of the kit's
// round trip is that work rather than the kit's own.
void BM_PacketRoundTrip_SocketDes3(benchmark::State& state) {
    constexpr std::size_t kHead = 5;
    const vocen::VocenSessionKey key = vocentest::testKey();
    const platform::Bytes body(64, 0x5a);  // enciphers to 72 bytes: a 77-byte packet
    const platform::Bytes answerBody{0, 0};
    std::vector<std::uint8_t> pending;
    testing::LoopbackTcpServer* echo = nullptr;
    echo = new testing::LoopbackTcpServer(
        {nullptr,
         [&](testing::LoopbackTcpServer::ConnectionId id, std::span<const std::uint8_t> data) {
             pending.insert(pending.end(), data.begin(), data.end());
             constexpr std::size_t kPacket = kHead + 72;
             while (pending.size() >= kPacket) {
                 std::vector<std::uint8_t> plain(72);
                 vocen::Des3Decrypt(plain, std::span(pending).subspan(kHead, 72), key);
                 testing::LoopbackTcpServer::Bytes answer(kHead + 8);
                 vocen::Des3Encrypt(std::span(answer).subspan(kHead), answerBody, key);
                 echo->send(id, std::move(answer));
                 pending.erase(pending.begin(), pending.begin() + kPacket);
             }
         },
         nullptr});
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(echo->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no echo");
    } else {
        std::vector<std::uint8_t> packet(kHead + 72 + 8), back(kHead + 8), plain(8);
        for (auto _ : state) {
            int n = vocen::Des3Encrypt(std::span(packet).subspan(kHead), body, key);
            std::size_t size = kHead + static_cast<std::size_t>(n);
            if (::write(fd, packet.data(), size) != static_cast<ssize_t>(size)) {
                state.SkipWithError("write failed");
                break;
            }
            std::size_t got = 0;
            while (got < back.size()) {
                ssize_t r = ::read(fd, back.data() + got, back.size() - got);
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            if (got != back.size() ||
                vocen::Des3Decrypt(plain, std::span(back).subspan(kHead), key) != 2) {
                state.SkipWithError("answer short");
                break;
            }
        }
    }
    ::close(fd);
    delete echo;
}
BENCHMARK(BM_PacketRoundTrip_SocketDes3)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {
        {"Messaging", "short message round trip, kit and stand-in user server",
         "BM_PacketRoundTrip_Kit", "BM_PacketRoundTrip_Socket", 2.0},
        {"Messaging", "  the same, against an echo doing the same Triple DES work",
         "BM_PacketRoundTrip_Kit", "BM_PacketRoundTrip_SocketDes3", 2.0},
    },
    {
        {"Messaging", "short messages sent and answered, one client", "BM_MessagesPerSecond_Kit",
         "items_per_second", 1, "/s", std::nullopt, std::nullopt},
    }});
