#include "platform/audio/NullAudioDevice.h"

#include "platform/audio/AudioStreamBasicDescription.h"

namespace platform::audio {

Status NullAudioDevice::openInput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    return kStatusOK;
}

std::size_t NullAudioDevice::read(std::uint8_t*, std::size_t) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return interrupted_; });
    return 0;
}

void NullAudioDevice::interruptInput() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

void NullAudioDevice::closeInput() { interruptInput(); }

Status NullAudioDevice::openOutput(const AudioStreamBasicDescription& format) {
    return format.isSigned16BitPCM() ? kStatusOK : kStatusUnsupportedFormat;
}

void NullAudioDevice::write(const std::uint8_t*, std::size_t) {}

void NullAudioDevice::closeOutput() {}

}  // namespace platform::audio
