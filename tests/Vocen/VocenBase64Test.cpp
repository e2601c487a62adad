// Message contents from the portal arrive as Base64 text.

#include <gtest/gtest.h>

#include "Vocen/Network/VocenBase64.h"
#include "VocenTestUtil.h"

using vocentest::hex;

TEST(VocenBase64, DecodesWholeGroupsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        platform::Bytes expected;
    };
    const std::vector<Case> cases = {
        {"QQ==", hex("41")},
        {"QUI=", hex("41 42")},
        {"QUJD", hex("41 42 43")},
        {"5L2g5aW9", vocentest::bytes("你好")},
        {"", {}},
        {"QQ", {}},
        {"QU JD", {}},
        {"QUJD\n", {}},
        {"QU*D", {}},
        {"\xc3\xa9QQ=", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vocen::Base64Decode(c.text), c.expected) << c.text;
    }
}
