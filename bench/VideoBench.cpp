// The movie player. A 10 s 1280 x 720 video (H.264 and AAC in MP4, made by the sample video
// maker from GStreamer's test sources) is played to its end through the player, headless as
// the app plays it without a window (pictures into the player's view, sound to the silent
// device), and decoded by GStreamer's own playbin into fake sinks, both in real time and at
// the same time, each in a process of its own (this program run again), so the machine's load
// weighs on both alike; the figure is the ratio of the two processes' CPU time over the runs,
// both prerolled with their plugins loaded first (target: at most 1.5).
//
// In the window (a private virtual X server): the player screen presented full screen while
// the same video plays; the figure is how many new pictures the window shows a second of the
// video (target: the file's rate, 25, which every picture shown gives), and the same a second
// of wall-clock time.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTable.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/services/MPMoviePlayerViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/window/DesktopWindow.h"
#include "testing/SampleVideos.h"
#include "testing/TemporaryFolder.h"
#include "testing/VirtualDisplay.h"

namespace {

using platform::ui::MPMoviePlayerController;
using Phase = MPMoviePlayerController::Phase;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const std::string& video() {
    static testing_support::TemporaryFolder folder;
    static const std::string path = [] {
        std::string file = folder / "720p.mp4";
        return testing_support::makeSampleVideo(file, 1280, 720, 10) ? file : std::string();
    }();
    return path;
}

// GStreamer alone: playbin into fake sinks, in real time, to the end. CPU seconds. When
// `start` is given, the pipeline is prerolled first and plays once start() returns.
double decodeIntoFakeSinks(const std::string& file, const std::function<void()>& start = {}) {
    gst_init(nullptr, nullptr);
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(videoSink, "sync", TRUE, nullptr);
    g_object_set(audioSink, "sync", TRUE, nullptr);
    g_object_set(playbin, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);
    if (start) {
        gst_element_set_state(playbin, GST_STATE_PAUSED);
        gst_element_get_state(playbin, nullptr, nullptr, 30 * GST_SECOND);
        start();
    }
    const double begun = cpuSeconds();
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(playbin);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const double used = cpuSeconds() - begun;
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end) gst_message_unref(end);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(playbin);
    return ok ? used : -1;
}

// The variables that make this program one side's process (see SideProcess): the baseline's
// or the player's, with the file to play.
constexpr const char* kDecodeVariable = "PELMAR_VIDEOBENCH_DECODE";
constexpr const char* kPlayVariable = "PELMAR_VIDEOBENCH_PLAY";

// Says "ready" and waits for the byte that lets it play (standard input).
void readyThenWait() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1) std::exit(1);
}

// The player, headless, prerolled (its first picture shown, paused), then once start() returns
// played to the end. CPU seconds of this process from play() on; pictures shown.
double playThroughThePlayer(const std::string& file, std::uint64_t* pictures,
                            const std::function<void()>& start) {
    auto player = MPMoviePlayerController::create("file://" + file);
    player->view()->setFrame(platform::ui::Rect(0, 0, 320, 480));
    player->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
    player->prepareToPlay();
    auto& loop = platform::RunLoop::main();
    loop.runUntil([&] { return player->phase() != Phase::Loading; }, 30);
    start();
    const double begun = cpuSeconds();
    player->play();
    const bool ended = loop.runUntil(
        [&] { return player->phase() == Phase::Ended || player->phase() == Phase::Failed; }, 60);
    const double used = cpuSeconds() - begun;
    *pictures = player->picturesShown();
    return ended && player->phase() == Phase::Ended ? used : -1;
}

// The baseline's process: prerolls the file (its plugins loaded), says "ready", waits, then
// plays and writes its CPU seconds.
int runAsDecodingProcess(const char* file) {
    const double used = decodeIntoFakeSinks(file, readyThenWait);
    std::printf("%.6f 0\n", used);
    return used < 0 ? 1 : 0;
}

// The player's process: the media library and GStreamer's plugins loaded by a player made and
// prerolled once before, then as the baseline's, with the pictures shown after its CPU seconds.
int runAsPlayerProcess(const char* file) {
    {
        auto player = MPMoviePlayerController::create(std::string("file://") + file);
        player->prepareToPlay();
        platform::RunLoop::main().runUntil(
            [&] { return player->phase() != Phase::Loading && player->phase() != Phase::Idle; },
            30);
        player->stop();
    }
    std::uint64_t pictures = 0;
    const double used = playThroughThePlayer(file, &pictures, readyThenWait);
    std::printf("%.6f %llu\n", used, static_cast<unsigned long long>(pictures));
    return used < 0 ? 1 : 0;
}

// One side in a process of its own (this program run again), both sides played at the same
// time, so whatever else the machine is doing weighs on both alike, and neither meets what the
// other benchmark left in this process (the window, whose loop renders the screen after every
// turn that did something).
class SideProcess {
  public:
    SideProcess(const char* variable, const std::string& file) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry = *e;
            if (!entry.starts_with(kDecodeVariable) && !entry.starts_with(kPlayVariable))
                environment.emplace_back(entry);
        }
        environment.push_back(std::string(variable) + "=" + file);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char* argv[] = {program, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        go_ = toChild[1];
        output_ = ::fdopen(fromChild[0], "r");
    }
    ~SideProcess() {
        if (go_ >= 0) ::close(go_);
        if (output_) std::fclose(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SideProcess(const SideProcess&) = delete;
    SideProcess& operator=(const SideProcess&) = delete;

    // Waits for it to be prerolled; false when it failed.
    bool ready() { return pid_ > 0 && output_ && line() == "ready"; }
    // Lets it play (a process that is gone then reports nothing in finish()).
    void start() {
        const char go = 'g';
        [[maybe_unused]] const auto written = ::write(go_, &go, 1);
    }
    // Its CPU seconds once it reached the end, negative when it did not; the pictures shown.
    double finish(std::uint64_t* pictures = nullptr) {
        const std::string reported = line();
        int status = 0;
        const bool exited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        double used = -1;
        unsigned long long shown = 0;
        if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(reported.c_str(), "%lf %llu", &used, &shown) != 2)
            return -1;
        if (pictures) *pictures = shown;
        return used;
    }

  private:
    std::string line() {
        char text[64];
        if (!std::fgets(text, sizeof text, output_)) return {};
        std::string read = text;
        while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
        return read;
    }

    pid_t pid_ = -1;
    int go_ = -1;
    std::FILE* output_ = nullptr;
};

void BM_PlayerAgainstDecoding(benchmark::State& state) {
    if (video().empty()) {
        state.SkipWithError("the sample video cannot be made");
        return;
    }
    double player = 0, gstreamer = 0;
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        SideProcess baseline(kDecodeVariable, video());
        SideProcess ours(kPlayVariable, video());
        if (!baseline.ready() || !ours.ready()) {
            state.SkipWithError("a side's process did not start");
            return;
        }
        baseline.start();
        ours.start();
        player = ours.finish(&pictures);
        gstreamer = baseline.finish();
        if (player < 0 || gstreamer < 0) {
            state.SkipWithError("a run did not reach the end");
            return;
        }
    }
    state.counters["ratio"] = player / gstreamer;
    state.counters["playerCpu"] = player;
    state.counters["gstreamerCpu"] = gstreamer;
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_PlayerAgainstDecoding)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// One private X server and one window for the whole process, made at the first run and kept
// to its end: the window is one per process, and a server stopped under it ends the process (the
// window system's connection to it is lost), so every repetition plays in the same window.
struct WindowScene {
    testing::VirtualDisplay display;
    platform::window::DesktopWindow* window = nullptr;
    std::shared_ptr<platform::ui::UIWindow> key;
    std::shared_ptr<platform::ui::UIViewController> root;
    std::string error;
};

WindowScene& windowScene() {
    static WindowScene* scene = [] {
        auto* s = new WindowScene;  // kept to the end of the process with its server
        if (!s->display.start("1280x1400x24", 20, &s->error)) {
            s->error = "no virtual display: " + s->error;
            return s;
        }
        setenv("DISPLAY", s->display.name().c_str(), 1);
        s->window = platform::window::DesktopWindow::open(&s->error);
        if (!s->window) {
            s->error = "no window: " + s->error;
            return s;
        }
        s->key = platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
        s->root = platform::ui::UIViewController::create();
        s->key->setRootViewController(s->root);
        s->key->makeKeyAndVisible();
        platform::RunLoop::main().runUntil([&] { return s->window->isShowing(); }, 20);
        return s;
    }();
    return *scene;
}

void BM_WindowFrameRate(benchmark::State& state) {
    if (video().empty()) {
        state.SkipWithError("the sample video cannot be made");
        return;
    }
    WindowScene& scene = windowScene();
    if (!scene.window) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    double rate = 0, wallRate = 0;
    for (auto _ : state) {
        auto screen =
            std::make_shared<platform::ui::MPMoviePlayerViewController>("file://" + video());
        screen->moviePlayer()->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
        screen->moviePlayer()->play();
        scene.root->presentViewController(screen, false);
        auto& loop = platform::RunLoop::main();
        loop.runUntil([&] { return screen->moviePlayer()->currentPlaybackTime() > 1; }, 30);
        const std::uint64_t frames = scene.window->frameCount();
        const double start = wallSeconds();
        const double from = screen->moviePlayer()->currentPlaybackTime();
        loop.runUntil([&] { return screen->moviePlayer()->currentPlaybackTime() > 8; }, 30);
        const double shown = static_cast<double>(scene.window->frameCount() - frames);
        // Per second of the video between the two pictures: every picture shown gives the
        // file's rate whatever the wall clock did around the two readings.
        rate = shown / (screen->moviePlayer()->currentPlaybackTime() - from);
        wallRate = shown / (wallSeconds() - start);
        screen->moviePlayer()->done();
        scene.root->dismissViewControllerAnimated(false);
        loop.runUntil([&] { return !scene.root->presentedViewController(); }, 5);
    }
    state.counters["framesPerSecond"] = rate;
    state.counters["framesPerWallSecond"] = wallRate;
}
BENCHMARK(BM_WindowFrameRate)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

const bench::Table kTable{
    {},
    {
        {"Video", "10 s 1280x720 through the player headless / GStreamer into fake sinks, CPU",
         "BM_PlayerAgainstDecoding", "ratio", 1, "x", 1.5, std::nullopt},
        {"Video", "  pictures that reached the player's view (of 250)", "BM_PlayerAgainstDecoding",
         "pictures", 1, "", std::nullopt, std::nullopt},
        {"Video", "pictures the window shows a second of the 25 fps video as it plays",
         "BM_WindowFrameRate", "framesPerSecond", 1, "/s", std::nullopt, 25.0},
        {"Video", "  the same a second of wall-clock time", "BM_WindowFrameRate",
         "framesPerWallSecond", 1, "/s", std::nullopt, std::nullopt},
    }};

int main(int argc, char** argv) {
    if (const char* file = std::getenv(kDecodeVariable)) return runAsDecodingProcess(file);
    if (const char* file = std::getenv(kPlayVariable)) return runAsPlayerProcess(file);
    return bench::runAndReport(argc, argv, kTable);
}
