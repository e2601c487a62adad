#pragma once
// Status codes of the audio layer. 0 is success; failures are negative numbers or four-character
// codes, the way the callers print them ("'fmt?'" reads better in a log than a number).

#include <cstdint>

namespace platform::audio {

using Status = std::int32_t;

constexpr Status fourCC(const char (&code)[5]) {
    return static_cast<Status>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

constexpr Status kStatusOK = 0;
// A null or out-of-range argument (a buffer of another queue, a size of 0).
constexpr Status kStatusParam = -50;
// The stream format is not one the queues can carry (only packed linear PCM is).
constexpr Status kStatusUnsupportedFormat = fourCC("fmt?");
// The device refused to open for capture or playback.
constexpr Status kStatusDeviceError = fourCC("dev!");
// The session was already initialised.
constexpr Status kStatusAlreadyInitialized = fourCC("init");
// The session has not been initialised.
constexpr Status kStatusNotInitialized = fourCC("!ini");

}  // namespace platform::audio
