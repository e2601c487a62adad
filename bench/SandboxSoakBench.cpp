// The sandbox left running, as a member may leave it for days: 100 000 requests to its portal
// and application server, each on a connection of its own, and 100 000 messages through its
// messaging server, with the process's resident memory and threads before and after each; and a
// history page of a small chat while the other chats hold their full histories, against the
// same page on a quiet server (a page costs by the chat asked, not by the whole service).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTable.h"
#include "Vocen/VocenConfig.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "testing/Hex.h"
#include "testing/HttpStandInServer.h"
#include "testing/ResidentMemory.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxChatMedia.h"

namespace {

constexpr int kRequests = 100000;
constexpr int kMessages = 100000;
constexpr double kMiB = 1.0 / (1024 * 1024);

// The app's settings, as the sandbox program registers them (its messaging key among them).
struct Defaults {
    Defaults() { platform::Settings::instance().registerDefaults(app::defaultSettings()); }
} const defaults;

vocen::VocenConfig messagingConfig() {
    const auto& settings = platform::Settings::instance();
    vocen::VocenConfig config;
    config.appKey = settings.string("messagingAppKey");
    config.cipherConstant = testing::fromHex(settings.string("kitSessionKeyConstantHex"));
    return config;
}

std::string keyFor(testing::Sandbox& sandbox, const std::string& member) {
    std::string key = "sandbox-soak-bench-key-" + member;
    key.resize(32, '-');
    sandbox.userServer().acceptUserKey(key, member);
    return key;
}

// One exchange on a connection of its own; the status (0 when none came).
int post(const std::string& url, const std::string& body, const std::string& uid,
         const std::string& key) {
    platform::URLRequest request(url, 10);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue("close", "Connection");
    request.setValue(uid, "UID");
    request.setValue(key, "UKEY");
    request.setHTTPBody(body);
    const auto result = platform::URLConnection::sendSynchronousRequest(request);
    return result.response ? result.response->statusCode() : 0;
}

void recordBefore(benchmark::State& state) {
    state.counters["rss_before"] = static_cast<double>(testing::ResidentMemory::currentBytes());
    state.counters["threads_before"] = testing::ResidentMemory::threadCount();
}

void recordAfter(benchmark::State& state) {
    const double rss = static_cast<double>(testing::ResidentMemory::currentBytes());
    const double threads = testing::ResidentMemory::threadCount();
    state.counters["rss_after"] = rss;
    state.counters["threads_after"] = threads;
    state.counters["rss_growth"] = rss - state.counters["rss_before"];
    state.counters["thread_growth"] = threads - state.counters["threads_before"];
}

// 100 000 requests: history pages, the friend list, a photo and an error-log upload, in turn.
void BM_SandboxRequests(benchmark::State& state) {
    testing::Sandbox sandbox;
    const std::string key = keyFor(sandbox, "10001");
    const std::string portal = sandbox.portal().baseURL();
    const std::string errorLog = sandbox.appServer().url("/error_upload.php");
    auto one = [&](int i) {
        switch (i % 4) {
            case 0:
                return post(portal + "GetChatMsgHistory",
                            "ReceiverID=502&ReceiverType=3&count=20&LastMsgID=0", "10001", key);
            case 1:
                return post(portal + "GetUserList", "Type=0", "10001", key);
            case 2:
                return post(portal + "GetPhoto?id=" + testing::SandboxChatMedia::kPictureID, "",
                            "10001", key);
            default:
                return post(errorLog, "log=soak", "10001", key);
        }
    };
    for (int i = 0; i < 1000; ++i) one(i);  // warmed up: caches and pools filled
    recordBefore(state);
    int failed = 0;
    for (auto _ : state)
        for (int i = 0; i < kRequests; ++i) failed += one(i) == 0;
    recordAfter(state);
    state.counters["failed"] = failed;
    state.counters["unjoined"] =
        static_cast<double>(sandbox.portal().http().connectionThreadCount());
}
BENCHMARK(BM_SandboxRequests)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 100 000 messages from one member, into a group and to another member in turn.
void BM_SandboxMessages(benchmark::State& state) {
    testing::Sandbox sandbox;
    standin::StandInPeerClient zhang(messagingConfig());
    if (!zhang.logIn(sandbox.userServer().port(), keyFor(sandbox, "10003"))) {
        state.SkipWithError("no login");
        return;
    }
    std::size_t answered = 0;
    auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const auto text = standin::textContent("第" + std::to_string(i) + "句");
            if (i % 2 == 0)
                zhang.sendGroupMessage("502", 0, text);
            else
                zhang.sendShortMessage("10001", 0, text);
            // The answers are read as they come, as a client does.
            if (i % 64 == 63)
                while (auto packet = zhang.readPacket(0)) answered += packet->command != 0;
        }
        while (answered < static_cast<std::size_t>(count)) {
            auto packet = zhang.readPacket(10);
            if (!packet) break;
            ++answered;
        }
        answered = 0;
    };
    send(5000);  // both chats at their bound already
    recordBefore(state);
    for (auto _ : state) send(kMessages);
    recordAfter(state);
    state.counters["kept"] = static_cast<double>(sandbox.userServer().history().size());
}
BENCHMARK(BM_SandboxMessages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A page of the three-message group, with and without 200 other chats at their full history.
void historyPage(benchmark::State& state, bool busy) {
    testing::Sandbox sandbox;
    if (busy) {
        auto& history = sandbox.userServer().chatHistory();
        for (int chat = 0; chat < 200; ++chat)
            for (std::size_t i = 0; i < standin::StandInChatHistory::kMaxKept; ++i)
                history.append(
                    standin::StandInChatHistory::Chat::ofGroup("busy-" + std::to_string(chat)),
                    {0, "10002", 1797000000, 0, standin::textContent("繁忙的群")});
    }
    const std::string key = keyFor(sandbox, "10001");
    const std::string url = sandbox.portal().baseURL() + "GetChatMsgHistory";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            post(url, "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0", "10001", key));
}
void BM_HistoryPage_BusyService(benchmark::State& state) { historyPage(state, true); }
void BM_HistoryPage_QuietService(benchmark::State& state) { historyPage(state, false); }
BENCHMARK(BM_HistoryPage_BusyService)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HistoryPage_QuietService)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The group chat 501 at its full 2000 kept messages.
void fillChat(testing::Sandbox& sandbox) {
    auto& history = sandbox.userServer().chatHistory();
    for (std::size_t i = 0; i < standin::StandInChatHistory::kMaxKept; ++i)
        history.append(standin::StandInChatHistory::Chat::ofGroup("501"),
                       {0, "10002", 1797000000, 0, standin::textContent("长长的历史")});
}

// The friend list asked while four clients read pages of a 2000-message chat without pause:
// of the same sandbox, of another sandbox in the same process, or with no readers at all.
// Beside the same sandbox's readers against beside the other's: the same work in the process
// and the same cores taken, so what differs is only what the requests share inside the
// service: a page is copied under no lock the other requests wait for. Against no readers:
// what the readers cost the friend list altogether, cores included.
enum class Readers { None, SameSandbox, OtherSandbox };

void friendList(benchmark::State& state, Readers alongside) {
    testing::Sandbox sandbox;
    fillChat(sandbox);
    const std::string key = keyFor(sandbox, "10001");
    const std::string portal = sandbox.portal().baseURL();
    std::unique_ptr<testing::Sandbox> other;
    std::string readPortal = portal;
    std::string readKey = key;
    if (alongside == Readers::OtherSandbox) {
        other = std::make_unique<testing::Sandbox>();
        fillChat(*other);
        readPortal = other->portal().baseURL();
        readKey = keyFor(*other, "10001");
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    if (alongside != Readers::None)
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&] {
                while (!done)
                    post(readPortal + "GetChatMsgHistory",
                         "ReceiverID=501&ReceiverType=3&count=0&LastMsgID=0", "10001", readKey);
            });
    for (auto _ : state)
        benchmark::DoNotOptimize(post(portal + "GetUserList", "Type=0", "10001", key));
    done = true;
    for (auto& reader : readers) reader.join();
}
// One of those pages alone: what each reader asks of the server, again and again.
void BM_FullHistoryPage(benchmark::State& state) {
    testing::Sandbox sandbox;
    fillChat(sandbox);
    const std::string key = keyFor(sandbox, "10001");
    const std::string url = sandbox.portal().baseURL() + "GetChatMsgHistory";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            post(url, "ReceiverID=501&ReceiverType=3&count=0&LastMsgID=0", "10001", key));
}
BENCHMARK(BM_FullHistoryPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FriendList_WhilePagesAreRead(benchmark::State& state) {
    friendList(state, Readers::SameSandbox);
}
void BM_FriendList_WhileAnotherSandboxIsRead(benchmark::State& state) {
    friendList(state, Readers::OtherSandbox);
}
void BM_FriendList_Alone(benchmark::State& state) { friendList(state, Readers::None); }
BENCHMARK(BM_FriendList_WhilePagesAreRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FriendList_WhileAnotherSandboxIsRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FriendList_Alone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {{"Sandbox", "history page of a small chat, 400 000 messages in other chats",
      "BM_HistoryPage_BusyService", "BM_HistoryPage_QuietService", 1.5},
     {"Sandbox",
      "friend list while four clients read 2000-message pages side by side (against the four "
      "reading another sandbox in the process)",
      "BM_FriendList_WhilePagesAreRead", "BM_FriendList_WhileAnotherSandboxIsRead", 3.0}},
    {
        {"Sandbox", "  the friend list with no readers at all", "BM_FriendList_Alone", "", 1e3,
         "ms", std::nullopt, std::nullopt},
        {"Sandbox", "  one of those 2000-message pages alone", "BM_FullHistoryPage", "", 1e3, "ms",
         std::nullopt, std::nullopt},
        {"Sandbox", "100 000 requests, each on its own connection", "BM_SandboxRequests", "", 1,
         "s", std::nullopt, std::nullopt},
        {"Sandbox", "  resident before", "BM_SandboxRequests", "rss_before", kMiB, "MiB",
         std::nullopt, std::nullopt},
        {"Sandbox", "  resident after", "BM_SandboxRequests", "rss_after", kMiB, "MiB",
         std::nullopt, std::nullopt},
        {"Sandbox", "  resident growth", "BM_SandboxRequests", "rss_growth", kMiB, "MiB", 8.0,
         std::nullopt},
        {"Sandbox", "  threads before", "BM_SandboxRequests", "threads_before", 1, "", std::nullopt,
         std::nullopt},
        {"Sandbox", "  threads after", "BM_SandboxRequests", "threads_after", 1, "", std::nullopt,
         std::nullopt},
        {"Sandbox", "  thread growth", "BM_SandboxRequests", "thread_growth", 1, "", 2.0,
         std::nullopt},
        {"Sandbox", "  failed requests", "BM_SandboxRequests", "failed", 1, "", 0.0, std::nullopt},
        {"Sandbox", "100 000 messages, a group's and a member's", "BM_SandboxMessages", "", 1, "s",
         std::nullopt, std::nullopt},
        {"Sandbox", "  resident before", "BM_SandboxMessages", "rss_before", kMiB, "MiB",
         std::nullopt, std::nullopt},
        {"Sandbox", "  resident after", "BM_SandboxMessages", "rss_after", kMiB, "MiB",
         std::nullopt, std::nullopt},
        {"Sandbox", "  resident growth", "BM_SandboxMessages", "rss_growth", kMiB, "MiB", 8.0,
         std::nullopt},
        {"Sandbox", "  threads before", "BM_SandboxMessages", "threads_before", 1, "", std::nullopt,
         std::nullopt},
        {"Sandbox", "  threads after", "BM_SandboxMessages", "threads_after", 1, "", std::nullopt,
         std::nullopt},
        {"Sandbox", "  messages kept (two chats at their bound)", "BM_SandboxMessages", "kept", 1,
         "", 4000.0, std::nullopt},
    }});
