#pragma once
// Hexadecimal helpers for tests: published vectors and wire captures are written in hex.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace testing {

// Reads pairs of hex digits; anything else (spaces grouping the bytes) is skipped.
inline platform::Bytes fromHex(std::string_view text) {
    platform::Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string toHex(const platform::Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace testing
