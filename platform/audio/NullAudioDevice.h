#pragma once
// NullAudioDevice: the device of a machine without sound. Capture hears nothing (reads wait
// until interrupted); playback is discarded.

#include <condition_variable>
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
};

}  // namespace platform::audio
