#include "platform/audio/AmrNbEncoder.h"

#include <opencore-amrnb/interf_enc.h>

namespace platform::audio {

std::unique_ptr<AmrNbEncoder> AmrNbEncoder::create(bool dtx) {
    void* state = Encoder_Interface_init(dtx ? 1 : 0);
    if (!state) return nullptr;
    return std::unique_ptr<AmrNbEncoder>(new AmrNbEncoder(state));
}

AmrNbEncoder::~AmrNbEncoder() { Encoder_Interface_exit(state_); }

int AmrNbEncoder::encode(int mode, const std::int16_t* samples, std::uint8_t* out) {
    if (mode < MR475 || mode > MR122 || !samples || !out) return -1;
    return Encoder_Interface_Encode(state_, static_cast<Mode>(mode), samples, out, 0);
}

}  // namespace platform::audio
