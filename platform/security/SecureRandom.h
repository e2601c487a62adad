#pragma once
// SecureRandom: bytes and numbers from the operating system's cryptographic generator, for
// keys, nonces and identifiers. nullopt only when the generator cannot be read.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

namespace platform {

class SecureRandom {
  public:
    static std::optional<Bytes> bytes(std::size_t count);
    // Uniform in [0, upperBound) without modulo bias; 0 when upperBound is 0 or 1.
    static std::optional<std::uint32_t> uniform(std::uint32_t upperBound);
};

}  // namespace platform
