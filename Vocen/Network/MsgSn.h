#pragma once
// MsgSn: the packet writer. A wire structure puts its fields in order (the head first), then
// Finish() completes the packet: it writes the body length into the head and, while a session
// key is in force, enciphers the body and sets the head's flag.
//
// Capacity: 1 to 65546 bytes. Writers of 1024 bytes or less keep their bytes inline, so short
// packets cost no heap allocation; larger ones get a heap buffer of exactly their capacity.
// Any other capacity gives a writer without storage whose Finish() returns 0. Enciphering adds
// 1 to 8 bytes, so the capacity must exceed the plain packet by 8 bytes.
//
// Nothing is ever cut to fit: a put that does not fit entirely, or a string longer than its
// length byte can say, writes nothing and marks the writer refused, and Finish() then returns
// 0 so the packet is never sent.
//
// A writer serves one packet on one thread; writers share nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/VocenConfig.h"
#include "platform/foundation/Value.h"

namespace vocen {

class MsgSn {
  public:
    static constexpr int kInlineCapacity = 1024;
    static constexpr int kMaxCapacity = 65546;
    // The most body bytes a peer accepts behind one head.
    static constexpr std::size_t kMaxBodyLength = 65530;

    explicit MsgSn(int capacity);
    MsgSn(const MsgSn&) = delete;
    MsgSn& operator=(const MsgSn&) = delete;

    MsgSn& operator<<(std::uint8_t value);
    MsgSn& operator<<(std::uint16_t value);
    MsgSn& operator<<(std::uint32_t value);
    MsgSn& operator<<(const msg_head& head);
    // u8 length, then the bytes; refused when longer than 255 bytes.
    MsgSn& operator<<(const std::string& text);
    MsgSn& operator<<(const TShortBuff<unsigned char>& buffer);
    MsgSn& operator<<(const TShortBuff<unsigned short>& buffer);
    template <std::size_t N>
    MsgSn& operator<<(const FixArray<N>& bytes) {
        return putRaw(bytes.data(), N);
    }
    // Exactly `count` raw bytes, no length.
    MsgSn& putRaw(const unsigned char* bytes, std::size_t count);

    // Completes the packet with the key in force now (see VocenEncryKey.h). Returns the total
    // length to send, or 0 when there is no whole head, a put was refused, the body is too
    // long for a peer, or the enciphered body would not fit.
    int Finish();
    int Finish(const std::optional<VocenSessionKey>& key);

    bool hasStorage() const { return storage_ != nullptr; }
    bool refused() const { return refused_; }
    int capacity() const { return capacity_; }
    int length() const { return length_; }
    const unsigned char* buffer() const { return storage_; }
    // A copy of the first length() bytes: what the caller hands to the transport.
    platform::Bytes packet() const;

  private:
    bool room(std::size_t count);
    void putLE(std::uint32_t value, std::size_t width);

    int capacity_ = 0;
    int length_ = 0;
    bool refused_ = false;
    std::optional<int> finished_;
    unsigned char* storage_ = nullptr;
    std::array<unsigned char, kInlineCapacity> inline_{};
    std::unique_ptr<unsigned char[]> heap_;
};

}  // namespace vocen
