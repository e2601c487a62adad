#pragma once
// AmrNbEncoder: AMR-NB speech encoding, 160 samples (20 ms at 8000 Hz) per frame, written in
// the storage format: each frame starts with its table-of-contents byte.

#include <cstdint>
#include <memory>

namespace platform::audio {

class AmrNbEncoder {
  public:
    static constexpr int kSamplesPerFrame = 160;
    static constexpr int kMaxFrameBytes = 32;

    // mode is 0 (4.75 kbit/s) to 7 (12.2 kbit/s). Null when the codec cannot be made.
    static std::unique_ptr<AmrNbEncoder> create(bool dtx);
    ~AmrNbEncoder();
    AmrNbEncoder(const AmrNbEncoder&) = delete;
    AmrNbEncoder& operator=(const AmrNbEncoder&) = delete;

    // Encodes kSamplesPerFrame samples into out (room for kMaxFrameBytes) and returns the
    // frame's length, or -1 for a mode out of range.
    int encode(int mode, const std::int16_t* samples, std::uint8_t* out);

  private:
    explicit AmrNbEncoder(void* state) : state_(state) {}
    void* state_;
};

}  // namespace platform::audio
