#pragma once
// EncryptUtil: Triple DES (CBC, PKCS #7 padding) of short texts exchanged with the peer that
// shares its key, the result as Base64 ready to stand in a URL query.
//
// The key (24 ASCII characters: the three DES keys in turn) and the initialisation vector (8
// ASCII characters) are the settings "tripleDESKey" and "tripleDESIV", which must hold the
// peer's values; they are never compiled in here and never logged.
//
// A failed operation (a key or vector of the wrong length, input that is not Base64, a wrong
// key or damaged ciphertext, a plaintext that is not UTF-8) gives nullopt, never an empty text
// that would pass for a result. Safe on any thread.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace application {

class EncryptUtil {
  public:
    static constexpr int kEncrypt = 0;
    static constexpr int kDecrypt = 1;

    // Enciphering: the Base64 of the ciphertext of the text's UTF-8 bytes, every "+" written
    // "%2B". Deciphering: the plaintext of the plain Base64 text ("%2B" is not read back).
    static std::optional<std::string> TripleDES(const std::string& plainText, int encryptOrDecrypt);
    // The data read as UTF-8 text, through TripleDES(), the result as UTF-8 bytes.
    static std::optional<platform::Bytes> TripleDESforNSData(const platform::Bytes& data,
                                                             int encryptOrDecrypt);
};

}  // namespace application
