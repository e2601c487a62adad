#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "Vocen/Network/VocenMCSpitBuf.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "Vocen/Network/VocenMiChatNetworkDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "testing/LoopbackTcpServer.h"

namespace {

using vocen::VocenMCSpitBuf;

std::vector<std::uint8_t> packet(std::uint16_t command, std::size_t bodySize, std::uint8_t fill) {
    std::vector<std::uint8_t> p{
        0, static_cast<std::uint8_t>(bodySize & 0xff), static_cast<std::uint8_t>(bodySize >> 8),
        static_cast<std::uint8_t>(command & 0xff), static_cast<std::uint8_t>(command >> 8)};
    p.insert(p.end(), bodySize, fill);
    return p;
}

// Feeds the stream in chunks cut at the given points and collects the packets delivered.
std::vector<std::vector<std::uint8_t>> split(VocenMCSpitBuf& buffer,
                                             const std::vector<std::uint8_t>& stream,
                                             const std::vector<std::size_t>& cuts, int* last) {
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t from = 0;
    auto points = cuts;
    points.push_back(stream.size());
    for (std::size_t to : points) {
        if (to <= from) continue;
        EXPECT_TRUE(buffer.AddData({stream.data() + from, to - from}));
        from = to;
        while ((*last = buffer.GetPacket()) == 1) {
            auto p = buffer.packet();
            out.emplace_back(p.begin(), p.end());
            buffer.consume();
        }
    }
    return out;
}

TEST(VocenSpitBufTest, PacketsSplitAnywhereAreDeliveredWholeAndInOrder) {
    auto a = packet(15201, 3, 0xaa);
    auto b = packet(15202, 0, 0);
    auto c = packet(15404, 700, 0xcc);
    std::vector<std::uint8_t> stream;
    for (const auto* p : {&a, &b, &c}) stream.insert(stream.end(), p->begin(), p->end());

    const std::vector<std::vector<std::size_t>> cutSets = {
        {},             // all in one chunk
        {1, 2, 3, 4},   // inside the first head, byte by byte
        {6},            // inside the first body
        {8, 9, 12},     // between packets and inside the second head
        {13, 14, 400},  // inside the third head and body
    };
    for (const auto& cuts : cutSets) {
        VocenMCSpitBuf buffer;
        int last = 0;
        auto delivered = split(buffer, stream, cuts, &last);
        ASSERT_EQ(delivered.size(), 3u);
        EXPECT_EQ(delivered[0], a);
        EXPECT_EQ(delivered[1], b);
        EXPECT_EQ(delivered[2], c);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(buffer.writePosition(), 0u);  // all consumed: the buffer starts over
    }
}

TEST(VocenSpitBufTest, LongestBodyIsAcceptedOneMoreStopsTheStream) {
    VocenMCSpitBuf buffer;
    auto biggest = packet(15202, 65530, 0x11);
    int last = 0;
    auto delivered = split(buffer, biggest, {70, 40000}, &last);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].size(), 65535u);

    VocenMCSpitBuf broken;
    std::vector<std::uint8_t> head{0, 0xfb, 0xff, 0x22, 0x3b};  // 65531
    ASSERT_TRUE(broken.AddData(head));
    EXPECT_EQ(broken.GetPacket(), -1);
    EXPECT_EQ(broken.GetPacket(), -1);  // and stays so
}

TEST(VocenSpitBufTest, ChunksThatDoNotFitAreRefusedWhole) {
    VocenMCSpitBuf buffer;
    std::vector<std::uint8_t> chunk(VocenMCSpitBuf::kCapacity - 10, 0);
    EXPECT_FALSE(buffer.AddData({}));
    ASSERT_TRUE(buffer.AddData(chunk));
    std::vector<std::uint8_t> more(11, 0);
    EXPECT_FALSE(buffer.AddData(more));
    EXPECT_EQ(buffer.writePosition(), VocenMCSpitBuf::kCapacity - 10);
    more.resize(10);
    EXPECT_TRUE(buffer.AddData(more));
}

TEST(VocenHubTest, WhichCommandsWaitForTheirAnswer) {
    struct Case {
        int command;
        bool tracked;
    };
    const Case cases[] = {{15000, true},  {15002, true},  {15004, false}, {15006, false},
                          {15099, false}, {15100, true},  {15200, true},  {15206, false},
                          {15300, true},  {15312, false}, {15402, true},  {15404, true},
                          {15405, false}, {15001, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(vocen::VocenMFoundation::isTracked(c.command), c.tracked) << c.command;
    }
}

// Connects again from inside the report that its connection has closed, as an owner whose
// login ends there and starts the next one.
class ReconnectingOwner : public vocen::VocenMiChatNetworkDelegate {
  public:
    void networkCallback(int code, vocen::VocenNetworkArgv&, long) override {
        events.push_back(code);
        if (code != 5 || reconnectResult) return;
        statusInReport = network->curStatus();
        reconnectResult = network->socketConnect("127.0.0.1", port);
    }
    std::shared_ptr<vocen::VocenMiChatNetwork> network;
    std::uint16_t port = 0;
    std::vector<int> events;
    std::optional<int> reconnectResult;
    int statusInReport = -1;
};

TEST(VocenConnectionWrapperTest, AConnectionClosedByThePeerMayStartAgainFromInsideItsReport) {
    std::atomic<testing::LoopbackTcpServer::ConnectionId> first{0};
    std::atomic<int> accepted{0};
    testing::LoopbackTcpServer server({[&](auto id) {
                                           if (accepted++ == 0) first = id;
                                       },
                                       nullptr, nullptr});
    ASSERT_TRUE(server.isRunning());
    auto owner = std::make_shared<ReconnectingOwner>();
    owner->port = server.port();
    owner->network = vocen::VocenMiChatNetwork::initWithDelegate(owner);
    owner->network->socketInit();
    auto& loop = platform::RunLoop::main();
    ASSERT_EQ(owner->network->socketConnect("127.0.0.1", owner->port),
              vocen::VocenMiChatNetwork::kStarted);
    ASSERT_TRUE(loop.runUntil([&] { return accepted == 1 && !owner->events.empty(); }));
    ASSERT_EQ(owner->events.front(), 0);

    server.close(first);
    ASSERT_TRUE(loop.runUntil([&] { return owner->reconnectResult.has_value(); }));
    EXPECT_EQ(owner->statusInReport, vocen::VocenMiChatNetwork::kIdle);
    EXPECT_EQ(*owner->reconnectResult, vocen::VocenMiChatNetwork::kStarted);
    EXPECT_TRUE(loop.runUntil([&] {
        return accepted == 2 &&
               owner->network->curStatus() == vocen::VocenMiChatNetwork::kConnected;
    }));
    owner->network->socketDisconnect();
    owner->network.reset();
}

}  // namespace
