#pragma once
// Test signals and measurements for the audio tests: tones as 16-bit PCM, WAV files, and the
// strength and dominant frequency of decoded audio.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioStreamBasicDescription.h"

namespace testing_support {

using Pcm = std::vector<std::int16_t>;

// A voiced tone: the fundamental with a few falling harmonics and a slow vibrato, which speech
// coders treat as speech where a pure sine can be taken for background noise.
Pcm voicedTone(double fundamentalHz, double seconds, int sampleRate = 8000, double amplitude = 8000);
Pcm sineTone(double hz, double seconds, int sampleRate = 8000, double amplitude = 8000);

std::vector<std::uint8_t> pcmBytes(const Pcm& samples);
Pcm pcmFromBytes(const std::vector<std::uint8_t>& bytes, std::size_t offset = 0);

// A mono 16-bit WAV file.
bool writeWav(const std::string& path, const Pcm& samples, int sampleRate = 8000);

double rms(const Pcm& samples, std::size_t begin = 0, std::size_t end = SIZE_MAX);
// The frequency between lowHz and highHz (1 Hz steps) with the most energy.
double dominantFrequency(const Pcm& samples, int sampleRate, double lowHz, double highHz,
                         std::size_t begin = 0, std::size_t end = SIZE_MAX);

// The format of those tones as the audio queues record and play them: 8 kHz mono 16-bit PCM.
inline platform::audio::AudioStreamBasicDescription pcm8k() {
    platform::audio::AudioStreamBasicDescription f;
    f.sampleRate = 8000;
    f.formatID = platform::audio::kFormatLinearPCM;
    f.formatFlags =
        platform::audio::kFormatFlagIsSignedInteger | platform::audio::kFormatFlagIsPacked;
    f.bytesPerPacket = f.bytesPerFrame = 2;
    f.framesPerPacket = f.channelsPerFrame = 1;
    f.bitsPerChannel = 16;
    return f;
}

}  // namespace testing_support
