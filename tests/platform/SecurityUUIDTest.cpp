#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/security/SecureRandom.h"
#include "platform/security/UUID.h"

using platform::UUID;

TEST(SecurityUUID, RandomIsVersion4InUpperCaseTextForm) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto uuid = UUID::random();
        ASSERT_TRUE(uuid);
        EXPECT_EQ(uuid->version(), 4);
        std::string text = uuid->string();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(UUID::randomString().size(), 36u);
}

TEST(SecurityUUID, ParsesTextFormInEitherCase) {
    auto uuid = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(uuid->bytes()[0], 0xe6);
    EXPECT_EQ(uuid->bytes()[15], 0x5f);
    EXPECT_EQ(UUID::fromString(uuid->string()), uuid);
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
          "E621E1F8-C36C-495A-93FC+0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}

TEST(SecurityRandom, BytesAndUniformStayInRange) {
    auto none = platform::SecureRandom::bytes(0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto a = platform::SecureRandom::bytes(32);
    auto b = platform::SecureRandom::bytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);

    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        auto n = platform::SecureRandom::uniform(3);
        ASSERT_TRUE(n);
        ASSERT_LT(*n, 3u);
        ++counts[*n];
    }
    for (int c : counts) EXPECT_GT(c, 800);  // each about 1000; far outside chance otherwise
    EXPECT_EQ(platform::SecureRandom::uniform(1), 0u);
    EXPECT_EQ(platform::SecureRandom::uniform(0), 0u);
}
