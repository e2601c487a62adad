#pragma once
// AudioOutputQueue: plays buffers the caller fills, in the order they are enqueued, through the
// session's device. Everything of the queue happens on the run loop of the thread that created
// it, and the queue must only be used from that thread.
//
// Playing is timed on platform::Clock: a buffer goes to the device when it starts to sound and
// is handed back to the output handler when its duration has passed (so a manual clock plays a
// minute of audio in microseconds). While nothing is enqueued the queue stays running and silent.
// stop(true) ends at once and drops what is enqueued; stop(false) ends after the last enqueued
// buffer. Every change of the running state is reported to the is-running listeners on the
// run loop afterwards, never from inside start() or stop(); inside a listener getIsRunning()
// answers the state that change was about.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/AudioStatus.h"

namespace platform::audio {

struct AudioQueueBuffer;
struct AudioStreamBasicDescription;

class AudioOutputQueue {
  public:
    using OutputHandler = std::function<void(AudioOutputQueue& queue, AudioQueueBuffer* buffer)>;
    using IsRunningListener = std::function<void(AudioOutputQueue& queue)>;

    // Only packed signed 16-bit linear PCM is accepted (kStatusUnsupportedFormat otherwise).
    static Status create(const AudioStreamBasicDescription& format, OutputHandler handler,
                         std::unique_ptr<AudioOutputQueue>& queue);
    ~AudioOutputQueue();
    AudioOutputQueue(const AudioOutputQueue&) = delete;
    AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

    Status allocateBuffer(std::uint32_t size, AudioQueueBuffer** buffer);
    // byteSize must not exceed the capacity and must hold whole frames.
    Status enqueueBuffer(AudioQueueBuffer* buffer);
    // Opens the session's device for playback.
    Status start();
    Status stop(bool immediate);

    Status addIsRunningListener(IsRunningListener listener);
    Status getIsRunning(bool& running) const;
    // 0 to 1; the samples are scaled on their way to the device.
    Status setVolume(float volume);
    float volume() const;

  private:
    AudioOutputQueue();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::audio
