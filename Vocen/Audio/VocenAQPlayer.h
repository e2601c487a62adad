#pragma once
// VocenAQPlayer: plays a stream of AMR-NB storage-format frames. It pulls the bytes from its
// data source 256 at a time, keeps them in a ring, decodes them to 8000 Hz mono 16-bit PCM and
// feeds the platform's output queue. While data is late it plays silence; once the source
// reports the end, everything pulled is decoded and the buffers still queued have played, it
// asks its stop method (on the main thread) to stop it. Whenever the output queue stops, for
// whatever reason, it posts "playbackQueueStopped".
//
// The queue, and with it every pull from the data source, lives on the run loop of the thread
// that starts the player first (the main thread in the kit); use the player from that thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Vocen/Audio/VocenCAStreamBasicDescription.h"
#include "Vocen/Audio/VocenCRingBuffer.h"

namespace platform::audio {
class AmrNbDecoder;
class AudioOutputQueue;
struct AudioQueueBuffer;
}  // namespace platform::audio

namespace vocen {

class VocenAudioPlayerCallBack;

class VocenAQPlayer {
  public:
    static constexpr int kBufferCount = 3;
    static constexpr std::uint32_t kRingSize = 10240;
    static constexpr int kPullBytes = 256;
    static constexpr const char* kPlaybackQueueStopped = "playbackQueueStopped";

    explicit VocenAQPlayer(std::shared_ptr<VocenAudioPlayerCallBack> dataSource);
    ~VocenAQPlayer();
    VocenAQPlayer(const VocenAQPlayer&) = delete;
    VocenAQPlayer& operator=(const VocenAQPlayer&) = delete;

    // The platform's start status, -1 when no decoder can be made, or the status of the set-up
    // step that failed. resume keeps the decoded-frame count going.
    std::int32_t Start(bool resume, std::function<void()> stopMethod);
    std::int32_t Stop();
    bool IsRunning() const { return running_ != 0; }
    // AMR frames decoded since the last fresh start; the position in ms is this times 20.
    std::uint32_t DecodedFrameCount() const { return decodedFrames_; }
    // AMR frames whose sound has been played out since the last fresh start (each buffer counts
    // once it has sounded; decoding runs up to three buffers ahead of it).
    std::uint32_t PlayedFrameCount() const { return playedFrames_; }
    std::uint32_t PacketsPerBuffer() const { return packetsPerBuffer_; }

  private:
    std::int32_t SetUp();
    void BufferPlayed(platform::audio::AudioQueueBuffer* buffer);
    void HandleBuffer(platform::audio::AudioQueueBuffer* buffer);
    void AskToStop();
    int IndexOf(const platform::audio::AudioQueueBuffer* buffer) const;
    std::uint32_t Fill();
    void HandleIsRunning();

    std::shared_ptr<VocenAudioPlayerCallBack> dataSource_;
    bool endOfData_ = false;
    std::function<void()> stopMethod_;
    VocenCRingBuffer ring_;
    std::unique_ptr<platform::audio::AmrNbDecoder> decoder_;
    std::unique_ptr<platform::audio::AudioOutputQueue> queue_;
    platform::audio::AudioQueueBuffer* buffers_[kBufferCount] = {};
    VocenCAStreamBasicDescription format_;
    std::uint32_t packetsPerBuffer_ = 0;
    std::uint32_t running_ = 0;
    bool done_ = false;
    bool stopAsked_ = false;
    int buffersQueued_ = 0;  // filled buffers enqueued and not yet played
    std::uint32_t decodedFrames_ = 0;
    // Decoded frames each buffer holds while it is queued (its silence counts none).
    std::uint32_t bufferFrames_[kBufferCount] = {};
    std::uint32_t playedFrames_ = 0;
    bool stopping_ = false;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> pulled_;
};

}  // namespace vocen
