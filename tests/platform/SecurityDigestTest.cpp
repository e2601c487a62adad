#include <gtest/gtest.h>

#include <string>

#include "platform/security/Digest.h"

using platform::Digest;

struct DigestCase {
    std::string input;
    const char* md5;
    const char* sha1;
};

// MD5 from RFC 1321 appendix A.5; SHA-1 from FIPS 180 (examples "abc", the 448-bit message)
// and the widely published values for the other inputs.
TEST(SecurityDigest, PublishedVectors) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
         "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
         "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f", "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Digest::md5Hex(c.input), c.md5);
        EXPECT_EQ(Digest::sha1Hex(c.input), c.sha1);
    }
}

TEST(SecurityDigest, MillionAAndRawBytes) {
    std::string million(1000000, 'a');
    EXPECT_EQ(Digest::sha1Hex(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Digest::md5Hex(million), "7707d6ae4e027c70eea2a935c2296f21");

    platform::Bytes raw = Digest::md5(platform::bytesOf("abc"));
    ASSERT_EQ(raw.size(), 16u);
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);
    EXPECT_EQ(Digest::sha1(platform::bytesOf("abc")).size(), 20u);
    EXPECT_EQ(Digest::hex(raw), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(SecurityDigest, HashesAllBytesIncludingNulAndUtf8) {
    // Digests take every byte they are given; stopping at a zero byte is a caller's choice.
    std::string withNul("ab\0c", 4);
    EXPECT_NE(Digest::md5Hex(withNul), Digest::md5Hex(std::string("ab")));
    EXPECT_EQ(Digest::md5Hex(std::string_view("ab")), "187ef4436122d1cc2f40dc2b92f0eba0");
    // "中文" in UTF-8.
    EXPECT_EQ(Digest::md5Hex("\xe4\xb8\xad\xe6\x96\x87"), "a7bac2239fcdcb3a067903d8077c4a07");
}
