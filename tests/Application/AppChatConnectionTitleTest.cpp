// What the chat's title and the chat tab's title say of the chat's connection while it logs in
// again, in the whole app against the sandbox: "正在连接..." from the loss until the chat is
// back, whatever the chat tab's own requests report meanwhile.

#include <algorithm>
#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMLogin.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "testing/messaging/StandInUserServer.h"

namespace {

constexpr const char* kGroup = "佩尔玛会员群";
constexpr const char* kConnecting = "正在连接...";
constexpr const char* kNotConnected = "未连接";

class AppChatConnectionTitleTest : public AppStartupTest {
  protected:
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&posted);
        AppStartupTest::TearDown();
    }

    // Records each "notify.network.status" posted, and what `look` reads once the turn that
    // posted it is done (every observer has had it).
    void recordStatuses(std::function<std::string()> look) {
        platform::NotificationCenter::defaultCenter().addObserver(
            &posted, application::iChatInstance::kNetworkStatusNotification, nullptr,
            [this, look](const platform::Notification& n) {
                const int status = static_cast<int>(n.userInfo["status"].intValue());
                posted.push_back({status, {}});
                const std::size_t at = posted.size() - 1;
                platform::RunLoop::main().post([this, look, at] {
                    if (at < posted.size()) posted[at].shown = look();
                });
            });
    }

    // Signs the member in, opens the group's chat from the chat tab and waits for its history
    // to show; empty when a step did not come.
    std::shared_ptr<application::CommunicatChatViewController> openTheGroupChat() {
        if (!signInToTheChatTabShowing(kGroup) ||
            !waitFor([] { return application::iChatInstance::instance()->isInChat(); }))
            return nullptr;
        driver_.tap(driver_.findByText(kGroup));
        driver_.layout();
        auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController());
        if (!chat || !waitFor([&] { return chat->allMessages().size() == 3; })) return nullptr;
        finishMotion();
        return chat;
    }

    bool postedStatus(int status) const {
        return std::any_of(posted.begin(), posted.end(),
                           [&](const Posted& p) { return p.status == status; });
    }

    struct Posted {
        int status;
        std::string shown;
    };
    std::vector<Posted> posted;
};

// The servers go away while the member is in a group chat. Two minutes on, the chat tab's refresh
// of its list fails and says so (status 0): the chat's title reads "正在连接..." all the same,
// never "未连接", since the chat is still logging in again.
TEST_F(AppChatConnectionTitleTest, TheChatsTitleReadsConnectingWhenTheChatTabsRefreshFails) {
    auto chat = openTheGroupChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), kGroup);
    recordStatuses([chat] { return chat->title(); });

    sandbox_.reset();
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.isTextVisible(kConnecting);
    }));
    // On to the chat tab's next refresh; the chat's steps fail meanwhile.
    const double lost = platform::Clock::now();
    while (!postedStatus(application::iChatInstance::NetworkStatusNotConnected) &&
           platform::Clock::now() - lost < 150) {
        platform::RunLoop::main().advance(5);
        platform::RunLoop::main().runUntil(
            [&] { return postedStatus(application::iChatInstance::NetworkStatusNotConnected); },
            0.3);
    }
    ASSERT_TRUE(postedStatus(application::iChatInstance::NetworkStatusNotConnected))
        << "the chat tab's refresh did not fail within " << platform::Clock::now() - lost << " s";
    platform::RunLoop::main().runUntilIdle();
    for (const Posted& p : posted) {
        SCOPED_TRACE(p.status);
        EXPECT_EQ(p.shown, kConnecting);
    }
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible(kConnecting));
    EXPECT_FALSE(driver_.isTextVisible(kNotConnected));
}

// A quiet outage: the chat tab's refreshes of its list fail (its service is gone) while the
// member sits in a group chat with no traffic, so the chat's own connection never drops. The
// tab's refresh says it is loading, then that it failed (status 0); the chat's title stays the
// group's all the same, for the chat is logged in, and once a text goes through again it is the
// group's still: never "未连接" nor "正在连接..." for a chat that works.
TEST_F(AppChatConnectionTitleTest, AFailedRefreshOfTheChatTabLeavesALoggedInChatsTitle) {
    auto chat = openTheGroupChat();
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->title(), kGroup);
    recordStatuses([chat] { return chat->title(); });

    // The group service goes: each request is closed unanswered.
    sandbox_->chatGroupServer().route(
        "GET", "/chatgroupService/GetChatGroup",
        testing::HttpStandInServer::Reply::closed(
            testing::HttpStandInServer::Reply::Kind::CloseWithoutReply));
    // Three minutes on the clock: the tab's refresh comes and fails.
    const double quiet = platform::Clock::now();
    while (platform::Clock::now() - quiet < 180) {
        platform::RunLoop::main().advance(5);
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    }
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(postedStatus(application::iChatInstance::NetworkStatusConnecting));
    ASSERT_TRUE(postedStatus(application::iChatInstance::NetworkStatusNotConnected))
        << "the chat tab's refresh did not fail";
    ASSERT_TRUE(application::iChatInstance::instance()->isChatLoggedIn());
    for (const Posted& p : posted) {
        SCOPED_TRACE(p.status);
        EXPECT_EQ(p.shown, kGroup);
    }
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible(kGroup));
    EXPECT_FALSE(driver_.isTextVisible(kNotConnected));
    EXPECT_FALSE(driver_.isTextVisible(kConnecting));

    // A text goes through, and lina answers: the title is the group's.
    auto field = chat->chatContentTextField();
    driver_.typeText(field, "还在吗");
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.isTextVisible("收到：还在吗");
    }));
    EXPECT_EQ(chat->title(), kGroup);
    EXPECT_FALSE(driver_.isTextVisible(kNotConnected));
}

// The member's connection is lost while the chat tab shows, and the login that follows waits
// for the user server's answer: the chat tab's title says the chat is connecting, as the bridge
// keeps it, not that the tab's list is loading; once the chat is back it is the plain title.
TEST_F(AppChatConnectionTitleTest, TheChatTabReadsConnectingWhileTheChatLogsInAgain) {
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    finishMotion();
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.isTextVisible("聊天");
    }));
    auto& users = sandbox_->userServer();
    const std::size_t loginsBefore = users.count(vocen::cmd::C2U_REQ_LOGIN);
    // The session has held a while: its loss is followed by a login at once.
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);
    users.holdAnswers(vocen::cmd::C2U_REQ_LOGIN);
    users.dropAll();
    ASSERT_TRUE(waitFor([&] { return users.count(vocen::cmd::C2U_REQ_LOGIN) > loginsBefore; }));
    platform::RunLoop::main().runUntilIdle();
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("聊天（正在连接...）"));
    EXPECT_FALSE(driver_.isTextVisible("聊天（正在加载...）"));
    EXPECT_EQ(application::AppManager::instance().connectionStatus(),
              application::iChatInstance::NetworkStatusLoginFailed);

    users.stopHolding(vocen::cmd::C2U_REQ_LOGIN);
    users.releaseHeld();
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.isTextVisible("聊天");
    }));
}

}  // namespace
