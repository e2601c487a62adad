#include "platform/security/UUID.h"

#include <algorithm>

#include "platform/security/SecureRandom.h"

namespace platform {

std::optional<UUID> UUID::random() {
    auto random = SecureRandom::bytes(16);
    if (!random) return std::nullopt;
    Bytes16 bytes;
    std::copy(random->begin(), random->end(), bytes.begin());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return UUID(bytes);
}

std::string UUID::randomString() {
    auto uuid = random();
    return uuid ? uuid->string() : std::string();
}

std::string UUID::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kDigits[bytes_[i] >> 4]);
        out.push_back(kDigits[bytes_[i] & 0x0f]);
    }
    return out;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes16 bytes{};
    std::size_t b = 0;
    int half = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (half < 0) {
            half = v;
        } else {
            bytes[b++] = static_cast<std::uint8_t>((half << 4) | v);
            half = -1;
        }
    }
    return UUID(bytes);
}

}  // namespace platform
