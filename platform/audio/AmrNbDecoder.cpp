#include "platform/audio/AmrNbDecoder.h"

#include <opencore-amrnb/interf_dec.h>

namespace platform::audio {

std::unique_ptr<AmrNbDecoder> AmrNbDecoder::create() {
    void* state = Decoder_Interface_init();
    if (!state) return nullptr;
    return std::unique_ptr<AmrNbDecoder>(new AmrNbDecoder(state));
}

AmrNbDecoder::~AmrNbDecoder() { Decoder_Interface_exit(state_); }

void AmrNbDecoder::decode(const std::uint8_t* frame, std::int16_t* samples) {
    Decoder_Interface_Decode(state_, frame, samples, 0);
}

int AmrNbDecoder::frameLength(std::uint8_t tocByte) {
    static constexpr int kPayload[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 6, 5, 5, 0, 0, 0, 0};
    return kPayload[(tocByte >> 3) & 0x0F] + 1;
}

}  // namespace platform::audio
