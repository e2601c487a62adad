// The program itself in its window, a group chat left open while messages keep coming: its
// resident size after 100 and after 1000 messages. The program (build/app/pelmar) runs as a
// member runs it, in a private virtual X server, against the sandbox in this process; the
// member logs in and opens 佩尔玛会员群 by clicks and keys, as the window tests do. Another
// member of the group then says something there, one text at a time, each once the one
// before it is drawn; the sandbox's second member answers every text, so each says two
// messages. The size is the program's own (VmRSS of its process), read once the window stands
// still. Then the keyboard of that chat, raised and lowered by clicks: how many pictures of
// each quarter-second slide the display shows on the keyboard's way.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/VocenConfig.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/Settings.h"
#include "testing/Hex.h"
#include "testing/TemporaryFolder.h"
#include "testing/VirtualDisplay.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tests/window/DisplaySetup.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/ProgramScreen.h"
#include "tests/window/XInput.h"

namespace {

constexpr const char* kGroup = "501";
// A member of that group who is not the program's (10001) nor the answering one (10002).
constexpr const char* kSpeaker = "10003";
constexpr const char* kSpeakerKey = "5370656b657231303030337370656b21";  // 32 characters

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The display as the window tests set it up, one for each benchmark. The connection the
// input and the screen's reads go through (XInput) is closed before the display ends: one left
// open to a display that has gone ends the process at its next use, in the next benchmark.
class Display {
  public:
    Display() = default;
    ~Display() { xinput::disconnect(); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // False, the benchmark skipped with the reason, when the display does not start.
    bool start(benchmark::State& state) {
        runtime_ = std::make_unique<testing_support::TemporaryFolder>();
        windowtest::prepareDisplayEnvironment(runtime_->path());
        std::string error;
        if (display_.start("1280x1400x24", 20, &error)) return true;
        state.SkipWithError(("no virtual display: " + error).c_str());
        return false;
    }

  private:
    std::unique_ptr<testing_support::TemporaryFolder> runtime_;
    testing::VirtualDisplay display_;
};

// The program started against the sandbox, logged in, in the members' group.
struct ProgramInChat {
    testing_support::TemporaryFolder home;
    std::unique_ptr<testing::Sandbox> sandbox;
    pid_t program = -1;
    windowtest::ProgramScreen screen;

    ~ProgramInChat() {
        if (program > 0) windowtest::endProgram(program);
    }

    // True when the program shows the members' group; else the benchmark is skipped with what
    // did not come.
    bool start(benchmark::State& state) {
        const std::string missing = startAndSayWhatIsMissing();
        if (missing.empty()) return true;
        state.SkipWithError(("the program did not show " + missing).c_str());
        return false;
    }

    // Empty when it went so, else what did not come.
    std::string startAndSayWhatIsMissing() {
        auto& settings = platform::Settings::instance();
        settings.reset();
        settings.registerDefaults(app::defaultSettings());
        sandbox = std::make_unique<testing::Sandbox>();
        if (!sandbox->isRunning()) return "the sandbox";
        const std::string file = home / "settings.json";
        if (!testing_support::TemporaryFolder::writeFile(file, sandbox->settings().toJSON()))
            return "the settings file";
        program = windowtest::startProgram(home, {"--settings", file});
        if (program <= 0) return "the program";
        const unsigned long window = windowtest::waitForDrawnProgramWindow(program, 60);
        if (!window) return "the program's window";
        screen = windowtest::ProgramScreen(window);
        return screen.openTheMembersGroup([&] { return screen.showsTheChatsCameraButton(); });
    }

    // The conversation's list between the navigation bar and the input bar.
    std::vector<std::uint32_t> list() const { return screen.shown(0, 64, 320, 460); }
};

void BM_LongChatInTheWindow(benchmark::State& state) {
    Display display;
    if (!display.start(state)) return;
    constexpr int kFirst = 100, kLast = 1000;  // messages: each text said brings an answer
    long opened = 0, at100 = 0, at1000 = 0;
    int undrawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProgramInChat chat;
        if (!chat.start(state)) return;
        chat.sandbox->userServer().acceptUserKey(kSpeakerKey, kSpeaker);
        // The kit's configuration as the program has it from its settings.
        vocen::VocenConfig config;
        config.appKey = platform::Settings::instance().string("messagingAppKey");
        config.cipherConstant =
            testing::fromHex(platform::Settings::instance().string("kitSessionKeyConstantHex"));
        standin::StandInPeerClient speaker(config);
        if (!speaker.logIn(chat.sandbox->userServer().port(), kSpeakerKey)) {
            state.SkipWithError("the other member could not log in");
            return;
        }
        opened = residentKiB(chat.program);
        state.ResumeTiming();
        for (int said = 0; said < kLast / 2; ++said) {
            const auto before = chat.list();
            speaker.sendGroupMessage(kGroup, 0,
                                     standin::textContent("第 " + std::to_string(said + 1) +
                                                          " 条：会员活动的安排"));
            bool accepted = false;
            while (auto packet = speaker.readPacket(5))
                if (packet->command == vocen::cmd::U2C_RESP_GROUP_SENDMSG) {
                    accepted = true;
                    break;
                }
            if (!accepted) {
                state.SkipWithError("the sandbox did not take a text");
                return;
            }
            // Drawn in the window before the next one comes.
            if (!windowtest::ProgramScreen::waitFor([&] { return chat.list() != before; }, 5))
                ++undrawn;
            if (2 * (said + 1) == kFirst) {
                chat.screen.waitUntilStill();
                at100 = residentKiB(chat.program);
            }
        }
        chat.screen.waitUntilStill();
        at1000 = residentKiB(chat.program);
    }
    state.counters["residentOpenMiB"] = opened / 1024.0;
    state.counters["resident100MiB"] = at100 / 1024.0;
    state.counters["resident1000MiB"] = at1000 / 1024.0;
    state.counters["growthMiB"] = (at1000 - at100) / 1024.0;
    state.counters["undrawn"] = undrawn;
}
// Once: a run takes a few minutes of real time.
BENCHMARK(BM_LongChatInTheWindow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)
    ->Repetitions(1);

// The chat's keyboard up (a click on the input field) and down (a click on the list) ten times
// each; every picture the display shows is read for the keyboard's top on the window's left
// edge, and those with it between its two places counted.
void BM_KeyboardSlidesInTheWindow(benchmark::State& state) {
    Display display;
    if (!display.start(state)) return;
    constexpr int kSlides = 10;
    double in = 0, out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProgramInChat chat;
        if (!chat.start(state)) return;
        const auto& screen = chat.screen;
        const int height = screen.height(), keyboard = screen.px(216);
        state.ResumeTiming();
        for (int slide = 0; slide < 2 * kSlides; ++slide) {
            const bool up = slide % 2 == 0;
            std::atomic<int> top{-1}, onTheWay{0};
            {
                const auto look = [&](const windowtest::Picture& p) {
                    int t = p.height;
                    while (t > 0 && windowtest::ProgramScreen::isKeyboardPanel(p.at(1, t - 1)))
                        --t;
                    if (t > height - keyboard + 4 && t < height - 4) ++onTheWay;
                    top = t;
                };
                windowtest::DisplayWatch watch(screen.window(), {}, look);
                windowtest::ProgramScreen::waitFor([&] { return watch.count() > 0; }, 10);
                screen.tapAt(up ? windowtest::Place{160, 546} : windowtest::Place{160, 186});
                const int rest = up ? height - keyboard : height;
                if (!windowtest::ProgramScreen::waitFor(
                        [&] { return std::abs(top - rest) <= 2; }, 10)) {
                    state.SkipWithError("the keyboard did not come to its place");
                    return;
                }
                screen.waitUntilStill();
            }
            (up ? in : out) += onTheWay;
        }
    }
    state.counters["slideIn"] = in / kSlides / state.iterations();
    state.counters["slideOut"] = out / kSlides / state.iterations();
}
BENCHMARK(BM_KeyboardSlidesInTheWindow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)
    ->Repetitions(1);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Chat", "the program in its window, a group chat left open: resident with it open",
         "BM_LongChatInTheWindow", "residentOpenMiB", 1, "MiB", std::nullopt, std::nullopt},
        {"Chat", "  resident after 100 messages", "BM_LongChatInTheWindow", "resident100MiB", 1,
         "MiB", std::nullopt, std::nullopt},
        {"Chat", "  resident after 1000 messages", "BM_LongChatInTheWindow", "resident1000MiB", 1,
         "MiB", std::nullopt, std::nullopt},
        {"Chat", "  growth from 100 to 1000 messages", "BM_LongChatInTheWindow", "growthMiB", 1,
         "MiB", 5.0, std::nullopt},
        {"Chat", "  texts not seen drawn within 5 s", "BM_LongChatInTheWindow", "undrawn", 1, "",
         0.0, std::nullopt},
        {"Window", "the program's chat keyboard: pictures of a 0.25 s slide in on its way",
         "BM_KeyboardSlidesInTheWindow", "slideIn", 1, "", std::nullopt, 1.0},
        {"Window", "  pictures of a slide out on its way", "BM_KeyboardSlidesInTheWindow",
         "slideOut", 1, "", std::nullopt, 1.0},
    }});
