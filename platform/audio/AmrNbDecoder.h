#pragma once
// AmrNbDecoder: decodes storage-format AMR-NB frames (table-of-contents byte first) into 160
// samples each. Frames without speech (comfort noise, no data) decode to background noise or
// silence, as the codec defines.

#include <cstdint>
#include <memory>

namespace platform::audio {

class AmrNbDecoder {
  public:
    static constexpr int kSamplesPerFrame = 160;

    // Null when the codec cannot be made.
    static std::unique_ptr<AmrNbDecoder> create();
    ~AmrNbDecoder();
    AmrNbDecoder(const AmrNbDecoder&) = delete;
    AmrNbDecoder& operator=(const AmrNbDecoder&) = delete;

    // The caller hands a whole frame (its length follows from the first byte; see frameLength).
    void decode(const std::uint8_t* frame, std::int16_t* samples);

    // Bytes of the frame that starts with this table-of-contents byte, header included.
    static int frameLength(std::uint8_t tocByte);

  private:
    explicit AmrNbDecoder(void* state) : state_(state) {}
    void* state_;
};

}  // namespace platform::audio
