// The chat screen's list as a member sees it over time, against the sandbox's messaging
// servers: a pull for older messages that ends whatever the answer, the texts shown that stay
// while other screens cover the chat, a one-to-one chat left open that shows every reply in
// the order the server took the messages, and the newest message above the input bar while
// the keyboard is up. What is asserted is what the renderer draws.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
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

// Counts the answers to history requests of one group as the chat bridge hands them on (to the
// chat screen first, when it listens, then to this).
class HistoryAnswers : public application::iChatConversationListener {
  public:
    explicit HistoryAnswers(std::string group) : group_(std::move(group)) {}
    void onHistoryRequestAnswered(std::int32_t targetType, const std::string& targetID) override {
        if (targetType == 3 && targetID == group_) ++count;
    }
    std::size_t count = 0;

  private:
    std::string group_;
};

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

    // What each history request of the group the portal kept asked for: the count of newest
    // messages ("40"), or of those before a message for a pull ("20 before 1026").
    static std::vector<std::string> historyCountsAsked(const testing::HttpStandInServer& portal) {
        std::vector<std::string> asked;
        for (const auto& request : portal.requests()) {
            if (request.path != "/AppPortlet/GetChatMsgHistory") continue;
            std::map<std::string, std::string> form;
            std::size_t start = 0;
            while (start < request.body.size()) {
                std::size_t end = request.body.find('&', start);
                if (end == std::string::npos) end = request.body.size();
                const std::string pair = request.body.substr(start, end - start);
                const std::size_t eq = pair.find('=');
                if (eq != std::string::npos)
                    form[pair.substr(0, eq)] =
                        platform::strings::percentDecodeForm(pair.substr(eq + 1)).value_or("");
                start = end + 1;
            }
            std::string what = form["count"];
            if (form["LastMsgID"] != "0") what += " before " + form["LastMsgID"];
            asked.push_back(what);
        }
        return asked;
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

// After a pull, the picture chooser (cancelled), a member's page and the group's page cover
// the chat and go: every text shown before is still shown, the older page included. Each time
// the chat appears again it asks for the newest messages, 20 more than the time before (not
// while the chooser is up); what that answer brings older than the oldest text shown joins
// above it. Each step is checked once the answer to what the chat asked has come back.
TEST_F(AppChatScreenListTest, TextsShownStayWhenTheChooserOrAPageCoversTheChatAndGoes) {
    const auto words = groupHistory();
    ASSERT_TRUE(logInToChat());
    auto answers = std::make_shared<HistoryAnswers>("502");
    application::iChatInstance::instance()->registerListener(answers);
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 20; }));
    ui.pullDown(screen->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 40; }));
    ui.settle(1);
    const std::vector<std::string> pulled(words.begin() + 5, words.end());
    ASSERT_EQ(shownTexts(*screen), pulled);
    ASSERT_EQ(answers->count, 2u) << "the first page and the pulled one";
    auto& portal = sandbox->portal().http();
    portal.keepRequests();
    portal.clearRequests();

    std::size_t heard = answers->count;
    // asked: the counts of newest messages the chat asked for as it appeared again.
    const auto expectShown = [&](const char* what, const std::vector<std::string>& asked,
                                 const std::vector<std::string>& expected) {
        SCOPED_TRACE(what);
        heard += asked.size();
        ASSERT_TRUE(waitFor([&] { return answers->count >= heard; })) << "the history answered";
        platform::RunLoop::main().runUntilIdle();
        ui.settle(1);
        EXPECT_EQ(answers->count, heard);
        EXPECT_EQ(historyCountsAsked(portal), asked);
        portal.clearRequests();
        EXPECT_EQ(shownTexts(*screen), expected);
        // The newest is drawn in view, the oldest when the list is scrolled to its top.
        EXPECT_TRUE(ui.isTextVisible(expected.back()));
        screen->msgListView()->scrollToRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(0, 0),
            platform::ui::UITableViewScrollPosition::Top, false);
        ui.layout();
        EXPECT_TRUE(ui.isTextVisible(expected.front()));
        auto first = shownRow(*screen, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->bubbleLabel()->text(), expected.front());
        const Rect r = first->bubbleLabel()->convertRectToView(first->bubbleLabel()->bounds(),
                                                              nullptr);
        EXPECT_GT(darkPixels(drawn(), r), 10) << "its text is drawn";
    };

    // The album chooser, cancelled: the chat does not ask again.
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(1));
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    ASSERT_TRUE(picker);
    picker->cancel();
    ui.settle(0.5);
    expectShown("chooser cancelled", {}, pulled);

    // The member's page of an avatar, and back: the 40 newest, all of them shown already.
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
    expectShown("member page", {"40"}, pulled);

    // The group's page, and back: the 60 newest, which is the whole history of 45; the five
    // older than the pulled page join above it.
    ui.tap(screen->detailButton());
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() != screen; }));
    ui.settle(0.5);
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    expectShown("group page", {"60"}, words);
    testing::ScreenShots::captureIfRequested("ChatScreen_TextsStayAfterPages");
    application::iChatInstance::instance()->unRegisterListener(answers.get());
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
        if (full) {
            EXPECT_GT(darkPixels(shot, Rect(0, navBottom, bar.size.width, 150)) +
                          whitePixels(shot, Rect(0, navBottom, bar.size.width, 150)),
                      40);
        }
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

// A text of many lines: words of a few letters with spaces between them, on one line as typed,
// `bytes` long, its last word "END".
std::string longText(std::size_t bytes) {
    static const char* const words[] = {"lorem", "ipsum",       "dolor",      "sit",
                                        "amet",  "consectetur", "adipiscing", "elit",
                                        "sed",   "do",          "eiusmod",    "tempor"};
    std::string text;
    for (std::size_t i = 0; text.size() + 4 < bytes; ++i) {
        text += words[i % 12];
        text += ' ';
    }
    text.resize(bytes - 3, 'x');
    return text + "END";
}

// Long texts are shown whole in bubbles fitted to them, and the list ends at the newest
// message with the keyboard up and down: a 10 KB text pasted and sent (the other member's
// answer is as long), then a 100 KB text handed over by the kit (longer than any packet or
// history entry carries, as a check of the rows' and the list's own limits).
TEST_F(AppChatScreenListTest, LongTextsAreShownWholeInBubblesFittedToThemWithTheListAtItsEnd) {
    ASSERT_TRUE(logInToChat());
    const double lineHeight = platform::graphics::TextMeasurer::pango()->lineHeight(
        platform::graphics::Font::systemFont(16));
    // The newest message (another member's: dark text) as drawn: its label holds every line of
    // the text laid out in its width, the last line drawn just above the input bar, the row
    // ending close below it, and the list above it not blank.
    const auto expectNewestWhole = [&](CommunicatChatViewController& screen, const char* what) {
        SCOPED_TRACE(what);
        ui.settle(1);
        const double navBottom = ui.visibleRect(*nav->navigationBar()).maxY();
        const Rect bar = ui.visibleRect(*screen.bottomChatView());
        auto newest = shownRow(screen, static_cast<int>(screen.allMessages().size()) - 1);
        ASSERT_TRUE(newest);
        const auto& label = newest->bubbleLabel();
        const double whole =
            platform::graphics::TextMeasurer::pango()
                ->measure(label->text(), label->font(),
                          {label->bounds().size.width, platform::graphics::kUnlimited},
                          platform::graphics::LineBreakMode::CharWrap)
                .height;
        EXPECT_GE(label->bounds().size.height, whole) << "every line of the text";
        const Rect text =
            label->convertRectToView(label->textRectForBounds(label->bounds(), 0), nullptr);
        EXPECT_GE(text.size.height, whole);
        EXPECT_LE(text.maxY(), bar.origin.y);
        EXPECT_GE(text.maxY(), bar.origin.y - 90) << "just above the bar";
        const Rect row = newest->convertRectToView(newest->bounds(), nullptr);
        EXPECT_LE(row.maxY() - text.maxY(), 40) << "the row ends close below its text";
        const auto shot = drawn();
        const Rect lastLine(text.origin.x, text.maxY() - lineHeight, text.size.width, lineHeight);
        EXPECT_GT(darkPixels(shot, lastLine), 20) << "its last line is drawn";
        // No empty band in the bubble under the text.
        const Rect bubble = newest->bubbleImageView()->convertRectToView(
            newest->bubbleImageView()->bounds(), nullptr);
        EXPECT_LE(bubble.maxY() - text.maxY(), 12);
        const Rect list(0, navBottom, bar.size.width, bar.origin.y - navBottom);
        EXPECT_GT(darkPixels(shot, list), 500) << "the list is drawn";
    };

    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ui.settle(1);
    const std::string ten = longText(10 * 1024);
    platform::ui::UIPasteboard::generalPasteboard().setString(ten);
    ui.tap(std::static_pointer_cast<platform::ui::UIView>(screen->chatContentTextField()));
    ASSERT_TRUE(screen->chatContentTextField()->paste());
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    EXPECT_EQ(shownTexts(*screen).back(), "收到：" + ten);
    expectNewestWhole(*screen, "10 KB, keyboard up");
    testing::ScreenShots::captureIfRequested("ChatScreen_LongAnswerKeyboardUp");
    screen->messageListViewTapped();
    expectNewestWhole(*screen, "10 KB, keyboard down");
    testing::ScreenShots::captureIfRequested("ChatScreen_LongAnswer");

    const std::string hundred = longText(100 * 1024);
    auto m = std::make_shared<vocen::VocenMessage>();
    m->setType(vocen::VocenMessage::kTypeText);
    m->setDate(1797250200);
    m->setSenderID(std::string("10003"));
    m->setReceiverID(std::string("501"));
    m->setText(hundred);
    m->setIsRoomMsg(true);
    application::iChatInstance::instance()->onReceiveMessage(m);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 6; }));
    EXPECT_EQ(shownTexts(*screen).back(), hundred);
    expectNewestWhole(*screen, "100 KB, keyboard down");
    ui.tap(std::static_pointer_cast<platform::ui::UIView>(screen->chatContentTextField()));
    expectNewestWhole(*screen, "100 KB, keyboard up");
    screen->messageListViewTapped();
    ui.settle(1);
    // Its first line is drawn too, at the row's top.
    screen->msgListView()->scrollToRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(5, 0),
                                                  platform::ui::UITableViewScrollPosition::Top,
                                                  false);
    ui.settle(1);
    auto row = shownRow(*screen, 5);
    ASSERT_TRUE(row);
    const auto& label = row->bubbleLabel();
    const Rect text =
        label->convertRectToView(label->textRectForBounds(label->bounds(), 0), nullptr);
    const Rect firstLine(text.origin.x, text.origin.y, text.size.width, lineHeight);
    EXPECT_GT(darkPixels(drawn(), firstLine), 20) << "its first line is drawn";
    testing::ScreenShots::captureIfRequested("ChatScreen_HundredKilobytesTop");
}

// A group chat left open for a long talk: the member sends text after text and the second
// member answers each. The list keeps the rows on screen and a few more, not one row for every
// message it has shown; a row that scrolled away long ago is made again when it comes back.
TEST_F(AppChatScreenListTest, ALongTalkKeepsOnlyTheRowsOnScreenAndAFewMore) {
    sandbox->userServer().setKeepHistory(true);
    ASSERT_TRUE(logInToChat());
    const std::size_t cellsBefore = platform::ui::UITableViewCell::liveCount();
    auto screen = openGroup(501, "佩尔玛会员群");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const std::string firstShown = shownTexts(*screen).front();
    auto table = screen->msgListView();
    constexpr int kSends = 150;
    for (int i = 0; i < kSends; ++i) {
        const std::string text = "第" + std::to_string(i) + "条 message " + std::to_string(i);
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), text));
        ui.pressReturn();
        const std::size_t expected = 3 + 2 * static_cast<std::size_t>(i + 1);
        ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == expected; })) << text;
    }
    ui.settle(1);
    // What the server took: every text, once.
    int sent = 0;
    for (const auto& m : sandbox->userServer().history()) {
        if (m.senderID == "10001" && m.targetID == "501") ++sent;
    }
    EXPECT_EQ(sent, kSends);
    // The newest answer is drawn at the end of the list.
    const int last = static_cast<int>(screen->allMessages().size()) - 1;
    auto newest = shownRow(*screen, last);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->bubbleLabel()->text(), "收到：第149条 message 149");
    const Rect newestText =
        newest->bubbleLabel()->convertRectToView(newest->bubbleLabel()->bounds(), nullptr);
    EXPECT_GE(testing::drawnTextContrast(*drawn(), newestText), 3.0);
    // What the list holds: the rows shown and its small pool; nothing else keeps a row.
    const std::size_t visible = table->visibleCells().size();
    EXPECT_LE(table->reusableCellCount(), table->reusableCellLimit());
    EXPECT_LE(table->reusableCellLimit(), visible + 2 * platform::ui::UITableView::kSpareReusableCells);
    EXPECT_LE(platform::ui::UITableViewCell::liveCount() - cellsBefore,
              visible + table->reusableCellLimit())
        << "rows kept of " << screen->allMessages().size() << " messages";
    // The first message, long gone from the screen, comes back drawn when scrolled to.
    screen->messageListViewTapped();
    ui.settle(1);
    table->scrollToRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0),
                                  platform::ui::UITableViewScrollPosition::Top, false);
    ui.settle(1);
    auto first = shownRow(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bubbleLabel()->text(), firstShown);
    const Rect firstText =
        first->bubbleLabel()->convertRectToView(first->bubbleLabel()->bounds(), nullptr);
    EXPECT_GE(testing::drawnTextContrast(*drawn(), firstText), 3.0);
}

}  // namespace
