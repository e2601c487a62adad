// The chat history as the sandbox keeps it: every message its messaging server accepted joins
// the chat's history on the portal after the sample messages, so a chat screen opened anew
// shows what was said there, in the order said, one page of twenty at a time.
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "Vocen/VocenMessage.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"

using application::CommunicatChatViewController;

namespace {

class ChatHistoryTest : public AppSandboxChatTest {
  protected:    static std::shared_ptr<application::iChatInstance> iChat() {
        return application::iChatInstance::instance();
    }

    std::shared_ptr<CommunicatChatViewController> openLina() {
        datastore::UserBaseInfo lina;
        lina.userID = 10002;
        lina.chName = "李娜";
        auto screen = CommunicatChatViewController::createForPrivate(
            lina, application::ChatTypePrivate, moc);
        push(screen);
        return screen;
    }

    static std::vector<std::string> shownTexts(const CommunicatChatViewController& chat) {
        std::vector<std::string> out;
        for (const auto& m : chat.allMessages()) out.push_back(m->text().value_or("?"));
        return out;
    }

    // Waits until the chat shows these texts; what it shows then.
    std::vector<std::string> shownOnce(const CommunicatChatViewController& chat,
                                       const std::vector<std::string>& expected) {
        waitFor([&] { return shownTexts(chat) == expected; });
        return shownTexts(chat);
    }

    // The bodies of the portal's history requests for that chat, in order.
    std::vector<std::string> historyAsked(const std::string& target) const {
        std::vector<std::string> out;
        for (const auto& r : sandbox->portal().http().requests())
            if (r.path == "/AppPortlet/GetChatMsgHistory" &&
                r.body.find("ReceiverID=" + target + "&") != std::string::npos)
                out.push_back(r.body);
        return out;
    }
};

TEST_F(ChatHistoryTest, AOneToOneQuestionAndItsAnswerComeBackInOrderWhenTheChatIsOpenedAgain) {
    // The device and the server agree on the second: the question and its answer share it.
    sandbox->userServer().setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()));
    ASSERT_TRUE(logInToChat());
    auto chat = openLina();
    const std::vector<std::string> sample = {"明天的会议记得带资料。", "好的，没问题。"};
    ASSERT_EQ(shownOnce(*chat, sample), sample);
    ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "会议改到几点？"));
    ASSERT_TRUE(ui.pressReturn());
    const std::vector<std::string> said = {"明天的会议记得带资料。", "好的，没问题。",
                                           "会议改到几点？", "收到：会议改到几点？"};
    ASSERT_EQ(shownOnce(*chat, said), said);
    ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 2; }));

    nav->popViewControllerAnimated(false);
    ui.layout();
    auto reopened = openLina();
    ASSERT_NE(reopened, chat);
    EXPECT_EQ(shownOnce(*reopened, said), said);
    EXPECT_EQ(historyAsked("10002").back(), "ReceiverID=10002&ReceiverType=0&count=20");
    EXPECT_EQ(reopened->allMessages()[2]->senderID(), std::optional<std::string>("10001"));
    EXPECT_EQ(reopened->allMessages()[3]->senderID(), std::optional<std::string>("10002"));
    ui.settle(0.5);
    EXPECT_TRUE(ui.isTextVisible("收到：会议改到几点？"));
    testing::ScreenShots::captureIfRequested("ChatScreen_PrivateReopened");

    // Logged out of the messaging service and in again: the same conversation.
    nav->popViewControllerAnimated(false);
    ui.layout();
    iChat()->dologout();
    ASSERT_FALSE(iChat()->isInChat());
    ASSERT_TRUE(logInToChat());
    auto again = openLina();
    EXPECT_EQ(shownOnce(*again, said), said);
}

TEST_F(ChatHistoryTest, MessagesOfOneSecondComeBackTwentyAtATimeInTheOrderTheServerTookThem) {
    // A member says 25 things in the purchasing group within one second, while the app is not
    // connected: only the history has them.
    const std::string key = "7a68616e677765697361797332357421";  // 32 characters
    sandbox->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient zhang(vocen::vocenConfig());
    ASSERT_TRUE(zhang.logIn(sandbox->userServer().port(), key));
    std::vector<std::string> words;
    for (int i = 1; i <= 25; ++i) {
        words.push_back("第" + std::to_string(i) + "句");
        ASSERT_TRUE(zhang.sendGroupMessage("502", 0, standin::textContent(words.back())));
    }
    ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 25; }));
    const auto kept = sandbox->userServer().history();

    ASSERT_TRUE(logInToChat());
    auto chat = openGroup(502, "东方贸易采购");
    const std::vector<std::string> newest(words.begin() + 5, words.end());
    ASSERT_EQ(shownOnce(*chat, newest), newest);
    EXPECT_EQ(historyAsked("502").back(), "ReceiverID=502&ReceiverType=3&count=20&LastMsgID=0");

    // A pull asks for the twenty before the oldest shown: the sample messages and the first
    // five said, each before the rest.
    ui.pullDown(chat->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return historyAsked("502").size() == 2; }));
    EXPECT_EQ(historyAsked("502").back(), "ReceiverID=502&ReceiverType=3&count=20&LastMsgID=" +
                                              std::to_string(kept[5].msgID));
    std::vector<std::string> all = {"本月的采购单已经提交。", "?", "?"};  // then a voice, a picture
    all.insert(all.end(), words.begin(), words.end());
    EXPECT_EQ(shownOnce(*chat, all), all);
    ASSERT_EQ(chat->allMessages().size(), 28u);
    EXPECT_EQ(chat->allMessages()[1]->type(), vocen::VocenMessage::kTypeVoice);
    EXPECT_EQ(chat->allMessages()[2]->type(), vocen::VocenMessage::kTypeBigImage);
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("ChatScreen_PagesOfOneSecond");
}

TEST_F(ChatHistoryTest, APrivatePullBringsTheRestOfTheOldestShownSecond) {
    // A member writes 25 things to the signed-in member within one second, while the app is not
    // connected: only the history has them.
    const std::string key = "7a68616e677765697072697661746521";  // 32 characters
    sandbox->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient zhang(vocen::vocenConfig());
    ASSERT_TRUE(zhang.logIn(sandbox->userServer().port(), key));
    std::vector<std::string> words;
    for (int i = 1; i <= 25; ++i) {
        words.push_back("私信" + std::to_string(i));
        ASSERT_TRUE(zhang.sendShortMessage("10001", 0, standin::textContent(words.back())));
    }
    ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 25; }));
    const auto kept = sandbox->userServer().history();
    ASSERT_EQ(kept.front().time, kept.back().time) << "one second";

    ASSERT_TRUE(logInToChat());
    datastore::UserBaseInfo zhangWei;
    zhangWei.userID = 10003;
    zhangWei.chName = "张伟";
    auto chat = CommunicatChatViewController::createForPrivate(
        zhangWei, application::ChatTypePrivate, moc);
    push(chat);
    const std::vector<std::string> newest(words.begin() + 5, words.end());
    ASSERT_EQ(shownOnce(*chat, newest), newest);

    // A pull asks for what came before that second, and gets the five of it not shown yet.
    ui.pullDown(chat->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return historyAsked("10003").size() == 2; }));
    EXPECT_EQ(historyAsked("10003").back(), "ReceiverID=10003&ReceiverType=0&count=20&senderDate=" +
                                                std::to_string(kept.front().time));
    EXPECT_EQ(shownOnce(*chat, words), words);
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("ChatScreen_PrivatePagesOfOneSecond");
}

}  // namespace
