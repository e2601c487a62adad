#include "Vocen/Network/MsgSn.h"

#include <cstring>

#include "Vocen/Network/VocenDes3.h"
#include "Vocen/Network/VocenEncryKey.h"

namespace vocen {

MsgSn::MsgSn(int capacity) {
    if (capacity < 1 || capacity > kMaxCapacity) return;
    capacity_ = capacity;
    if (capacity <= kInlineCapacity) {
        storage_ = inline_.data();
    } else {
        heap_ = std::make_unique<unsigned char[]>(static_cast<std::size_t>(capacity));
        storage_ = heap_.get();
    }
}

bool MsgSn::room(std::size_t count) {
    if (!storage_ || finished_ ||
        static_cast<std::size_t>(length_) + count > static_cast<std::size_t>(capacity_)) {
        refused_ = true;
        return false;
    }
    return true;
}

void MsgSn::putLE(std::uint32_t value, std::size_t width) {
    if (!room(width)) return;
    for (std::size_t i = 0; i < width; ++i) {
        storage_[length_++] = static_cast<unsigned char>(value >> (8 * i));
    }
}

MsgSn& MsgSn::operator<<(std::uint8_t value) {
    putLE(value, 1);
    return *this;
}

MsgSn& MsgSn::operator<<(std::uint16_t value) {
    putLE(value, 2);
    return *this;
}

MsgSn& MsgSn::operator<<(std::uint32_t value) {
    putLE(value, 4);
    return *this;
}

MsgSn& MsgSn::operator<<(const msg_head& head) {
    if (!room(msg_head::kSize)) return *this;
    putLE(head.msgFlag, 1);
    putLE(head.msgLen, 2);
    putLE(head.msgID, 2);
    return *this;
}

MsgSn& MsgSn::operator<<(const std::string& text) {
    if (text.size() > 255) {
        refused_ = true;
        return *this;
    }
    if (!room(1 + text.size())) return *this;
    putLE(static_cast<std::uint32_t>(text.size()), 1);
    return putRaw(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

MsgSn& MsgSn::operator<<(const TShortBuff<unsigned char>& buffer) {
    if (!room(1 + buffer.length())) return *this;
    putLE(buffer.length(), 1);
    return putRaw(buffer.data(), buffer.length());
}

MsgSn& MsgSn::operator<<(const TShortBuff<unsigned short>& buffer) {
    if (!room(2 + static_cast<std::size_t>(buffer.length()))) return *this;
    putLE(buffer.length(), 2);
    return putRaw(buffer.data(), buffer.length());
}

MsgSn& MsgSn::putRaw(const unsigned char* bytes, std::size_t count) {
    if (count == 0) return *this;
    if (!bytes) {
        refused_ = true;
        return *this;
    }
    if (!room(count)) return *this;
    std::memcpy(storage_ + length_, bytes, count);
    length_ += static_cast<int>(count);
    return *this;
}

int MsgSn::Finish() { return Finish(currentEncryKey()); }

int MsgSn::Finish(const std::optional<VocenSessionKey>& key) {
    if (finished_) return *finished_;
    finished_ = 0;
    if (!storage_ || refused_ || length_ < static_cast<int>(msg_head::kSize)) return 0;

    const std::size_t body = static_cast<std::size_t>(length_) - msg_head::kSize;
    if (!key) {
        if (body > kMaxBodyLength) return 0;
        storage_[1] = static_cast<unsigned char>(body & 0xff);
        storage_[2] = static_cast<unsigned char>(body >> 8);
        finished_ = length_;
        return length_;
    }

    // Encipher into scratch first: the write-back must fit the writer's own capacity.
    std::array<unsigned char, kInlineCapacity + 8> smallScratch;
    std::unique_ptr<unsigned char[]> bigScratch;
    unsigned char* scratch = smallScratch.data();
    const std::size_t scratchSize = body + 8;
    if (scratchSize > smallScratch.size()) {
        bigScratch = std::make_unique<unsigned char[]>(scratchSize);
        scratch = bigScratch.get();
    }
    const int enciphered = Des3Encrypt(std::span<std::uint8_t>(scratch, scratchSize),
                                       std::span<const std::uint8_t>(storage_ + 5, body), *key);
    if (enciphered < 0) return 0;
    const std::size_t total = msg_head::kSize + static_cast<std::size_t>(enciphered);
    if (total > static_cast<std::size_t>(capacity_) ||
        static_cast<std::size_t>(enciphered) > kMaxBodyLength) {
        return 0;
    }
    std::memcpy(storage_ + msg_head::kSize, scratch, static_cast<std::size_t>(enciphered));
    storage_[0] |= msg_head::kFlagEnciphered;
    storage_[1] = static_cast<unsigned char>(enciphered & 0xff);
    storage_[2] = static_cast<unsigned char>(enciphered >> 8);
    length_ = static_cast<int>(total);
    finished_ = length_;
    return length_;
}

platform::Bytes MsgSn::packet() const {
    if (!storage_) return {};
    return platform::Bytes(storage_, storage_ + length_);
}

}  // namespace vocen
