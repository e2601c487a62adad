// Legacy character sets: UTF-8 to GB18030 and back, and what cannot be converted.

#include <gtest/gtest.h>

#include "platform/foundation/TextEncoding.h"

using platform::Bytes;
namespace encoding = platform::encoding;

namespace {

TEST(FoundationTextEncodingTest, GB18030RoundTrip) {
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"啊", {0xB0, 0xA1}},
        {"重庆", {0xD6, 0xD8, 0xC7, 0xEC}},
        {"Ａ", {0xA3, 0xC1}},
        {"a b", {'a', ' ', 'b'}},
        {"😀", {0x94, 0x39, 0xFC, 0x36}},  // four bytes outside the two-byte range
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoding::fromUTF8(c.text, "GB18030"), c.bytes) << c.text;
        EXPECT_EQ(encoding::toUTF8(c.bytes, "GB18030"), std::string(c.text)) << c.text;
    }
}

TEST(FoundationTextEncodingTest, FailuresGiveNothing) {
    EXPECT_EQ(encoding::fromUTF8("abc", "no-such-charset"), std::nullopt);
    EXPECT_EQ(encoding::fromUTF8("\xff\xfe", "GB18030"), std::nullopt);  // not UTF-8
    EXPECT_EQ(encoding::fromUTF8("中", "ISO-8859-1"), std::nullopt);     // not representable
    EXPECT_EQ(encoding::toUTF8(Bytes{0xB0}, "GB18030"), std::nullopt);   // cut in half
    EXPECT_EQ(encoding::toUTF8(Bytes{0xE9}, "ISO-8859-1"), "é");
}

}  // namespace
