// Start-up and memory. The launch is the application delegate's own (settings, app home, data
// stores, session state, the messaging kit's settings, language, network watch, the key window
// and the splash), then the splash's end hands over to the login screen and the window is drawn
// to pixels: what a user sees first. The splash's 5 s wait is crossed on a manual clock, so only
// the work is timed. Measured in process (repeated) and as a whole process (spawned, run, exited).
//
// Until the login screen exists the hand-over shows nothing new; once handOverToLogin() puts the
// login screen in the window this benchmark times launch to that screen without a change, and a
// home-after-login step belongs beside it (goHomePage() once the sandbox login succeeds).
//
// Memory: the peak resident size of a child process that launches, then opens a conversation of
// 10 000 stored messages (read from the offline database into message objects, as the chat view
// holds them), against one that launches with an empty store; the difference per message.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Application/Project/BaseAppDelegate.h"
#include "BenchTable.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Model/MessageObject.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

extern char** environ;

namespace {

constexpr int kStoredMessages = 10000;
const char* kVip = "vip-7";

class LaunchDelegate : public application::BaseAppDelegate {
  public:
    bool handedOver = false;

  protected:
    void handOverToLogin() override {
        BaseAppDelegate::handOverToLogin();
        handedOver = true;
    }
};

void configure(const std::string& home) {
    platform::Settings::instance().reset();
    platform::Settings::instance().registerDefaults(app::defaultSettings());
    platform::AppHome::setRoot(home);
    platform::Bundle::setMainBundlePath(PELMAR_RESOURCES_DIR);
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
}

// Launch, splash over, first screen drawn; false when the hand-over did not come.
bool launchToFirstScreen() {
    auto delegate = std::make_shared<LaunchDelegate>();
    auto& app = platform::ui::UIApplication::sharedApplication();
    app.setDelegate(delegate);
    app.launch();
    platform::RunLoop::main().advance(5.1);
    auto frame = platform::ui::UIViewRenderer::renderScreen(2);
    benchmark::DoNotOptimize(frame);
    return delegate->handedOver;
}

void tearDown() {
    platform::ui::UIApplication::sharedApplication().terminate();
    platform::ui::UIApplication::resetForTesting();
    platform::RunLoop::main().reset();
}

void BM_LaunchToLoginScreen(benchmark::State& state) {
    platform::Clock::setManual(1386466867.0);
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TemporaryFolder home;
        configure(home.path());
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        state.ResumeTiming();
        if (!launchToFirstScreen()) state.SkipWithError("no hand-over to the login screen");
        state.PauseTiming();
        tearDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToLoginScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs this program again in one of the child modes below; the child's peak resident size in
// KiB through rusage, or -1.
long spawnSelf(const std::string& mode, const std::string& home) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const char* argv[] = {self.c_str(), mode.c_str(), home.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ))
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_LaunchToLoginScreenProcess(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TemporaryFolder home;
        state.ResumeTiming();
        if (spawnSelf("--launch-once", home.path()) < 0) state.SkipWithError("child failed");
    }
}
BENCHMARK(BM_LaunchToLoginScreenProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// A home whose offline database holds the stored conversation.
void fillStore(const std::string& home, int messages) {
    configure(home);
    tpvlib::TpvDBConnection::prepareBizDB();
    tpvlib::TpvDBConnection::beginTransaction();
    datastore::MessageListCache cache;
    for (int i = 0; i < messages; ++i) {
        datastore::MessageObject m;
        m.messageId = "m-" + std::to_string(i);
        m.vipId = kVip;
        m.materialTypeId = 1;
        m.text = "您好，请问订单 " + std::to_string(i) + " 什么时候发货？Could you check the delivery date?";
        m.createTime = "2013-12-08 09:41:07";
        m.timestamp = 1386466867.0 + i;
        m.senderId = i % 2 ? kVip : "10001";
        m.receiverId = i % 2 ? "10001" : kVip;
        cache.upinsertMyMessageIntoDB(m);
    }
    tpvlib::TpvDBConnection::commitTransaction();
    tpvlib::TpvDBConnection::closeDB();
}

void BM_PeakMemory(benchmark::State& state) {
    long empty = 0, full = 0;
    for (auto _ : state) {
        testing_support::TemporaryFolder emptyHome, fullHome;
        fillStore(fullHome.path(), kStoredMessages);
        empty = spawnSelf("--open-conversation", emptyHome.path());
        full = spawnSelf("--open-conversation", fullHome.path());
        if (empty < 0 || full < 0) state.SkipWithError("child failed");
    }
    state.counters["peakMiB"] = static_cast<double>(full) / 1024.0;
    state.counters["emptyMiB"] = static_cast<double>(empty) / 1024.0;
    state.counters["bytesPerMessage"] = static_cast<double>(full - empty) * 1024.0 / kStoredMessages;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int childMain(const std::string& mode, const std::string& home) {
    configure(home);
    platform::Clock::setManual(1386466867.0);
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    if (!launchToFirstScreen()) return 1;
    if (mode == "--open-conversation") {
        auto conversation = datastore::MessageListCache().getAllMessagesByVipId(kVip);
        benchmark::DoNotOptimize(conversation);
    }
    tearDown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (!std::strcmp(argv[1], "--launch-once") ||
                      !std::strcmp(argv[1], "--open-conversation")))
        return childMain(argv[1], argv[2]);
    return bench::runAndReport(
        argc, argv,
        bench::Table{
            {},
            {
                {"Start-up", "launch to the first screen, drawn (in process)",
                 "BM_LaunchToLoginScreen", "", 1e3, "ms", 100.0, std::nullopt},
                {"Start-up", "launch to the first screen, whole process", 
                 "BM_LaunchToLoginScreenProcess", "", 1e3, "ms", 100.0, std::nullopt},
                {"Memory", "peak resident, launched, 10 000 stored messages open", "BM_PeakMemory",
                 "peakMiB", 1, "MiB", std::nullopt, std::nullopt},
                {"Memory", "peak resident, launched, empty store", "BM_PeakMemory", "emptyMiB", 1,
                 "MiB", std::nullopt, std::nullopt},
                {"Memory", "per stored message (difference / 10 000)", "BM_PeakMemory",
                 "bytesPerMessage", 1, "bytes", std::nullopt, std::nullopt},
            }});
}
