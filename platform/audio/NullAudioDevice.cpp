#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/foundation/Clock.h"

namespace platform::audio {

namespace {
// How long a waiting read sleeps at most before it looks at the clock again: a manual clock
// moves without telling anyone.
constexpr double kLookAgainSeconds = 0.005;
}  // namespace

Status NullAudioDevice::openInput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM() || format.sampleRate <= 0 || format.bytesPerFrame == 0) {
        return kStatusUnsupportedFormat;
    }
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    bytesPerFrame_ = format.bytesPerFrame;
    bytesPerSecond_ = format.sampleRate * format.bytesPerFrame;
    openedAt_ = Clock::now();
    delivered_ = 0;
    waitingFor_ = 0;
    return kStatusOK;
}

std::uint64_t NullAudioDevice::dueBytes() const {
    const double elapsed = std::max(0.0, Clock::now() - openedAt_);
    return static_cast<std::uint64_t>(std::floor(elapsed * bytesPerSecond_));
}

std::size_t NullAudioDevice::read(std::uint8_t* destination, std::size_t size) {
    std::unique_lock lock(mutex_);
    size -= size % bytesPerFrame_;
    while (!interrupted_) {
        if (size == 0) return 0;
        const std::uint64_t due = dueBytes();
        if (due >= delivered_ + size) {
            waitingFor_ = 0;
            std::memset(destination, 0, size);
            delivered_ += size;
            return size;
        }
        waitingFor_ = size;
        waiting_.notify_all();
        const double missing = static_cast<double>(delivered_ + size - due) / bytesPerSecond_;
        wake_.wait_for(lock, std::chrono::duration<double>(std::min(missing, kLookAgainSeconds)));
    }
    waitingFor_ = 0;
    return 0;
}

bool NullAudioDevice::waitForInputCaughtUp(double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
    std::unique_lock lock(mutex_);
    while (true) {
        // The waiting read may not have seen the clock move yet: caught up only if what it
        // waits for is still not due.
        if (!interrupted_ && waitingFor_ > 0 && dueBytes() < delivered_ + waitingFor_) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        waiting_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                         std::chrono::milliseconds(5)));
    }
}

void NullAudioDevice::interruptInput() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

void NullAudioDevice::closeInput() { interruptInput(); }

Status NullAudioDevice::openOutput(const AudioStreamBasicDescription& format) {
    return format.isSigned16BitPCM() ? kStatusOK : kStatusUnsupportedFormat;
}

void NullAudioDevice::write(const std::uint8_t*, std::size_t) {}

void NullAudioDevice::closeOutput() {}

}  // namespace platform::audio
