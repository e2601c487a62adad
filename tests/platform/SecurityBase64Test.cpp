#include <gtest/gtest.h>

#include "platform/security/Base64.h"
#include "testing/TextBytes.h"

using platform::Base64;
using platform::Bytes;

namespace {
using ::testing::bytes;
}  // namespace

TEST(SecurityBase64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64::encode(std::string_view(plain)), encoded);
        auto decoded = Base64::decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, bytes(plain));
    }
}

TEST(SecurityBase64, AllByteValuesRoundTripWithPlusAndSlash) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    std::string text = Base64::encode(all);
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    EXPECT_EQ(Base64::encode(Bytes{0xfb, 0xff}), "+/8=");
    auto back = Base64::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

TEST(SecurityBase64, StrictDecodeRejectsMalformedText) {
    const char* rejected[] = {
        "Zg",          // missing padding
        "Zg=",         // short padding
        "Z===",        // padding in the second place
        "=Zg=",        // padding first
        "Zg=a",        // data after padding
        "Zg==Zm9v",    // padding before the end
        "Zm9v\n",      // white space
        "Zm 9v",       // white space inside
        "Zm9v!A==",    // character outside the alphabet
        "Zm9-",        // URL-safe alphabet is not standard
        "Zm9_",        //
        "Zm\xc3\xa9",  // non-ASCII
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64::decode(text));
    }
    EXPECT_FALSE(Base64::decode(std::string_view("Zg==\0\0\0\0", 8)));
    auto empty = Base64::decode("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(SecurityBase64, WhitespaceTolerantDecodeSkipsLineBreaksOnly) {
    auto wrapped = Base64::decodeIgnoringWhitespace("Zm9v\r\nYmFy\n Zm9v\tYg==\n");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(*wrapped, bytes("foobarfoob"));
    EXPECT_FALSE(Base64::decodeIgnoringWhitespace("Zm9v\nYm*y"));
    EXPECT_FALSE(Base64::decodeIgnoringWhitespace("Zm9\nvY"));
}
