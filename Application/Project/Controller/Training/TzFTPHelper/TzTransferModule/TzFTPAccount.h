#pragma once
// TzFTPAccount: the user name and password a transfer logs in with, passed to the server as
// they are (absent ones included).
//
// Archived as "userName" (text) and "password" (bytes): the password enciphered with AES-256
// in CBC mode, an all-zero vector and PKCS#7 padding, under the account cipher key, the setting
// "accountCipherKey" (its UTF-8 bytes, at most 32, followed by zeros). With the setting empty
// no password is stored, and a stored one is not read back. A password
// that cannot be enciphered is not stored; one that cannot be deciphered (another key, bytes
// that are not UTF-8) is read as absent. Neither is reported.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace training {

class TzFTPAccount {
  public:
    static constexpr const char* kCipherKeySetting = "accountCipherKey";

    std::optional<std::string> userName;
    std::optional<std::string> password;

    platform::Value encodeWithCoder() const;
    static std::shared_ptr<TzFTPAccount> initWithCoder(const platform::Value& archive);

    // The archive's cipher with the given key text; nothing on failure (no key included).
    static std::optional<platform::Bytes> AES256EncryptForData(const platform::Bytes& data,
                                                               const std::string& key);
    static std::optional<platform::Bytes> AES256DecryptForData(const platform::Bytes& data,
                                                               const std::string& key);
};

}  // namespace training
