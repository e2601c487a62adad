#include "platform/audio/AudioSession.h"

#include <mutex>

#include "platform/audio/NullAudioDevice.h"

namespace platform::audio {

struct AudioSession::Impl {
    mutable std::mutex mutex;
    bool initialized = false;
    InterruptionListener listener;
    Category category = Category::SoloAmbient;
    bool toSpeaker = false;
    bool active = false;
    std::shared_ptr<AudioDevice> device;
};

AudioSession::AudioSession() : impl_(std::make_unique<Impl>()) {}

AudioSession& AudioSession::shared() {
    static AudioSession* session = new AudioSession();  // lives as long as the audio threads
    return *session;
}

Status AudioSession::initialize(InterruptionListener listener) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->initialized) return kStatusAlreadyInitialized;
    impl_->initialized = true;
    impl_->listener = std::move(listener);
    return kStatusOK;
}

bool AudioSession::isInitialized() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->initialized;
}

Status AudioSession::setCategory(Category category) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialized) return kStatusNotInitialized;
    impl_->category = category;
    return kStatusOK;
}

Status AudioSession::setOverrideCategoryDefaultToSpeaker(bool toSpeaker) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialized) return kStatusNotInitialized;
    impl_->toSpeaker = toSpeaker;
    return kStatusOK;
}

Status AudioSession::setActive(bool active) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialized) return kStatusNotInitialized;
    impl_->active = active;
    return kStatusOK;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->category;
}

bool AudioSession::defaultsToSpeaker() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->toSpeaker;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->active;
}

void AudioSession::reportInterruption(InterruptionState state) {
    InterruptionListener listener;
    {
        std::lock_guard lock(impl_->mutex);
        listener = impl_->listener;
    }
    // Called outside the lock: the listener typically stops playback, which asks for the device.
    if (listener) listener(state);
}

void AudioSession::setDevice(std::shared_ptr<AudioDevice> device) {
    std::lock_guard lock(impl_->mutex);
    impl_->device = std::move(device);
}

std::shared_ptr<AudioDevice> AudioSession::device() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->device) impl_->device = std::make_shared<NullAudioDevice>();
    return impl_->device;
}

void AudioSession::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->initialized = false;
    impl_->listener = nullptr;
    impl_->category = Category::SoloAmbient;
    impl_->toSpeaker = false;
    impl_->active = false;
    impl_->device.reset();
}

}  // namespace platform::audio
