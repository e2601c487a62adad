#pragma once
// VocenAQRecorder: records 8000 Hz mono 16-bit audio from the platform's input queue, passes it
// through the voice changer once one has been applied, and encodes it into AMR-NB
// storage-format frames. Each 0.1 s buffer's frames go, as one batch with their count, to the
// delivery method on the main thread (posted, never waited for).
//
// The input queue's callbacks run on the platform's audio thread; Setup, SetPitchChange,
// StartRecord and StopRecord run on the caller's thread. Once the voice changer exists every
// later recording goes through it with the last settings applied. Only one recorder records at
// a time in the kit.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Vocen/Audio/VocenCAStreamBasicDescription.h"

namespace platform::audio {
class AmrNbEncoder;
class AudioInputQueue;
class PitchShifter;
struct AudioQueueBuffer;
}  // namespace platform::audio

namespace vocen {

class VocenCRingBuffer;

class VocenAQRecorder {
  public:
    // The encoded frames of one buffer and how many frames they are.
    using DeliveryMethod = std::function<void(const std::vector<std::uint8_t>& frames, int count)>;

    static constexpr int kBufferCount = 3;
    static constexpr std::uint32_t kEncodeBufferSize = 1024;
    static constexpr std::uint32_t kPitchRingSize = 10240;
    static constexpr int kPitchScratchSamples = 2048;

    VocenAQRecorder();
    ~VocenAQRecorder();
    VocenAQRecorder(const VocenAQRecorder&) = delete;
    VocenAQRecorder& operator=(const VocenAQRecorder&) = delete;

    // Makes the input queue and its buffers once; false when the platform refused.
    bool Setup(int mode, bool dtx);
    int SetPitchChange(int pitch, float tempo);
    // The method holds on to whatever it captures until StopRecord. An empty method records
    // without delivering.
    bool StartRecord(DeliveryMethod method);
    void StopRecord();
    bool IsRunning() const { return running_.load(); }
    bool IsSetUp() const { return setUp_; }

    // What the last SetPitchChange applied.
    int LastPitch() const { return lastPitch_; }
    int LastTempo() const { return lastTempo_; }
    bool HasPitchChange() const;

  private:
    void HandleInput(platform::audio::AudioInputQueue& queue,
                     platform::audio::AudioQueueBuffer* buffer, std::uint32_t packets);
    void Encode(const std::uint8_t* bytes, std::uint32_t size);

    mutable std::mutex pitchMutex_;  // the voice changer between the caller and the audio thread
    std::unique_ptr<platform::audio::PitchShifter> soundTouch_;
    std::unique_ptr<VocenCRingBuffer> pitchRing_;
    bool dtx_ = false;
    int lastPitch_ = 0;
    int lastTempo_ = 0;
    bool setUp_ = false;
    DeliveryMethod method_;
    std::unique_ptr<platform::audio::AmrNbEncoder> encoder_;
    int mode_ = 0;
    std::vector<std::uint8_t> encodeBuffer_;
    std::unique_ptr<platform::audio::AudioInputQueue> queue_;
    platform::audio::AudioQueueBuffer* buffers_[kBufferCount] = {};
    VocenCAStreamBasicDescription format_;
    std::atomic<bool> running_{false};
    std::vector<std::int16_t> pitchScratch_;
};

}  // namespace vocen
