#pragma once
// SecretBox: authenticated encryption (AES-256-GCM) for data this system keeps for itself, such
// as the credential file. seal() gives nonce, ciphertext and tag in one byte string with a fresh
// random nonce each time; open() gives the plaintext back only when the key is right and nothing
// was changed.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/security/ByteView.h"

namespace platform {

class SecretBox {
  public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kNonceSize = 12;
    static constexpr std::size_t kTagSize = 16;

    static std::optional<Bytes> seal(ByteView key, ByteView plaintext,
                                     std::string* error = nullptr);
    static std::optional<Bytes> open(ByteView key, ByteView sealed, std::string* error = nullptr);
};

}  // namespace platform
