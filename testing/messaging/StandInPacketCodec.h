#pragma once
// The stand-in messaging server's packet codec: framing (a 5-byte little-endian head of flag,
// body length and command) and the body cipher, written from the protocol's tables on its own
// so that a fault in the kit's codec shows up as a disagreement instead of being mirrored.
//
// The cipher: the session key is the user key handed out at login XOR the deployment's 24-byte
// constant (VocenConfig); bodies are Triple DES (three keys, EDE) in ECB mode with PKCS#5
// padding, and an enciphered packet has bit 0 of its flag set. With the cipher off, packets go
// out plain and flagged bodies are refused.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Vocen/VocenConfig.h"
#include "platform/foundation/Value.h"

namespace standin {

struct StandInPacket {
    std::uint8_t flag = 0;
    std::uint16_t command = 0;
    // The body as sent (enciphered when the flag says so).
    platform::Bytes wireBody;
    // The plain body.
    platform::Bytes body;
};

class StandInPacketCodec {
  public:
    static constexpr std::size_t kHeadSize = 5;

    explicit StandInPacketCodec(vocen::VocenConfig config);

    // Derives the session key from the 32-byte user key and turns the cipher on. False, cipher
    // unchanged, when the user key is shorter than 24 bytes or the constant is not configured.
    bool enableCipher(std::span<const std::uint8_t> userKey);
    void disableCipher() { key_.reset(); }
    bool cipherOn() const { return key_.has_value(); }
    const std::optional<std::array<std::uint8_t, 24>>& sessionKey() const { return key_; }

    // A whole packet: enciphered with flag 1 while the cipher is on, plain with flag 0 else.
    platform::Bytes encode(std::uint16_t command, std::span<const std::uint8_t> body) const;
    // Always plain, flag 0, whatever the cipher (the login answers travel so).
    static platform::Bytes encodePlain(std::uint16_t command, std::span<const std::uint8_t> body);

    // Reads one whole packet (exactly head + declared body). Nothing, with a reason, when the
    // bytes are not exactly one packet or a flagged body cannot be deciphered.
    std::optional<StandInPacket> decode(std::span<const std::uint8_t> packet,
                                        std::string* error = nullptr) const;

    // Takes every whole packet off the front of a received stream, leaving a partial one.
    // Stops with an error on a packet that cannot be read.
    std::vector<StandInPacket> takePackets(platform::Bytes& stream,
                                           std::string* error = nullptr) const;

    // The body cipher on its own, for tests that check the wire bytes.
    static std::optional<platform::Bytes> encipher(const std::array<std::uint8_t, 24>& key,
                                                   std::span<const std::uint8_t> plain);
    static std::optional<platform::Bytes> decipher(const std::array<std::uint8_t, 24>& key,
                                                   std::span<const std::uint8_t> enciphered);

  private:
    vocen::VocenConfig config_;
    std::optional<std::array<std::uint8_t, 24>> key_;
};

}  // namespace standin
