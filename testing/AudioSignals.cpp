#include "testing/AudioSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace testing_support {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

Pcm voicedTone(double fundamentalHz, double seconds, int sampleRate, double amplitude) {
    auto count = static_cast<std::size_t>(seconds * sampleRate);
    Pcm out(count);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        double f = fundamentalHz * (1.0 + 0.01 * std::sin(2 * kPi * 5 * t));
        phase += 2 * kPi * f / sampleRate;
        double v = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase) +
                   0.12 * std::sin(4 * phase);
        out[i] = static_cast<std::int16_t>(std::lround(amplitude * v / 1.87));
    }
    return out;
}

Pcm sineTone(double hz, double seconds, int sampleRate, double amplitude) {
    auto count = static_cast<std::size_t>(seconds * sampleRate);
    Pcm out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / sampleRate)));
    }
    return out;
}

std::vector<std::uint8_t> pcmBytes(const Pcm& samples) {
    std::vector<std::uint8_t> out(samples.size() * 2);
    if (!out.empty()) std::memcpy(out.data(), samples.data(), out.size());  // no null pointers
    return out;
}

Pcm pcmFromBytes(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    if (offset > bytes.size()) return {};
    Pcm out((bytes.size() - offset) / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size() * 2);
    return out;
}

bool writeWav(const std::string& path, const Pcm& samples, int sampleRate) {
    std::ofstream out(path, std::ios::binary);
    auto le32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [&out](std::uint16_t v) {
        out.put(static_cast<char>(v));
        out.put(static_cast<char>(v >> 8));
    };
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    le32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    le32(16);
    le16(1);
    le16(1);
    le32(static_cast<std::uint32_t>(sampleRate));
    le32(static_cast<std::uint32_t>(sampleRate * 2));
    le16(2);
    le16(16);
    out.write("data", 4);
    le32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return static_cast<bool>(out);
}

double rms(const Pcm& samples, std::size_t begin, std::size_t end) {
    end = std::min(end, samples.size());
    if (begin >= end) return 0;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

double dominantFrequency(const Pcm& samples, int sampleRate, double lowHz, double highHz,
                         std::size_t begin, std::size_t end) {
    end = std::min(end, samples.size());
    double best = 0;
    double bestPower = -1;
    for (double f = lowHz; f <= highHz; f += 1.0) {
        // Goertzel: the power of one frequency without a whole transform.
        double coeff = 2 * std::cos(2 * kPi * f / sampleRate);
        double s1 = 0, s2 = 0;
        for (std::size_t i = begin; i < end; ++i) {
            double s = samples[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace testing_support
