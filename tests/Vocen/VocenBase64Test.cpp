// Message contents from the portal arrive as Base64 text.

#include <gtest/gtest.h>

#include <string_view>

#include "Vocen/Network/VocenBase64.h"
#include "VocenTestUtil.h"

using namespace std::string_view_literals;
using vocentest::hex;

TEST(VocenBase64, DecodesGroupByGroupAndRefusesAnythingOutsideTheAlphabet) {
    struct Case {
        std::string_view text;
        platform::Bytes expected;
    };
    const std::vector<Case> cases = {
        {"QQ==", hex("41")},
        {"QUI=", hex("41 42")},
        {"QUJD", hex("41 42 43")},
        {"+/+/", hex("fb ff bf")},
        {"5L2g5aW9", vocentest::bytes("你好")},
        {"", {}},
        // A third "=" makes one byte whatever the fourth character is.
        {"QQ=A", hex("41")},
        {"QQ=/", hex("41")},
        // Bits left over in the last character are dropped.
        {"QR==", hex("41")},
        {"QUJ=", hex("41 42")},
        // Decoding goes on after a padded group.
        {"QQ==QUJD", hex("41 41 42 43")},
        {"QUI=QQ=A", hex("41 42 41")},
        // The text ends at a NUL where a group would start.
        {"QUJD\0QQ=="sv, hex("41 42 43")},
        // Everything else gives nothing at all.
        {"QU\0JD"sv, {}},
        {"QQ", {}},
        {"QQ=", {}},
        {"QUJDQQ", {}},
        {"=QQQ", {}},
        {"Q=QQ", {}},
        {"==QQ", {}},
        {"QU JD", {}},
        {"QUJD\n", {}},
        {"QU*D", {}},
        {"QUJD-_==", {}},
        {"\xc3\xa9QQ=", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vocen::Base64Decode(c.text), c.expected) << std::string(c.text);
    }
}
