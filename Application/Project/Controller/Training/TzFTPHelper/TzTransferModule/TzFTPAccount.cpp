/*
 * Carries a transfer's login and turns it into an archive value and back. encodeWithCoder and
 * initWithCoder look the key up in the settings at each use, then pass the password through the
 * matching encrypt or decrypt method. A part that is missing leaves its field absent while the
 * rest goes on.
 */
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/security/Cipher.h"

namespace training {

namespace {

// AES-256 takes a key of 32 bytes; keyFromText is asked for exactly that many.
constexpr std::size_t kKeySize = 32;

std::optional<std::string> configuredKey() {
    std::string key = platform::Settings::instance().string(TzFTPAccount::kCipherKeySetting);
    if (key.empty()) return std::nullopt;
    return key;
}

}  // namespace

std::optional<platform::Bytes> TzFTPAccount::AES256EncryptForData(const platform::Bytes& data,
                                                                  const std::string& key) {
    if (key.empty()) return std::nullopt;
    platform::Bytes keyBytes = platform::Cipher::keyFromText(key, kKeySize);
    platform::Bytes iv(16, 0);
    return platform::Cipher::aes256CBC().encrypt(keyBytes, iv, data);
}

// Key derivation, vector and mode must mirror AES256EncryptForData; changing them on one side
// makes stored passwords unreadable.
std::optional<platform::Bytes> TzFTPAccount::AES256DecryptForData(const platform::Bytes& data,
                                                                  const std::string& key) {
    if (key.empty()) return std::nullopt;
    platform::Bytes keyBytes = platform::Cipher::keyFromText(key, kKeySize);
    platform::Bytes iv(16, 0);
    return platform::Cipher::aes256CBC().decrypt(keyBytes, iv, data);
}

platform::Value TzFTPAccount::encodeWithCoder() const {
    platform::Value archive = platform::Value::dictionary();
    if (userName) archive.set("userName", *userName);
    if (password) {
        std::optional<std::string> key = configuredKey();
        if (key) {
            platform::Bytes plain(password->begin(), password->end());
            if (auto sealed = AES256EncryptForData(plain, *key)) archive.set("password", *sealed);
        }
    }
    return archive;
}

// Returns an account in every case; an empty archive gives one with both fields absent.
std::shared_ptr<TzFTPAccount> TzFTPAccount::initWithCoder(const platform::Value& archive) {
    auto account = std::make_shared<TzFTPAccount>();
    if (const std::string* name = archive["userName"].string()) account->userName = *name;
    const platform::Bytes* sealed = archive["password"].bytes();
    std::optional<std::string> key = configuredKey();
    if (sealed && key) {
        if (auto plain = AES256DecryptForData(*sealed, *key)) {
            std::string text(plain->begin(), plain->end());
            // A wrong key can by chance still give valid padding, so the bytes are checked before
            // they count as text.
            if (platform::strings::isValidUTF8(text)) account->password = std::move(text);
        }
    }
    return account;
}

}  // namespace training
