// The packet writer and reader on plain packets: primitive encodings, refusals instead of cut
// fields, and truncated bodies that never read as whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "VocenTestUtil.h"

using namespace vocen;
using vocentest::bytes;
using vocentest::cat;
using vocentest::hex;

namespace {

TShortBuff<unsigned char> buf8(const platform::Bytes& b) {
    TShortBuff<unsigned char> out;
    EXPECT_TRUE(out.assign(b));
    return out;
}

TShortBuff<unsigned short> buf16(const platform::Bytes& b) {
    TShortBuff<unsigned short> out;
    EXPECT_TRUE(out.assign(b));
    return out;
}

}  // namespace

TEST(VocenCodec, PrimitivesAreLittleEndianWithoutGaps) {
    MsgSn writer(256);
    writer << msg_head{0, 0, 0x1234} << std::uint8_t{0xab} << std::uint16_t{0x0102}
           << std::uint32_t{0x0a0b0c0d} << std::string("hi") << buf8(bytes("xyz"))
           << buf16(bytes("pq")) << FixArray<3>{'F', 'I', 'X'};
    const int total = writer.Finish(std::nullopt);
    const platform::Bytes expected =
        cat({hex("00 15 00 34 12"), hex("ab 0201 0d0c0b0a"), hex("02"), bytes("hi"), hex("03"),
             bytes("xyz"), hex("0200"), bytes("pq"), bytes("FIX")});
    ASSERT_EQ(total, static_cast<int>(expected.size()));
    EXPECT_EQ(writer.packet(), expected);

    platform::Bytes packet = writer.packet();
    MsgUsn reader;
    ASSERT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt), 0);
    msg_head head;
    std::uint8_t a = 0;
    std::uint16_t b = 0;
    std::uint32_t c = 0;
    std::string s;
    TShortBuff<unsigned char> u8buf;
    TShortBuff<unsigned short> u16buf;
    FixArray<3> fix{};
    reader >> head >> a >> b >> c >> s >> u8buf >> u16buf >> fix;
    EXPECT_EQ(head, (msg_head{0, 21, 0x1234}));
    EXPECT_EQ(a, 0xab);
    EXPECT_EQ(b, 0x0102);
    EXPECT_EQ(c, 0x0a0b0c0du);
    EXPECT_EQ(s, "hi");
    EXPECT_EQ(platform::Bytes(u8buf.bytes().begin(), u8buf.bytes().end()), bytes("xyz"));
    EXPECT_EQ(platform::Bytes(u16buf.bytes().begin(), u16buf.bytes().end()), bytes("pq"));
    EXPECT_EQ(fix, (FixArray<3>{'F', 'I', 'X'}));
    EXPECT_FALSE(reader.ranPastEnd());
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(VocenCodec, StringListReadsCountThenStrings) {
    platform::Bytes packet = cat({hex("00 09 00 59 3b 03 01"), bytes("a"), hex("00 02"),
                                  bytes("bc"), hex("01"), bytes("d")});
    MsgUsn reader;
    reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
    msg_head head;
    std::vector<std::string> list{"stale"};
    reader >> head >> list;
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "bc"}));
    std::string last;
    reader >> last;
    EXPECT_EQ(last, "d");
    EXPECT_FALSE(reader.ranPastEnd());
}

TEST(VocenCodec, StorageFollowsCapacity) {
    struct Case {
        int capacity;
        bool storage;
    };
    for (Case c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{1024, true},
                   Case{1025, true}, Case{65546, true}, Case{65547, false}}) {
        MsgSn writer(c.capacity);
        EXPECT_EQ(writer.hasStorage(), c.storage) << c.capacity;
        writer << msg_head{0, 0, 15006};
        EXPECT_EQ(writer.Finish(std::nullopt), c.storage && c.capacity >= 5 ? 5 : 0) << c.capacity;
    }
}

TEST(VocenCodec, FinishNeedsAWholeHead) {
    MsgSn writer(256);
    writer << std::uint32_t{0};
    EXPECT_EQ(writer.Finish(std::nullopt), 0);
}

TEST(VocenCodec, TooLongStringRefusesThePacketInsteadOfCuttingIt) {
    MsgSn writer(256);
    writer << msg_head{0, 0, 15200} << std::string(300, 'r') << std::uint8_t{0};
    EXPECT_TRUE(writer.refused());
    EXPECT_EQ(writer.Finish(std::nullopt), 0);

    // 255 bytes is the longest a length byte can say.
    MsgSn fits(512);
    fits << msg_head{0, 0, 15200} << std::string(255, 'r');
    EXPECT_EQ(fits.Finish(std::nullopt), 5 + 1 + 255);
}

TEST(VocenCodec, PutThatDoesNotFitRefusesThePacket) {
    // A 256-byte writer cannot hold a 300-byte content; nothing partial is ever sent.
    MsgSn writer(256);
    writer << msg_head{0, 0, 15200} << std::string("peer") << std::uint8_t{0}
           << buf16(platform::Bytes(300, 0x41));
    EXPECT_TRUE(writer.refused());
    EXPECT_EQ(writer.Finish(std::nullopt), 0);

    MsgSn exact(5 + 4);
    exact << msg_head{0, 0, 1} << std::uint32_t{7};
    EXPECT_EQ(exact.Finish(std::nullopt), 9);
}

TEST(VocenCodec, BufferTooLongForItsLengthIsRefusedNotCut) {
    TShortBuff<unsigned char> small;
    EXPECT_FALSE(small.assign(platform::Bytes(256, 1)));
    EXPECT_EQ(small.length(), 0);
    EXPECT_TRUE(small.assign(platform::Bytes(255, 1)));
    EXPECT_EQ(small.length(), 255);

    TShortBuff<unsigned short> big;
    EXPECT_FALSE(big.assign(platform::Bytes(65536, 1)));
    EXPECT_TRUE(big.assign(platform::Bytes(65535, 1)));
    EXPECT_EQ(big.length(), 65535);
}

TEST(VocenCodec, BodyLongerThanAPeerAcceptsIsRefused) {
    // The largest writer can hold more than a peer takes behind one head.
    MsgSn writer(MsgSn::kMaxCapacity);
    writer << msg_head{0, 0, 15200} << std::string("p") << std::uint8_t{0}
           << buf16(platform::Bytes(65535, 7));
    EXPECT_FALSE(writer.refused());
    EXPECT_EQ(writer.Finish(std::nullopt), 0);

    MsgSn largest(MsgSn::kMaxCapacity);
    largest << msg_head{0, 0, 15200} << std::string("p") << std::uint8_t{0}
            << buf16(platform::Bytes(65530 - 5, 7));
    EXPECT_EQ(largest.Finish(std::nullopt), 5 + 65530);
    EXPECT_EQ(largest.packet()[1], 0xfa);
    EXPECT_EQ(largest.packet()[2], 0xff);
}

TEST(VocenCodec, TruncatedBodyLeavesPresetFieldsAndIsMarked) {
    // An answer 15201 cut after its string: the result byte is missing.
    platform::Bytes packet = cat({hex("00 03 00 61 3b 02"), bytes("ok")});
    MsgUsn reader;
    reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
    msg_head head;
    std::string tag;
    std::uint8_t result = 0x55;
    reader >> head >> tag;
    EXPECT_FALSE(reader.ranPastEnd());
    reader >> result;
    EXPECT_TRUE(reader.ranPastEnd());
    EXPECT_EQ(result, 0x55);
    EXPECT_EQ(tag, "ok");
}

TEST(VocenCodec, StringWhoseBytesRunShortKeepsItsValue) {
    platform::Bytes packet = cat({hex("00 03 00 00 00 05"), bytes("ab")});
    MsgUsn reader;
    reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
    msg_head head;
    std::string text = "before";
    reader >> head >> text;
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(reader.ranPastEnd());
}

TEST(VocenCodec, ShortBufferKeepsDeclaredLengthWithZeroesAndIsMarked) {
    // Declared 10 bytes, 4 present.
    platform::Bytes packet = cat({hex("00 06 00 00 00 0a 00 01 02 03 04")});
    MsgUsn reader;
    reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
    msg_head head;
    TShortBuff<unsigned short> buffer;
    reader >> head >> buffer;
    ASSERT_EQ(buffer.length(), 10);
    EXPECT_EQ(platform::Bytes(buffer.bytes().begin(), buffer.bytes().end()),
              hex("01 02 03 04 00 00 00 00 00 00"));
    EXPECT_EQ(buffer.data()[10], 0) << "buffers read from the wire end with a NUL";
    EXPECT_TRUE(reader.ranPastEnd());
}

TEST(VocenCodec, ReaderWorksInPlaceOnTheCallersBytes) {
    platform::Bytes packet = cat({hex("00 03 00 00 00 02"), bytes("ab")});
    MsgUsn reader;
    reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
    EXPECT_EQ(reader.bytes(), packet.data());
}

TEST(VocenCodec, BorrowedBufferIsWrittenWithoutCopyAndCopiesAreDeep) {
    platform::Bytes content = bytes("payload");
    TShortBuff<unsigned short> wrapped;
    wrapped.EvaluatePoint(content.data(), static_cast<unsigned short>(content.size()));
    EXPECT_FALSE(wrapped.owned());
    EXPECT_EQ(wrapped.data(), content.data());

    TShortBuff<unsigned short> copy = wrapped;
    EXPECT_TRUE(copy.owned());
    EXPECT_NE(copy.data(), content.data());
    content[0] = 'P';
    EXPECT_EQ(copy.data()[0], 'p');

    MsgSn writer(64);
    writer << msg_head{0, 0, 1} << wrapped;
    ASSERT_EQ(writer.Finish(std::nullopt), 5 + 2 + 7);
    EXPECT_EQ(writer.packet()[7], 'P');

    wrapped.DelAutoPtr();
    EXPECT_EQ(wrapped.length(), 0);
    EXPECT_EQ(wrapped.data(), nullptr);
}

TEST(VocenCodec, HolderReleasesOwnedBytesWithTheLastReference) {
    auto owned = CAuto_Ptr::owning(4);
    EXPECT_EQ(owned->AddRef(), 2);
    EXPECT_EQ(owned->RemoveRef(), 1);
    EXPECT_NE(owned->bytes(), nullptr);
    EXPECT_EQ(owned->RemoveRef(), 0);
    EXPECT_EQ(owned->bytes(), nullptr);

    const unsigned char outside[2] = {1, 2};
    auto borrowed = CAuto_Ptr::borrowing(outside);
    EXPECT_EQ(borrowed->RemoveRef(), 0);
    EXPECT_EQ(borrowed->bytes(), outside) << "bytes that are not owned are never freed";
}
