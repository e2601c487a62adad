#pragma once
// Digest: MD5 and SHA-1 of bytes or of a text's UTF-8 bytes, raw or as lower-case hexadecimal.
// MD5 stays because servers compare password digests made with it; it is not used for anything
// that needs collision resistance.

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/security/ByteView.h"

namespace platform {

class Digest {
  public:
    static Bytes md5(ByteView data);
    static Bytes sha1(ByteView data);
    static Bytes sha256(ByteView data);

    static std::string md5Hex(ByteView data) { return hex(md5(data)); }
    static std::string md5Hex(std::string_view text) { return md5Hex(bytesOf(text)); }
    static std::string sha1Hex(ByteView data) { return hex(sha1(data)); }
    static std::string sha1Hex(std::string_view text) { return sha1Hex(bytesOf(text)); }
    static std::string sha256Hex(ByteView data) { return hex(sha256(data)); }
    static std::string sha256Hex(std::string_view text) { return sha256Hex(bytesOf(text)); }

    // Two lower-case hexadecimal digits per byte.
    static std::string hex(ByteView data);
};

}  // namespace platform
