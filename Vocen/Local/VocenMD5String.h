#pragma once
// MD5String: the MD5 digest of a text's UTF-8 bytes as 32 lower-case hexadecimal digits. The
// kit names cached files with it; it is no protection for anything.

#include <string>
#include <string_view>

#include "platform/security/Digest.h"

namespace vocen {

inline std::string MD5String(std::string_view text) { return platform::Digest::md5Hex(text); }

}  // namespace vocen
