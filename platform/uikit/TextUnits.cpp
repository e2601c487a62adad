#include "platform/uikit/TextUnits.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Length in bytes of the UTF-8 sequence starting at i and its size in UTF-16 units.
void step(std::string_view s, std::size_t i, std::size_t& bytes, std::size_t& units) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (c >= 0xF0 && c < 0xF8) {
        len = 4;
    } else if (c >= 0xE0) {
        len = 3;
    } else if (c >= 0xC0) {
        len = 2;
    }
    if (len > 1) {
        if (i + len > s.size()) {
            len = 1;
        } else {
            for (std::size_t k = 1; k < len; ++k) {
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                    len = 1;
                    break;
                }
            }
        }
    }
    bytes = len;
    units = len == 4 ? 2 : 1;
}

// The byte just past the run of ASCII characters that starts at i (one unit per byte).
std::size_t asciiRunEnd(std::string_view s, std::size_t i) {
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// Byte offset where unit `target` starts (rounded up past a split character).
std::size_t byteOffset(std::string_view s, std::size_t target) {
    std::size_t i = 0, units = 0;
    while (i < s.size() && units < target) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            const std::size_t end = std::min(asciiRunEnd(s, i), i + (target - units));
            units += end - i;
            i = end;
            continue;
        }
        std::size_t b, u;
        step(s, i, b, u);
        i += b;
        units += u;
    }
    return i;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
    std::size_t i = 0, units = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            const std::size_t end = asciiRunEnd(text, i);
            units += end - i;
            i = end;
            continue;
        }
        std::size_t b, u;
        step(text, i, b, u);
        i += b;
        units += u;
    }
    return units;
}

std::size_t utf16ByteOffset(std::string_view text, std::size_t units) {
    return byteOffset(text, units);
}

std::string utf16Substring(std::string_view text, NSRange range) {
    std::size_t from = byteOffset(text, range.location);
    std::size_t to = byteOffset(text, range.location + range.length);
    return std::string(text.substr(from, to - from));
}

std::string utf16Prefix(std::string_view text, std::size_t units) {
    return std::string(text.substr(0, byteOffset(text, units)));
}

std::string utf16Replace(std::string_view text, NSRange range, std::string_view replacement) {
    std::size_t from = byteOffset(text, range.location);
    std::size_t to = std::max(from, byteOffset(text, range.location + range.length));
    std::string out;
    out.reserve(text.size() - (to - from) + replacement.size());
    out.append(text.substr(0, from));
    out += replacement;
    out += text.substr(to);
    return out;
}

}  // namespace platform::ui
