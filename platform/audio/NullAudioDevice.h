#pragma once
// NullAudioDevice: the device of a machine without sound. Capture hears silence at the real
// rate: a read gives a buffer of zero samples once the system clock (platform::Clock) has moved
// on by that buffer's length since the input opened, so a recording lasts as long as it is held
// (and tests, which drive a manual clock, record seconds of silence in microseconds). Reads
// return 0 once interrupted. Playback is discarded.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

class NullAudioDevice : public AudioDevice {
  public:
    Status openInput(const AudioStreamBasicDescription& format) override;
    std::size_t read(std::uint8_t* destination, std::size_t size) override;
    void interruptInput() override;
    void closeInput() override;

    Status openOutput(const AudioStreamBasicDescription& format) override;
    void write(const std::uint8_t* source, std::size_t size) override;
    void closeOutput() override;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    double bytesPerSecond_ = 0;
    std::uint32_t bytesPerFrame_ = 1;
    double openedAt_ = 0;
    std::uint64_t delivered_ = 0;
};

}  // namespace platform::audio
