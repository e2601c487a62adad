// Voice recording: 20 s of speech-like audio through the kit's recorder with the voice changer
// on (pitch shift, then AMR-NB 4.75 kbit/s with DTX, frames delivered to the main thread), from
// a file device that delivers as fast as it is read; the figure is seconds of audio per second
// of wall time. The plain libraries doing the same work (SoundTouch with the same settings,
// opencore-amr's encoder frame by frame) are measured beside it.
#include <benchmark/benchmark.h>

#include <SoundTouch.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchTable.h"
#include "Vocen/Audio/VocenAQRecorder.h"
#include "Vocen/Audio/VocenWhineOption.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"

using platform::audio::AudioSession;
using platform::audio::FileAudioDevice;

namespace {

// Measures audio throughput for recording with and without pitch change, and for a hand-written
// chain of the bare libraries. The benchmarks share one synthesised tone: the recorder reads it
// through a WAV file, the library loop straight from memory. Each pass builds its recorder or
// codec afresh inside the timed loop, so setup counts as part of the cost. All report the same
// counter, which the table at the end picks up by name.
constexpr double kSeconds = 20;

struct Recording {
    // Members initialise in this order, so the folder exists before the path is formed, and the
    // samples are ready when the constructor writes them.
    testing_support::TemporaryFolder folder;
    testing_support::Pcm voice = testing_support::voicedTone(220, kSeconds);
    std::string path = folder / "voice.wav";
    Recording() { testing_support::writeWav(path, voice); }
};

// Built on the first call, which callers make ahead of their timed loop, so synthesis and file
// writing stay out of the figures.
Recording& recording() {
    static Recording* r = new Recording;
    return *r;
}

// A preset of 0 skips SetPitchChange altogether; other values pick a built-in option.
void record(benchmark::State& state, unsigned preset) {
    auto& r = recording();
    int frames = 0;
    for (auto _ : state) {
        auto device = std::make_shared<FileAudioDevice>(r.path, r.folder / "out.raw");
        AudioSession::shared().setDevice(device);
        vocen::VocenAQRecorder recorder;
        recorder.Setup(0, true);
        if (preset) {
            auto option = vocen::VocenWhineOption::builtInOption(preset);
            recorder.SetPitchChange(option->pitch, option->tempo);
        }
        frames = 0;
        // The callback adds to a local by reference, so that local is declared outside the loop
        // and outlives the recorder.
        recorder.StartRecord([&](const std::vector<std::uint8_t>&, int n) { frames += n; });
        // First the input has to run dry, then the main loop hands over the frames still queued;
        // counting before that would miss them.
        device->waitForInputStall(30);
        platform::RunLoop::main().runUntilIdle();
        recorder.StopRecord();
        // At 50 frames a second, 20 s gives 1000 frames; fewer than 800 marks the run as failed.
        if (frames < kSeconds * 50 * 0.8) state.SkipWithError("frames missing");
    }
    // kIsRate divides by elapsed time: 10 passes in 4 s are 200 s of audio, shown as 50.
    state.counters["realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_RecordVoiceChanged_Ours(benchmark::State& state) { record(state, 1); }
BENCHMARK(BM_RecordVoiceChanged_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordPlain_Ours(benchmark::State& state) { record(state, 0); }
BENCHMARK(BM_RecordPlain_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VoiceChangedEncode_Libraries(benchmark::State& state) {
    auto& r = recording();
    // Same preset as the voice-changed recording, which keeps the two figures comparable.
    auto option = vocen::VocenWhineOption::builtInOption(1);
    for (auto _ : state) {
        soundtouch::SoundTouch touch;
        touch.setChannels(1);
        touch.setSampleRate(8000);
        touch.setTempoChange(option->tempo);
        touch.setPitchSemiTones(static_cast<float>(option->pitch));
        touch.setRateChange(0);
        touch.setSetting(SETTING_USE_QUICKSEEK, 0);
        touch.setSetting(SETTING_USE_AA_FILTER, 1);
        void* encoder = Encoder_Interface_init(1);
        std::vector<float> in(800), out(800);
        // Carries the samples short of a full frame over to the next block.
        std::vector<std::int16_t> pending;
        unsigned char frame[32];
        int frames = 0;
        for (std::size_t at = 0; at + 800 <= r.voice.size(); at += 800) {
            for (int i = 0; i < 800; ++i) in[i] = r.voice[at + i] / 32768.0f;
            touch.putSamples(in.data(), 800);
            unsigned got;
            while ((got = touch.receiveSamples(out.data(), 800)) > 0)
                for (unsigned i = 0; i < got; ++i)
                    pending.push_back(static_cast<std::int16_t>(std::lround(out[i] * 32767.0f)));
            std::size_t used = 0;
            // A frame is 160 samples, 20 ms at 8000 Hz: with 370 pending, two are encoded and 50
            // stay.
            for (; used + 160 <= pending.size(); used += 160, ++frames)
                Encoder_Interface_Encode(encoder, MR475, pending.data() + used, frame, 0);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
        Encoder_Interface_exit(encoder);
        benchmark::DoNotOptimize(frames);
    }
    state.counters["realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoiceChangedEncode_Libraries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Voice", "record with the voice changer, AMR-NB (x real time)",
         "BM_RecordVoiceChanged_Ours", "realtime", 1, "x", std::nullopt, 50.0},
        {"Voice", "record without voice changer, AMR-NB (x real time)", "BM_RecordPlain_Ours",
         "realtime", 1, "x", std::nullopt, std::nullopt},
        {"Voice", "SoundTouch + opencore-amr alone, same work (x real time)",
         "BM_VoiceChangedEncode_Libraries", "realtime", 1, "x", std::nullopt, std::nullopt},
    }});
