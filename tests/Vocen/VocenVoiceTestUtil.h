#pragma once
// Shared by the kit's voice tests: AMR files made from test tones, the PCM a file device
// played, and a playback listener that writes down what it hears.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenPlaybackDelegate.h"
#include "platform/audio/AmrNbEncoder.h"
#include "platform/foundation/Clock.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"

namespace vocentest {

// The tone as AMR-NB storage-format frames at 4.75 kbit/s with DTX, as the recorder encodes.
inline std::vector<std::uint8_t> amrFrames(const testing_support::Pcm& samples) {
    auto encoder = platform::audio::AmrNbEncoder::create(true);
    std::vector<std::uint8_t> out;
    std::uint8_t frame[platform::audio::AmrNbEncoder::kMaxFrameBytes];
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160) {
        int n = encoder->encode(0, samples.data() + at, frame);
        out.insert(out.end(), frame, frame + n);
    }
    return out;
}

inline std::string writeAmrFile(const std::string& path, const testing_support::Pcm& samples) {
    auto frames = amrFrames(samples);
    testing_support::TemporaryFolder::writeFile(path, std::string(frames.begin(), frames.end()));
    return path;
}

// The samples of a WAV file written by a FileAudioDevice (after the device is gone).
inline testing_support::Pcm wavSamples(const std::string& path) {
    std::string file = testing_support::TemporaryFolder::readFile(path);
    if (file.size() < 44) return {};
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    return testing_support::pcmFromBytes(bytes, 44);
}

// Writes down every playback event with the clock's time.
class RecordingPlaybackListener : public vocen::VocenPlaybackDelegate {
  public:
    struct Event {
        std::string what;
        float milliseconds = 0;
        double at = 0;
    };
    void onPlayStart() override { events.push_back({"start", 0, platform::Clock::now()}); }
    void onPlaying(float ms) override { events.push_back({"playing", ms, platform::Clock::now()}); }
    void onPlayStop() override { events.push_back({"stop", 0, platform::Clock::now()}); }
    void onError() override { events.push_back({"error", 0, platform::Clock::now()}); }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.what);
        return out;
    }
    // The positions told, in order.
    std::vector<float> positions() const {
        std::vector<float> out;
        for (const auto& e : events)
            if (e.what == "playing") out.push_back(e.milliseconds);
        return out;
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e.what == what;
        return n;
    }
    std::vector<Event> events;
};

}  // namespace vocentest
