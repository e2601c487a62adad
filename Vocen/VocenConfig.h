#pragma once
// VocenConfig: the values the kit shares with its servers and that belong to the deployment,
// not to the code: the 24-byte constant mixed into the session key, the application key sent
// with every login, and the login server used when the application names none. The embedding
// application fills them from its settings at launch (setVocenConfig); the stand-in servers of
// the tests read the same struct, so both ends of the wire always agree.
//
// Nothing secret is built in: the cipher constant starts empty, and a kit without one cannot
// derive a session key (the session layer then refuses to switch the cipher on).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vocen {

// The key of the body cipher: 24 bytes, three DES keys of 8 bytes each.
using VocenSessionKey = std::array<std::uint8_t, 24>;

struct VocenConfig {
    static constexpr std::size_t kCipherConstantSize = 24;
    static constexpr std::uint16_t kDefaultLoginPort = 8888;

    // Mixed byte by byte into the user key of the login answer to give the session key.
    std::vector<std::uint8_t> cipherConstant;
    // The application key of the login request: 36 characters in UUID form.
    std::string appKey;
    // The login server used when the application configures none.
    std::string builtInLoginHost = "127.0.0.1";
    std::uint16_t builtInLoginPort = kDefaultLoginPort;

    bool hasCipherConstant() const { return cipherConstant.size() == kCipherConstantSize; }
};

// The kit's configuration for this process: a session made from now on starts with it. Safe to
// call from any thread.
VocenConfig vocenConfig();
void setVocenConfig(VocenConfig config);

}  // namespace vocen
