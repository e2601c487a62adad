#pragma once
// The kit's body cipher: three-key Triple DES (encrypt-decrypt-encrypt) in ECB mode, every
// 8-byte block on its own, padded the PKCS#5 way. The servers decipher with the same rule, so
// the padding and the one-byte pad check below are part of the wire format: the last plain
// byte says how many bytes to drop and nothing else is checked (a last byte of 0 keeps the
// whole block).
//
// The key is the 24-byte session key: bytes 0-7, 8-15 and 16-23 are the three DES keys.

#include <cstdint>
#include <span>

#include "Vocen/VocenConfig.h"

namespace vocen {

// Enciphers `in` into `out`, which must hold in.size() + 8 bytes. Returns the enciphered
// length (in.size() rounded up to the next multiple of 8, plus 8 when already a multiple),
// or -1 when `out` is too small or the cipher cannot run.
int Des3Encrypt(std::span<std::uint8_t> out, std::span<const std::uint8_t> in,
                const VocenSessionKey& key);

// Deciphers `in` into `out`, which must hold in.size() bytes. Returns the plain length, or a
// negative number when `in` is not a positive multiple of 8 bytes, when the pad count exceeds
// the length, or when the cipher cannot run.
int Des3Decrypt(std::span<std::uint8_t> out, std::span<const std::uint8_t> in,
                const VocenSessionKey& key);

}  // namespace vocen
