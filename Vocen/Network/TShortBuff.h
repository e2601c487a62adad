#pragma once
// TShortBuff<T>: a byte buffer carried on the wire behind a length of type T (unsigned char or
// unsigned short). Copies are deep. EvaluatePoint lets a sender wrap bytes it holds without
// copying them; those bytes must outlive the buffer's use in the packet writer.
//
// The length always describes bytes the buffer can reach: it is set together with the bytes,
// and a buffer without bytes has length 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "Vocen/Network/CAuto_Ptr.h"

namespace vocen {

template <class T>
class TShortBuff {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>);

  public:
    static constexpr std::size_t kMaxLength = std::numeric_limits<T>::max();

    TShortBuff() = default;
    TShortBuff(const TShortBuff& other) { *this = other; }
    TShortBuff(TShortBuff&& other) noexcept
        : len_(std::exchange(other.len_, 0)), holder_(std::move(other.holder_)) {}
    ~TShortBuff() { DelAutoPtr(); }

    // Deep copy: a fresh owned holder with a copy of the source's bytes.
    TShortBuff& operator=(const TShortBuff& other) {
        if (this == &other) return *this;
        DelAutoPtr();
        if (other.holder_ && other.holder_->bytes()) {
            holder_ = CAuto_Ptr::owning(static_cast<std::size_t>(other.len_) + 1);
            std::memcpy(holder_->mutableBytes(), other.holder_->bytes(), other.len_);
            len_ = other.len_;
        }
        return *this;
    }
    TShortBuff& operator=(TShortBuff&& other) noexcept {
        if (this == &other) return *this;
        DelAutoPtr();
        len_ = std::exchange(other.len_, 0);
        holder_ = std::move(other.holder_);
        return *this;
    }

    // Points at the caller's bytes without copying or owning them.
    void EvaluatePoint(const unsigned char* bytes, T length) {
        DelAutoPtr();
        if (!bytes) return;
        holder_ = CAuto_Ptr::borrowing(bytes);
        len_ = length;
    }

    // Releases the holder; the buffer becomes empty.
    void DelAutoPtr() {
        if (!holder_) return;
        holder_->RemoveRef();
        len_ = 0;
        holder_.reset();
    }

    // Copies the bytes into an owned holder; false, leaving the buffer unchanged, when they are
    // too many for the length field (they are never cut to fit).
    bool assign(std::span<const std::uint8_t> bytes) {
        if (bytes.size() > kMaxLength) return false;
        DelAutoPtr();
        holder_ = CAuto_Ptr::owning(bytes.size() + 1);
        if (!bytes.empty()) std::memcpy(holder_->mutableBytes(), bytes.data(), bytes.size());
        len_ = static_cast<T>(bytes.size());
        return true;
    }

    // An owned, zero-filled block of `length` bytes followed by a NUL, for the reader to fill.
    unsigned char* allocate(T length) {
        DelAutoPtr();
        holder_ = CAuto_Ptr::owning(static_cast<std::size_t>(length) + 1);
        len_ = length;
        return holder_->mutableBytes();
    }

    T length() const { return len_; }
    const unsigned char* data() const { return holder_ ? holder_->bytes() : nullptr; }
    std::span<const std::uint8_t> bytes() const {
        const unsigned char* p = data();
        return p ? std::span<const std::uint8_t>(p, len_) : std::span<const std::uint8_t>();
    }
    bool owned() const { return holder_ && holder_->owned(); }

  private:
    T len_ = 0;
    std::unique_ptr<CAuto_Ptr> holder_;
};

}  // namespace vocen
