#pragma once
// NullAudioDevice: the device of a machine without sound. Capture hears silence at the real
// rate: a read gives a buffer of zero samples once the system clock (platform::Clock) has moved
// on by that buffer's length since the input opened, so a recording lasts as long as it is held
// (and tests, which drive a manual clock, record seconds of silence in microseconds). Reads
// return 0 once interrupted. Playback is discarded.
//
// With a manual clock the reading thread finds out that the clock moved only when it next looks,
// and a busy machine may keep it from looking for a while. Tests whose result depends on what
// has been recorded by a given moment wait with waitForInputCaughtUp() after moving the clock:
// it returns once a read is waiting for a buffer the clock has not yet made due, at which point
// every buffer due before has been handed to the queue's handler and the handler has returned.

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

    // Thread-safe test control: waits (in real time, at most timeoutSeconds) until capture has
    // caught up with the clock as described above. False when no read comes to wait meanwhile
    // (input interrupted, or no buffer enqueued).
    bool waitForInputCaughtUp(double timeoutSeconds);

  private:
    // What the clock has made due since the input opened, in bytes.
    std::uint64_t dueBytes() const;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable waiting_;  // a read has begun to wait for its buffer
    bool interrupted_ = false;
    double bytesPerSecond_ = 0;
    std::uint32_t bytesPerFrame_ = 1;
    double openedAt_ = 0;
    std::uint64_t delivered_ = 0;
    std::size_t waitingFor_ = 0;  // the size of the read that waits for its buffer, 0 for none
};

}  // namespace platform::audio
