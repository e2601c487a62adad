// The chat screen's list as a member sees it over time, against the sandbox's messaging
// servers: a pull for older messages that ends whatever the answer, the texts shown that stay
// while other screens cover the chat, a one-to-one chat left open that shows every reply in
// the order the server took the messages, and the newest message above the input bar while
// the keyboard is up. What is asserted is what the renderer draws.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicatChatViewController;
using application::IChatListViewCell;
using platform::ui::Rect;

namespace {

class AppChatScreenListTest : public AppSandboxChatTest {
  protected:
    // The texts of the message rows, top down.
    static std::vector<std::string> shownTexts(CommunicatChatViewController& screen) {
        std::vector<std::string> out;
        auto table = screen.msgListView();
        const int rows = table->numberOfRowsInSection(0);
        for (int r = 0; r + 1 < rows; ++r) {
            auto cell = std::dynamic_pointer_cast<IChatListViewCell>(
                screen.tableViewCellForRowAtIndexPath(
                    *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
            out.push_back(cell ? cell->bubbleLabel()->text() : std::string("?"));
        }
        return out;
    }

    // The row of message r as the table shows it (null when it is not on screen).
    static std::shared_ptr<IChatListViewCell> shownRow(CommunicatChatViewController& screen,
                                                       int r) {
        return std::dynamic_pointer_cast<IChatListViewCell>(
            screen.msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    }

    // The screen as drawn.
    static platform::graphics::ImagePtr drawn() {
        auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        EXPECT_TRUE(shot);
        return shot;
    }

    // Pixels that differ (beyond a small tolerance) between two pictures inside the rectangle.
    static int differing(const platform::graphics::ImagePtr& a, const platform::graphics::ImagePtr& b,
                         const Rect& r) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.origin.y)); y < static_cast<int>(r.maxY()); ++y)
            for (int x = std::max(0, static_cast<int>(r.origin.x)); x < static_cast<int>(r.maxX());
                 ++x) {
                const auto p = a->pixel(x, y);
                const auto q = b->pixel(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
            }
        return n;
    }

    // Dark pixels (text strokes) inside the rectangle.
    static int darkPixels(const platform::graphics::ImagePtr& shot, const Rect& r) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.origin.y)); y < static_cast<int>(r.maxY()); ++y)
            for (int x = std::max(0, static_cast<int>(r.origin.x)); x < static_cast<int>(r.maxX());
                 ++x) {
                const auto p = shot->pixel(x, y);
                if (p.r < 140 && p.g < 140 && p.b < 140) ++n;
            }
        return n;
    }

    // Near-white pixels (white text on a blue bubble) inside the rectangle.
    static int whitePixels(const platform::graphics::ImagePtr& shot, const Rect& r) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.origin.y)); y < static_cast<int>(r.maxY()); ++y)
            for (int x = std::max(0, static_cast<int>(r.origin.x)); x < static_cast<int>(r.maxX());
                 ++x) {
                const auto p = shot->pixel(x, y);
                if (p.r > 230 && p.g > 230 && p.b > 230) ++n;
            }
        return n;
    }

    // The list's pull header (above the rows, out of view unless pulled).
    std::shared_ptr<tpvlib::TpvPullRefreshTableHeaderView> header(
        CommunicatChatViewController& screen) const {
        for (const auto& v : screen.msgListView()->subviews())
            if (auto h = std::dynamic_pointer_cast<tpvlib::TpvPullRefreshTableHeaderView>(v))
                return h;
        return nullptr;
    }

    // Where the header's status text stands in the window.
    Rect statusRect(CommunicatChatViewController& screen) const {
        auto label = header(screen)->statusLabel();
        return label->convertRectToView(label->bounds(), nullptr);
    }

    // 45 messages in group 502's history, a minute apart, "第1条" to "第45条".
    std::vector<std::string> groupHistory(const std::string& group = "502") {
        std::vector<standin::StandInPortal::Message> history;
        std::vector<std::string> words;
        for (int i = 1; i <= 45; ++i) {
            words.push_back("第" + std::to_string(i) + "条");
            history.push_back({1000 + i, "10002", 1797000000 + 60 * i, 0,
                               standin::textContent(words.back())});
        }
        sandbox->portal().setGroupHistory(group, history);
        return words;
    }
};

// A pull at the top of the chat shows the header loading; the answer closes it, whether it
// brings no message or fails, and so does the time-out when no answer comes.
TEST_F(AppChatScreenListTest, APullForOlderMessagesEndsWithEveryAnswerAndWithTheTimeOut) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(1);
    ASSERT_TRUE(header(*screen));
    const Rect list = ui.visibleRect(*screen->msgListView());
    const auto before = drawn();
    using Reply = testing::HttpStandInServer::Reply;

    struct Case {
        const char* name;
        const char* body;  // the answer held back until the header is seen loading
        bool answered;
    };
    for (const Case& c : {Case{"empty page", R"({"msgList":[]})", true},
                          Case{"failure", "<html>busy</html>", true},
                          Case{"no answer", "", false}}) {
        SCOPED_TRACE(c.name);
        sandbox->portal().http().route("POST", "/AppPortlet/GetChatMsgHistory",
                                       Reply::stalled(Reply::Kind::StallBeforeHeaders, c.body));
        const std::size_t asked = sandbox->portal().http().requestCount();
        ui.pullDown(screen->msgListView(), 80);
        ASSERT_TRUE(waitFor([&] { return sandbox->portal().http().requestCount() > asked; }));
        ui.settle(0.5);
        // Loading: the header's text and spinner are drawn above the rows.
        EXPECT_TRUE(screen->isPulling());
        EXPECT_EQ(header(*screen)->state(), tpvlib::TpvRefreshHeader::kLoading);
        const auto pulling = drawn();
        EXPECT_GT(differing(pulling, before, list), 200);
        EXPECT_GT(darkPixels(pulling, statusRect(*screen)), 20);
        if (c.answered) {
            sandbox->portal().http().releaseStalled();
            ASSERT_TRUE(waitFor([&] { return !screen->isPulling(); }));
        } else {
            // Nothing comes back: the header stays a while, then closes.
            ui.settle(CommunicatChatViewController::kPullTimeout - 2);
            EXPECT_TRUE(screen->isPulling());
            EXPECT_GT(differing(drawn(), before, list), 200) << "still loading";
            ui.settle(2);
            EXPECT_FALSE(screen->isPulling());
        }
        ui.settle(1);
        // Closed: the list is drawn as before the pull, with the same three messages.
        testing::ScreenShots::captureIfRequested("ChatScreen_PullEnded");
        const auto after = drawn();
        EXPECT_LT(differing(after, before, list), 20);
        EXPECT_NE(header(*screen)->state(), tpvlib::TpvRefreshHeader::kLoading);
        EXPECT_EQ(screen->allMessages().size(), 3u);
        sandbox->portal().http().releaseStalled();
    }
}

TEST_F(AppChatScreenListTest, APullThatBringsOlderMessagesShowsThemAboveAndCloses) {
    const auto words = groupHistory();
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 20; }));
    ui.settle(1);
    const Rect list = ui.visibleRect(*screen->msgListView());
    // At the top of what is shown.
    ui.scrollTo(screen->msgListView(), platform::ui::Point{0, 0});
    ui.settle(1);
    const auto top = drawn();
    ui.pullDown(screen->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 40; }));
    ASSERT_TRUE(waitFor([&] { return !screen->isPulling(); }));
    ui.settle(1);
    EXPECT_EQ(shownTexts(*screen).front(), words[5]);
    // The header closed: the older page's rows are drawn where the loading text stood.
    const auto after = drawn();
    EXPECT_NE(header(*screen)->state(), tpvlib::TpvRefreshHeader::kLoading);
    EXPECT_EQ(darkPixels(after, statusRect(*screen)), 0) << "the header is out of view";
    EXPECT_GT(differing(after, top, list), 200);
}

// After a pull, the picture chooser (sent or cancelled), a member's page and the group's page
// cover the chat and go: every text shown before is still shown, the older page included.
// Each return but the chooser's asks the history again, 20 messages more each time (40, then
// 60 of the 45): once the second answer is in, the five older messages it brings stand above.
TEST_F(AppChatScreenListTest, TextsShownStayWhenTheChooserOrAPageCoversTheChatAndGoes) {
    const auto words = groupHistory();
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 20; }));
    ui.pullDown(screen->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 40; }));
    ui.settle(1);
    const std::vector<std::string> shown(words.begin() + 5, words.end());
    ASSERT_EQ(shownTexts(*screen), shown);

    const auto expectAllShown = [&](const char* what, const std::vector<std::string>& expected) {
        SCOPED_TRACE(what);
        // The history asked again when the chat appears has come back (when it brings anything
        // new, the texts are waited for: the answer takes its own time).
        EXPECT_TRUE(waitFor([&] { return shownTexts(*screen) == expected; }));
        platform::RunLoop::main().runUntilIdle();
        ui.settle(1);
        EXPECT_EQ(shownTexts(*screen), expected);
        // The newest is drawn in view, the oldest when the list is scrolled to its top.
        EXPECT_TRUE(ui.isTextVisible(expected.back()));
        // (A history answer still on its way scrolls the list back down: scrolled up again.)
        EXPECT_TRUE(waitFor([&] {
            screen->msgListView()->scrollToRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(0, 0),
                platform::ui::UITableViewScrollPosition::Top, false);
            ui.layout();
            return ui.isTextVisible(expected.front());
        }));
        auto first = shownRow(*screen, 0);
        ASSERT_TRUE(first);
        const Rect r = first->bubbleLabel()->convertRectToView(first->bubbleLabel()->bounds(),
                                                              nullptr);
        EXPECT_GT(darkPixels(drawn(), r), 10) << "its text is drawn";
    };

    // The album chooser, cancelled.
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(1));
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    ASSERT_TRUE(picker);
    picker->cancel();
    ui.settle(0.5);
    expectAllShown("chooser cancelled", shown);  // asks nothing

    // The member's page of an avatar, and back.
    auto row = shownRow(*screen, 0);
    ASSERT_TRUE(row);
    screen->openProfile("10002", std::nullopt);
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
                   nav->topViewController()) != nullptr;
    }));
    ui.settle(0.5);
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    expectAllShown("member page", shown);  // the newest 40: the same

    // The group's page, and back.
    ui.tap(screen->detailButton());
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() != screen; }));
    ui.settle(0.5);
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    expectAllShown("group page", words);  // the newest 60: all 45
    testing::ScreenShots::captureIfRequested("ChatScreen_TextsStayAfterPages");
}

// A one-to-one chat left open: each text is answered by the friend, and every answer is shown
// right after the text it answers, whether the device's clock is behind the server's or ahead
// of it (the server dates the answers, the device the texts sent from it).
TEST_F(AppChatScreenListTest, AOneToOneChatLeftOpenShowsEveryAnswerAfterTheTextItAnswers) {
    ASSERT_TRUE(logInToChat());
    datastore::UserBaseInfo lina;
    lina.userID = 10002;
    lina.chName = "李娜";
    auto screen =
        CommunicatChatViewController::createForPrivate(lina, application::ChatTypePrivate, moc);
    push(screen);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 2; }));
    std::vector<std::string> expected = shownTexts(*screen);
    struct Step {
        std::int64_t clock;  // the device's clock when the text is sent
        const char* text;
    };
    // The server dates its deliveries 1797250100.
    for (const Step& step : {Step{1797250000, "第一句"}, Step{1797250000, "第二句"},
                             Step{1797250300, "第三句"}, Step{1797250300, "第四句"}}) {
        SCOPED_TRACE(step.text);
        platform::Clock::setManual(step.clock);
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), step.text));
        ui.pressReturn();
        const std::string answer = std::string("收到：") + step.text;
        expected.push_back(step.text);
        expected.push_back(answer);
        ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == expected.size(); }));
        ui.settle(0.5);
        EXPECT_EQ(shownTexts(*screen), expected);
        // The answer is drawn at the end of the list, above the input bar.
        auto row = shownRow(*screen, static_cast<int>(expected.size()) - 1);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->bubbleLabel()->text(), answer);
        const Rect r =
            row->bubbleLabel()->convertRectToView(row->bubbleLabel()->bounds(), nullptr);
        EXPECT_LE(r.maxY(), ui.visibleRect(*screen->bottomChatView()).origin.y);
        EXPECT_GT(darkPixels(drawn(), r), 10);
    }
    testing::ScreenShots::captureIfRequested("ChatScreen_PrivateAnswersInOrder");
}

// With the keyboard up, the newest message stands just above the input bar, with few rows or
// many, and as texts are sent and answered while it stays up; the rows above fill the list up
// to the navigation bar.
TEST_F(AppChatScreenListTest, WithTheKeyboardUpTheNewestMessageSitsJustAboveTheInputBar) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(1);
    const double navBottom = ui.visibleRect(*nav->navigationBar()).maxY();
    // The newest message's text as drawn: just above the bar, and the rows above it drawn
    // right under the navigation bar once there are enough of them.
    const auto expectNewestAboveBar = [&](bool full) {
        ui.settle(1);
        const Rect bar = ui.visibleRect(*screen->bottomChatView());
        auto newest =
            shownRow(*screen, static_cast<int>(screen->allMessages().size()) - 1);
        ASSERT_TRUE(newest);
        const Rect label =
            newest->bubbleLabel()->convertRectToView(newest->bubbleLabel()->bounds(), nullptr);
        EXPECT_LE(label.maxY(), bar.origin.y);
        EXPECT_GE(label.maxY(), bar.origin.y - 90) << "just above the bar";
        const auto shot = drawn();
        EXPECT_GT(darkPixels(shot, label) + whitePixels(shot, label), 10) << "its text is drawn";
        // Rows fill the list up to the navigation bar: no empty band above them.
        if (full)
            EXPECT_GT(darkPixels(shot, Rect(0, navBottom, bar.size.width, 150)) +
                          whitePixels(shot, Rect(0, navBottom, bar.size.width, 150)),
                      40);
    };
    ui.tap(std::static_pointer_cast<platform::ui::UIView>(screen->chatContentTextField()));
    ui.settle(1);
    // The bar sits on the keyboard: no band between them.
    const double screenHeight = platform::ui::UIScreen::mainScreen().bounds().size.height;
    EXPECT_EQ(ui.visibleRect(*screen->bottomChatView()).maxY(),
              screenHeight - platform::ui::UIKeyboard::kHeight);
    const auto justAbove =
        drawn()->pixel(10, static_cast<int>(screenHeight - platform::ui::UIKeyboard::kHeight - 3));
    EXPECT_GT(justAbove.r + justAbove.g + justAbove.b, 300) << "the bar, not an empty band";
    expectNewestAboveBar(false);
    for (const char* words : {"第一句", "第二句", "第三句"}) {
        SCOPED_TRACE(words);
        const auto before = screen->allMessages().size();
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
        ui.pressReturn();
        ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == before + 2; }));
        expectNewestAboveBar(true);
    }
    testing::ScreenShots::captureIfRequested("ChatScreen_KeyboardUp");
    // Down again, the newest message sits above the bar at the bottom.
    screen->messageListViewTapped();
    expectNewestAboveBar(true);
}

}  // namespace
