#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "SecurityTestUtil.h"
#include "platform/security/Base64.h"
#include "platform/security/Cipher.h"
#include "platform/security/SecretBox.h"

using platform::Bytes;
using platform::Cipher;
using security_test::fromHex;

namespace {

// NIST SP 800-38A appendix F: the four-block plaintext shared by every AES example.
const Bytes kAesPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
const Bytes kAesIv = fromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kAes128Key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kAes256Key =
    fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// NIST SP 800-67 appendix B: three-key Triple DES example.
const Bytes kTdesKey = fromHex("0123456789ABCDEF 23456789ABCDEF01 456789ABCDEF0123");
const Bytes kTdesPlain = fromHex("5468652071756663 6B2062726F776E20 666F78206A756D70");
const Bytes kTdesCipher = fromHex("A826FD8CE53B855F CCE21C8112256FE6 68D5C05DD9B6B900");

Bytes slice(const Bytes& b, std::size_t from, std::size_t count) {
    return Bytes(b.begin() + from, b.begin() + from + count);
}

}  // namespace

struct AesVector {
    const char* name;
    Cipher cipher;
    const Bytes& key;
    Bytes iv;
    Bytes expected;
};

TEST(SecurityCipher, AesNistVectorsWithoutPadding) {
    const AesVector vectors[] = {
        {"F.1.1 ECB-AES128",
         {Cipher::Algorithm::AES128, Cipher::Mode::ECB, Cipher::Padding::None},
         kAes128Key,
         {},
         fromHex("3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
                 "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4")},
        {"F.1.5 ECB-AES256",
         {Cipher::Algorithm::AES256, Cipher::Mode::ECB, Cipher::Padding::None},
         kAes256Key,
         {},
         fromHex("f3eed1bdb5d2a03c064b5a7e3db181f8 591ccb10d410ed26dc5ba74a31362870"
                 "b6ed21b99ca6f4f9f153e7b1beafed1d 23304b7a39f9f3ff067d8d8f9e24ecc7")},
        {"F.2.1 CBC-AES128",
         {Cipher::Algorithm::AES128, Cipher::Mode::CBC, Cipher::Padding::None},
         kAes128Key,
         kAesIv,
         fromHex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
                 "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7")},
        {"F.2.5 CBC-AES256",
         {Cipher::Algorithm::AES256, Cipher::Mode::CBC, Cipher::Padding::None},
         kAes256Key,
         kAesIv,
         fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
                 "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b")},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name);
        std::string error;
        auto encrypted = v.cipher.encrypt(v.key, v.iv, kAesPlain, &error);
        ASSERT_TRUE(encrypted) << error;
        EXPECT_EQ(*encrypted, v.expected);
        auto decrypted = v.cipher.decrypt(v.key, v.iv, v.expected, &error);
        ASSERT_TRUE(decrypted) << error;
        EXPECT_EQ(*decrypted, kAesPlain);
    }
}

TEST(SecurityCipher, AesCbcWithPkcs7AddsOneBlockAndRoundTrips) {
    auto encrypted = Cipher::aes128CBC().encrypt(kAes128Key, kAesIv, kAesPlain);
    ASSERT_TRUE(encrypted);
    ASSERT_EQ(encrypted->size(), 80u);  // a whole block of padding after whole blocks
    EXPECT_EQ(slice(*encrypted, 0, 16), fromHex("7649abac8119b246cee98e9b12e9197d"));
    auto back = Cipher::aes128CBC().decrypt(kAes128Key, kAesIv, *encrypted);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, kAesPlain);

    // The FTP account archive's way: AES-256-CBC, zero IV, key from a text padded with zeros.
    Bytes key = Cipher::keyFromText("account-key", 32);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key[10], 'y');
    EXPECT_EQ(key[11], 0);
    Bytes password = {'s', 'e', 'c', 'r', 'e', 't'};
    auto sealed = Cipher::aes256CBC().encrypt(key, {}, password);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 16u);
    // An empty IV means the all-zero IV.
    auto withZeroIv = Cipher::aes256CBC().encrypt(key, Bytes(16, 0), password);
    EXPECT_EQ(sealed, withZeroIv);
    auto opened = Cipher::aes256CBC().decrypt(key, {}, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, password);
}

TEST(SecurityCipher, TripleDesEcbMatchesNistExample) {
    auto cipher = Cipher::tripleDesECBNoPadding();
    std::string error;
    auto encrypted = cipher.encrypt(kTdesKey, {}, kTdesPlain, &error);
    ASSERT_TRUE(encrypted) << error;
    EXPECT_EQ(*encrypted, kTdesCipher);
    auto decrypted = cipher.decrypt(kTdesKey, {}, kTdesCipher, &error);
    ASSERT_TRUE(decrypted) << error;
    EXPECT_EQ(*decrypted, kTdesPlain);
}

// A thread keeps its last set-up per direction: calls that change key, cipher, mode, padding,
// IV or direction in between, or that fail, must each give what a call on its own gives.
TEST(SecurityCipher, CallsInAnyOrderGiveWhatEachGivesAlone) {
    const Bytes otherKey = fromHex("0123456789ABCDEF FEDCBA9876543210 89ABCDEF01234567");
    const Bytes aesKey(16, 0x42), iv = fromHex("F69F2445DF4F9B17");
    const Bytes plain = fromHex("6BC1BEE22E409F96E93D7E117393172A AE2D8A571E03AC9C");
    auto ecb = Cipher::tripleDesECBNoPadding();
    auto cbc = Cipher::tripleDesCBC();
    auto aes = Cipher::aes128CBC();
    // Each expected value computed on a thread of its own, where nothing was set up before.
    auto alone = [](auto call) {
        std::optional<Bytes> result;
        std::thread([&] { result = call(); }).join();
        return result;
    };
    const auto ecbMine = alone([&] { return ecb.encrypt(kTdesKey, {}, plain); });
    const auto ecbOther = alone([&] { return ecb.encrypt(otherKey, {}, plain); });
    const auto cbcMine = alone([&] { return cbc.encrypt(kTdesKey, iv, plain); });
    const auto cbcZero = alone([&] { return cbc.encrypt(kTdesKey, {}, plain); });
    const auto aesMine = alone([&] { return aes.encrypt(aesKey, {}, plain); });
    ASSERT_TRUE(ecbMine && ecbOther && cbcMine && cbcZero && aesMine);
    EXPECT_NE(*ecbMine, *ecbOther);
    EXPECT_NE(*cbcMine, *cbcZero);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ecb.encrypt(kTdesKey, {}, plain), ecbMine);
        EXPECT_EQ(ecb.encrypt(kTdesKey, {}, plain), ecbMine);  // same key twice in a row
        EXPECT_EQ(ecb.decrypt(kTdesKey, {}, *ecbMine), plain);
        EXPECT_EQ(ecb.encrypt(otherKey, {}, plain), ecbOther);
        EXPECT_FALSE(ecb.decrypt(otherKey, {}, Bytes(7, 0)));  // a failure in between
        EXPECT_EQ(ecb.decrypt(otherKey, {}, *ecbOther), plain);
        EXPECT_EQ(cbc.encrypt(kTdesKey, iv, plain), cbcMine);
        EXPECT_EQ(cbc.encrypt(kTdesKey, {}, plain), cbcZero);  // same key, other IV
        EXPECT_EQ(cbc.decrypt(kTdesKey, iv, *cbcMine), plain);
        EXPECT_FALSE(cbc.decrypt(otherKey, iv, *cbcMine) == plain);
        EXPECT_EQ(aes.encrypt(aesKey, {}, plain), aesMine);
        EXPECT_EQ(aes.decrypt(aesKey, {}, *aesMine), plain);
    }
}

TEST(SecurityCipher, TripleDesCbcChainsBlocksAsTheStandardDefines) {
    // CBC: C1 = E(P1 xor IV), C2 = E(P2 xor C1), built here from the ECB vector.
    const Bytes iv = fromHex("F69F2445DF4F9B17");
    auto ecb = Cipher::tripleDesECBNoPadding();
    Bytes expected;
    Bytes previous = iv;
    for (std::size_t i = 0; i < kTdesPlain.size(); i += 8) {
        Bytes block = slice(kTdesPlain, i, 8);
        for (std::size_t k = 0; k < 8; ++k) block[k] ^= previous[k];
        auto c = ecb.encrypt(kTdesKey, {}, block);
        ASSERT_TRUE(c);
        expected.insert(expected.end(), c->begin(), c->end());
        previous = *c;
    }
    Cipher cbcNoPad(Cipher::Algorithm::TripleDES, Cipher::Mode::CBC, Cipher::Padding::None);
    auto cbc = cbcNoPad.encrypt(kTdesKey, iv, kTdesPlain);
    ASSERT_TRUE(cbc);
    EXPECT_EQ(*cbc, expected);
    // With a zero IV the first block is the plain ECB block of the published example.
    auto zeroIv = cbcNoPad.encrypt(kTdesKey, {}, kTdesPlain);
    ASSERT_TRUE(zeroIv);
    EXPECT_EQ(slice(*zeroIv, 0, 8), slice(kTdesCipher, 0, 8));

    // PKCS#7 padding: the padded variant is the unpadded one plus one block of eight 0x08.
    auto padded = Cipher::tripleDesCBC().encrypt(kTdesKey, iv, kTdesPlain);
    ASSERT_TRUE(padded);
    ASSERT_EQ(padded->size(), 32u);
    EXPECT_EQ(slice(*padded, 0, 24), expected);
    Bytes pad(8, 0x08);
    for (std::size_t k = 0; k < 8; ++k) pad[k] ^= expected[16 + k];
    auto lastBlock = ecb.encrypt(kTdesKey, {}, pad);
    ASSERT_TRUE(lastBlock);
    EXPECT_EQ(slice(*padded, 24, 8), *lastBlock);
}

TEST(SecurityCipher, TripleDesCbcOfEmptyTextIsOneBlockOfTwelveBase64Characters) {
    const Bytes key = platform::Bytes(24, 'k');
    const Bytes iv = {'0', '1', '2', '3', '4', '5', '6', '7'};
    auto empty = Cipher::tripleDesCBC().encrypt(key, iv, Bytes{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 8u);
    EXPECT_EQ(platform::Base64::encode(*empty).size(), 12u);
    auto back = Cipher::tripleDesCBC().decrypt(key, iv, *empty);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());

    Bytes text(platform::bytesOf("member 中文 text").begin(),
               platform::bytesOf("member 中文 text").end());
    auto encrypted = Cipher::tripleDesCBC().encrypt(key, iv, text);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->size(), (text.size() / 8 + 1) * 8);
    auto decrypted = Cipher::tripleDesCBC().decrypt(key, iv, *encrypted);
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(*decrypted, text);
}

TEST(SecurityCipher, FailuresAreReportedNotEmpty) {
    std::string error;
    struct Case {
        const char* name;
        std::optional<Bytes> result;
    };
    const Bytes key24(24, 1), key16(16, 1), iv8(8, 0), iv16(16, 0);
    const Case cases[] = {
        {"short 3DES key", Cipher::tripleDesCBC().encrypt(Bytes(16, 1), iv8, kTdesPlain, &error)},
        {"AES-256 with a 16-byte key", Cipher::aes256CBC().encrypt(key16, iv16, kAesPlain)},
        {"IV of the wrong size", Cipher::aes128CBC().encrypt(key16, iv8, kAesPlain)},
        {"ECB given an IV", Cipher::tripleDesECBNoPadding().encrypt(key24, iv8, kTdesPlain)},
        {"partial block without padding",
         Cipher::tripleDesECBNoPadding().encrypt(key24, {}, Bytes(7, 'x'))},
        {"ciphertext not whole blocks", Cipher::tripleDesCBC().decrypt(key24, iv8, Bytes(12, 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.result.has_value());
    }
    EXPECT_NE(error.find("key"), std::string::npos);

    // Damaged padding: last block deciphers to a byte that is no valid pad count.
    auto good = Cipher::tripleDesCBC().encrypt(kTdesKey, iv8, kTdesPlain);
    ASSERT_TRUE(good);
    bool anyRejected = false;
    for (int flip = 0; flip < 4; ++flip) {
        Bytes damaged = *good;
        damaged[damaged.size() - 1 - flip] ^= 0x5a;
        error.clear();
        auto result = Cipher::tripleDesCBC().decrypt(kTdesKey, iv8, damaged, &error);
        if (!result) {
            anyRejected = true;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_TRUE(anyRejected);
}

TEST(SecurityCipher, SecretBoxDetectsTamperingAndWrongKeys) {
    Bytes key(32, 7);
    Bytes plain = {'p', 'w'};
    auto sealed = platform::SecretBox::seal(key, plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 2 + platform::SecretBox::kNonceSize + platform::SecretBox::kTagSize);
    auto again = platform::SecretBox::seal(key, plain);
    EXPECT_NE(sealed, again);  // fresh nonce each time
    auto opened = platform::SecretBox::open(key, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);

    for (std::size_t i = 0; i < sealed->size(); ++i) {
        Bytes damaged = *sealed;
        damaged[i] ^= 1;
        EXPECT_FALSE(platform::SecretBox::open(key, damaged)) << "byte " << i;
    }
    EXPECT_FALSE(platform::SecretBox::open(Bytes(32, 8), *sealed));
    EXPECT_FALSE(platform::SecretBox::open(key, Bytes(5, 0)));
}
