#pragma once
// msg_head: the five bytes that start every packet of the kit's wire protocol, all
// little-endian: a flag byte (bit 0: the body is enciphered), the body's length on the wire
// (head not included) and the command number.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vocen {

struct msg_head {
    static constexpr std::size_t kSize = 5;
    static constexpr std::uint8_t kFlagEnciphered = 0x01;

    std::uint8_t msgFlag = 0;
    std::uint16_t msgLen = 0;
    std::uint16_t msgID = 0;

    friend bool operator==(const msg_head&, const msg_head&) = default;
};

// A field of exactly N bytes, carried without a length.
template <std::size_t N>
using FixArray = std::array<unsigned char, N>;

}  // namespace vocen
