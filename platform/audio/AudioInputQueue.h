#pragma once
// AudioInputQueue: records from the session's device into buffers the caller allocates and
// enqueues. Once started, an audio thread of the queue's own (no run loop) fills each enqueued
// buffer in turn and hands it to the input handler; the handler enqueues it again to keep
// recording. Buffers not enqueued again are simply not filled.
//
// stop() ends the recording at once: what is not yet handed over is discarded, the enqueued
// buffers come back to the caller (enqueue them again before the next start), and when stop()
// returns no handler call is running or will run. Called from inside the handler, stop() cannot
// wait for itself: the handler in progress is the last one.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/AudioStatus.h"

namespace platform::audio {

struct AudioQueueBuffer;
struct AudioStreamBasicDescription;

class AudioInputQueue {
  public:
    using InputHandler =
        std::function<void(AudioInputQueue& queue, AudioQueueBuffer* buffer, std::uint32_t packets)>;

    // Only packed signed 16-bit linear PCM is accepted (kStatusUnsupportedFormat otherwise).
    static Status create(const AudioStreamBasicDescription& format, InputHandler handler,
                         std::unique_ptr<AudioInputQueue>& queue);
    ~AudioInputQueue();
    AudioInputQueue(const AudioInputQueue&) = delete;
    AudioInputQueue& operator=(const AudioInputQueue&) = delete;

    Status getFormat(AudioStreamBasicDescription& format) const;
    // The largest packet the queue can hand over, in bytes (with linear PCM, one frame).
    Status getMaximumOutputPacketSize(std::uint32_t& size) const;
    // The buffer stays the queue's; its capacity is size bytes.
    Status allocateBuffer(std::uint32_t size, AudioQueueBuffer** buffer);
    // Any thread. A buffer of another queue, or one already enqueued, is refused (kStatusParam).
    Status enqueueBuffer(AudioQueueBuffer* buffer);
    // Opens the session's device for capture and starts the audio thread.
    Status start();
    Status stop();
    bool isRunning() const;

  private:
    AudioInputQueue();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
