// The open group chat when the messaging servers start again in the middle of its login: the
// login server has answered the chat's fresh login, but the program reads the answer only after
// the sandbox has started again, and the user server started again refuses the key that answer
// brings (it never handed it out). The chat cannot tell that refusal from one of the member, so
// it logs in once more from the login server and is back at the next step; a member the user
// server refuses again is refused for good, and the chat says it is not connected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMLogin.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInLoginServer.h"

using application::CommunicatChatViewController;

namespace chat_restart_race {

constexpr const char* kConnectingTitleText = "正在连接...";
constexpr const char* kNotConnectedTitleText = "未连接";
constexpr const char* kMembersGroupName = "佩尔玛会员群";

class AppChatRestartRaceTest : public AppSandboxChatTest,
                               public ::testing::WithParamInterface<bool> {
  protected:
    AppChatRestartRaceTest() { sandboxState = std::filesystem::path(state.path()); }

    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&refusals);
        AppSandboxChatTest::TearDown();
    }

    static bool chatLoggedIn() {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }

    // Moves the clock on a second at a time, letting each login go through its servers in real
    // time, until the condition holds or `seconds` have passed.
    void advanceUntil(const std::function<bool()>& condition, double seconds) {
        const double start = platform::Clock::now();
        auto loggingIn = [] {
            return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggingIn;
        };
        waitFor([&] { return condition() || !loggingIn(); });
        while (!condition() && platform::Clock::now() - start < seconds) {
            platform::RunLoop::main().advance(1);
            waitFor([&] { return condition() || !loggingIn(); });
        }
    }

    // The refusals the kit told (the clock's time of each).
    std::vector<double> refusals;
    testing_support::TemporaryFolder state;
};

TEST_P(AppChatRestartRaceTest, AFreshLoginsKeyOutlivedByARestartIsFollowedByOneMoreLogin) {
    const bool refusedAgain = GetParam();
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    platform::NotificationCenter::defaultCenter().addObserver(
        &refusals, vocen::VocenMLogin::kLoginFailed, nullptr,
        [this](const platform::Notification& n) {
            if (n.userInfo[vocen::VocenMLogin::kErrorCodeKey].intValue() ==
                vocen::VocenMLogin::kRefused)
                refusals.push_back(platform::Clock::now());
        });

    // The member's connection goes; the chat logs in afresh at once, and the login server's
    // answer is on its way when the sandbox goes and starts again. The program reads it only
    // then.
    // (The session has held a while: its loss is followed by a login at once.)
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);
    sandbox->loginServer().holdAnswers(vocen::cmd::C2L_REQ_LOGIN);
    sandbox->userServer().dropAll();
    ASSERT_TRUE(waitFor([&] { return sandbox->loginServer().heldCount() == 1; }));
    EXPECT_EQ(screen->title(), kConnectingTitleText);
    sandbox->loginServer().releaseHeld();
    sandbox->loginServer().waitUntilWritten();
    sandbox.reset();
    sandbox = std::make_unique<testing::Sandbox>(testing::Sandbox::Options{sandboxState, false, 0});
    ASSERT_TRUE(sandbox->isRunning());
    sandbox->userServer().keepReceived();
    if (refusedAgain) sandbox->userServer().setLoginResult(1);
    // (The sandbox's answering member has logged in already.)
    const std::size_t userLogins = sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN);

    // The key the late answer brings is refused; the chat goes on logging in.
    ASSERT_TRUE(waitFor([&] { return !refusals.empty(); }));
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), userLogins + 1);
    EXPECT_EQ(sandbox->loginServer().count(vocen::cmd::C2L_REQ_LOGIN), 0u);
    EXPECT_TRUE(waitFor([&] { return screen->title() == kConnectingTitleText; }));

    // The next step logs in once more from the login server.
    const double step = vocen::VocenMLogin::sharedInstance()->reconnectInterval();
    advanceUntil([&] { return chatLoggedIn() || refusals.size() == 2; }, 60);
    EXPECT_EQ(sandbox->loginServer().count(vocen::cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), userLogins + 2);
    if (!refusedAgain) {
        ASSERT_TRUE(chatLoggedIn()) << "still down 60 s after the refusal";
        EXPECT_LE(platform::Clock::now() - refusals[0], step + 1);
        EXPECT_TRUE(waitFor([&] { return screen->title() == kMembersGroupName; }));
    } else {
        // Two refusals in a row: the member's. The chat says it is not connected and asks
        // nothing more.
        ASSERT_EQ(refusals.size(), 2u);
        EXPECT_LE(refusals[1] - refusals[0], step + 1);
        EXPECT_FALSE(chatLoggedIn());
        EXPECT_TRUE(waitFor([&] { return screen->title() == kNotConnectedTitleText; }));
    }
    const std::size_t told = refusals.size();
    for (int i = 0; i < 12; ++i) {
        platform::RunLoop::main().advance(10);
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    }
    EXPECT_EQ(refusals.size(), told);
    EXPECT_EQ(chatLoggedIn(), !refusedAgain);
    EXPECT_EQ(sandbox->loginServer().count(vocen::cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), userLogins + 2);
}

INSTANTIATE_TEST_SUITE_P(UserServer, AppChatRestartRaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RefusesAgain" : "Accepts");
                         });

}  // namespace chat_restart_race
