#pragma once
// MsgUsn: the packet reader. It works in place on the caller's bytes: Init() deciphers a
// flagged body over itself while a session key is in force, and the gets then read the head
// and the fields in order.
//
// A get whose bytes are not all there leaves its destination as the caller preset it (the
// receiving code zero-fills every structure first) and marks the reader: ranPastEnd() tells a
// truncated body from a whole one, so a short answer can never read as a success. A
// length-prefixed buffer whose bytes run short keeps its declared length, the missing bytes
// zero.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/VocenConfig.h"

namespace vocen {

class MsgUsn {
  public:
    MsgUsn() = default;
    MsgUsn(const MsgUsn&) = delete;
    MsgUsn& operator=(const MsgUsn&) = delete;

    // `decipher` is 1 for packets from the socket and 0 for bytes that are not a packet
    // (message contents, portal data). Returns 0 when ready, -1 when the body cannot be
    // deciphered (the reader is then empty and "error decrypt" is logged). The first form uses
    // the key in force now (see VocenEncryKey.h).
    int Init(unsigned char* bytes, unsigned size, int decipher);
    int Init(unsigned char* bytes, unsigned size, int decipher,
             const std::optional<VocenSessionKey>& key);

    MsgUsn& operator>>(std::uint8_t& value);
    MsgUsn& operator>>(std::uint16_t& value);
    MsgUsn& operator>>(std::uint32_t& value);
    MsgUsn& operator>>(msg_head& head);
    MsgUsn& operator>>(std::string& text);
    MsgUsn& operator>>(TShortBuff<unsigned char>& buffer);
    MsgUsn& operator>>(TShortBuff<unsigned short>& buffer);
    // u8 count, then that many strings.
    MsgUsn& operator>>(std::vector<std::string>& texts);
    template <std::size_t N>
    MsgUsn& operator>>(FixArray<N>& bytes) {
        return getRaw(bytes.data(), N);
    }
    // Exactly `count` raw bytes, or none.
    MsgUsn& getRaw(unsigned char* out, std::size_t count);

    bool ranPastEnd() const { return ranPastEnd_; }
    const unsigned char* bytes() const { return bytes_; }
    unsigned size() const { return size_; }
    unsigned position() const { return position_; }
    unsigned remaining() const { return size_ - position_; }

  private:
    bool have(std::size_t count);
    template <class T>
    void readBuffer(TShortBuff<T>& buffer);
    std::uint32_t getLE(std::size_t width);

    unsigned char* bytes_ = nullptr;
    unsigned size_ = 0;
    unsigned position_ = 0;
    bool ranPastEnd_ = false;
};

}  // namespace vocen
