// What was said in a chat stays there, as scripts/run offers it: the sample member logs in on the
// sandbox, says something in a group and hears the second member's answer; the chat opened again,
// and opened again after logging out and in, shows both after the group's earlier messages, in
// the order they were said, as the portal's history now holds every message the messaging
// server accepted.
#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "TapBackButton.h"
#include "Vocen/VocenMessage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"

namespace {

using application::CommunicatChatViewController;

std::vector<std::string> shownTexts(const CommunicatChatViewController& chat) {
    std::vector<std::string> out;
    for (const auto& m : chat.allMessages()) out.push_back(m->text().value_or("?"));
    return out;
}

class AppChatHistoryTest : public AppStartupTest {
  protected:
    // The chat of the group listed under that name on the chat tab, opened by a tap.
    std::shared_ptr<CommunicatChatViewController> openFromChatTab(const std::string& name) {
        if (!waitFor([&] {
                driver_.layout();
                return driver_.findByText(name) != nullptr;
            }))
            return nullptr;
        driver_.tap(driver_.findByText(name));
        driver_.layout();
        return std::dynamic_pointer_cast<CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController());
    }

    // Waits for the chat to show these texts, and tells what it shows.
    std::vector<std::string> textsOnceShown(const std::shared_ptr<CommunicatChatViewController>& chat,
                                            const std::vector<std::string>& expected) {
        waitFor([&] {
            driver_.layout();
            return shownTexts(*chat) == expected;
        });
        return shownTexts(*chat);
    }

    std::size_t historyRequests() const {
        std::size_t n = 0;
        for (const auto& r : sandbox_->portal().http().requests())
            if (r.path == "/AppPortlet/GetChatMsgHistory") ++n;
        return n;
    }
};

TEST_F(AppChatHistoryTest, ATextAndItsAnswerStayInTheChatReopenedAndAfterLoggingInAgain) {
    // The device's clock just after the sample history.
    platform::Clock::setManual(1797250000);
    application::CommunicationListViewController::registerAsChatTab();
    const auto& member = testing::Sandbox::sampleMembers().front();
    launch();
    endSplash();
    logIn(member.loginName, member.password);
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));

    const std::vector<std::string> sample = {"大家好，欢迎加入会员群。", "谢谢！下周的活动安排出来了吗？",
                                             "周三下午两点，地点另行通知。"};
    auto chat = openFromChatTab("佩尔玛会员群");
    ASSERT_TRUE(chat);
    ASSERT_EQ(textsOnceShown(chat, sample), sample);
    const std::string question = "周三的活动我参加。";
    // The device and the server agree on the second: the question and its answer share it,
    // told apart by the order the server took them in.
    sandbox_->userServer().setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()));
    ASSERT_TRUE(driver_.typeText(chat->chatContentTextField(), question));
    ASSERT_TRUE(driver_.pressReturn());
    std::vector<std::string> said = sample;
    said.push_back(question);
    said.push_back("收到：" + question);
    ASSERT_EQ(textsOnceShown(chat, said), said);
    driver_.dismissKeyboard();

    // Back on the chat tab and into the group again: the screen is made anew and fills from
    // the portal's history.
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);
    const std::size_t asked = historyRequests();
    chat = openFromChatTab("佩尔玛会员群");
    ASSERT_TRUE(chat);
    EXPECT_EQ(textsOnceShown(chat, said), said);
    EXPECT_GT(historyRequests(), asked);
    // Each shown once, with its sender.
    ASSERT_EQ(chat->allMessages().size(), said.size());
    EXPECT_EQ(chat->allMessages()[3]->senderID(),
              std::optional<std::string>(std::to_string(member.userID)));
    EXPECT_EQ(chat->allMessages()[4]->senderID(),
              std::optional<std::string>(
                  std::to_string(testing::Sandbox::sampleMembers()[1].userID)));

    // Logged out from the me tab and in again: the same chat, the same conversation.
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);
    tap(delegate_->homepageContainer()->tabBar()->tabItemList().at(2));
    driver_.layout();
    // The tap ends the home screen it lands on: the login screen is what tells it worked.
    ASSERT_TRUE(driver_.findByText("退出登录"));
    driver_.tapText("退出登录");
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return delegate_->userLoginVC() && delegate_->userLoginVC()->view()->window() &&
               !application::iChatInstance::instance()->isInChat();
    }));
    auto login = delegate_->userLoginVC();
    driver_.clearText(login->userName());
    driver_.clearText(login->userPassword());
    logIn(member.loginName, member.password);
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    tap(delegate_->homepageContainer()->tabBar()->tabItemList().at(0));
    driver_.layout();
    chat = openFromChatTab("佩尔玛会员群");
    ASSERT_TRUE(chat);
    EXPECT_EQ(textsOnceShown(chat, said), said);
    driver_.settle(0.5);
    EXPECT_TRUE(driver_.isTextVisible(question));
    EXPECT_TRUE(driver_.isTextVisible("收到：" + question));
    testing::ScreenShots::captureIfRequested("ChatScreen_ReopenedAfterLoggingInAgain");
}

}  // namespace
