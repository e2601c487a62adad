// The member's road to a chat, as scripts/run offers it: the sample member logs in on the
// sandbox, the chat tab lists the sample groups, a tap opens the group's chat with its history,
// and a text sent there comes back answered by the second member.
#include <algorithm>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInPortal.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Network/VocenMVoiceTalk.h"
#include "Vocen/Network/VocenMVoiceUploader.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/SandboxChatMedia.h"
#include "Vocen/VocenVoiceObject.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIScreen.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/uikit/UITableView.h"

namespace {

TEST_F(AppStartupTest, TheSampleMemberChatsInAGroupFromTheChatTab) {
    ASSERT_TRUE(signInToTheChatTabShowing("佩尔玛会员群"));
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
    finishMotion();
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
    ASSERT_TRUE(signInToTheChatTabShowing("华南物流公开群"));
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

// Whether the shot shows the label's text: pixels of its text colour inside its rectangle.
bool textDrawn(const platform::graphics::Image& shot, const platform::ui::UILabel& label) {
    const platform::ui::Rect r = label.convertRectToView(label.bounds(), nullptr);
    const auto& c = label.textColor();
    const platform::graphics::Rgba8 colour{static_cast<std::uint8_t>(c.red() * 255 + 0.5),
                                           static_cast<std::uint8_t>(c.green() * 255 + 0.5),
                                           static_cast<std::uint8_t>(c.blue() * 255 + 0.5), 255};
    int ink = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
            if (testing::near(shot.pixel(x, y), colour, 24)) ++ink;
    return ink >= 15;
}

// The home container's three tabs as a member sees them, each pictured once the fade from the
// splash and every switch have finished: the splash is gone and each tab's own text is drawn.
TEST_F(AppStartupTest, TheTabsShowTheChatListTheOfficeLoginAndTheMeScreen) {
    ASSERT_TRUE(signInToTheChatTabShowing("华南物流公开群"));
    finishMotion();
    testing::ScreenShots::captureIfRequested("Home_ChatTab");
    const auto splash = platform::ui::imageNamed(
        application::CommonUtils::screenHeightIs4Inch() ? "Default-568h.png" : "Default.png");
    ASSERT_TRUE(splash);
    const platform::ui::Rect screenRect = platform::ui::UIScreen::mainScreen().bounds();
    // Whether the screen shows the tab's text, and not the splash.
    auto shows = [&](const std::string& text) {
        auto label = std::dynamic_pointer_cast<platform::ui::UILabel>(driver_.findByText(text));
        EXPECT_TRUE(label) << text;
        if (!label) return false;
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        EXPECT_TRUE(shot);
        if (!shot) return false;
        EXPECT_LT(testing::shownShareOfPicture(*shot, *splash, screenRect), 0.5) << text;
        return textDrawn(*shot, *label);
    };
    EXPECT_TRUE(shows("华南物流公开群"));
    auto home = delegate_->homepageContainer();
    auto tabs = home->tabBar()->tabItemList();
    tap(tabs.at(1));
    finishMotion();
    EXPECT_TRUE(shows("登录"));
    testing::ScreenShots::captureIfRequested("Home_OfficeTab");
    tap(tabs.at(2));
    finishMotion();
    EXPECT_TRUE(shows("退出登录"));
    testing::ScreenShots::captureIfRequested("Home_MeTab");
}

// The unplayed mark of a voice row as drawn: the row scrolled into view, whether the middle of
// where the mark stands is its red.
bool unheardMarkDrawn(application::CommunicatChatViewController& chat, int row,
                      testing::UiDriver& driver) {
    chat.msgListView()->scrollToRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(row, 0),
                                               platform::ui::UITableViewScrollPosition::Middle,
                                               false);
    driver.layout();
    auto cell = std::dynamic_pointer_cast<application::IChatListViewCell>(
        chat.msgListView()->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(row, 0)));
    if (!cell) return false;
    const platform::ui::Rect l = cell->secbubbleLabel()->frame();
    const platform::ui::Rect mark = cell->contentView()->convertRectToView(
        platform::ui::Rect(l.maxX() + 35, l.origin.y + 14, 14, 15), nullptr);
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    if (!shot) return false;
    const auto p =
        shot->pixel(static_cast<int>(mark.origin.x + 7), static_cast<int>(mark.origin.y + 7));
    return p.r > 150 && p.g < 110 && p.b < 110;
}

// A voice keeps its unheard mark until it is played, whatever reads its chat: one received while
// the member is on the chat tab is still unheard when the group is opened from the list; played,
// it loses the mark for good, after leaving and opening the chat again and after a restart,
// while the other voice keeps its mark throughout.
TEST_F(AppStartupTest, AVoiceIsUnheardUntilPlayedAcrossReopeningAndARestart) {
    using platform::audio::AudioSession;
    testing_support::TemporaryFolder folder;
    const std::string microphone = folder / "microphone.wav";
    ASSERT_TRUE(testing_support::writeWav(microphone, testing_support::voicedTone(300, 1.0)));
    AudioSession::shared().reset();
    vocen::VocenAudioHelper::resetDefault();
    auto device = std::make_shared<platform::audio::FileAudioDevice>(
        microphone, folder / "speaker.wav", platform::audio::FileAudioDevice::FileType::Wav);
    device->setInputLimit(0);
    AudioSession::shared().setDevice(device);
    struct Restore {
        ~Restore() {
            vocen::VocenMVoiceTalk::resetDefault();
            vocen::VocenMVoiceUploader::resetDefault();
            platform::audio::AudioSession::shared().setDevice(nullptr);
            vocen::VocenAudioHelper::resetDefault();
            platform::audio::AudioSession::shared().reset();
        }
    } restore;

    ASSERT_TRUE(signInToTheChatTabShowing("东方贸易采购"));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));

    // 张伟 speaks in the purchasing group while the member is on the chat tab.
    const std::string key = "0123456789abcdef0123456789abcdef";
    sandbox_->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient peer(vocen::vocenConfig());
    ASSERT_TRUE(peer.logIn(sandbox_->userServer().port(), key));
    ASSERT_TRUE(peer.sendGroupMessage(
        "502", 6,
        standin::voiceContent(testing::SandboxChatMedia::kVoiceFrames,
                              testing::SandboxChatMedia::kVoiceFileID)));
    auto& db = datastore::PelmarDBManager::instance();
    auto receivedVoices = [] {
        auto q = tpvlib::TpvDBConnection::statementWithQuery(
            "select count(*) from chats where type = 3 and senderID = '10003' and "
            "receiverID = '502' and isRead = 0");
        return q && q->step() == tpvlib::TpvStatement::kRow ? q->getInt32(0) : 0;
    };
    ASSERT_TRUE(waitFor([&] { return receivedVoices() == 1; })) << receivedVoices();
    (void)db;

    // The voices of the chat, by row: the sample history's and the one just received.
    auto openGroup = [&]() -> std::shared_ptr<application::CommunicatChatViewController> {
        driver_.layout();
        driver_.tap(driver_.findByText("东方贸易采购"));
        driver_.settle(0.5);
        auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController());
        if (!chat) return nullptr;
        const bool loaded = waitFor([&] {
            driver_.layout();
            int voices = 0;
            for (const auto& m : chat->allMessages())
                if (m->type() == vocen::VocenMessage::kTypeVoice && m->voiceObject() &&
                    m->voiceObject()->resPath())
                    ++voices;
            return voices == 2;
        });
        return loaded ? chat : nullptr;
    };
    auto voiceRows = [](application::CommunicatChatViewController& chat) {
        std::vector<int> rows;
        const auto& shown = chat.allMessages();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i]->type() == vocen::VocenMessage::kTypeVoice)
                rows.push_back(static_cast<int>(i));
        return rows;
    };
    // Which voice is which: the sample's was sent long before the one just received.
    auto sampleFirst = [](application::CommunicatChatViewController& chat, std::vector<int> rows) {
        const auto& shown = chat.allMessages();
        if (rows.size() == 2 && shown[rows[0]]->date() > shown[rows[1]]->date())
            std::swap(rows[0], rows[1]);
        return rows;
    };

    auto chat = openGroup();
    ASSERT_TRUE(chat);
    auto rows = sampleFirst(*chat, voiceRows(*chat));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(unheardMarkDrawn(*chat, rows[0], driver_)) << "the sample voice, never played";
    EXPECT_TRUE(unheardMarkDrawn(*chat, rows[1], driver_))
        << "received while away, opened from the list: still unheard";
    testing::ScreenShots::captureIfRequested("ChatScreen_UnheardVoices");

    // The member plays the sample voice, then stops it.
    chat->msgListView()->scrollToRowAtIndexPath(
        platform::ui::NSIndexPath::indexPathForRow(rows[0], 0),
        platform::ui::UITableViewScrollPosition::Middle, false);
    driver_.layout();
    auto played = std::dynamic_pointer_cast<application::IChatListViewCell>(
        chat->msgListView()->cellForRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(rows[0], 0)));
    ASSERT_TRUE(played);
    driver_.tap(played->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return chat->playingIndex == rows[0]; }));
    driver_.tap(played->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return chat->playingIndex == -1; }));
    EXPECT_FALSE(unheardMarkDrawn(*chat, rows[0], driver_)) << "played: the mark goes";
    EXPECT_TRUE(unheardMarkDrawn(*chat, rows[1], driver_));

    // Left and opened again from the list.
    delegate_->homepageContainerNav()->popViewControllerAnimated(true);
    driver_.settle(0.5);
    chat.reset();
    chat = openGroup();
    ASSERT_TRUE(chat);
    rows = sampleFirst(*chat, voiceRows(*chat));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(unheardMarkDrawn(*chat, rows[0], driver_)) << "heard, for good";
    EXPECT_TRUE(unheardMarkDrawn(*chat, rows[1], driver_)) << "read by leaving, not heard";
    delegate_->homepageContainerNav()->popViewControllerAnimated(true);
    driver_.settle(0.5);
    chat.reset();

    // The next run of the program, with the same store.
    relaunch();
    endSplash();
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.findByText("东方贸易采购") != nullptr;
    }));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    chat = openGroup();
    ASSERT_TRUE(chat);
    rows = sampleFirst(*chat, voiceRows(*chat));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(unheardMarkDrawn(*chat, rows[0], driver_)) << "heard before the restart";
    EXPECT_TRUE(unheardMarkDrawn(*chat, rows[1], driver_)) << "never played";
    testing::ScreenShots::captureIfRequested("ChatScreen_VoicesAfterARestart");
}

// Messages the chat showed are read, also when the program ends while the chat is open: at the
// next start the chat tab's row shows no unread count for them.
TEST_F(AppStartupTest, MessagesShownBeforeTheProgramEndsAreReadAtTheNextStart) {
    const std::string group = "佩尔玛会员群";
    ASSERT_TRUE(signInToTheChatTabShowing(group));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    driver_.tap(driver_.findByText(group));
    driver_.layout();
    auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
        delegate_->homepageContainerNav()->topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 3; }));
    finishMotion();
    ASSERT_TRUE(driver_.findByText("周三下午两点，地点另行通知。", chat->msgListView()));
    chat.reset();

    // The program ends with the chat on screen, and starts again.
    relaunch();
    endSplash();
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    std::shared_ptr<application::CommunicationListViewCell> row;
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        for (auto view = driver_.findByText(group); view && !row; view = view->superview())
            row = std::dynamic_pointer_cast<application::CommunicationListViewCell>(view);
        return row != nullptr;
    }));
    // The row's last message is there, read: no badge is drawn.
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.findContainingText("周三下午两点，地点另行通知。", row) != nullptr;
    }));
    driver_.settle(0.5);
    EXPECT_TRUE(row->newMessageButton()->isHidden() || row->newMessageLabel()->isHidden())
        << "unread: " << row->newMessageLabel()->text();
    EXPECT_FALSE(driver_.isTextVisible("3"));
}

}  // namespace
