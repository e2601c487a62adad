#pragma once
// AudioDevice: where the audio queues capture from and play to. The session holds the device in
// use (a NullAudioDevice unless one is installed); tests install a FileAudioDevice.
//
// Capture: read() blocks until audio is available, like a microphone, and returns 0 only once
// interruptInput() has been called (from any thread) or the input is closed. Playback: write()
// takes the PCM of one buffer as it starts to sound and must not block for long, because the
// output queue calls it on its owner's run loop.

#include <cstddef>
#include <cstdint>

#include "platform/audio/AudioStatus.h"

namespace platform::audio {

struct AudioStreamBasicDescription;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    virtual Status openInput(const AudioStreamBasicDescription& format) = 0;
    virtual std::size_t read(std::uint8_t* destination, std::size_t size) = 0;
    // Thread-safe: ends a read() that is waiting; reads return 0 until the next openInput().
    virtual void interruptInput() = 0;
    virtual void closeInput() = 0;

    virtual Status openOutput(const AudioStreamBasicDescription& format) = 0;
    virtual void write(const std::uint8_t* source, std::size_t size) = 0;
    virtual void closeOutput() = 0;
};

}  // namespace platform::audio
