#include "Vocen/Audio/VocenCRingBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/AmrNbDecoder.h"

namespace vocen {

VocenCRingBuffer::VocenCRingBuffer(std::uint32_t capacity)
    : capacity_(capacity), data_(capacity) {}

void VocenCRingBuffer::Reset() { read_ = write_ = 0; }

std::uint32_t VocenCRingBuffer::Count() const {
    return write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_;
}

int VocenCRingBuffer::Write(const void* src, std::uint32_t len) {
    if (len == 0 || !src || capacity_ == 0 || len > capacity_ - 1 - Count()) return -1;
    auto bytes = static_cast<const std::uint8_t*>(src);
    std::uint32_t first = std::min(len, capacity_ - write_);
    std::memcpy(data_.data() + write_, bytes, first);
    std::memcpy(data_.data(), bytes + first, len - first);
    write_ = (write_ + len) % capacity_;
    return 0;
}

int VocenCRingBuffer::Read(void* dst, std::uint32_t len) {
    if (!dst || len > Count()) return -1;
    auto bytes = static_cast<std::uint8_t*>(dst);
    std::uint32_t first = std::min(len, capacity_ - read_);
    std::memcpy(bytes, data_.data() + read_, first);
    std::memcpy(bytes + first, data_.data(), len - first);
    if (capacity_ > 0) read_ = (read_ + len) % capacity_;
    return static_cast<int>(len);
}

int VocenCRingBuffer::TakeAmrFrame(std::uint8_t* dst, std::uint32_t dstLen) {
    std::uint32_t held = Count();
    if (held == 0 || held <= 12 || !dst || dstLen <= 12) return -1;
    auto length = static_cast<std::uint32_t>(platform::audio::AmrNbDecoder::frameLength(data_[read_]));
    // A frame longer than the destination would be written past its end.
    if (length > held || length > dstLen) return -1;
    return Read(dst, length);
}

}  // namespace vocen
