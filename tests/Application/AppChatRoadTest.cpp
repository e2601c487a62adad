// The member's road to a chat, as scripts/run offers it: the sample member logs in on the
// sandbox, the chat tab lists the sample groups, a tap opens the group's chat with its history,
// and a text sent there comes back answered by the second member.
#include <algorithm>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"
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
    driver_.layout();
    EXPECT_TRUE(platform::ui::UIKeyboard::isVisible());
    testing::ScreenShots::captureIfRequested("ChatScreen_Typing");
    driver_.pressReturn();
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 5; }));
    // Live messages are dated by the servers' clock: the answer comes last.
    EXPECT_EQ(chat->allMessages().back()->text(), "收到：大家好");
    EXPECT_EQ(chat->chatContentTextField()->text(), "");

    // The member's own text shows white on the blue bubble, the answer dark on the light one.
    chat->chatContentTextField()->resignFirstResponder();
    platform::RunLoop::main().advance(platform::ui::UIKeyboard::kAnimationDuration);
    const auto& messages = chat->allMessages();
    const auto sent = std::find_if(messages.begin(), messages.end(),
                                   [](const auto& m) { return m->text() == "大家好"; });
    ASSERT_NE(sent, messages.end());
    chat->msgListView()->scrollToRowAtIndexPath(
        platform::ui::NSIndexPath::indexPathForRow(static_cast<int>(sent - messages.begin()), 0),
        platform::ui::UITableViewScrollPosition::Middle, false);
    driver_.layout();
    testing::ScreenShots::captureIfRequested("ChatScreen_BothSides");
    auto own = driver_.findByText("大家好");
    ASSERT_TRUE(own);
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    const auto r = own->convertRectToView(own->bounds(), nullptr);
    int blue = 0, white = 0;
    for (double x = r.minX(); x < r.maxX(); x += 1) {
        for (double y = r.minY(); y < r.maxY(); y += 1) {
            auto p = screen->pixel(static_cast<int>(x), static_cast<int>(y));
            if (p.b > 180 && p.r < 80) ++blue;
            if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
        }
    }
    EXPECT_GT(blue, static_cast<int>(r.size.width * r.size.height / 3));  // the bubble
    EXPECT_GT(white, 10);                                                  // the text on it
}

// The sandbox's public group, which the member may read but not write in: its history fills
// the screen down to its bottom edge, with no bar and nothing undrawn under it.
TEST_F(AppStartupTest, TheSampleMemberReadsThePublicGroupsHistory) {
    application::CommunicationListViewController::registerAsChatTab();
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.findByText("华南物流公开群") != nullptr;
    }));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    driver_.tap(driver_.findByText("华南物流公开群"));
    driver_.settle(0.5);
    auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
        delegate_->homepageContainerNav()->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->bottomChatView());
    EXPECT_FALSE(chat->addGroupButton());
    // The group's history comes from the portal; the loading strip over the bottom edge goes
    // once the portal has answered the screen's opening requests.
    ASSERT_TRUE(waitFor([&] {
        driver_.settle(0.05);
        return driver_.findByText("本周发货安排已更新，请查看。") &&
               !chat->asyncLoadingBackgroundView();
    }));
    const auto list = chat->msgListView()->convertRectToView(chat->msgListView()->bounds(), nullptr);
    const auto view = chat->view()->convertRectToView(chat->view()->bounds(), nullptr);
    EXPECT_EQ(list.maxY(), view.maxY());
    testing::ScreenShots::captureIfRequested("ChatScreen_PublicGroupFromTheChatTab");
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    for (int y = static_cast<int>(view.maxY()) - 3; y < static_cast<int>(view.maxY()); ++y) {
        const auto p = screen->pixel(static_cast<int>(view.midX()), y);
        EXPECT_GT(int(p.r) + p.g + p.b, 600) << "row " << y;
    }
}

// The home container's three tabs as a member sees them, each pictured.
TEST_F(AppStartupTest, TheTabsShowTheChatListTheOfficeLoginAndTheMeScreen) {
    application::CommunicationListViewController::registerAsChatTab();
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.findByText("华南物流公开群") != nullptr;
    }));
    testing::ScreenShots::captureIfRequested("Home_ChatTab");
    auto home = delegate_->homepageContainer();
    auto tabs = home->tabBar()->tabItemList();
    tap(tabs.at(1));
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("登录"));
    testing::ScreenShots::captureIfRequested("Home_OfficeTab");
    tap(tabs.at(2));
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("退出登录"));
    testing::ScreenShots::captureIfRequested("Home_MeTab");
}

}  // namespace
