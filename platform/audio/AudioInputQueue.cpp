#include "platform/audio/AudioInputQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamBasicDescription.h"

namespace platform::audio {

struct AudioInputQueue::Impl {
    AudioStreamBasicDescription format;
    InputHandler handler;
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<AudioQueueBuffer*> pending;
    bool running = false;
    std::shared_ptr<AudioDevice> device;
    std::thread thread;

    void loop(AudioInputQueue& queue);
    void joinThread() {
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
};

AudioInputQueue::AudioInputQueue() : impl_(std::make_unique<Impl>()) {}

AudioInputQueue::~AudioInputQueue() {
    stop();
    if (impl_->thread.joinable()) {
        // Destroyed from inside its own handler: the thread only has to leave its loop.
        if (impl_->thread.get_id() == std::this_thread::get_id()) {
            impl_->thread.detach();
        } else {
            impl_->thread.join();
        }
    }
}

Status AudioInputQueue::create(const AudioStreamBasicDescription& format, InputHandler handler,
                               std::unique_ptr<AudioInputQueue>& queue) {
    if (!handler) return kStatusParam;
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    queue.reset(new AudioInputQueue());
    queue->impl_->format = format;
    queue->impl_->handler = std::move(handler);
    return kStatusOK;
}

Status AudioInputQueue::getFormat(AudioStreamBasicDescription& format) const {
    format = impl_->format;
    return kStatusOK;
}

Status AudioInputQueue::getMaximumOutputPacketSize(std::uint32_t& size) const {
    size = impl_->format.bytesPerPacket;
    return kStatusOK;
}

Status AudioInputQueue::allocateBuffer(std::uint32_t size, AudioQueueBuffer** buffer) {
    if (size == 0 || !buffer) return kStatusParam;
    auto made = std::make_unique<AudioQueueBuffer>();
    made->data.assign(size, 0);
    made->owner = this;
    *buffer = made.get();
    std::lock_guard lock(impl_->mutex);
    impl_->buffers.push_back(std::move(made));
    return kStatusOK;
}

Status AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer) {
    if (!buffer || buffer->owner != this) return kStatusParam;
    std::lock_guard lock(impl_->mutex);
    if (std::find(impl_->pending.begin(), impl_->pending.end(), buffer) != impl_->pending.end()) {
        return kStatusParam;
    }
    impl_->pending.push_back(buffer);
    impl_->wake.notify_all();
    return kStatusOK;
}

Status AudioInputQueue::start() {
    std::unique_lock lock(impl_->mutex);
    if (impl_->running) return kStatusOK;
    lock.unlock();
    // A thread that ended inside its own handler's stop() is still to be joined.
    impl_->joinThread();
    auto device = AudioSession::shared().device();
    Status status = device->openInput(impl_->format);
    if (status != kStatusOK) return status;
    lock.lock();
    impl_->device = std::move(device);
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->loop(*this); });
    return kStatusOK;
}

void AudioInputQueue::Impl::loop(AudioInputQueue& queue) {
    std::unique_lock lock(mutex);
    std::shared_ptr<AudioDevice> source = device;
    const std::uint32_t frameBytes = format.bytesPerFrame;
    while (true) {
        wake.wait(lock, [this] { return !running || !pending.empty(); });
        if (!running) break;
        AudioQueueBuffer* buffer = pending.front();
        pending.pop_front();
        lock.unlock();
        std::size_t wanted = buffer->capacity() - buffer->capacity() % frameBytes;
        std::size_t got = source->read(buffer->data.data(), wanted);
        lock.lock();
        if (!running) break;
        if (got == 0) {
            // The device gave up without being stopped: keep the buffer and wait for stop().
            pending.push_front(buffer);
            wake.wait(lock, [this] { return !running; });
            break;
        }
        lock.unlock();
        buffer->byteSize = static_cast<std::uint32_t>(got);
        buffer->packetDescriptionCount = 0;
        handler(queue, buffer, static_cast<std::uint32_t>(got / format.bytesPerPacket));
        lock.lock();
    }
    pending.clear();
}

Status AudioInputQueue::stop() {
    std::shared_ptr<AudioDevice> device;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running) return kStatusOK;
        impl_->running = false;
        device = impl_->device;
        impl_->wake.notify_all();
    }
    device->interruptInput();
    impl_->joinThread();
    device->closeInput();
    std::lock_guard lock(impl_->mutex);
    impl_->pending.clear();
    return kStatusOK;
}

bool AudioInputQueue::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

}  // namespace platform::audio
