#include "platform/security/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>

namespace platform {

std::optional<Bytes> SecureRandom::bytes(std::size_t count) {
    Bytes out(count);
    if (count == 0) return out;
    if (count > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (RAND_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
    return out;
}

std::optional<std::uint32_t> SecureRandom::uniform(std::uint32_t upperBound) {
    if (upperBound < 2) return 0;
    // Reject the values of the last incomplete range so every result is equally likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % upperBound + 1) % upperBound;
    for (;;) {
        std::uint32_t n = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1) return std::nullopt;
        if (n <= limit) return n % upperBound;
    }
}

}  // namespace platform
