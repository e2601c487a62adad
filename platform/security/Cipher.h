#pragma once
// Cipher: the block ciphers peers impose on us: Triple DES (three-key EDE) and AES with 128- or
// 256-bit keys, in CBC or ECB mode, with PKCS#7 padding or none (the caller then pads, as the
// messaging kit does, and the data must be whole blocks).
//
// A Cipher is a small value naming algorithm, mode and padding; keys and IVs are passed per call
// because they are settings the caller owns. A key must have exactly keySize() bytes. In CBC mode
// the IV has blockSize() bytes, or is empty for an all-zero IV; ECB takes no IV. Every failure
// (wrong key or IV length, partial block without padding, bad padding on decryption) gives
// nullopt and a reason, never an empty success.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/security/ByteView.h"

namespace platform {

class Cipher {
  public:
    enum class Algorithm { TripleDES, AES128, AES256 };
    enum class Mode { CBC, ECB };
    enum class Padding { PKCS7, None };

    Cipher(Algorithm algorithm, Mode mode, Padding padding)
        : algorithm_(algorithm), mode_(mode), padding_(padding) {}

    static Cipher tripleDesCBC() { return {Algorithm::TripleDES, Mode::CBC, Padding::PKCS7}; }
    static Cipher tripleDesECBNoPadding() {
        return {Algorithm::TripleDES, Mode::ECB, Padding::None};
    }
    static Cipher aes128CBC() { return {Algorithm::AES128, Mode::CBC, Padding::PKCS7}; }
    static Cipher aes256CBC() { return {Algorithm::AES256, Mode::CBC, Padding::PKCS7}; }

    std::optional<Bytes> encrypt(ByteView key, ByteView iv, ByteView data,
                                 std::string* error = nullptr) const;
    std::optional<Bytes> decrypt(ByteView key, ByteView iv, ByteView data,
                                 std::string* error = nullptr) const;

    Algorithm algorithm() const { return algorithm_; }
    Mode mode() const { return mode_; }
    Padding padding() const { return padding_; }
    std::size_t keySize() const { return keySize(algorithm_); }
    std::size_t blockSize() const { return blockSize(algorithm_); }
    static std::size_t keySize(Algorithm algorithm);
    static std::size_t blockSize(Algorithm algorithm);

    // A key made from a text setting: its UTF-8 bytes, cut to size or followed by zero bytes up
    // to size (the way the FTP account archive derives its AES-256 key).
    static Bytes keyFromText(std::string_view text, std::size_t size);

  private:
    std::optional<Bytes> run(bool encrypting, ByteView key, ByteView iv, ByteView data,
                             std::string* error) const;

    Algorithm algorithm_;
    Mode mode_;
    Padding padding_;
};

}  // namespace platform
