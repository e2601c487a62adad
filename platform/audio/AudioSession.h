#pragma once
// AudioSession: the process's audio session. It keeps what the app asked of the platform's
// session (category, speaker override, active), reports interruptions to the listener given at
// initialisation, and holds the device the audio queues use. Without a device installed the
// queues use a NullAudioDevice. Every queue looks up the device when it starts, so a device
// installed later is used by the next start.
//
// Thread-safe. The interruption listener runs on the thread that reports the interruption.

#include <functional>
#include <memory>

#include "platform/audio/AudioStatus.h"

namespace platform::audio {

class AudioDevice;

class AudioSession {
  public:
    enum class Category { SoloAmbient, Ambient, MediaPlayback, RecordAudio, PlayAndRecord };
    enum InterruptionState : int { EndInterruption = 0, BeginInterruption = 1 };
    using InterruptionListener = std::function<void(InterruptionState)>;

    static AudioSession& shared();

    // Once per process; a second call answers kStatusAlreadyInitialized and keeps the first
    // listener.
    Status initialize(InterruptionListener listener);
    bool isInitialized() const;

    // These need initialize() first (kStatusNotInitialized otherwise).
    Status setCategory(Category category);
    Status setOverrideCategoryDefaultToSpeaker(bool toSpeaker);
    Status setActive(bool active);
    Category category() const;
    bool defaultsToSpeaker() const;
    bool isActive() const;

    // Reports an interruption (another app took the audio, a call came in) to the listener.
    void reportInterruption(InterruptionState state);

    // nullptr goes back to the NullAudioDevice.
    void setDevice(std::shared_ptr<AudioDevice> device);
    std::shared_ptr<AudioDevice> device() const;

    // Back to the state of a fresh process (between tests).
    void reset();

  private:
    AudioSession();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
