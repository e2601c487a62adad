#include "platform/security/Digest.h"

#include <openssl/evp.h>

namespace platform {

namespace {

// The one-shot EVP digest cannot fail for these built-in algorithms short of memory exhaustion;
// an empty result then stands out, since no real digest is empty.
Bytes digest(const EVP_MD* md, ByteView data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1) return {};
    out.resize(length);
    return out;
}

}  // namespace

Bytes Digest::md5(ByteView data) { return digest(EVP_md5(), data); }
Bytes Digest::sha1(ByteView data) { return digest(EVP_sha1(), data); }
Bytes Digest::sha256(ByteView data) { return digest(EVP_sha256(), data); }

std::string Digest::hex(ByteView data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

}  // namespace platform
