#include "Vocen/Network/VocenDes3.h"

#include <algorithm>

#include "platform/security/Cipher.h"

namespace vocen {
namespace {

constexpr std::size_t kBlock = 8;

}  // namespace

int Des3Encrypt(std::span<std::uint8_t> out, std::span<const std::uint8_t> in,
                const VocenSessionKey& key) {
    const std::size_t pad = kBlock - in.size() % kBlock;
    const std::size_t total = in.size() + pad;
    if (out.size() < total) return -1;
    platform::Bytes padded(in.begin(), in.end());
    padded.resize(total, static_cast<std::uint8_t>(pad));
    auto enciphered =
        platform::Cipher::tripleDesECBNoPadding().encrypt(key, platform::ByteView(), padded);
    if (!enciphered || enciphered->size() != total) return -1;
    std::copy(enciphered->begin(), enciphered->end(), out.begin());
    return static_cast<int>(total);
}

int Des3Decrypt(std::span<std::uint8_t> out, std::span<const std::uint8_t> in,
                const VocenSessionKey& key) {
    if (in.empty() || in.size() % kBlock != 0 || out.size() < in.size()) return -1;
    auto plain = platform::Cipher::tripleDesECBNoPadding().decrypt(key, platform::ByteView(), in);
    if (!plain || plain->size() != in.size()) return -1;
    const int length = static_cast<int>(in.size()) - plain->back();
    if (length < 0) return length;
    std::copy(plain->begin(), plain->begin() + length, out.begin());
    return length;
}

}  // namespace vocen
