#pragma once
// A text's bytes, as a test writes a body, a file or a packet it sends or expects.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace testing {

inline platform::Bytes bytes(std::string_view text) {
    return platform::Bytes(text.begin(), text.end());
}

// `size` lowercase letters in a fixed pattern, so that a part out of place or lost shows; a
// different seed shifts the pattern.
inline std::string patternText(std::size_t size, int seed = 0) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += char('a' + (i * 7 + i / 26 + seed) % 26);
    return s;
}

}  // namespace testing
