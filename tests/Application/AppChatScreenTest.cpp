// The chat screen driven as a member would, against the sandbox's messaging servers (login and
// user server speaking the real protocol, the portal with the groups' history, the second member
// who answers) and the stand-in application server: what the screen shows and what the servers
// received.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Block/FrameworkElements/Widgets/PopTipView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Controller/Communication/UserHeaderCache.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/EntityModel.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenConfig.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/detail/Chrome.h"
#include "testing/Hex.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicatChatViewController;
using application::iChatInstance;
using application::IChatListViewCell;
using application::VocenDataBase;
using vocen::VocenMessage;

namespace {

class AppChatScreenTest : public AppSandboxChatTest {
  protected:
    std::shared_ptr<datastore::ChatGroupDataModal> group(int id, const std::string& name,
                                                         int canChat = 1, int canViewLog = 1,
                                                         int groupType = 1, int userStatus = 1) {
        auto g =
            moc->insert<datastore::ChatGroupDataModal>(datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(name);
        g->setCanChat(canChat);
        g->setCanViewLog(canViewLog);
        g->setGroupType(groupType);
        g->setUserStatus(userStatus);
        return g;
    }

    std::shared_ptr<CommunicatChatViewController> openGroup(int id, const std::string& name,
                                                            int canChat = 1) {
        auto screen = CommunicatChatViewController::createForGroup(group(id, name, canChat),
                                                                   application::ChatTypeGroup, moc);
        push(screen);
        return screen;
    }

    // The row as the screen makes it for the table, on screen or not.
    static std::shared_ptr<IChatListViewCell> cellAt(CommunicatChatViewController& screen, int r) {
        auto table = screen.msgListView();
        return std::dynamic_pointer_cast<IChatListViewCell>(screen.tableViewCellForRowAtIndexPath(
            *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    }

    // The row of message r as the table shows it (null when it is not on screen).
    static std::shared_ptr<IChatListViewCell> shownRow(CommunicatChatViewController& screen,
                                                       int r) {
        return std::dynamic_pointer_cast<IChatListViewCell>(
            screen.msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    }

    // The member page on top of the navigation, once it is there.
    std::shared_ptr<application::CommunicationPersonalInfoViewController> memberPageOnTop() {
        std::shared_ptr<application::CommunicationPersonalInfoViewController> page;
        waitFor([&] {
            page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
                nav->topViewController());
            return page != nullptr;
        });
        return page;
    }

    void back() {
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
    }

    // A point of the list with nothing that reacts to a tap: at the right edge of the list's
    // visible top (beside the other members' bubbles), wherever the keyboard has moved it.
    platform::ui::Point emptySpotOfList(CommunicatChatViewController& screen) const {
        // The list's visible part below the navigation bar.
        const platform::ui::Rect list = ui.visibleRect(*screen.msgListView());
        const double top = std::max(list.origin.y, ui.visibleRect(*nav->navigationBar()).maxY());
        return platform::ui::Point{list.maxX() - 12, top + 24};
    }

    // The copy tips on screen.
    std::vector<std::shared_ptr<application::PopTipView>> tips() const {
        return ui.findAll<application::PopTipView>();
    }

    // The texts of the message rows, top down.
    static std::vector<std::string> shownTexts(CommunicatChatViewController& screen) {
        std::vector<std::string> out;
        auto table = screen.msgListView();
        const int rows = table->numberOfRowsInSection(0);
        for (int r = 0; r + 1 < rows; ++r) {
            out.push_back(cellAt(screen, r)->bubbleLabel()->text());
        }
        return out;
    }

};

std::shared_ptr<VocenMessage> screenText(int date, const std::string& from, const std::string& to,
                                         const std::string& words) {
    auto m = std::make_shared<VocenMessage>();
    m->setType(VocenMessage::kTypeText);
    m->setDate(date);
    m->setSenderID(from);
    m->setReceiverID(to);
    m->setText(words);
    return m;
}

TEST_F(AppChatScreenTest, AGroupChatShowsItsHistoryAndATextSentIsAnsweredByTheOtherMember) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    EXPECT_EQ(shownTexts(*screen), (std::vector<std::string>{"大家好，欢迎加入会员群。",
                                                             "谢谢！下周的活动安排出来了吗？",
                                                             "周三下午两点，地点另行通知。"}));
    EXPECT_EQ(screen->title(), "佩尔玛会员群");

    // A third member listens in the group: what the server delivers is what was sent.
    const std::string key = "0123456789abcdef0123456789abcdef";
    sandbox->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient listener(vocen::vocenConfig());
    ASSERT_TRUE(listener.logIn(sandbox->userServer().port(), key));

    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "你好，我是王小明"));
    ui.pressReturn();
    EXPECT_EQ(screen->chatContentTextField()->text(), "");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    const auto shown = shownTexts(*screen);
    EXPECT_EQ(shown[3], "你好，我是王小明");
    EXPECT_EQ(shown[4], "收到：你好，我是王小明");

    std::optional<standin::StandInGroupMessage> delivered;
    while (auto packet = listener.readPacket(2.0)) {
        if (packet->command != standin::command::kGroupMessageNotify) continue;
        delivered = standin::readGroupMessageNotify(packet->body);
        if (delivered && delivered->senderID == "10001") break;
    }
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->groupID, "501");
    EXPECT_EQ(standin::readContent(0, delivered->content)->text, "你好，我是王小明");

    // The sent text is stored read, the answer unread until the chat is left.
    auto last = datastore::PelmarDBManager::instance().getGroupLastMessage("501");
    EXPECT_EQ(last.text, "收到：你好，我是王小明");
    // The history and the answer are unread until the chat is left.
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupNewMessageCount("501", "10001"), 4);
    nav->popViewControllerAnimated(false);
    ui.layout();
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupNewMessageCount("501", "10001"), 0);
}

// The member's own text is drawn white on his own bubble, readable: 3:1 or better between the
// text's drawn pixels and the bubble's.
TEST_F(AppChatScreenTest, AnOwnTextReadsOnItsBubble) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "你好，我是王小明"));
    ui.pressReturn();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() >= 4; }));
    ui.settle(1);
    auto own = shownRow(*screen, 3);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->bubbleLabel()->text(), "你好，我是王小明");
    const auto area = own->bubbleLabel()->convertRectToView(own->bubbleLabel()->bounds(), nullptr);
    auto shot = platform::ui::UIViewRenderer::renderScreen(2);
    ASSERT_TRUE(shot);
    EXPECT_GE(testing::drawnTextContrast(*shot, area), 3.0);
}

TEST_F(AppChatScreenTest, APrivateChatShowsItsHistorySendsAndReportsThePrivateLetterOnLeaving) {
    ASSERT_TRUE(logInToChat());
    datastore::UserBaseInfo lina;
    lina.userID = 10002;
    lina.chName = "李娜";
    auto screen =
        CommunicatChatViewController::createForPrivate(lina, application::ChatTypePrivate, moc);
    push(screen);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 2; }));
    EXPECT_EQ(shownTexts(*screen),
              (std::vector<std::string>{"明天的会议记得带资料。", "好的，没问题。"}));
    EXPECT_EQ(screen->title(), "李娜");

    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "下午见"));
    ui.pressReturn();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 4; }));
    EXPECT_EQ(shownTexts(*screen).back(), "收到：下午见");
    // Own messages on the right, the friend's on the left.
    auto own = cellAt(*screen, 2);
    auto theirs = cellAt(*screen, 3);
    ASSERT_TRUE(own && theirs);
    EXPECT_TRUE(own->isSelf());
    EXPECT_FALSE(theirs->isSelf());
    EXPECT_GT(own->popView()->frame().origin.x, theirs->popView()->frame().origin.x);

    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] {
        for (auto& r : sandbox->chatGroupServer().requests())
            if (r.path == "/chatgroupService/SubmitPrivateLetter") return true;
        return false;
    }));
    for (auto& r : sandbox->chatGroupServer().requests()) {
        if (r.path != "/chatgroupService/SubmitPrivateLetter") continue;
        auto body = platform::Value::fromJSON(r.body);
        ASSERT_TRUE(body);
        EXPECT_EQ((*body)["special"]["userId"].stringValue(), "10002");
        EXPECT_EQ((*body)["special"]["type"].intValue(), 0);
    }
}

TEST_F(AppChatScreenTest, MessagesReceivedWhileTheChatIsClosedAreStoredUnreadAndShownOnOpening) {
    ASSERT_TRUE(logInToChat());
    // The server keeps every message in the history; one of them reaches the member live while
    // no chat is open (the sandbox's server keeps it as it delivers it), another was lost on its
    // way (the connection closed as it was written).
    using standin::StandInPortal;
    auto entry = [](std::int32_t id, const char* sender, std::int32_t date, const char* words) {
        StandInPortal::Message m;
        m.msgID = id;
        m.senderID = sender;
        m.date = date;
        m.content = standin::textContent(words);
        return m;
    };
    sandbox->portal().setGroupHistory("502",
                                      {entry(4, "10005", 1797100000, "本月的采购单已经提交。"),
                                       entry(8, "10005", 1797100200, "只在历史里")});
    sandbox->userServer().setDeliveryTime(1797100100);
    const std::string key = "fedcba9876543210fedcba9876543210";
    sandbox->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient zhang(vocen::vocenConfig());
    ASSERT_TRUE(zhang.logIn(sandbox->userServer().port(), key));
    ASSERT_TRUE(zhang.sendGroupMessage("502", 0, standin::textContent("价格确认了吗？")));
    ASSERT_TRUE(waitFor([] { return storedRows("价格确认了吗？") == 1; }));
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupNewMessageCount("502", "10001"), 1);

    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    EXPECT_EQ(shownTexts(*screen),
              (std::vector<std::string>{"本月的采购单已经提交。", "价格确认了吗？", "只在历史里"}));
    // Each message stored once: the live one keeps its row, the lost one is stored now.
    EXPECT_EQ(storedRows("价格确认了吗？"), 1);
    EXPECT_EQ(storedRows("只在历史里"), 1);
    EXPECT_EQ(storedRows("本月的采购单已经提交。"), 1);

    // A second appearance asks again and stores nothing twice.
    nav->popViewControllerAnimated(false);
    ui.layout();
    push(screen);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    EXPECT_EQ(storedRows("只在历史里"), 1);
}

TEST_F(AppChatScreenTest, AReopenedChatKeepsAQuestionAndItsAnswerOfOneSecondInTheOrderSent) {
    sandbox->userServer().setKeepHistory(true);
    ASSERT_TRUE(logInToChat());
    // The server stamps the answer with the very second the device stamped the question.
    sandbox->userServer().setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()));
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "几点开会？"));
    ui.pressReturn();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    const std::vector<std::string> inOrder = {"几点开会？", "收到：几点开会？"};
    auto lastTwo = [](CommunicatChatViewController& chat) {
        auto texts = shownTexts(chat);
        return std::vector<std::string>(texts.end() - 2, texts.end());
    };
    EXPECT_EQ(lastTwo(*screen), inOrder);

    // Back to the screen after leaving it, and a chat screen opened anew from the history.
    nav->popViewControllerAnimated(false);
    ui.layout();
    push(screen);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    EXPECT_EQ(lastTwo(*screen), inOrder);
    nav->popViewControllerAnimated(false);
    ui.layout();
    auto reopened = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return reopened->allMessages().size() == 5; }));
    EXPECT_EQ(lastTwo(*reopened), inOrder);
    EXPECT_EQ(storedRows("几点开会？"), 1);
    EXPECT_EQ(storedRows("收到：几点开会？"), 1);
    // The group list's preview names the answer, the true last message.
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupLastMessage("501").text,
              "收到：几点开会？");
}

TEST_F(AppChatScreenTest, AFailedSendIsMarkedKeepsTheTextAndIsRetriedOnceConnected) {
    // Not logged in to the messaging service: the kit refuses the text.
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "第一条"));
    ui.pressReturn();
    EXPECT_EQ(bannerText(), "未能连接到服务器，发送失败！");
    EXPECT_EQ(screen->chatContentTextField()->text(), "第一条");
    EXPECT_TRUE(screen->allMessages().empty());

    ASSERT_TRUE(logInToChat());
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), ""));
    ui.pressReturn();
    EXPECT_EQ(screen->chatContentTextField()->text(), "");
    ASSERT_TRUE(waitFor([&] {
        const auto t = shownTexts(*screen);
        return std::find(t.begin(), t.end(), "收到：第一条") != t.end();
    }));
}

// A text longer than one packet carries is not sent: the notice says so in the device's
// language, the text stays in the input (nothing is lost) and the connection is left alone.
TEST_F(AppChatScreenTest, ATextLongerThanAPacketCarriesStaysInTheInputWithANoticeInTheLanguage) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto field = screen->chatContentTextField();
    std::string text;
    while (text.size() < 100 * 1024) text += "一段很长的文字，long text on one line. ";
    ASSERT_GT(text.size(), vocen::VocenAPI::maxTextBytesInGroup("501"));
    auto& users = sandbox->userServer();
    const std::size_t logins = users.count(standin::command::kUserLogin);
    const std::size_t sends = users.count(standin::command::kGroupMessage);
    struct Case {
        const char* language;
        const char* notice;
    };
    for (const Case& c :
         {Case{"en", "This message is too long to send. Please send it in shorter parts."},
          Case{"zh", "消息太长，无法发送，请分成几条发送。"}}) {
        SCOPED_TRACE(c.language);
        tpvlib::TpvCommonUtils::setLanguage(c.language);
        tpvlib::TpvUIUtils::resetForTesting();
        platform::ui::UIPasteboard::generalPasteboard().setString(text);
        ui.tap(std::static_pointer_cast<platform::ui::UIView>(field));
        ASSERT_TRUE(field->paste());
        ASSERT_TRUE(ui.pressReturn());
        EXPECT_EQ(bannerText(), c.notice);
        EXPECT_EQ(field->text(), text);
        platform::RunLoop::main().runUntilIdle();
        ui.settle(1);
        EXPECT_EQ(screen->allMessages().size(), 3u);
        EXPECT_EQ(users.count(standin::command::kGroupMessage), sends) << "nothing sent";
        EXPECT_EQ(users.count(standin::command::kUserLogin), logins) << "no new login";
        EXPECT_TRUE(iChatInstance::instance()->isInChat());
        field->setText("");
        ui.settle(10);  // the banner has gone
    }
    tpvlib::TpvCommonUtils::setLanguage("en");
}

TEST_F(AppChatScreenTest, ADeletedGroupRefusesToSendAndTheMarkerOfTheOpenGroupBlocksIt) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    // A marker naming another group leaves this one writable.
    iChatInstance::instance()->onReceiveMessage(
        screenText(1797000700, "10002", "502", iChatInstance::GroupDeletedMarker));
    EXPECT_EQ(screen->groupIsDeleted, 0);
    iChatInstance::instance()->onReceiveMessage(
        screenText(1797000701, "10002", "501", iChatInstance::GroupDeletedMarker));
    EXPECT_EQ(screen->groupIsDeleted, 1);
    // The marker's row shows the deletion notice in red.
    const auto shown = shownTexts(*screen);
    EXPECT_EQ(shown.back(), tpvlib::TpvTextPool::textForKey("groupDeleted"));

    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "还在吗"));
    ui.pressReturn();
    auto alert = ui.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "温馨提示");
    EXPECT_EQ(alert->message(), "群组已删除");
    EXPECT_EQ(screen->chatContentTextField()->text(), "还在吗");
}

TEST_F(AppChatScreenTest, TheTitleFollowsTheChatConnectionStatus) {
    auto screen = openGroup(501, "佩尔玛会员群");
    struct Case {
        int status;
        const char* title;
    };
    const Case cases[] = {{2, "正在连接..."}, {1, "佩尔玛会员群"}, {0, "未连接"},
                          {4, "正在连接..."}, {3, "佩尔玛会员群"}, {7, "佩尔玛会员群"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        platform::NotificationCenter::defaultCenter().post(
            iChatInstance::kNetworkStatusNotification, nullptr,
            platform::Value::dictionary({{"status", c.status}}));
        EXPECT_EQ(screen->title(), c.title);
    }
}

TEST_F(AppChatScreenTest, TheKeyboardMovesTheInputBarAndBackDown) {
    auto screen = openGroup(501, "佩尔玛会员群");
    auto bar = screen->bottomChatView();
    ASSERT_TRUE(bar);
    const double height = screen->view()->bounds().size.height;
    EXPECT_EQ(bar->frame().origin.y, height - 44);
    ui.tap(std::static_pointer_cast<platform::ui::UIView>(screen->chatContentTextField()));
    ui.settle(1);
    // On the keyboard's top edge, wherever the screen's view ends.
    EXPECT_EQ(ui.visibleRect(*bar).maxY(),
              platform::ui::UIScreen::mainScreen().bounds().size.height -
                  platform::ui::UIKeyboard::kHeight);
    screen->messageListViewTapped();
    ui.settle(1);
    EXPECT_EQ(bar->frame().origin.y, height - 44);
    // Starting the conversation again reuses the bar.
    screen->dochat();
    EXPECT_EQ(screen->bottomChatView(), bar);
}

TEST_F(AppChatScreenTest, AGroupThatMayNotBeChattedInShowsTheJoinBarAndTheJoinAnswer) {
    sandbox->chatGroupServer().route("POST", "/chatgroupService/JoinChatGroup",
                               testing::HttpStandInServer::Reply::json(
                                   R"({"code":"200","description":"","timestamp":"1"})"));
    auto screen = CommunicatChatViewController::createForGroup(group(503, "闭门群", 0, 0, 1, 0),
                                                               application::ChatTypeGroup, moc);
    push(screen);
    EXPECT_FALSE(screen->bottomChatView());
    ASSERT_TRUE(screen->addGroupButton());
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("请加入群组查看聊天内容"));
    tpvlib::TpvUIUtils::resetForTesting();
    ui.tap(std::static_pointer_cast<platform::ui::UIView>(screen->addGroupButton()));
    ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("您已申请加入该群组"));
    std::optional<platform::Value> sent;
    for (auto& r : sandbox->chatGroupServer().requests())
        if (r.path == "/chatgroupService/JoinChatGroup") sent = platform::Value::fromJSON(r.body);
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["special"]["groupId"].intValue(), 503);
    EXPECT_EQ((*sent)["special"]["userIDList"].stringValue(), "10001");
    EXPECT_TRUE(screen->addGroupButton()->superview());

    // A group without a bar: the list takes the bar's place once, to the view's bottom edge,
    // so nothing behind the screen shows under the history.
    auto open = CommunicatChatViewController::createForGroup(group(504, "公开群", 0, 0, 2, 1),
                                                             application::ChatTypeGroup, moc);
    push(open);
    const double grown = open->msgListView()->frame().size.height;
    EXPECT_EQ(open->msgListView()->frame().maxY(), open->view()->bounds().size.height);
    open->dochat();
    open->dochat();
    EXPECT_EQ(open->msgListView()->frame().size.height, grown);
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("ChatScreen_PublicGroupHistory");
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    const auto bottom = open->view()->convertRectToView(open->view()->bounds(), nullptr).maxY();
    for (int y = static_cast<int>(bottom) - 3; y < static_cast<int>(bottom); ++y) {
        const auto p = shot->pixel(160, y);
        EXPECT_GT(int(p.r) + p.g + p.b, 600) << "row " << y;
    }
}

TEST_F(AppChatScreenTest, TheChatTabListsTheGroupsAndOpensAGroupsChatWithItsHistory) {
    ASSERT_TRUE(logInToChat());
    platform::Settings::instance().set("appServerBaseURL", sandbox->appServer().baseURL());
    auto list = application::CommunicationListViewController::create(moc);
    push(list);
    ASSERT_TRUE(waitFor([&] { return list->groups().size() == 4; }));
    ASSERT_TRUE(ui.findByText("佩尔玛会员群"));
    ASSERT_TRUE(ui.findByText("东方贸易采购"));
    EXPECT_EQ(application::AppManager::instance().connectionStatus(), 1);

    ui.tap(ui.findByText("佩尔玛会员群"));
    ui.layout();
    auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 3; }));
    EXPECT_EQ(chat->title(), "佩尔玛会员群");

    // Back on the list, the group shows its last message and no unread count once read.
    nav->popViewControllerAnimated(false);
    // The row previews it after its sender's name ("李娜", or nothing without a stored record).
    ASSERT_TRUE(waitFor([&] {
        return ui.findByText("李娜:周三下午两点，地点另行通知。") != nullptr ||
               ui.findByText(":周三下午两点，地点另行通知。") != nullptr;
    }));
}

// ---- rows and the displayed list, without servers

TEST_F(AppChatScreenTest, ABubbleHoldsEveryLineOfItsTextAsDrawn) {
    auto screen = openGroup(501, "佩尔玛会员群");
    ui.layout();
    const std::string texts[] = {
        "消息 1797240129",
        "1797240129",
        "好的",
        "明天下午三点在三楼会议室开会，请大家准时参加。",
        "room 12B, 3 点见。",
        std::string(40, '7'),
    };
    auto fonts = platform::graphics::TextMeasurer::pango();
    int date = 1797240000;
    for (const std::string& words : texts) {
        SCOPED_TRACE(words);
        screen->onReceiveMessage(screenText(++date, "10002", "501", words));
        ui.layout();
        auto cell = cellAt(*screen, static_cast<int>(screen->allMessages().size()) - 1);
        ASSERT_TRUE(cell);
        const auto& label = cell->bubbleLabel();
        ASSERT_EQ(label->text(), words);
        // The lines the text takes in the bubble's own width, as it is drawn, are all inside
        // the label, and they are the lines it was measured in.
        const auto font = label->font();
        const double lineHeight = fonts->lineHeight(font);
        const auto box = label->bounds().size;
        const auto drawn = fonts->measure(words, font, {box.width, platform::graphics::kUnlimited},
                                          platform::graphics::LineBreakMode::CharWrap);
        const auto measured =
            fonts->measure(words, font, {180, platform::graphics::kUnlimited},
                           platform::graphics::LineBreakMode::CharWrap);
        EXPECT_EQ(std::lround(drawn.height / lineHeight), std::lround(measured.height / lineHeight));
        EXPECT_LE(drawn.height, box.height);
        EXPECT_LE(drawn.width, box.width);
    }
    testing::ScreenShots::captureIfRequested("ChatScreen_WholeTextsInBubbles");
}

TEST_F(AppChatScreenTest, EmojiTypedAndReceivedAreDrawnInColourInTheInputAndTheBubbles) {
    // A family of joined members and a flag, typed, sent and answered by the other member over
    // the messaging server: drawn in their own colours in the member's own bubble and in the
    // answer's, never as boxes of hexadecimal digits.
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
    const std::string china = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";                  // 🇨🇳
    const std::string words = family + china;
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    // The flag is drawn red; the family, black figures on a light plate, has pixels darker than
    // any text of the bubbles (white, and a grey of a third), so that a box of hexadecimal digits
    // in the text's colour has none. The input's text is black itself: there the family shows by
    // its plate, a flat light grey (0xE0): pixels of that grey whose neighbours all share it,
    // which the antialiased edges of strokes (a box of hexadecimal digits) never make.
    auto red = [](const platform::graphics::Rgba8& p) {
        return p.r > 180 && p.g < 90 && p.b < 90;
    };
    auto black = [](const platform::graphics::Rgba8& p) {
        return p.r < 50 && p.g < 50 && p.b < 50;
    };
    auto plateInside = [](const platform::graphics::ImagePtr& shot, const platform::ui::Rect& r) {
        const platform::graphics::Rgba8 plateGrey{0xe0, 0xe0, 0xe0, 0xff};
        auto onPlate = [&](int x, int y) { return testing::near(shot->pixel(x, y), plateGrey, 3); };
        int n = 0;
        const double s = shot->scale();
        for (int y = static_cast<int>(r.minY() * s) + 1; y < static_cast<int>(r.maxY() * s) - 1;
             ++y)
            for (int x = static_cast<int>(r.minX() * s) + 1; x < static_cast<int>(r.maxX() * s) - 1;
                 ++x)
                n += onPlate(x, y) && onPlate(x - 1, y) && onPlate(x + 1, y) && onPlate(x, y - 1) &&
                             onPlate(x, y + 1)
                         ? 1
                         : 0;
        return n;
    };
    auto countIn = [](const platform::graphics::ImagePtr& shot, const platform::ui::Rect& r,
                      auto&& is) {
        int n = 0;
        const double s = shot->scale();
        for (int y = static_cast<int>(r.minY() * s); y < static_cast<int>(r.maxY() * s); ++y)
            for (int x = static_cast<int>(r.minX() * s); x < static_cast<int>(r.maxX() * s); ++x)
                n += is(shot->pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto expectEmojiDrawnIn = [&](const std::shared_ptr<platform::ui::UIView>& view,
                                  const char* where) {
        SCOPED_TRACE(where);
        ui.layout();
        const auto shot = platform::ui::UIViewRenderer::renderScreen(2.0);
        ASSERT_TRUE(shot);
        const platform::ui::Rect r = view->convertRectToView(view->bounds(), nullptr);
        // At 2x, an emoji of 15 points has some 900 pixels; a good part of each is its colour.
        EXPECT_GT(countIn(shot, r, red), 150) << "the flag";
        EXPECT_GT(countIn(shot, r, black), 40) << "the family";
    };

    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
    ui.settle(0.5);
    expectEmojiDrawnIn(screen->chatContentTextField(), "the input");
    {
        // The family's part of the input's text, up to where the flag begins: its plate.
        const auto field = screen->chatContentTextField();
        ui.layout();
        const auto shot = platform::ui::UIViewRenderer::renderScreen(2.0);
        ASSERT_TRUE(shot);
        const platform::ui::Rect text =
            field->convertRectToView(field->textRectForBounds(field->bounds()), nullptr);
        const double familyWidth = tpvlib::TpvCommonUtils::sizeForText(family, field->font()).width;
        ASSERT_GT(familyWidth, 8);
        const platform::ui::Rect familyPart(text.minX(), text.minY(), familyWidth,
                                            text.size.height);
        EXPECT_GT(plateInside(shot, familyPart), 20) << "the family in the input";
    }
    ui.pressReturn();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    ui.settle(0.5);
    const auto shown = shownTexts(*screen);
    ASSERT_EQ(shown[3], words);
    ASSERT_EQ(shown[4], "收到：" + words);
    auto own = shownRow(*screen, 3);
    auto answer = shownRow(*screen, 4);
    ASSERT_TRUE(own && answer);
    expectEmojiDrawnIn(own->bubbleLabel(), "the member's own bubble");
    expectEmojiDrawnIn(answer->bubbleLabel(), "the other member's answer");
    testing::ScreenShots::captureIfRequested("ChatScreen_EmojiInColour");
}

TEST_F(AppChatScreenTest, RowHeightsFollowTheMeasuredText) {
    struct Case {
        const char* what;
        std::string words;
        bool isPrivate;
        double height;
    };
    // The fixed measurer: 16-point text is 8 points per ASCII character and 20 points per line.
    platform::graphics::TextMeasurer::setCurrent(std::make_shared<testing::FixedTextMeasurer>());
    const Case cases[] = {
        {"one line", "hello", false, 60},
        {"two lines (40 high)", std::string(30, 'a') + " " + std::string(10, 'b'), false, 76},
        {"the private prefix measures too", std::string(21, 'a'), true, 76},
        // 44 characters: two lines as the bubble draws them (wrapped anywhere), three if
        // wrapped at the spaces; the row fits the bubble's two.
        {"the lines the bubble draws", std::string(20, 'a') + " " + std::string(20, 'b') + " cc",
         false, 76},
        {"no text", "", false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = screenText(1, "10002", "10001", c.words);
        m->setPrivate(c.isPrivate);
        if (c.words.empty()) m->setText(std::nullopt);
        EXPECT_EQ(IChatListViewCell::calculateHeightForMsg(*m), c.height);
    }
    auto voice = std::make_shared<VocenMessage>();
    voice->setType(VocenMessage::kTypeVoice);
    EXPECT_EQ(IChatListViewCell::calculateHeightForMsg(*voice), 60);
}

TEST_F(AppChatScreenTest, HistoryPagesMergeByDateWithTheTimeHeadersOfTheirOrder) {
    auto screen = openGroup(501, "佩尔玛会员群");
    // Two pages of history in the order the kit delivers them, then a message dated between.
    screen->onGetHistoryMessageList(
        {screenText(1000, "10002", "501", "c"), screenText(1010, "10002", "501", "d"),
         screenText(1021, "10002", "501", "e")},
        3, "501");
    screen->onGetHistoryMessageList(
        {screenText(500, "10002", "501", "a"), screenText(990, "10002", "501", "b")}, 3, "501");
    screen->onReceiveMessage(screenText(1015, "10003", "501", "between"));
    // The same message again (the history fetched anew) is not shown twice.
    screen->onGetHistoryMessageList({screenText(1010, "10002", "501", "d")}, 3, "501");
    EXPECT_EQ(shownTexts(*screen), (std::vector<std::string>{"a", "b", "c", "d", "between", "e"}));
    // Row 0 always; row 1 against time 0; then more than 10 s after the last header.
    const std::vector<bool> headers = {true, true, false, true, false, true};
    for (std::size_t r = 0; r < headers.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(screen->rowShowsTime(r), headers[r]);
        auto cell = cellAt(*screen, static_cast<int>(r));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->dateLabel()->superview() != nullptr, headers[r]);
    }
    // Laying a row out again does not pile up its views.
    auto cell = cellAt(*screen, 0);
    const auto before = cell->popView()->subviews().size();
    const auto contentBefore = cell->contentView()->subviews().size();
    screen->refreshMsgList(false);
    auto again = cellAt(*screen, 0);
    again = cellAt(*screen, 0);
    EXPECT_EQ(again->popView()->subviews().size(), before);
    EXPECT_EQ(again->contentView()->subviews().size(), contentBefore);
}

TEST_F(AppChatScreenTest, EachPullShowsTheTwentyMessagesBeforeTheOldestShownOnceEachInOrder) {
    // 45 messages in the group's history on the server, a minute apart.
    std::vector<standin::StandInPortal::Message> history;
    std::vector<std::string> words;
    for (int i = 1; i <= 45; ++i) {
        words.push_back("第" + std::to_string(i) + "条");
        history.push_back({1000 + i, "10002", 1797000000 + 60 * i, 0,
                           standin::textContent(words.back())});
    }
    sandbox->portal().setGroupHistory("502", history);
    const auto span = [&](int first, int last) {
        return std::vector<std::string>(words.begin() + first - 1, words.begin() + last);
    };
    // The history requests the portal received for the group, with their fields.
    const auto historyAsked = [&] {
        std::vector<std::string> asked;
        for (const auto& r : sandbox->portal().http().requests()) {
            if (r.path.find("GetChatMsgHistory") == std::string::npos) continue;
            if (r.body.find("ReceiverID=502") == std::string::npos) continue;
            asked.push_back(r.body);
        }
        return asked;
    };
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 20; }));
    EXPECT_EQ(shownTexts(*screen), span(26, 45));
    // Opened at the newest message.
    EXPECT_TRUE(shownRow(*screen, 19));
    EXPECT_TRUE(ui.isTextVisible(words.back()));

    struct Pull {
        int oldestMsgID;  // the oldest shown, named in the request
        int firstShown;   // the oldest shown once the answer is in
    };
    for (const Pull& p : {Pull{1026, 6}, Pull{1006, 1}, Pull{1001, 1}}) {
        SCOPED_TRACE(p.oldestMsgID);
        const std::size_t before = historyAsked().size();
        ui.pullDown(screen->msgListView(), 80);
        ASSERT_TRUE(waitFor([&] { return historyAsked().size() == before + 1; }));
        const std::string asked = historyAsked().back();
        EXPECT_NE(asked.find("LastMsgID=" + std::to_string(p.oldestMsgID)), std::string::npos)
            << asked;
        EXPECT_NE(asked.find("count=20"), std::string::npos) << asked;
        ASSERT_TRUE(waitFor([&] {
            return screen->allMessages().size() == static_cast<std::size_t>(46 - p.firstShown);
        }));
        ui.settle(0.5);
        EXPECT_EQ(shownTexts(*screen), span(p.firstShown, 45));
    }
    testing::ScreenShots::captureIfRequested("ChatScreen_AfterPulls");
}

TEST_F(AppChatScreenTest, MessagesReceivedInOneTurnAreShownInOrderOnceEachWithTheNewestInView) {
    auto screen = openGroup(501, "佩尔玛会员群");
    ui.layout();
    // 30 messages handed over as the kit does, each a task of the main queue, taken in one
    // turn; every third one arrives a second time, and they are not in date order.
    std::vector<std::string> expected;
    std::vector<std::shared_ptr<VocenMessage>> received;
    for (int i = 0; i < 30; ++i) {
        const int date = 1797240000 + (i % 2 ? 100 + i : i);
        received.push_back(screenText(date, "10002", "501", "消息 " + std::to_string(date)));
        received.back()->setIsRoomMsg(true);
    }
    for (int i = 0; i < 30; ++i) {
        for (int times = 0; times < (i % 3 ? 1 : 2); ++times)
            platform::dispatch::mainQueue()->async(
                [m = received[static_cast<std::size_t>(i)]] {
                    iChatInstance::instance()->onReceiveMessage(m);
                });
    }
    std::sort(received.begin(), received.end(),
              [](const auto& a, const auto& b) { return a->date() < b->date(); });
    for (const auto& m : received) expected.push_back(*m->text());
    platform::RunLoop::main().runUntilIdle();
    ui.layout();
    EXPECT_EQ(shownTexts(*screen), expected);
    // The list ends at the newest message.
    auto newest = shownRow(*screen, 29);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(ui.isTextVisible(expected.back()));
    testing::ScreenShots::captureIfRequested("ChatScreen_AfterABurst");
    // Shown again, also asked before the turn ends.
    iChatInstance::instance()->onReceiveMessage(screenText(1797240500, "10003", "501", "最后一条"));
    EXPECT_EQ(screen->msgListView()->numberOfRowsInSection(0), 32);
    EXPECT_EQ(shownTexts(*screen).back(), "最后一条");
    platform::RunLoop::main().runUntilIdle();
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("最后一条"));
}

TEST_F(AppChatScreenTest, AHostileUuidNamesNoFileOutsideTheFolder) {
    struct Case {
        std::string uuid;
        bool plain;
    };
    const Case cases[] = {
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
        {"../../etc/passwd", false},
        {"a/b", false},
        {std::string(65, 'a'), false},
        {"", false},
        {"名字", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        const std::string name = IChatListViewCell::voiceFileName(c.uuid);
        if (c.plain) {
            EXPECT_EQ(name, c.uuid);
        } else {
            EXPECT_EQ(name.size(), 64u);
            EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
        }
    }
}

TEST_F(AppChatScreenTest, AMembersPictureAndThePrivateChatsDetailButtonOpenTheMembersPage) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    // Another member's picture: that member's page.
    auto theirs = shownRow(*screen, 1);
    ASSERT_TRUE(theirs);
    ASSERT_FALSE(theirs->isSelf());
    ASSERT_TRUE(ui.tap(theirs->avatarButton()));
    auto page = memberPageOnTop();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId, 10003);
    EXPECT_FALSE(page->isFromChatVC);
    back();
    ASSERT_EQ(nav->topViewController(), screen);

    // The member's own picture: the member's own page.
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "在吗"));
    ui.pressReturn();
    ui.dismissKeyboard();
    ui.settle(1);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() >= 4; }));
    ASSERT_TRUE(waitFor([&] {
        auto row = shownRow(*screen, 3);
        return row && row->isSelf();
    }));
    ASSERT_TRUE(ui.tap(shownRow(*screen, 3)->avatarButton()));
    page = memberPageOnTop();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId, 10001);
    back();

    // A private chat: the detail button, 24 x 20 with its picture, opens the friend's page.
    datastore::UserBaseInfo lina;
    lina.userID = 10002;
    lina.chName = "李娜";
    auto chat =
        CommunicatChatViewController::createForPrivate(lina, application::ChatTypePrivate, moc);
    push(chat);
    auto item = chat->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item && chat->detailButton());
    EXPECT_EQ(item->customView(), chat->detailButton());
    EXPECT_EQ(item->style(), platform::ui::UIBarButtonItemStyle::Done);
    EXPECT_EQ(chat->detailButton()->frame().size, platform::ui::Size(24, 20));
    EXPECT_STREQ(CommunicatChatViewController::kDetailButtonImage, "communication_bar_detail.png");
    EXPECT_EQ(chat->detailButton()->backgroundImageForState(platform::ui::UIControlStateNormal),
              platform::ui::imageNamed("communication_bar_detail.png"));
    EXPECT_EQ(chat->rightButton(), item);
    testing::ScreenShots::captureIfRequested("ChatScreen_PrivateWithDetailButton");
    ASSERT_TRUE(ui.tap(chat->detailButton()));
    page = memberPageOnTop();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId, 10002);
    EXPECT_TRUE(page->isFromChatVC);
}

TEST_F(AppChatScreenTest, ATapOnTheListOrADragPutsTheKeyboardAway) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto field = screen->chatContentTextField();
    auto bar = screen->bottomChatView();
    const double barY = bar->frame().origin.y;

    ui.tap(field);
    ui.settle(1);
    ASSERT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(screen->keyboardIsShowing);
    ui.tapAt(emptySpotOfList(*screen));
    ui.settle(1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(screen->keyboardIsShowing);
    EXPECT_EQ(bar->frame().origin.y, barY);

    // Dragging the list down a little puts it away too; dragging while it is down changes
    // nothing.
    ui.tap(field);
    ui.settle(1);
    ASSERT_TRUE(field->isFirstResponder());
    const auto offset = screen->msgListView()->contentOffset();
    ui.scrollTo(screen->msgListView(), platform::ui::Point{offset.x, offset.y - 30});
    ui.settle(1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(bar->frame().origin.y, barY);
    EXPECT_EQ(screen->allMessages().size(), 3u) << "a short drag loads no history";
}

// A finger held on a text bubble brings the tip up at the hold's duration, while it is still
// down; lifting it keeps the tip.
TEST_F(AppChatScreenTest, AFingerHeldOnATextBubbleShowsTheCopyTipBeforeItLifts) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto first = shownRow(*screen, 0);
    ASSERT_TRUE(first);
    auto trigger = first->popViewBut();
    auto window = trigger->window();
    ASSERT_TRUE(window);
    const auto frame = trigger->convertRectToView(trigger->bounds(), window.get());
    const platform::ui::Point at{frame.midX(), frame.midY()};
    window->touchesBeganAt({at}, 1);
    ui.settle(0.3);
    EXPECT_TRUE(tips().empty()) << "a short touch is no hold";
    ui.settle(0.3);
    ASSERT_EQ(tips().size(), 1u);
    EXPECT_TRUE(ui.isTextVisible("复制"));
    window->touchesEndedAt({at});
    ui.settle(0.5);
    EXPECT_EQ(tips().size(), 1u);
    EXPECT_TRUE(ui.isTextVisible("复制"));
}

// The tip stays with its bubble or goes, as the phone's edit menu does: a finger held on a bubble
// brings it up, and once the list moves under it (dragged here) it is gone from the screen, not
// left pointing at another bubble. The same bubble held again brings it back.
TEST_F(AppChatScreenTest, TheCopyTipGoesWhenItsBubbleMoves) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(0.5);
    auto first = shownRow(*screen, 0);
    ASSERT_TRUE(first);
    auto trigger = first->popViewBut();
    auto window = trigger->window();
    ASSERT_TRUE(window);
    auto hold = [&] {
        const auto frame = trigger->convertRectToView(trigger->bounds(), window.get());
        const platform::ui::Point at{frame.midX(), frame.midY()};
        window->touchesBeganAt({at}, 1);
        ui.settle(0.7);
        window->touchesEndedAt({at});
        ui.settle(0.5);
    };
    auto isBlack = [](const platform::graphics::Rgba8& p) {
        return p.r < 30 && p.g < 30 && p.b < 30 && p.a == 255;
    };
    // Black pixels of the screen inside the rectangle (the tip's balloon).
    auto blackIn = [&](const platform::ui::Rect& r) {
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        int black = 0;
        if (!shot) return -1;
        for (double y = r.minY() + 0.5; y < r.maxY(); y += 1)
            for (double x = r.minX() + 0.5; x < r.maxX(); x += 1)
                black += isBlack(testing::pixelAtPoint(*shot, {x, y}));
        return black;
    };
    hold();
    ASSERT_EQ(tips().size(), 1u);
    auto tip = tips()[0];
    const platform::ui::Rect balloon = tip->convertRectToView(tip->bounds(), nullptr);
    const int shownBlack = blackIn(balloon);
    EXPECT_GT(shownBlack, balloon.size.width * balloon.size.height / 3);

    // The member drags the list: the bubble moves, the tip goes.
    auto list = screen->msgListView();
    const auto offset = list->contentOffset();
    ui.scrollTo(list, platform::ui::Point{offset.x, offset.y + 40});
    ui.settle(1);
    EXPECT_TRUE(tips().empty());
    EXPECT_TRUE(application::AppManager::instance().visiblePopTipViews().empty());
    EXPECT_LT(blackIn(balloon), shownBlack / 4);

    // Held again, the bubble shows its tip anew where it stands now.
    hold();
    ASSERT_EQ(tips().size(), 1u);
    tip = tips()[0];
    EXPECT_GT(blackIn(tip->convertRectToView(tip->bounds(), nullptr)), shownBlack / 2);
    // A tip whose bubble stays put stays up.
    ui.settle(2);
    EXPECT_EQ(tips().size(), 1u);
}

// With the keyboard up, a tap on the list puts the keyboard away and the list moves once the
// keyboard has gone: the tip goes in the same picture as its bubble moves. Each picture is
// drawn at its own time, a display frame apart, from the tap until the list rests.
TEST_F(AppChatScreenTest, NoPictureShowsTheCopyTipOnceItsBubbleHasMoved) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(0.5);
    ui.tap(screen->chatContentTextField());
    ui.settle(1);
    ASSERT_TRUE(screen->chatContentTextField()->isFirstResponder());
    auto second = shownRow(*screen, 1);
    ASSERT_TRUE(second);
    auto bubble = second->popViewBut();
    ui.tap(bubble);
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    auto tip = tips()[0];
    const platform::ui::Rect balloon = tip->convertRectToView(tip->bounds(), nullptr);
    const platform::ui::Rect bubbleAt = bubble->convertRectToView(bubble->bounds(), nullptr);
    // The balloon's black pixels in a picture of the screen.
    auto blackIn = [&](const platform::graphics::Image& shot) {
        int black = 0;
        for (double y = balloon.minY() + 0.5; y < balloon.maxY(); y += 1)
            for (double x = balloon.minX() + 0.5; x < balloon.maxX(); x += 1) {
                const auto p = testing::pixelAtPoint(shot, {x, y});
                black += p.r < 30 && p.g < 30 && p.b < 30;
            }
        return black;
    };
    const auto before = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(before);
    const int shownBlack = blackIn(*before);
    ASSERT_GT(shownBlack, balloon.size.width * balloon.size.height / 3);

    ui.tapAt(emptySpotOfList(*screen));
    // The pictures drawn once the bubble stood elsewhere, with their frame numbers.
    std::vector<std::pair<int, platform::graphics::ImagePtr>> moved;
    for (int frame = 1; frame <= 90; ++frame) {
        ui.settle(1.0 / 60);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        if (!(bubble->convertRectToView(bubble->bounds(), nullptr) == bubbleAt))
            moved.emplace_back(frame, shot);
    }
    EXPECT_FALSE(screen->chatContentTextField()->isFirstResponder());
    ASSERT_FALSE(moved.empty()) << "the list never moved under the tip";
    EXPECT_TRUE(tips().empty());
    // Where the balloon stood, each of those pictures shows what the list shows at rest,
    // without the tip (fully drawn or fading).
    ui.settle(1);
    const auto rest = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(rest);
    EXPECT_LT(blackIn(*rest), shownBlack / 4);
    for (const auto& [frame, shot] : moved) {
        int differing = 0, all = 0;
        for (double y = balloon.minY() + 0.5; y < balloon.maxY(); y += 1)
            for (double x = balloon.minX() + 0.5; x < balloon.maxX(); x += 1) {
                const auto a = testing::pixelAtPoint(*shot, {x, y});
                const auto b = testing::pixelAtPoint(*rest, {x, y});
                ++all;
                differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
            }
        EXPECT_LT(differing, all / 20)
            << "the tip shows " << frame << " frames after the tap, its bubble moved";
    }
    EXPECT_TRUE(application::AppManager::instance().visiblePopTipViews().empty());
}

TEST_F(AppChatScreenTest, ATextBubbleOffersCopyAndTheTipPutsItsTextOnThePasteboard) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto& pasteboard = platform::ui::UIPasteboard::generalPasteboard();
    pasteboard.clear();
    auto& shared = application::AppManager::instance().visiblePopTipViews();
    auto first = shownRow(*screen, 0);
    auto second = shownRow(*screen, 1);
    ASSERT_TRUE(first && second);

    // A tap shows the tip; a tap on another bubble moves it there; the same bubble again
    // closes it.
    ui.tap(first->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    EXPECT_EQ(tips()[0]->message(), "复制");
    EXPECT_TRUE(ui.isTextVisible("复制"));
    EXPECT_EQ(shared.size(), 1u);
    testing::ScreenShots::captureIfRequested("ChatScreen_CopyTip");
    const auto firstTip = tips()[0];
    ui.tap(second->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    EXPECT_NE(tips()[0], firstTip);
    ui.tap(second->popViewBut());
    ui.settle(0.5);
    EXPECT_TRUE(tips().empty());
    EXPECT_TRUE(shared.empty());

    // A tap on the tip copies the bubble's text and closes the tip.
    ui.tap(first->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    ui.tap(tips()[0]);
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("大家好，欢迎加入会员群。"));
    EXPECT_EQ(application::AppManager::instance().chartContent(), "大家好，欢迎加入会员群。");
    ui.settle(0.5);
    EXPECT_TRUE(tips().empty());
    EXPECT_TRUE(shared.empty());

    // While the keyboard is up a tap on the list closes the keyboard first; the tip stays as
    // long as its bubble stands where it was, and the next tap on the list closes it.
    ui.tap(screen->chatContentTextField());
    ui.settle(1);
    ASSERT_TRUE(screen->chatContentTextField()->isFirstResponder());
    ui.tap(second->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    auto bubble = second->popViewBut();
    const auto bubbleAt = bubble->convertRectToView(bubble->bounds(), nullptr);
    ui.tapAt(emptySpotOfList(*screen));
    ui.settle(0.5);
    EXPECT_FALSE(screen->chatContentTextField()->isFirstResponder());
    const bool moved = !(bubble->convertRectToView(bubble->bounds(), nullptr) == bubbleAt);
    EXPECT_EQ(tips().size(), moved ? 0u : 1u);
    if (!moved) {
        ui.tapAt(emptySpotOfList(*screen));
        ui.settle(0.5);
    }
    EXPECT_TRUE(tips().empty());

    // The pasteboard is shared by the process.
    pasteboard.clear();
}

// The tip is no input: a bubble tapped while the member types shows it, and the input goes on
// as before, showing its caret and placeholder and taking the keys pressed on the keyboard.
TEST_F(AppChatScreenTest, ABubbleTappedWhileTypingLeavesTheInputShowingWhatTheKeysGoTo) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto field = screen->chatContentTextField();
    ASSERT_TRUE(field);
    ui.tap(field);
    ui.settle(1);
    ASSERT_TRUE(field->isFirstResponder());
    auto first = shownRow(*screen, 0);
    ASSERT_TRUE(first);
    ui.tap(first->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    EXPECT_TRUE(platform::ui::UIKeyboard::isVisible());
    EXPECT_TRUE(field->isFirstResponder());

    // The placeholder's light grey letters and the caret in the field's dark grey tint; the
    // caret blinks, so it shows in one of two frames half a blink apart.
    const platform::ui::Rect f = field->convertRectToView(field->bounds(), nullptr);
    auto shown = [&](int& placeholder, int& caret) {
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        for (double y = f.minY() + 0.5; y < f.maxY(); y += 1)
            for (double x = f.minX() + 0.5; x < f.maxX(); x += 1) {
                const auto p = testing::pixelAtPoint(*shot, {x, y});
                placeholder += p.r == p.g && p.g == p.b && p.r > 165 && p.r < 195;
                caret += testing::near(p, platform::graphics::Rgba8{85, 85, 85, 255}, 10);
            }
    };
    int placeholder = 0, caret = 0, caretLater = 0;
    shown(placeholder, caret);
    ui.settle(0.5);
    shown(placeholder, caretLater);
    EXPECT_GT(placeholder, 20);
    EXPECT_GT(std::max(caret, caretLater), 10);

    // A key pressed where the keyboard shows it goes into that input.
    platform::ui::Rect key;
    for (const auto& k :
         platform::ui::detail::keyboardLayout(platform::ui::UIKeyboard::shownFrame()))
        if (k.kind == platform::ui::detail::KeyboardKey::Kind::Letter && k.label == "Q")
            key = k.rect;
    ASSERT_FALSE(key.isEmpty());
    ui.tapAt(platform::ui::Point{key.midX(), key.midY()});
    ui.settle(0.1);
    EXPECT_EQ(field->text().size(), 1u);
    EXPECT_TRUE(ui.isTextVisible(field->text()));
}

// The tip is seen, not only put in the tree: its black balloon stands over the list, with the
// arrow towards the bubble and the white "复制" in it, and the list shows through again once the
// tip is gone.
TEST_F(AppChatScreenTest, TheCopyTipIsDrawnOverTheListWithItsArrowAndText) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(0.5);
    auto second = shownRow(*screen, 1);
    ASSERT_TRUE(second);
    const auto before = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(before);

    ui.tap(second->popViewBut());
    ui.settle(0.5);
    ASSERT_EQ(tips().size(), 1u);
    auto tip = tips()[0];
    testing::ScreenShots::captureIfRequested("ChatScreen_CopyTipDrawn");
    const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    using application::PopTipView;
    const platform::ui::Rect r = tip->convertRectToView(tip->bounds(), nullptr);
    const double bodyTop = r.origin.y + (tip->pointsDown() ? 0 : PopTipView::kPointerSize);
    const double bodyBottom = bodyTop + r.size.height - PopTipView::kPointerSize;
    auto isBlack = [](const platform::graphics::Rgba8& p) {
        return p.r < 30 && p.g < 30 && p.b < 30 && p.a == 255;
    };
    // Beside the text, inside the balloon: black now, not before.
    const int sideX = static_cast<int>(r.origin.x + PopTipView::kHorizontalPadding / 2);
    const int midY = static_cast<int>((bodyTop + bodyBottom) / 2);
    EXPECT_TRUE(isBlack(shot->pixel(sideX, midY)));
    EXPECT_FALSE(isBlack(before->pixel(sideX, midY)));
    // The arrow's tip, just short of its point, towards the bubble.
    const int arrowX = static_cast<int>(r.origin.x + tip->pointerX());
    const int arrowY =
        static_cast<int>(tip->pointsDown() ? bodyBottom + PopTipView::kPointerSize / 2
                                           : bodyTop - PopTipView::kPointerSize / 2);
    EXPECT_TRUE(isBlack(shot->pixel(arrowX, arrowY)));
    // Beside the arrow, outside the balloon: the list.
    EXPECT_FALSE(isBlack(shot->pixel(static_cast<int>(r.origin.x + 1), arrowY)));
    // The message: white strokes over the black inside the label's rectangle.
    const auto label = tip->messageLabel();
    const platform::ui::Rect t = label->convertRectToView(label->bounds(), nullptr);
    int white = 0, dark = 0;
    for (int y = static_cast<int>(t.origin.y); y < static_cast<int>(t.maxY()); ++y)
        for (int x = static_cast<int>(t.origin.x); x < static_cast<int>(t.maxX()); ++x) {
            const auto p = shot->pixel(x, y);
            if (p.r > 220 && p.g > 220 && p.b > 220) ++white;
            if (isBlack(p)) ++dark;
        }
    EXPECT_GT(white, 20) << "the text is drawn";
    EXPECT_GT(dark, white) << "on the balloon";

    // Tapped again, the bubble closes its tip: the list is seen there again.
    ui.tap(second->popViewBut());
    ui.settle(0.5);
    EXPECT_TRUE(tips().empty());
    const auto after = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(after);
    EXPECT_FALSE(isBlack(after->pixel(sideX, midY)));
}

TEST_F(AppChatScreenTest, TheBarsAreDrawnWithTheirPicturesAndTheJoinBarsCompositeBackground) {
    using platform::ui::imageNamed;
    using platform::ui::UIControlStateHighlighted;
    using platform::ui::UIControlStateNormal;
    auto screen = openGroup(501, "佩尔玛会员群");
    ui.settle(0.5);
    auto bar = screen->bottomChatView();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->backgroundColor());
    EXPECT_STREQ(CommunicatChatViewController::kInputBarBackground,
                 "communication_bottom_background.png");
    EXPECT_EQ(bar->backgroundColor()->patternImage(),
              imageNamed("communication_bottom_background.png"));
    EXPECT_EQ(screen->pictureButton()->imageForState(UIControlStateHighlighted),
              imageNamed("communication_bottom_camara_highlighted.png"));
    auto field = screen->chatContentTextField();
    ASSERT_TRUE(field->leftView());
    EXPECT_EQ(field->leftView()->frame().size.width, 8);
    EXPECT_EQ(field->leftViewMode(), platform::ui::UITextFieldViewMode::Always);
    EXPECT_FALSE(field->leftView()->isUserInteractionEnabled());
    // The typed text starts after the inset.
    EXPECT_GE(field->textRectForBounds(field->bounds()).origin.x, 8);
    testing::ScreenShots::captureIfRequested("ChatScreen_InputBar");

    auto closed = CommunicatChatViewController::createForGroup(group(503, "闭门群", 0, 0, 1, 0),
                                                               application::ChatTypeGroup, moc);
    push(closed);
    ui.settle(0.5);
    auto join = closed->addGroupButton();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->superview()->backgroundColor()->patternImage(),
              imageNamed(CommunicatChatViewController::kInputBarBackground));
    auto background = join->backgroundImageForState(UIControlStateNormal);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), join->frame().size);
    EXPECT_EQ(join->titleForState(UIControlStateNormal), std::optional<std::string>("加入群组"));
    for (int i = 0; i < 40 && platform::ui::UIViewRenderer::isAnythingMoving(); ++i)
        ui.settle(0.05);
    testing::ScreenShots::captureIfRequested("ChatScreen_JoinBar");

    // As drawn: the whole title in white, both halves of it; the icon at 30 % of the width;
    // the bar's picture at its own size left of the middle, beneath neither.
    {
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        const platform::ui::Rect b = join->convertRectToView(join->bounds(), nullptr);
        const auto title = join->titleLabel();
        ASSERT_TRUE(title);
        const platform::ui::Rect t = title->convertRectToView(title->bounds(), nullptr);
        ASSERT_LT(t.minX(), b.midX());
        ASSERT_GT(t.maxX(), b.midX());
        int whiteLeft = 0, whiteRight = 0;
        for (int y = static_cast<int>(t.minY()); y < static_cast<int>(t.maxY()); ++y)
            for (int x = static_cast<int>(t.minX()); x < static_cast<int>(t.maxX()); ++x) {
                const auto p = shot->pixel(x, y);
                if (p.r < 235 || p.g < 235 || p.b < 235) continue;
                (x < b.midX() ? whiteLeft : whiteRight) += 1;
            }
        EXPECT_GT(whiteLeft, 20) << "加入 is drawn";
        EXPECT_GT(whiteRight, 20) << "群组 is drawn";
        const auto icon = imageNamed(CommunicatChatViewController::kJoinBarIcon);
        ASSERT_TRUE(icon);
        const auto iconSize = icon->size();
        EXPECT_GT(testing::shownShareOfPicture(
                      *shot, *icon,
                      platform::graphics::Rect(b.minX() + 0.3 * b.width(),
                                               b.minY() + (b.height() - iconSize.height) / 2,
                                               iconSize.width, iconSize.height)),
                  0.9);
    }

    // The bar's picture at its own size, its right edge at the middle. The stretched background
    // is made of the same picture and hides it, so the picture is looked for with that
    // background taken off the button for one drawing: there it shows, and right of it the bar's
    // own background.
    {
        const auto mark = imageNamed(CommunicatChatViewController::kJoinBarImage);
        ASSERT_TRUE(mark);
        const auto stretched = join->backgroundImageForState(UIControlStateNormal);
        join->setBackgroundImage(nullptr, UIControlStateNormal);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        join->setBackgroundImage(stretched, UIControlStateNormal);
        ASSERT_TRUE(shot);
        const platform::ui::Rect b = join->convertRectToView(join->bounds(), nullptr);
        const platform::graphics::Rect where(b.midX() - mark->size().width, b.minY(),
                                             mark->size().width, mark->size().height);
        EXPECT_GT(testing::shownShareOfPicture(*shot, *mark, where), 0.8);
        EXPECT_LT(testing::shownShareOfPicture(*shot, *mark, where.offsetBy(mark->size().width, 0)),
                  0.2)
            << "the bar's own background shows beside it";
    }

    // The composite: the big picture stretched, the small one at 30 % of the width.
    using platform::graphics::Color;
    auto solid = [](int w, int h, std::uint32_t argb) {
        return platform::graphics::Image::create(
            w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb), 1.0,
            platform::graphics::ImageOrientation::Up, true);
    };
    auto made = CommunicatChatViewController::adjustImage(100, 40, solid(4, 4, 0xFF0000FF),
                                                          solid(10, 10, 0xFFFF0000));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), platform::ui::Size(100, 40));
    struct Probe {
        int x, y;
        std::uint32_t argb;
    };
    for (const Probe& p :
         {Probe{5, 5, 0xFF0000FF}, Probe{95, 35, 0xFF0000FF}, Probe{35, 20, 0xFFFF0000},
          Probe{29, 20, 0xFF0000FF}, Probe{35, 14, 0xFF0000FF}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(made->premultipliedARGB(p.x, p.y), p.argb);
    }
}

// The avatar comes from its address once: the row shows the default picture while it loads,
// then the picture cut to the avatar's size, and keeps it in the image folder, from which the
// next row for that member reads it without asking the server.
TEST_F(AppChatScreenTest, AnAvatarIsFetchedOnceKeptInTheImageFolderAndReadFromThereAfter) {
    auto picture = platform::graphics::Image::filled(platform::graphics::Color(0, 0.6, 0.2, 1), 90,
                                                     60);
    const auto png = platform::graphics::ImageIO::encodePNG(*picture);
    ASSERT_TRUE(png);
    server.route("GET", "/heads/wang.png",
                 testing::HttpStandInServer::Reply::text(std::string(png->begin(), png->end()),
                                                         200, "image/png"));
    datastore::UserBaseInfo sender;
    sender.userID = 10002;
    sender.chName = "王强";
    sender.portraitName = server.url("/heads/wang.png");
    auto m = screenText(1797000000, "10002", "501", "你好");
    auto headRequests = [&] {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == "/heads/wang.png";
        return n;
    };
    auto makeRow = [&] {
        auto cell = IChatListViewCell::create(m, "CellIdentifier_0", {}, "10002", 0, sender);
        cell->setFrame(platform::ui::Rect(0, 0, 320, 85));
        cell->contentView()->setFrame(platform::ui::Rect(0, 0, 320, 85));
        return cell;
    };
    auto isDefault = [](const platform::graphics::ImagePtr& image) {
        return image == platform::ui::imageNamed("chat_person_cell_default.png");
    };

    // The image folder, as the app makes it at start.
    std::filesystem::create_directories(application::CommonMethod::getLocalImageFolder());
    auto first = makeRow();
    EXPECT_EQ(first->selfImgUrl(), sender.portraitName);
    EXPECT_EQ(first->targetImgUrl(), *sender.portraitName);
    first->drawChat(m, 0, false);
    EXPECT_TRUE(isDefault(first->targetImgView()->image()));
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !isDefault(first->targetImgView()->image()); }, 10));
    auto shown = first->targetImgView()->image();
    ASSERT_TRUE(shown);
    // The middle of the picture, square like the avatar.
    EXPECT_EQ(shown->size(), platform::ui::Size(60, 60));
    const auto middle = shown->pixel(shown->pixelWidth() / 2, shown->pixelHeight() / 2);
    EXPECT_GT(middle.g, 120);
    EXPECT_LT(middle.r, 40);
    EXPECT_EQ(headRequests(), 1u);
    ASSERT_FALSE(first->localImageURL().empty());
    EXPECT_EQ(std::filesystem::path(first->localImageURL()).parent_path().string(),
              application::CommonMethod::getLocalImageFolder());
    ASSERT_TRUE(std::filesystem::exists(first->localImageURL()));

    auto second = makeRow();
    second->drawChat(m, 0, false);
    ASSERT_TRUE(second->targetImgView()->image());
    EXPECT_FALSE(isDefault(second->targetImgView()->image()));
    EXPECT_EQ(second->targetImgView()->image()->size(), platform::ui::Size(60, 60));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(headRequests(), 1u) << "read from the image folder";

    // Without a user record: no address, the default picture.
    auto anonymous = IChatListViewCell::create(m, "CellIdentifier_1", {}, "10002", 1, std::nullopt);
    EXPECT_FALSE(anonymous->selfImgUrl());
    EXPECT_EQ(anonymous->targetImgUrl(), "");
    anonymous->drawChat(m, 1, false);
    EXPECT_TRUE(isDefault(anonymous->targetImgView()->image()));
}

TEST_F(AppChatScreenTest, TheSecondAvatarWayReadsTheDownloadedPictureOnceThroughTheCache) {
    datastore::UserBaseInfo sender;
    sender.userID = 10002;
    sender.chName = "李娜";
    sender.portraitName = std::string("http://127.0.0.1:1/heads/lina.png");
    auto m = screenText(1797000000, "10002", "501", "你好");
    auto cell = IChatListViewCell::create(m, "CellIdentifier_0", {}, "10002", 0, sender);
    cell->drawChat(m, 0, true);
    ASSERT_FALSE(cell->isSelf());

    // The picture is already in the image folder: nothing is fetched, the file is read.
    const auto file = application::CommonMethod::getLocalDownloadFileName(
        platform::Value(*sender.portraitName), "10002");
    ASSERT_TRUE(file);
    std::filesystem::create_directories(std::filesystem::path(*file).parent_path());
    auto picture = platform::graphics::Image::filled(platform::graphics::Color(0, 0.5, 1, 1), 6, 4);
    auto png = platform::graphics::ImageIO::encodePNG(*picture);
    ASSERT_TRUE(png);
    {
        std::ofstream out(*file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()),
                  static_cast<std::streamsize>(png->size()));
    }
    auto& cache = application::UserHeaderCache::instance();
    cell->drawUserIcon();
    auto shown = cell->targetImgView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 6);
    EXPECT_EQ(cache.getImageCache(*file), shown);

    // Once read, the picture comes from the cache even when the file has gone.
    std::filesystem::remove(*file);
    cell->targetImgView()->setImage(nullptr);
    cell->updateImage();
    EXPECT_EQ(cell->targetImgView()->image(), shown);
    EXPECT_FALSE(cache.getImageCache(*file + ".other"));
    cache.resetForTesting();
}

}  // namespace
