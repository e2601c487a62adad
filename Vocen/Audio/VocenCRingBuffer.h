#pragma once
// VocenCRingBuffer: the byte FIFO between the audio callbacks and the codec. It holds at most
// capacity - 1 bytes (full and empty must stay distinguishable); a write that does not fit is
// refused whole. Not thread-safe: each user keeps it on one thread.

#include <cstdint>
#include <vector>

namespace vocen {

class VocenCRingBuffer {
  public:
    explicit VocenCRingBuffer(std::uint32_t capacity);

    void Reset();
    std::uint32_t Count() const;
    // 0, or -1 when len is 0 or the bytes do not fit.
    int Write(const void* src, std::uint32_t len);
    // len, or -1 when fewer than len bytes are held.
    int Read(void* dst, std::uint32_t len);
    // Takes exactly one whole AMR-NB storage-format frame and returns its length; -1 when the
    // buffer holds 12 bytes or fewer, when dst cannot take it, or when the frame announced by
    // the first held byte is not all there yet.
    int TakeAmrFrame(std::uint8_t* dst, std::uint32_t dstLen);

    std::uint32_t Capacity() const { return capacity_; }

  private:
    std::uint32_t capacity_;
    std::uint32_t read_ = 0;
    std::uint32_t write_ = 0;
    std::vector<std::uint8_t> data_;
};

}  // namespace vocen
