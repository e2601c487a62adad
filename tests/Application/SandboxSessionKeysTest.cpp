// The sandbox's messaging keys: every login is given a key of its own, drawn at random, so that
// keys differ from one sandbox to another and from one start of a sandbox to the next, no two
// share a pattern (none can be guessed from another), and a key a sandbox handed out before it
// started again logs nobody in there, least of all another member.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "SessionKeys.h"
#include "Vocen/VocenConfig.h"
#include "testing/Hex.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"

namespace sandbox_session_keys {

// The messaging settings the sandbox speaks with.
vocen::VocenConfig messagingConfig() {
    vocen::VocenConfig config;
    config.appKey = platform::Settings::instance().string("messagingAppKey");
    config.cipherConstant =
        testing::fromHex(platform::Settings::instance().string("kitSessionKeyConstantHex"));
    return config;
}

using session_keys::Issued;

std::string memberID(std::size_t index) {
    return std::to_string(testing::Sandbox::sampleMembers().at(index).userID);
}

// Logs the members in at the sandbox's login server, in this order: the keys it handed out,
// each checked to log in at its user server as that member and nobody else.
std::vector<Issued> logIn(testing::Sandbox& sandbox, const std::vector<std::size_t>& order,
                          const std::string& where) {
    std::vector<Issued> issued;
    for (std::size_t index : order) {
        const std::string member = memberID(index);
        standin::StandInPeerClient client(messagingConfig());
        auto answer = client.logInAtLoginServer(sandbox.messagingLoginPort(), member);
        EXPECT_TRUE(answer) << where << ": no key for " << member;
        if (!answer) continue;
        EXPECT_EQ(answer->userPort, sandbox.userServer().port());
        EXPECT_EQ(sandbox.userServer().userOfKey(answer->userKey), member) << where;
        standin::StandInPeerClient peer(messagingConfig());
        EXPECT_TRUE(peer.logIn(answer->userPort, answer->userKey)) << where << ", " << member;
        issued.push_back({answer->userKey, member, where});
    }
    return issued;
}

// The settings as the app and the sandbox start with them.
class SandboxSessionKeysTest : public AppTest {};

TEST_F(SandboxSessionKeysTest, KeysDifferEverywhereShareNoPatternAndOutliveNoRestart) {
    testing_support::TemporaryFolder state;
    const testing::Sandbox::Options kept{std::filesystem::path(state.path()), false, 0};
    // The first sample member and two others; each start takes them in another order, so that
    // the first key of a start goes to another member than the start before.
    const std::vector<std::vector<std::size_t>> orders = {{0, 2, 3}, {3, 0, 2}, {2, 3, 0}};

    std::vector<Issued> all;
    // Another sandbox running beside it, as another process would.
    testing::Sandbox beside;
    ASSERT_TRUE(beside.isRunning());
    for (const auto& i : logIn(beside, orders[0], "the sandbox beside")) all.push_back(i);

    std::vector<Issued> before;
    for (std::size_t start = 0; start < orders.size(); ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        auto sandbox = std::make_unique<testing::Sandbox>(kept);
        ASSERT_TRUE(sandbox->isRunning());
        const auto issued = logIn(*sandbox, orders[start], "start " + std::to_string(start + 1));
        ASSERT_EQ(issued.size(), orders[start].size());

        // No key of an earlier start logs in here, as its member or any other.
        for (const Issued& old : before) {
            EXPECT_EQ(sandbox->userServer().userOfKey(old.key), std::nullopt)
                << old.where << "'s key of " << old.member;
            standin::StandInPeerClient peer(messagingConfig());
            EXPECT_FALSE(peer.logIn(sandbox->userServer().port(), old.key))
                << old.where << "'s key of " << old.member << " logged in";
        }
        for (const auto& i : issued) {
            all.push_back(i);
            before.push_back(i);
        }
    }

    // Every key is 32 hex digits, none is handed out twice, and no two look alike.
    session_keys::expectNoTwoAlike(all);
}

}  // namespace sandbox_session_keys
