// The chat screen as a listener of the messaging kit itself (login, logout, friend and notice
// lists from the sandbox's servers), the time-header rule, and the operations it keeps for
// callers: the older join banner, the friend button, the alert that drops a friend and the
// notice after which a closed group shows its join bar.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/VocenProgressHud.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicatChatViewController;
using application::VocenDataBase;
using application::VocenProgressHud;
using vocen::VocenAPI;
using vocen::VocenMessage;

namespace {

// Counts the kit's login reports.
class LoginProbe : public vocen::VocenGeneralDelegate {
  public:
    void onLoginSuccess(bool) override { ++successes; }
    int successes = 0;
};

class ChatScreenListenerTest : public AppSandboxChatTest {
  protected:
    std::shared_ptr<datastore::ChatGroupDataModal> group(int id, const std::string& name,
                                                         int canChat, int groupType) {
        auto g =
            moc->insert<datastore::ChatGroupDataModal>(datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(name);
        g->setCanChat(canChat);
        g->setCanViewLog(1);
        g->setGroupType(groupType);
        g->setUserStatus(1);
        return g;
    }

    std::shared_ptr<CommunicatChatViewController> openGroup(int id, int canChat = 1,
                                                            int groupType = 1) {
        auto screen = CommunicatChatViewController::createForGroup(
            group(id, "佩尔玛会员群", canChat, groupType), application::ChatTypeGroup, moc);
        push(screen);
        return screen;
    }

    std::shared_ptr<CommunicatChatViewController> openPrivate() {
        datastore::UserBaseInfo lina;
        lina.userID = 10002;
        lina.chName = "李娜";
        auto screen =
            CommunicatChatViewController::createForPrivate(lina, application::ChatTypePrivate, moc);
        push(screen);
        return screen;
    }

    // The history requests the portal received for that chat, by their "count".
    std::vector<int> historyCounts(const std::string& target) const {
        std::vector<int> counts;
        for (const auto& r : sandbox->portal().http().requests()) {
            if (r.path.find("GetChatMsgHistory") == std::string::npos) continue;
            if (r.body.find("ReceiverID=" + target + "&") == std::string::npos) continue;
            const auto at = r.body.find("count=");
            if (at != std::string::npos) counts.push_back(std::stoi(r.body.substr(at + 6)));
        }
        return counts;
    }

    static std::size_t generalListeners() {
        auto list = vocen::VocenEventDispatcher::defaultDispatcher()->getListenerArray(
            vocen::VocenEventDispatcher::kGeneral);
        return list ? list->size() : 0;
    }

    static platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }
};

TEST_F(ChatScreenListenerTest, AKitLoginStartsTheChatAndTheFriendAndNoticeListsFillTheStore) {
    auto screen = openGroup(501);
    EXPECT_FALSE(screen->isInChat);
    // Appearing asked for 20 messages, which the kit, not logged in, did not send.
    EXPECT_EQ(screen->newMessageCount, 20);
    VocenDataBase::setLoginUserID("");
    VocenProgressHud::showLoading();
    VocenAPI::addGeneralListener(screen);
    VocenAPI::loginWithUserID("10001");
    ASSERT_TRUE(waitFor([&] { return screen->isInChat; }));
    EXPECT_FALSE(VocenProgressHud::isShowing());
    EXPECT_EQ(VocenDataBase::loginUserID(), "10001");
    // The conversation started again: 20 more messages asked of the portal.
    EXPECT_EQ(screen->newMessageCount, 40);
    ASSERT_TRUE(waitFor([&] { return !historyCounts("501").empty(); }));
    EXPECT_EQ(historyCounts("501"), std::vector<int>{40});
    // A later login (the kit's own relogin) does not start it once more.
    screen->onLoginSuccess(true);
    EXPECT_EQ(screen->newMessageCount, 40);

    // The friend list fills the in-memory friends and starts the conversation again.
    sandbox->portal().setFriends("10001", {"10002", "10004"});
    ASSERT_FALSE(VocenDataBase::isFriend("10004"));
    ASSERT_TRUE(VocenAPI::reqFriendList());
    ASSERT_TRUE(waitFor([&] { return VocenDataBase::isFriend("10004"); }));
    EXPECT_TRUE(VocenDataBase::isFriend("10002"));
    EXPECT_EQ(screen->newMessageCount, 60);
    ASSERT_TRUE(waitFor([&] { return historyCounts("501").size() == 2; }));
    EXPECT_EQ(historyCounts("501").back(), 60);

    // The notices become the messages of the announcement friend.
    ASSERT_FALSE(VocenDataBase::getFriendMsgList("公告"));
    sandbox->portal().setNotices({{0, "10000", 1797240000, 0, bytes("今晚十点系统维护")},
                                  {0, "10000", 1797240100, 0, bytes("明早八点恢复服务")}});
    ASSERT_TRUE(VocenAPI::reqNoticeList());
    ASSERT_TRUE(waitFor([] {
        auto list = VocenDataBase::getFriendMsgList("公告");
        return list && list->size() == 2;
    }));
    std::vector<std::string> texts;
    for (const auto& m : *VocenDataBase::getFriendMsgList("公告"))
        texts.push_back(m->text().value_or(""));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"今晚十点系统维护", "明早八点恢复服务"}));
    // The open group's list is not touched by them.
    EXPECT_TRUE(screen->allMessages().empty() ||
                std::none_of(screen->allMessages().begin(), screen->allMessages().end(),
                             [](const auto& m) { return m->senderID() == "10000"; }));
}

TEST_F(ChatScreenListenerTest, AFailedLoginAndALogoutOutsideTheChatShowTheirNoticesInsideItRelogs) {
    auto screen = openGroup(501);
    const std::string loginFail = tpvlib::TpvTextPool::textForKey("ICchatLoginFail");
    const std::string logoutFail = tpvlib::TpvTextPool::textForKey("ICchatLogoutFail");
    ASSERT_FALSE(loginFail.empty());
    ASSERT_NE(loginFail, logoutFail);

    // In the chat a failed login only closes the overlay.
    screen->isInChat = true;
    VocenProgressHud::showLoading();
    screen->onLoginFailed(3);
    EXPECT_FALSE(VocenProgressHud::isShowing());
    EXPECT_EQ(bannerText(), "");
    screen->isInChat = false;

    // Outside it, the server's refusal shows the notice.
    sandbox->userServer().setLoginResult(1);
    VocenAPI::addGeneralListener(screen);
    VocenProgressHud::showLoading();
    VocenAPI::loginWithUserID("10001");
    ASSERT_TRUE(waitFor([&] { return bannerText() == loginFail; }));
    EXPECT_FALSE(VocenProgressHud::isShowing());
    EXPECT_FALSE(screen->isInChat);

    // A cancelled login closes the overlay.
    VocenProgressHud::showLoading();
    screen->onLoginCanceled();
    EXPECT_FALSE(VocenProgressHud::isShowing());

    // Logout reports: in the chat the kit logs in again with the member's id, whatever the
    // reason; outside it reason 0 changes nothing and any other drops every kit listener.
    sandbox->userServer().setLoginResult(0);
    auto probe = std::make_shared<LoginProbe>();
    VocenAPI::addGeneralListener(probe);
    ASSERT_EQ(generalListeners(), 2u);
    screen->isInChat = true;
    screen->onLogout(2);
    ASSERT_TRUE(waitFor([&] { return probe->successes == 1; }));
    EXPECT_EQ(generalListeners(), 2u);

    // (A banner asked for while one shows is dropped: the login notice goes first.)
    ui.settle(tpvlib::TpvUIUtils::displayDelay() + 1);
    ASSERT_EQ(bannerText(), "");
    struct Case {
        int reason;
        std::size_t listenersAfter;
        bool logoutNotice;
    } cases[] = {{0, 2, false}, {3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        screen->isInChat = false;
        screen->onLogout(c.reason);
        EXPECT_EQ(generalListeners(), c.listenersAfter);
        EXPECT_EQ(bannerText() == logoutFail, c.logoutNotice);
    }
}

TEST_F(ChatScreenListenerTest, WithoutASignedInMemberNoEmptyIdGoesToTheStoreOrTheKit) {
    auto screen = openGroup(501);
    application::AppManager::instance().setUserId(std::nullopt);
    VocenDataBase::setLoginUserID("earlier");
    screen->onLoginSuccess(false);
    EXPECT_TRUE(screen->isInChat);
    EXPECT_EQ(VocenDataBase::loginUserID(), "earlier");
    EXPECT_EQ(screen->selfId(), "");
}

TEST_F(ChatScreenListenerTest, ATimeHeaderFollowsTheLastHeadersDateByMoreThanTheGap) {
    auto screen = CommunicatChatViewController::createForGroup(group(501, "群", 1, 1),
                                                               application::ChatTypeGroup, moc);
    EXPECT_EQ(screen->lastMessageTime, 0);
    // In order: the message's date, the gap, the answer and lastMessageTime afterwards.
    struct Row {
        int date;
        double dist;
        bool shows;
        double lastAfter;
    } rows[] = {
        {5, 10, false, 0},      // 5 s after time 0: within the gap
        {11, 10, true, 11},     // 11 s: a header, which the next rows count from
        {21, 10, false, 11},    // exactly the gap: none
        {22, 10, true, 22},     // one more second: a header
        {30, 5, true, 30},      // a smaller gap
        {25, 0, false, 30},     // an older message: none, the time stays
        {1000, 10, true, 1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.date);
        VocenMessage m;
        m.setDate(r.date);
        EXPECT_EQ(screen->showMessageTime(m, r.dist), r.shows);
        EXPECT_EQ(screen->lastMessageTime, r.lastAfter);
    }
    // Compared as real numbers: half a second past the gap counts.
    screen->lastMessageTime = 10.5;
    VocenMessage m;
    m.setDate(21);
    EXPECT_TRUE(screen->showMessageTime(m, 10));
}

TEST_F(ChatScreenListenerTest, TheAlertTagged238DropsTheFriendAndLeavesTheChat) {
    auto chat = openPrivate();
    VocenDataBase::addToFriendList("10002");
    // Another alert of the screen's does neither.
    struct Case {
        int tag;
        bool friendStays;
    } cases[] = {{237, true}, {CommunicatChatViewController::kRemoveFriendAlertTag, false}};
    EXPECT_EQ(CommunicatChatViewController::kRemoveFriendAlertTag, 238);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto alert = platform::ui::UIAlertView::create("温馨提示", "删除好友李娜？", chat, "取消",
                                                       {"确定"});
        alert->setTag(c.tag);
        alert->show();
        alert.reset();
        ASSERT_TRUE(ui.pressAlertButton("确定"));
        ui.settle(0.5);
        EXPECT_EQ(VocenDataBase::isFriend("10002"), c.friendStays);
        EXPECT_EQ(nav->topViewController() == chat, c.friendStays);
    }
    EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(ChatScreenListenerTest, TheFriendButtonMakesAndDropsTheFriendOnThePortal) {
    ASSERT_TRUE(logInToChat());
    auto chat = openPrivate();
    auto& portal = sandbox->portal();
    portal.setFriends("10001", {"10003"});
    VocenDataBase::removeFromFriendList("10002");
    auto friendsHave = [&](const std::string& id) {
        auto f = portal.friendsOf("10001");
        return std::find(f.begin(), f.end(), id) != f.end();
    };

    chat->manageFriendBtnClicked();
    EXPECT_TRUE(VocenProgressHud::isShowing());
    ASSERT_TRUE(waitFor([&] { return friendsHave("10002"); }));
    VocenProgressHud::hideLoading();

    VocenDataBase::addToFriendList("10002");
    chat->manageFriendBtnClicked();
    EXPECT_TRUE(VocenProgressHud::isShowing());
    ASSERT_TRUE(waitFor([&] { return !friendsHave("10002"); }));
    EXPECT_TRUE(friendsHave("10003"));
    VocenProgressHud::hideLoading();

    // The friendship sheet's first button makes the chat's friend a friend again.
    auto sheet = platform::ui::UIActionSheet::create(std::nullopt, chat, "取消", std::nullopt,
                                                     {"加为好友", "私信"});
    sheet->setTag(CommunicatChatViewController::kFriendSheetTag);
    sheet->showInView(chat->view());
    sheet.reset();
    ASSERT_TRUE(ui.pressSheetButton("加为好友"));
    ASSERT_TRUE(waitFor([&] { return friendsHave("10002"); }));
    VocenProgressHud::hideLoading();

    // Logged out, the kit sends nothing and the overlay does not stay.
    application::iChatInstance::instance()->dologout();
    const auto before = portal.http().requestCount();
    chat->manageFriendBtnClicked();
    EXPECT_FALSE(VocenProgressHud::isShowing());
    ui.settle(0.5);
    EXPECT_EQ(portal.http().requestCount(), before);
}

TEST_F(ChatScreenListenerTest, TheOlderJoinBannerAndTheNoticeAfterWhichAClosedGroupShowsItsJoinBar) {
    using platform::ui::UIControlStateNormal;
    auto screen = openGroup(501, 1, 1);
    ui.settle(0.5);
    ASSERT_TRUE(screen->bottomChatView());
    EXPECT_FALSE(screen->addGroupButton());

    // The banner: the 44-point strip 106 points above the bottom edge, its button in it.
    screen->showAddGroup();
    auto strip = screen->addGroupBanner();
    auto button = screen->addGroupBannerButton();
    ASSERT_TRUE(strip && button);
    EXPECT_TRUE(nav->isToolbarHidden());
    EXPECT_EQ(strip->image(), platform::ui::imageNamed("toolbar_pic_bg_add_group.png"));
    ASSERT_TRUE(strip->image());
    EXPECT_EQ(strip->frame().size.height, 44);
    EXPECT_EQ(strip->frame().maxY(), screen->view()->bounds().size.height - 106 + 44);
    EXPECT_EQ(button->frame().size, platform::ui::Size(100, 34));
    ASSERT_TRUE(button->backgroundImageForState(UIControlStateNormal));
    EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal),
              platform::ui::imageNamed("add_group_bg.png"));
    EXPECT_EQ(button->titleForState(UIControlStateNormal),
              std::optional<std::string>(tpvlib::TpvTextPool::textForKey("ICaddGroup")));
    testing::ScreenShots::captureIfRequested("ChatScreen_OlderJoinBanner");
    // Its button asks nothing of the server.
    const auto requests = sandbox->appServer().requests().size();
    ASSERT_TRUE(ui.tap(button));
    ui.settle(0.5);
    EXPECT_EQ(sandbox->appServer().requests().size(), requests);
    EXPECT_EQ(nav->topViewController(), screen);

    // The notice's OK: a group of type 1 gets the join bar; one of type 2 that may be chatted
    // in does not.
    // (A group of type 2 that may not be chatted in shows no bar at all until then.)
    struct Case {
        int groupId, canChat, groupType;
        bool joinBar;
    } cases[] = {{601, 1, 1, true}, {602, 0, 2, true}, {603, 1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupId);
        auto chat = openGroup(c.groupId, c.canChat, c.groupType);
        ui.settle(0.5);
        EXPECT_FALSE(chat->addGroupButton());
        auto notice = application::CommonMethod::showAlert(chat, "温馨提示", "请先加入群组");
        ASSERT_TRUE(notice);
        ASSERT_TRUE(ui.tap(notice->okButton()));
        notice.reset();
        ui.settle(1);
        EXPECT_EQ(chat->addGroupButton() != nullptr, c.joinBar);
        if (c.joinBar) {
            EXPECT_TRUE(ui.isOnScreen(*chat->addGroupButton()));
        }
    }
}

TEST_F(ChatScreenListenerTest, TheToggleShowsTheKeyboardPictureInVoiceModeAndTheKeptFieldsHold) {
    using platform::ui::UIControlStateHighlighted;
    using platform::ui::UIControlStateNormal;
    auto screen = openGroup(501);
    ui.settle(0.5);
    EXPECT_TRUE(screen->isTextMode);
    EXPECT_EQ(screen->bottomBarHeight, 44);
    EXPECT_EQ(screen->marginX, 0);
    EXPECT_EQ(screen->bottomChatView()->frame().size.height, 44);
    auto toggle = screen->changeModeButton();
    ASSERT_TRUE(toggle);
    struct Step {
        bool textMode;
        const char* normal;
        const char* highlighted;
    } steps[] = {
        {false, "communication_bottom_keyboard_normal.png",
         "communication_bottom_keyboard_highlighted.png"},
        {true, "communication_bottom_voice_normal.png",
         "communication_bottom_voice_highlighted.png"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.normal);
        ASSERT_TRUE(ui.tap(toggle));
        EXPECT_EQ(screen->isTextMode, s.textMode);
        EXPECT_EQ(screen->voiceButton()->isHidden(), s.textMode);
        ASSERT_TRUE(platform::ui::imageNamed(s.normal));
        EXPECT_EQ(toggle->imageForState(UIControlStateNormal), platform::ui::imageNamed(s.normal));
        EXPECT_EQ(toggle->imageForState(UIControlStateHighlighted),
                  platform::ui::imageNamed(s.highlighted));
    }

    // The members' pictures come from membersList only, which nothing fills.
    EXPECT_FALSE(screen->getGroupUserImgUrl("10002"));
    datastore::UserBaseInfo member;
    member.userID = 10002;
    member.portraitName = "http://127.0.0.1/head/10002.png";
    screen->membersList.push_back(member);
    EXPECT_EQ(screen->getGroupUserImgUrl("10002"), member.portraitName);
    EXPECT_FALSE(screen->getGroupUserImgUrl("10003"));

    screen->copyBtnClicked(7);
    EXPECT_EQ(screen->copyIndex, 7);
}

TEST_F(ChatScreenListenerTest, ASetListenerListKeepsEachScreenOnceInItsFirstPlace) {
    auto bridge = application::iChatInstance::instance();
    auto first = CommunicatChatViewController::createForGroup(group(501, "甲", 1, 1),
                                                              application::ChatTypeGroup, moc);
    auto second = CommunicatChatViewController::createForGroup(group(502, "乙", 1, 1),
                                                               application::ChatTypeGroup, moc);
    bridge->registerListener(second);
    bridge->setListenerArray({first, second, first, nullptr});
    const std::vector<std::shared_ptr<application::iChatListener>> expected = {first, second};
    EXPECT_EQ(bridge->listenerArray(), expected);
    bridge->setListenerArray({});
    EXPECT_TRUE(bridge->listenerArray().empty());
}

}  // namespace
