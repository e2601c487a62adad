#pragma once
// Known MD5 digests for the tests of every MD5 helper: RFC 1321 appendix A.5, a common
// password, and the UTF-8 bytes of Chinese text.

#include <string_view>
#include <utility>

namespace testing_support {

inline constexpr std::pair<std::string_view, std::string_view> kMd5Vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"123456", "e10adc3949ba59abbe56e057f20f883e"},
    {"密码", "a8105204604a0b11e916f3879aae3b0b"},
};

}  // namespace testing_support
