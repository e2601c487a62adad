// The body cipher against fixed keys and vectors, and the packets it turns into: aligned
// bodies, head-only requests, in-place deciphering, and bodies that cannot be deciphered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenDes3.h"
#include "Vocen/VocenLog.h"
#include "VocenTestUtil.h"
#include "testing/messaging/StandInPacketCodec.h"

using namespace vocen;
using vocentest::bytes;
using vocentest::cat;
using vocentest::hex;
using vocentest::testKey;
using vocentest::toHex;

namespace {

platform::Bytes encipher(const platform::Bytes& plain, const VocenSessionKey& key) {
    platform::Bytes out(plain.size() + 8);
    const int n = Des3Encrypt(out, plain, key);
    if (n < 0) return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

int decipherLength(const platform::Bytes& enciphered, platform::Bytes* plain = nullptr) {
    platform::Bytes out(enciphered.size());
    const int n = Des3Decrypt(out, enciphered, testKey());
    if (plain && n >= 0) *plain = platform::Bytes(out.begin(), out.begin() + n);
    return n;
}

// Collects the kit's log lines for one test.
class LogCapture {
  public:
    LogCapture()
        : previous_(setVocenLogSink([this](std::string_view line) { lines.emplace_back(line); })) {}
    ~LogCapture() { setVocenLogSink(previous_); }
    std::vector<std::string> lines;

  private:
    VocenLogSink previous_;
};

}  // namespace

TEST(VocenCipher, EnciphersWithPaddingAgainstKnownVectors) {
    struct Case {
        std::string plain;
        std::string expected;
    };
    // Independently made with a stock Triple DES (EDE, ECB, PKCS#5) tool.
    const std::vector<Case> cases = {
        {"", "455cf52f367d3b35"},
        {"ABCDEFGH", "6bf200df871b5e92455cf52f367d3b35"},
        {"Hello, world!", "82cc22bc8b87f24d57c2a7ade8053371"},
        {"0123456789abcdef", "f940f18b75aa9fb68b6cda12531f9bf4455cf52f367d3b35"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(encipher(bytes(c.plain), testKey())), c.expected) << c.plain;
    }
}

TEST(VocenCipher, KeyOrderIsEncryptK1DecryptK2EncryptK3) {
    // The published three-key sample: K1, K2, K3 distinct.
    const auto key = vocentest::keyFromHex("0123456789ABCDEF 23456789ABCDEF01 456789ABCDEF0123");
    const auto out = encipher(bytes("The qufck brown fox jump"), key);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(toHex(platform::Bytes(out.begin(), out.begin() + 24)),
              "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
}

TEST(VocenCipher, EncipheredLengthAddsOneToEightBytes) {
    for (std::size_t n : {0u, 1u, 7u, 8u, 13u, 16u, 1023u}) {
        const auto out = encipher(platform::Bytes(n, 0x5a), testKey());
        EXPECT_EQ(out.size(), n - n % 8 + 8) << n;
    }
    platform::Bytes tooSmall(8);
    EXPECT_LT(Des3Encrypt(tooSmall, bytes("12345678"), testKey()), 0);
}

TEST(VocenCipher, DeciphersByTheLastPlainByteOnly) {
    struct Case {
        std::string enciphered;
        int length;
        std::string plain;
    };
    const std::vector<Case> cases = {
        // "Hello, world!" with three pad bytes.
        {"82cc22bc8b87f24d57c2a7ade8053371", 13, "Hello, world!"},
        // Last plain byte 0: the whole block is data.
        {"608b67dd41090d7e", 8, std::string("ABCDEFG\0", 8)},
        // Last plain byte 3 over "ABCDEFG": no other pad byte is looked at.
        {"4532622f001de57b", 5, "ABCDE"},
    };
    for (const auto& c : cases) {
        platform::Bytes plain;
        EXPECT_EQ(decipherLength(hex(c.enciphered), &plain), c.length) << c.enciphered;
        EXPECT_EQ(plain, bytes(c.plain)) << c.enciphered;
    }
}

TEST(VocenCipher, DecipherFailsOnBadPadOrPartialBlocks) {
    // Last plain byte 9 in an 8-byte body.
    EXPECT_LT(decipherLength(hex("21727008a9a97f8a")), 0);
    EXPECT_LT(decipherLength({}), 0);
    EXPECT_LT(decipherLength(hex("82cc22bc8b87f24d57")), 0);
}

TEST(VocenCipher, HeadOnlyRequestsTravelAsThirteenBytesOnceTheKeyIsInForce) {
    for (std::uint16_t command : {std::uint16_t{15004}, std::uint16_t{15006}}) {
        MsgSn plain(256);
        plain << msg_head{0, 0, command};
        EXPECT_EQ(plain.Finish(std::nullopt), 5);
        EXPECT_EQ(plain.packet(), (platform::Bytes{0, 0, 0, static_cast<std::uint8_t>(command),
                                                   static_cast<std::uint8_t>(command >> 8)}));

        MsgSn enciphered(256);
        enciphered << msg_head{0, 0, command};
        EXPECT_EQ(enciphered.Finish(testKey()), 13);
        EXPECT_EQ(
            enciphered.packet(),
            cat({hex("01 08 00"),
                 {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(command >> 8)},
                 hex("455cf52f367d3b35")}));
    }
}

TEST(VocenCipher, AlignedBodyGainsAFullPadBlock) {
    MsgSn writer(64);
    writer << msg_head{0, 0, 15200} << FixArray<8>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    ASSERT_EQ(writer.Finish(testKey()), 5 + 16);
    EXPECT_EQ(toHex(writer.packet()), "011000603b6bf200df871b5e92455cf52f367d3b35");
}

TEST(VocenCipher, FinishRefusesWhenTheEncipheredBodyWouldNotFit) {
    // 13 plain bytes become 21 enciphered; a capacity of 20 leaves only 7 bytes of slack.
    MsgSn tight(20);
    tight << msg_head{0, 0, 15200} << std::uint32_t{1} << std::uint32_t{2};
    EXPECT_EQ(tight.Finish(testKey()), 0);

    MsgSn enough(21);
    enough << msg_head{0, 0, 15200} << std::uint32_t{1} << std::uint32_t{2};
    EXPECT_EQ(enough.Finish(testKey()), 21);
}

TEST(VocenCipher, FinishAsksForTheKeyInForce) {
    {
        vocentest::ScopedEncryKey key(testKey());
        MsgSn writer(256);
        writer << msg_head{0, 0, 15006};
        EXPECT_EQ(writer.Finish(), 13);
    }
    {
        vocentest::ScopedEncryKey none(std::nullopt);
        MsgSn writer(256);
        writer << msg_head{0, 0, 15006};
        EXPECT_EQ(writer.Finish(), 5);
    }
}

TEST(VocenCipher, ReaderDeciphersInPlaceAndFixesTheHead) {
    MsgSn writer(256);
    writer << msg_head{0, 0, 15201} << std::string("tag") << std::uint8_t{0};
    ASSERT_EQ(writer.Finish(testKey()), 13);
    platform::Bytes packet = writer.packet();

    MsgUsn reader;
    ASSERT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, testKey()), 0);
    EXPECT_EQ(reader.size(), 10u);
    EXPECT_EQ(platform::Bytes(packet.begin(), packet.begin() + 10),
              cat({hex("01 05 00 61 3b 03"), bytes("tag"), hex("00")}));
    msg_head head;
    std::string tag;
    std::uint8_t result = 9;
    reader >> head >> tag >> result;
    EXPECT_EQ(head.msgLen, 5);
    EXPECT_EQ(tag, "tag");
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(reader.ranPastEnd());
}

TEST(VocenCipher, UndecipherableBodyEmptiesTheReaderAndIsLogged) {
    struct Case {
        const char* name;
        platform::Bytes packet;
    };
    const std::vector<Case> cases = {
        {"pad count above length", hex("01 08 00 61 3b 21727008a9a97f8a")},
        {"partial block", hex("01 05 00 61 3b 0102030405")},
        {"empty flagged body", hex("01 00 00 61 3b")},
    };
    for (auto c : cases) {
        LogCapture log;
        MsgUsn reader;
        EXPECT_EQ(
            reader.Init(c.packet.data(), static_cast<unsigned>(c.packet.size()), 1, testKey()), -1)
            << c.name;
        EXPECT_EQ(reader.size(), 0u) << c.name;
        EXPECT_EQ(reader.bytes(), nullptr) << c.name;
        EXPECT_EQ(log.lines, std::vector<std::string>{"error decrypt"}) << c.name;
        msg_head head;
        reader >> head;
        EXPECT_TRUE(reader.ranPastEnd()) << c.name;
    }
}

TEST(VocenCipher, FlaggedPacketIsReadPlainWithoutAKeyOrWhenNotAPacket) {
    const platform::Bytes original = cat({hex("01 03 00 61 3b 02"), bytes("ok")});
    for (int decipher : {1, 0}) {
        platform::Bytes packet = original;
        MsgUsn reader;
        const auto key = decipher == 1 ? std::optional<VocenSessionKey>() : testKey();
        ASSERT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), decipher, key),
                  0);
        EXPECT_EQ(packet, original);
        msg_head head;
        std::string text;
        reader >> head >> text;
        EXPECT_EQ(text, "ok");
    }
}

TEST(VocenCipher, StandInAndKitAgreeOnTheDerivedSessionKey) {
    const auto config = vocentest::testConfig();
    const std::string userKey = vocentest::testUserKey();
    standin::StandInPacketCodec server(config);
    ASSERT_TRUE(server.enableCipher(bytes(userKey)));
    const auto key = vocentest::derivedKey(config, userKey);

    // Every body length around the block edges, both ways.
    for (std::size_t n = 0; n <= 17; ++n) {
        MsgSn writer(256);
        writer << msg_head{0, 0, 15200};
        platform::Bytes body(n);
        for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<std::uint8_t>(i * 37 + 1);
        writer.putRaw(body.data(), body.size());
        ASSERT_GT(writer.Finish(key), 0);
        std::string error;
        auto decoded = server.decode(writer.packet(), &error);
        ASSERT_TRUE(decoded) << n << ": " << error;
        EXPECT_EQ(decoded->flag, 1);
        EXPECT_EQ(decoded->body, body) << n;

        platform::Bytes packet = server.encode(15202, body);
        MsgUsn reader;
        ASSERT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, key), 0);
        EXPECT_EQ(reader.size(), 5 + n);
        EXPECT_EQ(platform::Bytes(packet.begin() + 5, packet.begin() + 5 + n), body);
    }
}
