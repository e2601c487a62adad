#include "Vocen/Audio/VocenAQRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Vocen/Audio/VocenCAX4CCString.h"
#include "Vocen/Audio/VocenCAXException.h"
#include "Vocen/Audio/VocenCRingBuffer.h"
#include "Vocen/VocenLog.h"
#include "platform/audio/AmrNbEncoder.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/PitchShifter.h"
#include "platform/foundation/Dispatch.h"

namespace vocen {

namespace {

using platform::audio::kStatusOK;
using platform::audio::Status;

constexpr std::uint32_t kFrameSamples = 160;
constexpr std::uint32_t kFrameBytes = kFrameSamples * 2;

void check(Status status, const char* operation) {
    if (status != kStatusOK) throw VocenCAXException(operation, status);
}

void printError(const VocenCAXException& e) {
    vocenLog(std::string("Error: ") + e.mOperation + " (" + VocenCAX4CCString(e.mStatus).str() +
             ")");
}

// Bytes of the frames the queue's buffers hold for the given span of audio.
std::uint32_t bufferSizeFor(platform::audio::AudioInputQueue& queue,
                            const VocenCAStreamBasicDescription& format, double seconds) {
    auto frames = static_cast<std::uint32_t>(std::ceil(seconds * format.sampleRate));
    if (format.bytesPerFrame > 0) return frames * format.bytesPerFrame;
    // No fixed frame size: size by packets, the largest the queue hands over when the format
    // names none.
    std::uint32_t packetSize = format.bytesPerPacket;
    if (packetSize == 0 && queue.getMaximumOutputPacketSize(packetSize) != kStatusOK) {
        vocenLog("couldn't get queue's maximum output packet size");
        packetSize = 0;
    }
    std::uint32_t packets = format.framesPerPacket > 0 ? frames / format.framesPerPacket : frames;
    return std::max<std::uint32_t>(packets, 1) * packetSize;
}

}  // namespace

VocenAQRecorder::VocenAQRecorder() = default;

VocenAQRecorder::~VocenAQRecorder() {
    if (setUp_) StopRecord();
    queue_.reset();
}

bool VocenAQRecorder::HasPitchChange() const {
    std::lock_guard lock(pitchMutex_);
    return soundTouch_ != nullptr;
}

bool VocenAQRecorder::Setup(int mode, bool dtx) {
    if (setUp_) return setUp_;
    try {
        format_ = vocenVoiceStreamFormat();
        std::unique_ptr<platform::audio::AudioInputQueue> queue;
        check(platform::audio::AudioInputQueue::create(
                  format_,
                  [this](platform::audio::AudioInputQueue& q,
                         platform::audio::AudioQueueBuffer* buffer, std::uint32_t packets) {
                      HandleInput(q, buffer, packets);
                  },
                  queue),
              "AudioQueueNewInput failed");
        check(queue->getFormat(format_), "couldn't get queue's format");
        std::uint32_t size = bufferSizeFor(*queue, format_, 0.1);
        for (auto& buffer : buffers_) {
            check(queue->allocateBuffer(size, &buffer), "AudioQueueAllocateBuffer failed");
        }
        mode_ = mode;
        dtx_ = dtx;
        try {
            encodeBuffer_.assign(kEncodeBufferSize, 0);
        } catch (const std::bad_alloc&) {
            throw VocenCAXException("Alloc encode buffer error", -1);
        }
        queue_ = std::move(queue);
        setUp_ = true;
    } catch (const VocenCAXException& e) {
        printError(e);
        vocenLog("VocenAQRecorder error occurred");
    } catch (...) {
        vocenLog("An unknown error occurred");
    }
    return setUp_;
}

int VocenAQRecorder::SetPitchChange(int pitch, float tempo) {
    std::lock_guard lock(pitchMutex_);
    bool existed = soundTouch_ != nullptr;
    try {
        if (!soundTouch_) {
            auto shifter = platform::audio::PitchShifter::create();
            if (!shifter) throw VocenCAXException("new SoundTouch error", 0);
            std::unique_ptr<VocenCRingBuffer> ring;
            try {
                ring = std::make_unique<VocenCRingBuffer>(kPitchRingSize);
            } catch (const std::bad_alloc&) {
                throw VocenCAXException("new VocenCRingBuffer error", 0);
            }
            pitchScratch_.assign(kPitchScratchSamples, 0);
            // The changer counts as made only with its buffer: recordings use both.
            pitchRing_ = std::move(ring);
            soundTouch_ = std::move(shifter);
        }
    } catch (const VocenCAXException& e) {
        printError(e);
        return 1;
    }
    if (existed && pitch == lastPitch_ && tempo == static_cast<float>(lastTempo_)) return 1;
    soundTouch_->setChannels(1);
    soundTouch_->setSampleRate(8000);
    soundTouch_->setTempoChange(tempo);
    soundTouch_->setPitchSemiTones(static_cast<float>(pitch));
    soundTouch_->setRateChange(0);
    soundTouch_->setSetting(platform::audio::PitchShifter::UseQuickSeek, 0);
    soundTouch_->setSetting(platform::audio::PitchShifter::UseAntiAliasFilter, 1);
    lastPitch_ = pitch;
    lastTempo_ = static_cast<int>(tempo);
    return 1;
}

bool VocenAQRecorder::StartRecord(DeliveryMethod method) {
    if (!setUp_) return false;
    if (running_) StopRecord();
    try {
        // The encoder and the delivery method are in place before the first buffer can arrive
        // on the audio thread.
        encoder_ = platform::audio::AmrNbEncoder::create(dtx_);
        if (!encoder_) throw VocenCAXException("Encoder init error", -1);
        method_ = std::move(method);
        for (auto* buffer : buffers_) {
            check(queue_->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
        }
        running_ = true;
        Status status = queue_->start();
        if (status != kStatusOK) {
            running_ = false;
            throw VocenCAXException("AudioQueueStart failed", status);
        }
        return true;
    } catch (const VocenCAXException& e) {
        printError(e);
        vocenLog("StartRecord error occurred");
    } catch (...) {
        vocenLog("An unknown error occurred");
    }
    queue_->stop();
    encoder_.reset();
    method_ = nullptr;
    return false;
}

void VocenAQRecorder::StopRecord() {
    if (!setUp_) return;
    running_ = false;
    // When stop() returns no input callback is running, so the encoder and the voice changer
    // can be let go here. Even if the platform refused to stop, they are released.
    Status status = queue_->stop();
    if (status != kStatusOK) printError(VocenCAXException("AudioQueueStop failed", status));
    encoder_.reset();
    method_ = nullptr;
    std::lock_guard lock(pitchMutex_);
    if (soundTouch_) {
        soundTouch_->clear();
        pitchRing_->Reset();
    }
}

void VocenAQRecorder::HandleInput(platform::audio::AudioInputQueue& queue,
                                  platform::audio::AudioQueueBuffer* buffer,
                                  std::uint32_t packets) {
    try {
        if (packets > 0) Encode(buffer->data.data(), buffer->byteSize);
        if (running_) check(queue.enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
    } catch (const VocenCAXException& e) {
        printError(e);
    }
}

void VocenAQRecorder::Encode(const std::uint8_t* bytes, std::uint32_t size) {
    if (!encoder_) return;
    std::uint8_t* const start = encodeBuffer_.data();
    std::uint8_t* out = start;
    std::uint8_t* const end = start + encodeBuffer_.size();
    int frames = 0;
    std::int16_t samples[kFrameSamples];

    auto encodeOne = [&](const std::int16_t* pcm) {
        int length = encoder_->encode(mode_, pcm, out);
        if (length > 0) {
            out += length;
            ++frames;
        }
    };
    // The encode buffer must keep room for one more frame of the largest kind.
    auto roomForFrame = [&] { return end - out >= platform::audio::AmrNbEncoder::kMaxFrameBytes; };

    std::lock_guard lock(pitchMutex_);
    std::uint32_t remaining = size;
    const std::uint8_t* in = bytes;
    while (remaining >= kFrameBytes) {
        std::memcpy(samples, in, kFrameBytes);
        if (soundTouch_) {
            soundTouch_->putSamples(samples, kFrameSamples);
            int ready = soundTouch_->numSamples();
            // Take no more than the scratch area and the ring can hold; the rest waits in the
            // voice changer for the next round.
            int room = static_cast<int>((pitchRing_->Capacity() - 1 - pitchRing_->Count()) / 2);
            int take = std::min({ready, kPitchScratchSamples, room});
            if (ready > 0 && take == 0) throw VocenCAXException("store voice to soundtouch buffer error", 0);
            if (take > 0) {
                int got = soundTouch_->receiveSamples(pitchScratch_.data(), take);
                if (got > 0 &&
                    pitchRing_->Write(pitchScratch_.data(), static_cast<std::uint32_t>(got) * 2) != 0) {
                    throw VocenCAXException("store voice to soundtouch buffer error", 0);
                }
            }
            while (pitchRing_->Count() >= kFrameBytes && roomForFrame()) {
                pitchRing_->Read(samples, kFrameBytes);
                encodeOne(samples);
            }
        } else if (roomForFrame()) {
            encodeOne(samples);
        }
        in += kFrameBytes;
        remaining -= kFrameBytes;
    }
    if (remaining > 2 && soundTouch_) {
        std::uint32_t count = remaining / 2;
        std::memcpy(samples, in, count * 2);
        soundTouch_->putSamples(samples, static_cast<int>(count));
    }
    if (frames > 0 && out > start && method_) {
        std::vector<std::uint8_t> batch(start, out);
        DeliveryMethod method = method_;
        platform::dispatch::mainQueue()->async(
            [method = std::move(method), batch = std::move(batch), frames] { method(batch, frames); });
    }
}

}  // namespace vocen
