#pragma once
// The description of an audio stream, field for field the record the queues and the kit
// exchange (40 bytes: a 64-bit sample rate and eight 32-bit fields).

#include <cstdint>

#include "platform/audio/AudioStatus.h"

namespace platform::audio {

constexpr std::uint32_t kFormatLinearPCM = static_cast<std::uint32_t>(fourCC("lpcm"));
constexpr std::uint32_t kFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kFormatFlagIsBigEndian = 1u << 1;
constexpr std::uint32_t kFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kFormatFlagIsPacked = 1u << 3;

struct AudioStreamBasicDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    friend bool operator==(const AudioStreamBasicDescription&,
                           const AudioStreamBasicDescription&) = default;

    // Packed, little-endian, signed 16-bit linear PCM: what the queues and devices carry.
    bool isSigned16BitPCM() const {
        return formatID == kFormatLinearPCM && (formatFlags & kFormatFlagIsFloat) == 0 &&
               (formatFlags & kFormatFlagIsBigEndian) == 0 &&
               (formatFlags & kFormatFlagIsSignedInteger) != 0 && bitsPerChannel == 16 &&
               channelsPerFrame >= 1 && bytesPerFrame == 2 * channelsPerFrame &&
               framesPerPacket == 1 && bytesPerPacket == bytesPerFrame && sampleRate > 0;
    }
};

static_assert(sizeof(AudioStreamBasicDescription) == 40);

}  // namespace platform::audio
