#pragma once
// Hex helpers shared by the security tests: vectors are published in hexadecimal.

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace security_test {

inline platform::Bytes fromHex(std::string_view hex) {
    platform::Bytes out;
    int half = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;  // spaces between blocks
        if (half < 0) {
            half = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(half * 16 + v));
            half = -1;
        }
    }
    return out;
}

}  // namespace security_test
