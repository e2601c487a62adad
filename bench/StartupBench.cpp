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
//
// The program itself (build/app/pelmar) is launched too, as a member launches it, with a fresh
// app home each time: headless, to its first screen (the splash's line in the screen log),
// with its resident size and whether the window's libraries (or the movie player's media
// framework) were mapped at that moment; and
// with a display (a private virtual X server), to its window showing the first screen. The
// figure is the quickest of 10 launches, the launch's own cost without the machine's other
// work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
#include "testing/TestPaths.h"
#include "testing/VirtualDisplay.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above, and Status, a
// name of the platform's too, goes again.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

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

// ---- the program itself

constexpr int kLaunches = 10;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run of the program with a fresh app home; ended (SIGKILL) when the object goes.
class Launch {
  public:
    Launch(const testing_support::TemporaryFolder& home, bool withDisplay) {
        std::vector<std::string> args = {PELMAR_APP_PROGRAM, "--screens", home.path() + "/screens"};
        if (!withDisplay) args.push_back("--headless");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.starts_with("XDG_DATA_HOME=")) continue;
            if (!withDisplay && (entry.starts_with("DISPLAY=") ||
                                 entry.starts_with("WAYLAND_DISPLAY=")))
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + home.path());
        env.push_back("NO_AT_BRIDGE=1");
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        started_ = now();
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Launch() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    pid_t pid() const { return pid_; }
    double started() const { return started_; }

    // Seconds from the spawn to the first line holding text; nullopt when none came in time.
    std::optional<double> untilLine(const std::string& text, double bound = 30) {
        std::string seen;
        while (seen.find(text) == std::string::npos) {
            int left = static_cast<int>((started_ + bound - now()) * 1000);
            pollfd p{out_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return std::nullopt;
            char buffer[4096];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return now() - started_;
    }

    // A line of /proc/<pid>/status ("VmRSS", "VmHWM") in KiB.
    long statusKiB(const std::string& key) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
        }
        return -1;
    }
    bool maps(const std::string& library) const {
        std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
        std::stringstream all;
        all << maps.rdbuf();
        return all.str().find(library) != std::string::npos;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    double started_ = 0;
};

void BM_ProgramLaunchHeadless(benchmark::State& state) {
    double quickest = 1e9;
    long resident = 0;
    bool toolkit = false;
    bool onDemand = false;
    bool media = false;
    for (auto _ : state) {
        for (int i = 0; i < kLaunches; ++i) {
            testing_support::TemporaryFolder home;
            Launch launch(home, false);
            auto shown = launch.untilLine("screen: SplashViewController");
            if (!shown) {
                state.SkipWithError("no first screen");
                return;
            }
            quickest = std::min(quickest, *shown);
            resident = std::max(resident, launch.statusKiB("VmRSS"));
            toolkit = toolkit || launch.maps("libgtk") || launch.maps("libwebkit");
            onDemand = onDemand || launch.maps("libcurl") || launch.maps("libpulse");
            media = media || launch.maps("libgst") || launch.maps("libpelmar-media");
        }
    }
    state.counters["quickestMs"] = quickest * 1e3;
    state.counters["residentMiB"] = resident / 1024.0;
    state.counters["toolkitMapped"] = toolkit ? 1 : 0;
    state.counters["onDemandMapped"] = onDemand ? 1 : 0;
    state.counters["mediaMapped"] = media ? 1 : 0;
}
BENCHMARK(BM_ProgramLaunchHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Whether the program's window shows the first screen: a viewable top-level window named
// "Pelmar" whose middle is no longer black (the splash is drawn).
bool windowShowsFirstScreen(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        char* name = nullptr;
        if (!XFetchName(display, children[i], &name) || !name) continue;
        bool ours = std::strcmp(name, "Pelmar") == 0;
        XFree(name);
        XWindowAttributes a{};
        if (!ours || !XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        XImage* image = XGetImage(display, children[i], a.width / 2, a.height / 2, 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) continue;
        shown = (XGetPixel(image, 0, 0) & 0xffffff) != 0;
        XDestroyImage(image);
    }
    if (children) XFree(children);
    return shown;
}

void BM_ProgramLaunchWindow(benchmark::State& state) {
    testing::VirtualDisplay display;
    std::string error;
    if (!display.start("1280x1400x24", 20, &error)) {
        state.SkipWithError(("no virtual display: " + error).c_str());
        return;
    }
    Display* x = XOpenDisplay(display.name().c_str());
    if (!x) {
        state.SkipWithError("the virtual display cannot be opened");
        return;
    }
    // The window of a launch just ended may go away while the next launch's windows are looked
    // at: that error is no failure of the launch being timed.
    auto previousHandler = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    double quickest = 1e9;
    long resident = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLaunches; ++i) {
            testing_support::TemporaryFolder home;
            Launch launch(home, true);
            bool shown = false;
            while (!(shown = windowShowsFirstScreen(x)) && now() - launch.started() < 30)
                ::usleep(500);
            if (!shown) {
                state.SkipWithError("the window did not show");
                break;
            }
            quickest = std::min(quickest, now() - launch.started());
            resident = std::max(resident, launch.statusKiB("VmRSS"));
        }
    }
    XSetErrorHandler(previousHandler);
    XCloseDisplay(x);
    state.counters["quickestMs"] = quickest * 1e3;
    state.counters["residentMiB"] = resident / 1024.0;
}
BENCHMARK(BM_ProgramLaunchWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- what scripts/run does before the app: the package check and the sandbox's start

// Seconds from spawning the program to a line of its standard output holding `text` (or, with
// no text, to its exit with status 0); nullopt on failure or past 30 s. The program ends with
// the call.
std::optional<double> runUntil(std::vector<std::string> args, const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const double started = now();
    const bool spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::optional<double> took;
    std::string seen;
    while (spawned) {
        if (!text.empty() && seen.find(text) != std::string::npos) {
            took = now() - started;
            break;
        }
        const int left = static_cast<int>((started + 30 - now()) * 1000);
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            int status = 0;
            if (text.empty() && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0) {
                took = now() - started;
                pid = -1;
            }
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return took;
}

// The sandbox program started again on the state it kept (as the second scripts/run starts it),
// to its "READY" line: the quickest of kLaunches.
void BM_SandboxStartAgain(benchmark::State& state) {
    testing_support::TemporaryFolder folder;
    const std::vector<std::string> args = {testing_support::sandboxProgram(), "--state-dir",
                                           folder.path() + "/state"};
    double quickest = 1e9;
    for (auto _ : state) {
        if (!runUntil(args, "READY")) {
            state.SkipWithError("the sandbox did not start");
            return;
        }
        for (int i = 0; i < kLaunches; ++i) {
            const auto took = runUntil(args, "READY");
            if (!took) {
                state.SkipWithError("the sandbox did not start again");
                return;
            }
            quickest = std::min(quickest, *took);
        }
    }
    state.counters["quickestMs"] = quickest * 1e3;
}
BENCHMARK(BM_SandboxStartAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// scripts/setup on a machine with everything installed: only its check (the quickest of
// kLaunches).
void BM_SetupCheck(benchmark::State& state) {
    const std::vector<std::string> args = {std::string(testing_support::scriptsDir()) + "/setup"};
    double quickest = 1e9;
    for (auto _ : state) {
        for (int i = 0; i < kLaunches; ++i) {
            const auto took = runUntil(args, "");
            if (!took) {
                state.SkipWithError("setup did not end at once with everything installed");
                return;
            }
            quickest = std::min(quickest, *took);
        }
    }
    state.counters["quickestMs"] = quickest * 1e3;
}
BENCHMARK(BM_SetupCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
                {"Start-up", "launch to the first screen, whole process (benchmark's own child)",
                 "BM_LaunchToLoginScreenProcess", "", 1e3, "ms", std::nullopt, std::nullopt},
                {"Start-up", "the program, headless, to its first screen (quickest of 10)",
                 "BM_ProgramLaunchHeadless", "quickestMs", 1, "ms", 100.0, std::nullopt},
                {"Start-up", "the program, in a window (Xvfb), to its first screen (quickest of 10)",
                 "BM_ProgramLaunchWindow", "quickestMs", 1, "ms", std::nullopt, std::nullopt},
                {"Start-up", "  GTK or WebKit mapped in the headless program (1 = yes)",
                 "BM_ProgramLaunchHeadless", "toolkitMapped", 1, "", 0.0, std::nullopt},
                {"Start-up", "  libcurl or libpulse mapped in the headless program (1 = yes)",
                 "BM_ProgramLaunchHeadless", "onDemandMapped", 1, "", 0.0, std::nullopt},
                {"Start-up", "  GStreamer mapped in the headless program (1 = yes)",
                 "BM_ProgramLaunchHeadless", "mediaMapped", 1, "", 0.0, std::nullopt},
                {"Start-up", "the sandbox program started again on its kept state, to READY "
                             "(quickest of 10)",
                 "BM_SandboxStartAgain", "quickestMs", 1, "ms", 1500.0, std::nullopt},
                {"Start-up", "scripts/setup with everything installed (quickest of 10)",
                 "BM_SetupCheck", "quickestMs", 1, "ms", 500.0, std::nullopt},
                {"Memory", "resident, the program headless at its first screen, empty store",
                 "BM_ProgramLaunchHeadless", "residentMiB", 1, "MiB", 35.0, std::nullopt},
                {"Memory", "resident, the program in a window at its first screen",
                 "BM_ProgramLaunchWindow", "residentMiB", 1, "MiB", std::nullopt, std::nullopt},
                {"Memory", "peak resident, launched, 10 000 stored messages open", "BM_PeakMemory",
                 "peakMiB", 1, "MiB", std::nullopt, std::nullopt},
                {"Memory", "peak resident, launched, empty store", "BM_PeakMemory", "emptyMiB", 1,
                 "MiB", std::nullopt, std::nullopt},
                {"Memory", "per stored message (difference / 10 000)", "BM_PeakMemory",
                 "bytesPerMessage", 1, "bytes", std::nullopt, std::nullopt},
            }});
}
