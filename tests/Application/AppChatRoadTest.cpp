// The member's road to a chat, as scripts/run offers it: the sample member logs in on the
// sandbox, the chat tab lists the sample groups, a tap opens the group's chat with its history,
// and a text sent there comes back answered by the second member.
#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Vocen/VocenMessage.h"
#include "platform/uikit/UINavigationController.h"
#include "testing/messaging/StandInPortal.h"

namespace {

TEST_F(AppStartupTest, TheSampleMemberChatsInAGroupFromTheChatTab) {
    application::CommunicationListViewController::registerAsChatTab();
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.findByText("佩尔玛会员群") != nullptr;
    }));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    driver_.tap(driver_.findByText("佩尔玛会员群"));
    driver_.layout();
    auto nav = delegate_->homepageContainerNav();
    auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
        nav->topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 3; }));
    EXPECT_EQ(sandbox_->portal().http().requests().back().body,
              "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0");

    ASSERT_TRUE(driver_.typeText(chat->chatContentTextField(), "大家好"));
    driver_.pressReturn();
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 5; }));
    // Live messages are dated by the servers' clock: the answer comes last.
    EXPECT_EQ(chat->allMessages().back()->text(), "收到：大家好");
    EXPECT_EQ(chat->chatContentTextField()->text(), "");
}

}  // namespace
