// The movie player. A 10 s 1280 x 720 video (H.264 and AAC in MP4, made by the sample video
// maker from GStreamer's test sources) is played to its end through the player, headless as
// the app plays it without a window (pictures into the player's view, sound to the silent
// device), and decoded by GStreamer's own playbin into fake sinks, both in real time; the
// figure is the ratio of the process's CPU time over the two runs (target: at most 1.5).
//
// In the window (a private virtual X server): the player screen presented full screen while
// the same video plays; the figure is how many new pictures a second the window shows (target:
// the file's rate, 25).
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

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

// GStreamer alone: playbin into fake sinks, in real time, to the end. CPU seconds.
double decodeIntoFakeSinks(const std::string& file) {
    gst_init(nullptr, nullptr);
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(videoSink, "sync", TRUE, nullptr);
    g_object_set(audioSink, "sync", TRUE, nullptr);
    g_object_set(playbin, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);
    const double start = cpuSeconds();
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(playbin);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const double used = cpuSeconds() - start;
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end) gst_message_unref(end);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(playbin);
    return ok ? used : -1;
}

// The player, headless, to the end. CPU seconds; pictures shown.
double playThroughThePlayer(const std::string& file, std::uint64_t* pictures) {
    auto player = MPMoviePlayerController::create("file://" + file);
    player->view()->setFrame(platform::ui::Rect(0, 0, 320, 480));
    player->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
    const double start = cpuSeconds();
    player->play();
    const bool ended = platform::RunLoop::main().runUntil(
        [&] { return player->phase() == Phase::Ended || player->phase() == Phase::Failed; }, 60);
    const double used = cpuSeconds() - start;
    *pictures = player->picturesShown();
    return ended && player->phase() == Phase::Ended ? used : -1;
}

void BM_PlayerAgainstDecoding(benchmark::State& state) {
    if (video().empty()) {
        state.SkipWithError("the sample video cannot be made");
        return;
    }
    double player = 0, gstreamer = 0;
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        gstreamer = decodeIntoFakeSinks(video());
        player = playThroughThePlayer(video(), &pictures);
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

void BM_WindowFrameRate(benchmark::State& state) {
    if (video().empty()) {
        state.SkipWithError("the sample video cannot be made");
        return;
    }
    testing::VirtualDisplay display;
    std::string error;
    if (!display.start("1280x1400x24", 20, &error)) {
        state.SkipWithError(("no virtual display: " + error).c_str());
        return;
    }
    setenv("DISPLAY", display.name().c_str(), 1);
    platform::window::DesktopWindow* window = platform::window::DesktopWindow::open(&error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    auto key = platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
    auto root = platform::ui::UIViewController::create();
    key->setRootViewController(root);
    key->makeKeyAndVisible();
    double rate = 0;
    for (auto _ : state) {
        auto screen =
            std::make_shared<platform::ui::MPMoviePlayerViewController>("file://" + video());
        screen->moviePlayer()->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
        screen->moviePlayer()->play();
        root->presentViewController(screen, false);
        auto& loop = platform::RunLoop::main();
        loop.runUntil([&] { return screen->moviePlayer()->currentPlaybackTime() > 1; }, 30);
        const std::uint64_t frames = window->frameCount();
        const double start = wallSeconds();
        loop.runUntil([&] { return screen->moviePlayer()->currentPlaybackTime() > 8; }, 30);
        rate = (window->frameCount() - frames) / (wallSeconds() - start);
        screen->moviePlayer()->done();
        root->dismissViewControllerAnimated(false);
    }
    state.counters["framesPerSecond"] = rate;
}
BENCHMARK(BM_WindowFrameRate)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Video", "10 s 1280x720 through the player headless / GStreamer into fake sinks, CPU",
         "BM_PlayerAgainstDecoding", "ratio", 1, "x", 1.5, std::nullopt},
        {"Video", "  pictures that reached the player's view (of 250)", "BM_PlayerAgainstDecoding",
         "pictures", 1, "", std::nullopt, std::nullopt},
        {"Video", "pictures a second the window shows while the 25 fps video plays",
         "BM_WindowFrameRate", "framesPerSecond", 1, "/s", std::nullopt, 25.0},
    }})
