#include "testing/messaging/StandInPacketCodec.h"

#include "platform/security/Cipher.h"

namespace standin {
namespace {

platform::Bytes frame(std::uint8_t flag, std::uint16_t command,
                      std::span<const std::uint8_t> body) {
    platform::Bytes out;
    out.reserve(StandInPacketCodec::kHeadSize + body.size());
    out.push_back(flag);
    out.push_back(static_cast<std::uint8_t>(body.size() & 0xff));
    out.push_back(static_cast<std::uint8_t>((body.size() >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(command & 0xff));
    out.push_back(static_cast<std::uint8_t>(command >> 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

StandInPacketCodec::StandInPacketCodec(vocen::VocenConfig config) : config_(std::move(config)) {}

bool StandInPacketCodec::enableCipher(std::span<const std::uint8_t> userKey) {
    if (userKey.size() < 24 || config_.cipherConstant.size() != 24) return false;
    std::array<std::uint8_t, 24> key;
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(userKey[i] ^ config_.cipherConstant[i]);
    }
    key_ = key;
    return true;
}

std::optional<platform::Bytes> StandInPacketCodec::encipher(const std::array<std::uint8_t, 24>& key,
                                                            std::span<const std::uint8_t> plain) {
    platform::Bytes padded(plain.begin(), plain.end());
    const std::uint8_t pad = static_cast<std::uint8_t>(8 - plain.size() % 8);
    padded.insert(padded.end(), pad, pad);
    return platform::Cipher::tripleDesECBNoPadding().encrypt(key, {}, padded);
}

std::optional<platform::Bytes> StandInPacketCodec::decipher(
    const std::array<std::uint8_t, 24>& key, std::span<const std::uint8_t> enciphered) {
    if (enciphered.empty() || enciphered.size() % 8 != 0) return std::nullopt;
    auto plain = platform::Cipher::tripleDesECBNoPadding().decrypt(key, {}, enciphered);
    if (!plain) return std::nullopt;
    const std::uint8_t pad = plain->back();
    if (pad > plain->size()) return std::nullopt;
    plain->resize(plain->size() - pad);
    return plain;
}

platform::Bytes StandInPacketCodec::encode(std::uint16_t command,
                                           std::span<const std::uint8_t> body) const {
    if (!key_) return frame(0, command, body);
    auto enciphered = encipher(*key_, body);
    if (!enciphered) return {};
    return frame(1, command, *enciphered);
}

platform::Bytes StandInPacketCodec::encodePlain(std::uint16_t command,
                                                std::span<const std::uint8_t> body) {
    return frame(0, command, body);
}

std::optional<StandInPacket> StandInPacketCodec::decode(std::span<const std::uint8_t> packet,
                                                        std::string* error) const {
    if (packet.size() < kHeadSize) {
        setError(error, "shorter than a head");
        return std::nullopt;
    }
    StandInPacket out;
    out.flag = packet[0];
    const std::size_t length = packet[1] | (packet[2] << 8);
    out.command = static_cast<std::uint16_t>(packet[3] | (packet[4] << 8));
    if (packet.size() != kHeadSize + length) {
        setError(error, "length " + std::to_string(length) + " but " +
                            std::to_string(packet.size() - kHeadSize) + " body bytes");
        return std::nullopt;
    }
    out.wireBody.assign(packet.begin() + kHeadSize, packet.end());
    if ((out.flag & 1) == 0) {
        out.body = out.wireBody;
        return out;
    }
    if (!key_) {
        setError(error, "enciphered body while the cipher is off");
        return std::nullopt;
    }
    auto plain = decipher(*key_, out.wireBody);
    if (!plain) {
        setError(error, "body does not decipher");
        return std::nullopt;
    }
    out.body = std::move(*plain);
    return out;
}

std::vector<StandInPacket> StandInPacketCodec::takePackets(platform::Bytes& stream,
                                                           std::string* error) const {
    std::vector<StandInPacket> packets;
    std::size_t offset = 0;
    while (stream.size() - offset >= kHeadSize) {
        const std::size_t length = stream[offset + 1] | (stream[offset + 2] << 8);
        if (stream.size() - offset < kHeadSize + length) break;
        auto packet = decode(
            std::span<const std::uint8_t>(stream).subspan(offset, kHeadSize + length), error);
        if (!packet) break;
        packets.push_back(std::move(*packet));
        offset += kHeadSize + length;
    }
    stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(offset));
    return packets;
}

}  // namespace standin
