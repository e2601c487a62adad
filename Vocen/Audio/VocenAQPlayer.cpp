#include "Vocen/Audio/VocenAQPlayer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Vocen/Audio/VocenAudioPlayerCallBack.h"
#include "Vocen/Audio/VocenCAX4CCString.h"
#include "Vocen/Audio/VocenCAXException.h"
#include "Vocen/VocenLog.h"
#include "platform/audio/AmrNbDecoder.h"
#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/AudioQueueBuffer.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

namespace vocen {

namespace {

using platform::audio::kStatusOK;
using platform::audio::Status;

constexpr std::uint32_t kFrameBytes = 320;     // 160 decoded samples
constexpr std::uint32_t kSilenceBytes = 1600;  // 0.1 s
constexpr std::uint32_t kMaxAmrFrame = 32;

void check(Status status, const char* operation) {
    if (status != kStatusOK) throw VocenCAXException(operation, status);
}

void printError(const VocenCAXException& e) {
    vocenLog(std::string("Error: ") + e.mOperation + " (" + VocenCAX4CCString(e.mStatus).str() +
             ")");
}

// Buffer size for the given span of audio, as the output queue sizes it for a largest packet.
void deriveBufferSize(const VocenCAStreamBasicDescription& format, std::uint32_t maxPacketSize,
                      double seconds, std::uint32_t& bufferSize, std::uint32_t& packets) {
    constexpr std::uint32_t kMaxBufferSize = 0x10000;
    constexpr std::uint32_t kMinBufferSize = 0x4000;
    if (format.framesPerPacket > 0) {
        double perSecond = format.sampleRate / format.framesPerPacket;
        bufferSize = static_cast<std::uint32_t>(perSecond * seconds * maxPacketSize);
    } else {
        bufferSize = std::max(kMaxBufferSize, maxPacketSize);
    }
    if (bufferSize > kMaxBufferSize && bufferSize > maxPacketSize) {
        bufferSize = kMaxBufferSize;
    } else if (bufferSize < kMinBufferSize) {
        bufferSize = kMinBufferSize;
    }
    packets = bufferSize / maxPacketSize;
}

}  // namespace

VocenAQPlayer::VocenAQPlayer(std::shared_ptr<VocenAudioPlayerCallBack> dataSource)
    : dataSource_(std::move(dataSource)), ring_(kRingSize) {}

VocenAQPlayer::~VocenAQPlayer() {
    stopping_ = true;
    if (queue_) queue_->stop(true);
    queue_.reset();
}

std::int32_t VocenAQPlayer::SetUp() {
    std::unique_ptr<platform::audio::AudioOutputQueue> queue;
    try {
        format_ = vocenVoiceStreamFormat();
        check(platform::audio::AudioOutputQueue::create(
                  format_,
                  [this](platform::audio::AudioOutputQueue&,
                         platform::audio::AudioQueueBuffer* buffer) { BufferPlayed(buffer); },
                  queue),
              "AudioQueueNew failed");
        std::uint32_t bufferSize = 0;
        deriveBufferSize(format_, 1, 0.1, bufferSize, packetsPerBuffer_);
        check(queue->addIsRunningListener(
                  [this](platform::audio::AudioOutputQueue&) { HandleIsRunning(); }),
              "adding property listener");
        for (auto& buffer : buffers_) {
            check(queue->allocateBuffer(bufferSize, &buffer), "AudioQueueAllocateBuffer failed");
        }
        check(queue->setVolume(1.0f), "set queue volume");
        queue_ = std::move(queue);
        return kStatusOK;
    } catch (const VocenCAXException& e) {
        // Whatever step failed, the next Start sets up from the beginning again.
        printError(e);
        return e.mStatus != 0 ? e.mStatus : -1;
    }
}

std::int32_t VocenAQPlayer::Start(bool resume, std::function<void()> stopMethod) {
    if (!queue_) {
        std::int32_t status = SetUp();
        if (status != kStatusOK) return status;
    }
    stopMethod_ = std::move(stopMethod);
    done_ = false;
    stopAsked_ = false;
    stopping_ = false;
    endOfData_ = false;
    ring_.Reset();
    decoder_ = platform::audio::AmrNbDecoder::create();
    if (!decoder_) return -1;
    if (!resume) decodedFrames_ = playedFrames_ = 0;
    for (auto& frames : bufferFrames_) frames = 0;
    buffersQueued_ = 0;
    for (auto* buffer : buffers_) HandleBuffer(buffer);
    Status status = queue_->start();
    if (status == kStatusOK) running_ = 1;
    return status;
}

std::int32_t VocenAQPlayer::Stop() {
    stopping_ = true;
    if (!queue_) return kStatusOK;
    Status status = queue_->stop(true);
    if (status != kStatusOK) {
        vocenLog("ERROR STOPPING QUEUE!");
    } else {
        decoder_.reset();
    }
    return status;
}

void VocenAQPlayer::BufferPlayed(platform::audio::AudioQueueBuffer* buffer) {
    if (buffersQueued_ > 0) --buffersQueued_;
    // The buffer's frames have sounded (unless the queue is being stopped and flushed).
    if (const int i = IndexOf(buffer); i >= 0) {
        const std::uint32_t frames = bufferFrames_[i];
        bufferFrames_[i] = 0;
        if (frames > 0 && !stopping_) {
            playedFrames_ += frames;
            if (dataSource_) dataSource_->framesPlayed(playedFrames_);
        }
    }
    // Once the data has ended, the buffers still queued are the end of the sound: the stop is
    // asked for when the last of them has played, not while they wait their turn.
    if (done_ && !stopping_) {
        if (buffersQueued_ == 0) AskToStop();
        return;
    }
    HandleBuffer(buffer);
}

int VocenAQPlayer::IndexOf(const platform::audio::AudioQueueBuffer* buffer) const {
    for (int i = 0; i < kBufferCount; ++i)
        if (buffers_[i] == buffer) return i;
    return -1;
}

void VocenAQPlayer::AskToStop() {
    if (stopAsked_) return;
    stopAsked_ = true;
    if (stopMethod_) platform::dispatch::mainQueue()->async(stopMethod_);
}

void VocenAQPlayer::HandleBuffer(platform::audio::AudioQueueBuffer* buffer) {
    if (done_ || stopping_) return;
    try {
        std::uint32_t n = Fill();
        if (const int i = IndexOf(buffer); i >= 0) bufferFrames_[i] = n / kFrameBytes;
        if (n > 0) {
            std::memcpy(buffer->data.data(), scratch_.data(), n);
            buffer->byteSize = n;
            buffer->packetDescriptionCount = n / 2;
            check(queue_->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
            ++buffersQueued_;
        } else if (endOfData_) {
            done_ = true;
            if (buffersQueued_ == 0) AskToStop();
        } else {
            std::memset(buffer->data.data(), 0, kSilenceBytes);
            buffer->byteSize = kSilenceBytes;
            buffer->packetDescriptionCount = kSilenceBytes / 2;
            check(queue_->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
            ++buffersQueued_;
        }
    } catch (const VocenCAXException& e) {
        printError(e);
    }
}

std::uint32_t VocenAQPlayer::Fill() {
    const std::uint32_t capacity = buffers_[0]->capacity();
    if (scratch_.size() < capacity) scratch_.assign(capacity, 0);
    if (dataSource_ && !stopping_) {
        pulled_.clear();
        if (dataSource_->playDataCallback(pulled_, kPullBytes) == 1) endOfData_ = true;
        if (!pulled_.empty()) {
            // More than was asked for is cut to what was asked; what does not fit is dropped.
            auto size =
                static_cast<std::uint32_t>(std::min<std::size_t>(pulled_.size(), kPullBytes));
            ring_.Write(pulled_.data(), size);
        }
    }
    if (ring_.Count() == 0 || !decoder_) return 0;
    std::uint8_t frame[kMaxAmrFrame];
    std::uint8_t* out = scratch_.data();
    std::uint32_t remaining = capacity;
    std::uint32_t count = 0;
    std::int16_t samples[platform::audio::AmrNbDecoder::kSamplesPerFrame];
    while (remaining > kFrameBytes && ring_.TakeAmrFrame(frame, sizeof frame) > 0) {
        decoder_->decode(frame, samples);
        std::memcpy(out, samples, kFrameBytes);
        out += kFrameBytes;
        remaining -= kFrameBytes;
        ++count;
    }
    decodedFrames_ += count;
    return count * kFrameBytes;
}

void VocenAQPlayer::HandleIsRunning() {
    bool running = false;
    if (queue_->getIsRunning(running) != kStatusOK) return;
    running_ = running ? 1 : 0;
    if (!running) platform::NotificationCenter::defaultCenter().post(kPlaybackQueueStopped);
}

}  // namespace vocen
