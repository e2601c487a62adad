#pragma once
// Shared by the kit's tests: hex helpers, the deployment values both ends of the wire use, and
// a guard that installs a session-key query for one test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Vocen/Network/VocenEncryKey.h"
#include "Vocen/VocenConfig.h"
#include "platform/foundation/Value.h"
#include "testing/Hex.h"

namespace vocentest {

inline platform::Bytes hex(std::string_view text) { return ::testing::fromHex(text); }

using ::testing::toHex;

inline platform::Bytes bytes(std::string_view text) {
    return platform::Bytes(text.begin(), text.end());
}

inline platform::Bytes cat(std::initializer_list<platform::Bytes> parts) {
    platform::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline vocen::VocenSessionKey keyFromHex(std::string_view text) {
    auto b = hex(text);
    vocen::VocenSessionKey key{};
    for (std::size_t i = 0; i < key.size() && i < b.size(); ++i) key[i] = b[i];
    return key;
}

// Three distinct DES keys, so a swapped key order shows.
inline vocen::VocenSessionKey testKey() {
    return keyFromHex("0123456789ABCDEF FEDCBA9876543210 89ABCDEF01234567");
}

inline vocen::VocenConfig testConfig() {
    vocen::VocenConfig config;
    config.cipherConstant = hex("5a17c3e0 9b2f4d81 66a0f13c 2e7b9d04 c15f8a32 7e0d64b9");
    config.appKey = "0f8fad5b-d9cb-469f-a165-70867728950e";
    return config;
}

// The 32 text bytes a login server hands out as the user key.
inline std::string testUserKey() { return "7c1e2a9d04b84f5fa2c6d3e1b0a95f17"; }

// The session key both ends derive: user key XOR the configured constant.
inline vocen::VocenSessionKey derivedKey(const vocen::VocenConfig& config,
                                         const std::string& userKey) {
    vocen::VocenSessionKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(userKey[i]) ^
                                           config.cipherConstant[i]);
    }
    return key;
}

// Installs a key query for the life of the guard.
class ScopedEncryKey {
  public:
    explicit ScopedEncryKey(std::optional<vocen::VocenSessionKey> key)
        : previous_(vocen::setEncryKeyQuery([key] { return key; })) {}
    ~ScopedEncryKey() { vocen::setEncryKeyQuery(previous_); }
    ScopedEncryKey(const ScopedEncryKey&) = delete;
    ScopedEncryKey& operator=(const ScopedEncryKey&) = delete;

  private:
    vocen::EncryKeyQuery previous_;
};

}  // namespace vocentest
