#pragma once
// ByteView: a read-only view of bytes, the argument type of the digest, cipher and encoding
// helpers. Bytes (std::vector<std::uint8_t>) converts to it implicitly; texts go through
// bytesOf(), which views their UTF-8 bytes without copying.

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

using ByteView = std::span<const std::uint8_t>;

inline ByteView bytesOf(std::string_view text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace platform
