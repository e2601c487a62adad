#include "platform/audio/AudioOutputQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/foundation/RunLoop.h"

namespace platform::audio {

struct AudioOutputQueue::Impl : std::enable_shared_from_this<Impl> {
    AudioOutputQueue* queue = nullptr;
    AudioStreamBasicDescription format;
    OutputHandler handler;
    std::vector<IsRunningListener> listeners;
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;
    RunLoop* loop = nullptr;

    std::deque<AudioQueueBuffer*> pending;
    AudioQueueBuffer* current = nullptr;
    std::shared_ptr<Timer> timer;
    std::shared_ptr<AudioDevice> device;
    bool running = false;
    bool stopping = false;
    // While listeners hear of a change, the running state that change was about: a start and a
    // stop in quick succession are then reported as two changes, not as two stops.
    std::optional<bool> reporting;
    float volume = 1.0f;
    std::vector<std::uint8_t> scaled;

    void playNext();
    void finished();
    void endPlaying();
    void reportRunningChange();
};

void AudioOutputQueue::Impl::playNext() {
    if (!running || current || pending.empty()) return;
    current = pending.front();
    pending.pop_front();
    const std::uint8_t* bytes = current->data.data();
    if (volume < 1.0f) {
        scaled.assign(bytes, bytes + current->byteSize);
        for (std::size_t i = 0; i + 1 < scaled.size(); i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, &scaled[i], 2);
            sample = static_cast<std::int16_t>(std::lround(sample * volume));
            std::memcpy(&scaled[i], &sample, 2);
        }
        bytes = scaled.data();
    }
    device->write(bytes, current->byteSize);
    double seconds = current->byteSize / static_cast<double>(format.bytesPerFrame) / format.sampleRate;
    std::weak_ptr<Impl> weak = weak_from_this();
    timer = Timer::create(seconds, false, [weak](Timer&) {
        if (auto self = weak.lock()) self->finished();
    });
    loop->addTimer(timer);
}

void AudioOutputQueue::Impl::finished() {
    AudioQueueBuffer* done = current;
    current = nullptr;
    timer.reset();
    playNext();
    // Keep this state alive through the handler: it may destroy the queue.
    auto keep = shared_from_this();
    if (done) handler(*queue, done);
    if (stopping && running && !current && pending.empty()) endPlaying();
}

void AudioOutputQueue::Impl::endPlaying() {
    if (timer) timer->invalidate();
    timer.reset();
    current = nullptr;
    pending.clear();
    running = false;
    stopping = false;
    if (device) device->closeOutput();
    device.reset();
    reportRunningChange();
}

void AudioOutputQueue::Impl::reportRunningChange() {
    std::weak_ptr<Impl> weak = weak_from_this();
    loop->post([weak, state = running] {
        auto self = weak.lock();
        if (!self) return;
        auto listeners = self->listeners;
        auto previous = self->reporting;
        self->reporting = state;
        for (auto& listener : listeners) listener(*self->queue);
        self->reporting = previous;
    });
}

AudioOutputQueue::AudioOutputQueue() : impl_(std::make_shared<Impl>()) {}

AudioOutputQueue::~AudioOutputQueue() {
    if (impl_->timer) impl_->timer->invalidate();
    if (impl_->device) impl_->device->closeOutput();
}

Status AudioOutputQueue::create(const AudioStreamBasicDescription& format, OutputHandler handler,
                                std::unique_ptr<AudioOutputQueue>& queue) {
    if (!handler) return kStatusParam;
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    queue.reset(new AudioOutputQueue());
    Impl& d = *queue->impl_;
    d.queue = queue.get();
    d.format = format;
    d.handler = std::move(handler);
    d.loop = &RunLoop::current();
    return kStatusOK;
}

Status AudioOutputQueue::allocateBuffer(std::uint32_t size, AudioQueueBuffer** buffer) {
    if (size == 0 || !buffer) return kStatusParam;
    auto made = std::make_unique<AudioQueueBuffer>();
    made->data.assign(size, 0);
    made->owner = this;
    *buffer = made.get();
    impl_->buffers.push_back(std::move(made));
    return kStatusOK;
}

Status AudioOutputQueue::enqueueBuffer(AudioQueueBuffer* buffer) {
    Impl& d = *impl_;
    if (!buffer || buffer->owner != this || buffer->byteSize > buffer->capacity() ||
        buffer->byteSize % d.format.bytesPerFrame != 0 || buffer == d.current ||
        std::find(d.pending.begin(), d.pending.end(), buffer) != d.pending.end()) {
        return kStatusParam;
    }
    d.pending.push_back(buffer);
    d.playNext();
    return kStatusOK;
}

Status AudioOutputQueue::start() {
    Impl& d = *impl_;
    if (d.running) {
        d.stopping = false;
        return kStatusOK;
    }
    auto device = AudioSession::shared().device();
    Status status = device->openOutput(d.format);
    if (status != kStatusOK) return status;
    d.device = std::move(device);
    d.running = true;
    d.reportRunningChange();
    d.playNext();
    return kStatusOK;
}

Status AudioOutputQueue::stop(bool immediate) {
    Impl& d = *impl_;
    if (!d.running) return kStatusOK;
    if (immediate || (!d.current && d.pending.empty())) {
        d.endPlaying();
    } else {
        d.stopping = true;
    }
    return kStatusOK;
}

Status AudioOutputQueue::addIsRunningListener(IsRunningListener listener) {
    if (!listener) return kStatusParam;
    impl_->listeners.push_back(std::move(listener));
    return kStatusOK;
}

Status AudioOutputQueue::getIsRunning(bool& running) const {
    running = impl_->reporting.value_or(impl_->running);
    return kStatusOK;
}

Status AudioOutputQueue::setVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) return kStatusParam;
    impl_->volume = volume;
    return kStatusOK;
}

float AudioOutputQueue::volume() const { return impl_->volume; }

}  // namespace platform::audio
