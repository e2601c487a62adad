// A message of the member's that does not go (the sandbox's disk is full and its messaging
// server refuses it, or the connection goes under it) is told with the failed-send banner and
// never reads as said: its bubble leaves the chat, the chat tab's row does not show it, and the
// chat opened again does not have it. A text goes back into the input field, to be sent again
// without typing it again once the service takes it; several go back as the texts they were, and
// each goes on its own. Every text is said once, as written, through the outage; every message
// received is shown as it comes, and the list stays on its messages while the chat is down.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "TapBackButton.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/VocenMessage.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITableView.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace chat_send_failed_test {

using application::CommunicatChatViewController;
using ChatPtr = std::shared_ptr<CommunicatChatViewController>;

constexpr const char* kSendFailed = "未能连接到服务器，发送失败！";
constexpr const char* kGroup = "佩尔玛会员群";
constexpr const char* kMember = "10001";  // demo, who signs in
// The sample history of the group holds three messages, none of them the member's.
constexpr std::size_t kHistory = 3;

class ChatSendFailedTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        // The clock after the sample history: a message the member sends is the chat's newest,
        // as the chat tab's row would show it were it kept.
        platform::Clock::setManual(1797250000);
    }

    // The sandbox keeps what it is given on a disk of its own, which a test can fill.
    testing::Sandbox::Options sandboxOptions() override {
        testing::Sandbox::Options options;
        options.stateFolder = state_ / "sandbox";
        return options;
    }

    void TearDown() override {
        platform::ui::UIImagePickerController::resetDeviceForTesting();
        AppStartupTest::TearDown();
    }

    // The group's chat opened from the chat tab, its history shown.
    ChatPtr openChat() {
        driver_.layout();
        auto row = driver_.findByText(kGroup);
        if (!row) return nullptr;
        driver_.tap(row);
        driver_.layout();
        auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController());
        if (!chat || !waitFor([&] { return chat->allMessages().size() >= kHistory; }))
            return nullptr;
        finishMotion();
        return chat;
    }

    // Back from the chat to the chat tab, its list loaded again.
    bool backToTheChatTab() {
        if (!tapBackButton(driver_)) return false;
        driver_.settle(1);
        auto list = std::dynamic_pointer_cast<application::CommunicationListViewController>(
            delegate_->homepageContainer()->communicationViewController());
        if (!list || !waitFor([&] { return list->connDic.empty(); })) return false;
        driver_.settle(1);
        return true;
    }

    bool failureTold() {
        return waitFor([&] {
            driver_.layout();
            return driver_.isTextVisible(kSendFailed);
        });
    }

    // The failed-send banner as the member sees it: its label holds the failure, and its text is
    // drawn below the navigation bar in the banners' orange. The drawing is read rather than
    // the views: once the bar has come down, its going-away is already set on them (to start
    // after its stay) while it still shows.
    ::testing::AssertionResult failedSendBannerDrawn() {
        auto banner = tpvlib::TpvUIUtils::bannerView();
        auto label = tpvlib::TpvUIUtils::messageLabel();
        if (!banner || !label || label->superview().get() != banner.get() || !banner->window())
            return ::testing::AssertionFailure() << "no banner in the window";
        if (label->text() != kSendFailed)
            return ::testing::AssertionFailure() << "the banner reads \"" << label->text() << "\"";
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        if (!shot) return ::testing::AssertionFailure() << "the screen could not be drawn";
        const double top = banner->frame().origin.y;
        int ink = 0;
        for (double y = top; y < top + 42; y += 1)
            for (double x = 0; x < 320; x += 1)
                if (testing::near(testing::pixelAtPoint(*shot, {x, y}), {245, 93, 34, 255}, 40))
                    ++ink;
        if (ink < 50)
            return ::testing::AssertionFailure()
                   << "no banner drawn under the navigation bar (" << ink << " orange points)";
        return ::testing::AssertionSuccess();
    }

    // Whether a text shown anywhere on the screen holds these words.
    bool screenShows(const std::string& words) {
        driver_.layout();
        const auto texts = driver_.visibleTexts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(words) != std::string::npos;
        });
    }

    // The blue of the member's own bubbles, drawn in the message list as it stands.
    int ownBubbleInk(CommunicatChatViewController& chat) {
        driver_.dismissKeyboard();
        finishMotion();
        return listPoints(chat, [](const auto& p) { return p.b > 180 && p.r < 80; });
    }

    // The points of the message list, drawn as it stands, that the test counts (-1: nothing
    // drawn).
    template <class Counts>
    int listPoints(CommunicatChatViewController& chat, Counts counts) {
        driver_.layout();
        auto screen = platform::ui::UIViewRenderer::renderScreen(1);
        if (!screen) return -1;
        const auto list = chat.msgListView();
        const auto r = list->convertRectToView(list->bounds(), nullptr);
        int n = 0;
        for (int x = std::max(0, static_cast<int>(r.minX()));
             x < std::min(screen->pixelWidth(), static_cast<int>(r.maxX())); ++x)
            for (int y = std::max(0, static_cast<int>(r.minY()));
                 y < std::min(screen->pixelHeight(), static_cast<int>(r.maxY())); ++y)
                if (counts(screen->pixel(x, y))) ++n;
        return n;
    }

    void typeAndSend(CommunicatChatViewController& chat, const std::string& words) {
        ASSERT_TRUE(driver_.typeText(chat.chatContentTextField(), words));
        ASSERT_TRUE(driver_.pressReturn());
    }

    // A picture chosen from the album through the input bar's picture button.
    void sendPicture(CommunicatChatViewController& chat, int side, bool noisy) {
        driver_.dismissKeyboard();
        ASSERT_TRUE(driver_.tap(chat.pictureButton()));
        ASSERT_TRUE(driver_.pressSheetButton(1));
        auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
            chat.presentedViewController());
        ASSERT_TRUE(picker);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side, 0xFF3080C0u);
        std::uint32_t seed = 7;
        if (noisy)
            for (auto& p : pixels) {
                seed = seed * 1103515245u + 12345u;
                p = 0xFF000000u | ((seed >> 8) & 0xFFFFFFu);
            }
        picker->pick(platform::graphics::Image::create(side, side, std::move(pixels), 1.0,
                                                       platform::graphics::ImageOrientation::Up,
                                                       true));
        driver_.settle(0.5);
    }

    static bool chatLoggedIn() {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }

    // Moves the clock on `step` seconds at a time, letting each connection attempt finish, until
    // the condition holds or `seconds` have passed. A login under way goes through its servers in
    // real time: the clock waits for it before it moves on.
    void advanceUntil(const std::function<bool()>& condition, double seconds, double step = 1) {
        const double start = platform::Clock::now();
        auto holds = [&] {
            driver_.layout();
            return condition();
        };
        auto loggingIn = [] {
            return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggingIn;
        };
        platform::RunLoop::main().runUntilIdle();
        while (!holds() && platform::Clock::now() - start < seconds) {
            if (loggingIn())
                platform::RunLoop::main().runUntil([&] { return holds() || !loggingIn(); }, 10);
            if (holds()) break;
            platform::RunLoop::main().advance(step);
            platform::RunLoop::main().runUntil(holds, std::min(0.3, step / 2));
        }
    }

    // The member's messages the messaging server kept (and delivered) that carry these words
    // (lina's answers quote them).
    std::size_t keptWith(const std::string& words) {
        std::size_t n = 0;
        for (const auto& m : sandbox_->userServer().history()) {
            if (m.senderID != kMember) continue;
            const std::string content(m.content.begin(), m.content.end());
            if (content.find(words) != std::string::npos) ++n;
        }
        return n;
    }

    // The texts of the member's messages the messaging server kept, in the order kept.
    std::vector<std::string> keptTexts() {
        std::vector<std::string> texts;
        for (const auto& m : sandbox_->userServer().history()) {
            if (m.senderID != kMember) continue;
            const auto content = standin::readContent(m.type, m.content);
            if (content) texts.push_back(content->text);
        }
        return texts;
    }

    // The chat's shown messages from this sender with exactly this text.
    static std::size_t shown(CommunicatChatViewController& chat, const std::string& sender,
                             const std::string& text) {
        std::size_t n = 0;
        for (const auto& m : chat.allMessages())
            if (m->senderID() == sender && m->text() == text) ++n;
        return n;
    }

    // Says the words and waits for lina's answer, shown.
    void sayAndHearTheAnswer(CommunicatChatViewController& chat, const std::string& words) {
        const std::size_t answers = shown(chat, kAnswering, "收到：" + words);
        typeAndSend(chat, words);
        ASSERT_TRUE(waitFor([&] {
            return shown(chat, kAnswering, "收到：" + words) == answers + 1 &&
                   chat.chatContentTextField()->text().empty();
        }));
    }

    // The hung servers go on: held answers go out, logins are answered again, and the chat is
    // logged in again by itself.
    void serversGoOn() {
        auto& users = sandbox_->userServer();
        users.setLoseMessages(false);
        users.stopHolding(standin::command::kGroupMessage);
        users.stopHolding(standin::command::kUserLogin);
        users.releaseHeld();
        advanceUntil([] { return chatLoggedIn(); }, 30);
    }

    // While the servers hang, the connection given up with the answer's time-out is followed
    // by a login that waits on them too: the chat stays down until serversGoOn().
    void holdTheLogins() {
        auto& users = sandbox_->userServer();
        users.holdAnswers(standin::command::kUserLogin);
    }

    // The drawn message list, keyboard and all as they stand: the points of it that are not
    // the list's white.
    int listInk(CommunicatChatViewController& chat) {
        return listPoints(chat, [](const auto& p) { return p.r < 200 || p.g < 200 || p.b < 200; });
    }

    static constexpr const char* kAnswering = "10002";  // lina, who answers every text

    testing_support::TemporaryFolder stateHome_;
    std::filesystem::path state_{stateHome_.path()};
};

struct Refused {
    const char* name;
    bool text;
    int pictureSide;    // a picture of this many points a side otherwise,
    bool noisyPicture;  // noisy: a photo too big to travel whole, uploaded first
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedOnAFullDiskTest : public ChatSendFailedTest,
                               public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedOnAFullDiskTest, IsToldAndNeverShownAsSaid) {
    const Refused& c = GetParam();
    const std::string words = "满盘时说的话";
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    const std::string lastSaid = chat->allMessages().back()->text().value_or("");
    ASSERT_FALSE(lastSaid.empty());
    const int inkBefore = ownBubbleInk(*chat);
    const std::size_t logins = sandbox_->userServer().count(standin::command::kUserLogin);
    const std::size_t kept = sandbox_->userServer().history().size();

    sandbox_->setStateDiskFull(true);
    if (c.text)
        typeAndSend(*chat, words);
    else
        sendPicture(*chat, c.pictureSide, c.noisyPicture);
    ASSERT_TRUE(failureTold());
    // Nobody got it; the kit, signed in all along, was not signed in again for it.
    EXPECT_EQ(sandbox_->userServer().history().size(), kept);
    EXPECT_EQ(sandbox_->userServer().count(standin::command::kUserLogin), logins);

    // No bubble of it: the list shows the history alone, drawn as before.
    EXPECT_EQ(chat->allMessages().size(), kHistory);
    EXPECT_FALSE(driver_.findByText(words, chat->msgListView()));
    EXPECT_EQ(ownBubbleInk(*chat), inkBefore);
    // A text waits in the input field.
    if (c.text) {
        EXPECT_EQ(chat->chatContentTextField()->text(), words);
        EXPECT_TRUE(driver_.isTextVisible(words));
    }

    // The chat tab's row, loaded again, shows the last message said: the text the chat wrote
    // into the chat cache as it sent it left the cache with the refusal. A picture is never
    // written there when sent (only the server's copy would be, and there is none), so no row
    // can show it whatever the refusal does: for a picture the row is not looked at.
    ASSERT_TRUE(backToTheChatTab());
    if (c.text) {
        EXPECT_TRUE(waitFor([&] { return screenShows(lastSaid); }));
        EXPECT_FALSE(screenShows(words));
    }

    // Opened again: the history alone.
    chat = openChat();
    ASSERT_TRUE(chat);
    driver_.settle(0.5);
    EXPECT_EQ(chat->allMessages().size(), kHistory);
    EXPECT_FALSE(screenShows(words));
    EXPECT_EQ(ownBubbleInk(*chat), inkBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedOnAFullDiskTest,
    ::testing::Values(Refused{"a text", true, 0, false},
                      Refused{"a small picture", false, 16, false},
                      Refused{"a photo uploaded first", false, 320, true}),
    [](const ::testing::TestParamInfo<Refused>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

struct Failure {
    const char* name;
    std::function<void(testing::Sandbox&, bool)> fail;  // on (true) or mended (false)
    bool signsInAgain;
};

void PrintTo(const Failure& c, std::ostream* out) { *out << c.name; }

class SentAgainTest : public ChatSendFailedTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SentAgainTest, AFailedTextIsSentAgainWithoutTypingIt) {
    const Failure& c = GetParam();
    const std::string words = "再发一次的话";
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    const std::size_t logins = sandbox_->userServer().count(standin::command::kUserLogin);
    // The session has held a while: its loss is followed by a login at once.
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);

    c.fail(*sandbox_, true);
    typeAndSend(*chat, words);
    ASSERT_TRUE(failureTold());
    EXPECT_EQ(chat->allMessages().size(), kHistory);
    EXPECT_FALSE(driver_.findByText(words, chat->msgListView()));
    EXPECT_EQ(chat->chatContentTextField()->text(), words);
    EXPECT_EQ(keptWith(words), 0u);

    // The service takes messages again (the kit signed in again where its connection went).
    c.fail(*sandbox_, false);
    ASSERT_TRUE(waitFor([] { return vocen::VocenAPI::isLoggedIn(); }));
    EXPECT_EQ(sandbox_->userServer().count(standin::command::kUserLogin) > logins,
              c.signsInAgain);
    ASSERT_TRUE(driver_.tap(chat->chatContentTextField()));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return keptWith(words) == 1 && screenShows("收到：" + words);
    }));
    EXPECT_EQ(chat->chatContentTextField()->text(), "");
    EXPECT_TRUE(driver_.findByText(words, chat->msgListView()));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SentAgainTest,
    ::testing::Values(
        Failure{"refused on a full disk",
                [](testing::Sandbox& s, bool on) { s.setStateDiskFull(on); }, false},
        Failure{"connection lost under it",
                [](testing::Sandbox& s, bool on) {
                    s.userServer().setDropConnectionOnMessage(on);
                },
                true}),
    [](const ::testing::TestParamInfo<Failure>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// The member says "好的" in the group and lina answers; he says "好的" again while the servers
// hang (they take the text but answer nothing). After the answer's time-out the chat tells it
// failed and puts it back into the field. The servers go on, and once the chat is back its
// history shows the words twice, as said, the field is empty, and the return key sends nothing:
// the server holds the words twice, not three times.
TEST_F(ChatSendFailedTest, TheSameWordsSaidTwiceTheSecondToldFailedButKeptAreNotSentAThirdTime) {
    const std::string words = "好的";
    const std::string answer = "收到：" + words;
    auto& users = sandbox_->userServer();
    // The servers' clock agrees with the device's: the member's own words come back from the
    // history with a time near the one they were sent at.
    users.setDeliveryTime(1797250100);
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    auto shownWith = [&](const std::string& text) {
        std::size_t n = 0;
        for (const auto& m : chat->allMessages())
            if (m->text() == text) ++n;
        return n;
    };

    typeAndSend(*chat, words);
    ASSERT_TRUE(waitFor([&] { return keptWith(words) == 1 && screenShows(answer); }));
    ASSERT_EQ(chat->chatContentTextField()->text(), "");

    // The servers hang: they take the text and answer nothing, nor the login that follows the
    // connection given up.
    users.holdAnswers(standin::command::kGroupMessage);
    typeAndSend(*chat, words);
    ASSERT_TRUE(waitFor([&] { return keptWith(words) == 2; }));
    users.holdAnswers(standin::command::kUserLogin);
    // By fifths of a second: the time the chat tells it is known to within that.
    advanceUntil([&] { return chat->chatContentTextField()->text() == words; }, 40, 0.2);
    ASSERT_EQ(chat->chatContentTextField()->text(), words);
    // Told with the failed-send banner: down after its slide, and still there a second after it
    // came.
    driver_.settle(0.3);
    EXPECT_TRUE(failedSendBannerDrawn()) << "once down";
    driver_.settle(0.7);
    EXPECT_TRUE(failedSendBannerDrawn()) << "a second later";
    EXPECT_EQ(shownWith(words), 1u);

    // The servers go on; the chat comes back by itself.
    users.stopHolding(standin::command::kGroupMessage);
    ASSERT_TRUE(waitFor([&] { return users.heldCount() >= 2; }));
    users.stopHolding(standin::command::kUserLogin);
    users.releaseHeld();
    advanceUntil([] { return chatLoggedIn(); }, 30);
    ASSERT_TRUE(chatLoggedIn());
    ASSERT_TRUE(waitFor([&] { return shownWith(words) == 2; }));
    finishMotion();
    driver_.layout();
    EXPECT_EQ(shownWith(words), 2u);
    EXPECT_EQ(chat->chatContentTextField()->text(), "");

    // The return key has nothing to send.
    const std::size_t sends = users.count(standin::command::kGroupMessage);
    ASSERT_TRUE(driver_.tap(chat->chatContentTextField()));
    ASSERT_TRUE(driver_.pressReturn());
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(users.count(standin::command::kGroupMessage), sends);
    EXPECT_EQ(keptWith(words), 2u);
    EXPECT_EQ(shownWith(words), 2u);
}

// Several texts told failed in one outage come back as the texts they were, side by side in the
// field, and the return key sends each as a message of its own; a text the server kept all the
// same leaves the field, so exactly the others are sent again. The hung servers keep the first
// text or lose it (the kit sends one text at a time: the others wait behind the first's answer
// and never reach the server). The server's copy of a second text comes from another connection
// of the member's while the first's answer is held: the history tells no more of a copy than its
// sender, words and time, so the chat sees it as the server keeping its second text.
struct Several {
    const char* name;
    std::vector<std::string> words;  // said one after the other while the servers hang
    bool firstKept;                  // the hung server kept the first (it lost it otherwise)
    bool secondKept;                 // the server has a copy of the second too
};

void PrintTo(const Several& c, std::ostream* out) { *out << c.name; }

class SeveralToldFailedTest : public ChatSendFailedTest,
                              public ::testing::WithParamInterface<Several> {};

TEST_P(SeveralToldFailedTest, ComeBackAsTheTextsTheyWereAndEachNotKeptGoesOnItsOwn) {
    const Several& c = GetParam();
    auto& users = sandbox_->userServer();
    users.setDeliveryTime(1797250100);
    const std::string otherDeviceKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // The member's other connection, made before the chat's (the server hands a member's
    // messages to his newest connection, which is then the chat's).
    std::unique_ptr<standin::StandInPeerClient> otherDevice;
    if (c.secondKept) {
        // The sandbox keeps one session per member; here it lets the other connection's session
        // go on beside the chat's.
        users.setOneSessionPerMember(false);
        users.acceptUserKey(otherDeviceKey, kMember);
        otherDevice = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        ASSERT_TRUE(otherDevice->logIn(users.port(), otherDeviceKey));
    }
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    const auto joined = [](const std::vector<std::string>& texts) {
        std::string all;
        for (const auto& t : texts) all += (all.empty() ? "" : " ") + t;
        return all;
    };
    std::vector<std::string> kept;
    if (c.firstKept) kept.push_back(c.words[0]);
    if (c.secondKept) kept.push_back(c.words[1]);
    std::vector<std::string> left;
    for (std::size_t i = 0; i < c.words.size(); ++i)
        if (!((i == 0 && c.firstKept) || (i == 1 && c.secondKept))) left.push_back(c.words[i]);

    if (c.firstKept)
        users.holdAnswers(standin::command::kGroupMessage);
    else
        users.setLoseMessages(true);
    const std::size_t sends = users.count(standin::command::kGroupMessage);
    for (const auto& w : c.words) typeAndSend(*chat, w);
    ASSERT_TRUE(waitFor([&] { return users.count(standin::command::kGroupMessage) > sends; }));
    if (c.firstKept) {
        ASSERT_TRUE(waitFor([&] { return keptTexts().size() == 1; }));
    }
    if (c.secondKept) {
        ASSERT_TRUE(otherDevice->sendGroupMessage("501", 0, standin::textContent(c.words[1])));
        ASSERT_TRUE(waitFor([&] { return keptTexts().size() == 2; }));
    }
    ASSERT_EQ(keptTexts(), kept);
    holdTheLogins();
    const std::string all = joined(c.words);
    advanceUntil([&] { return chat->chatContentTextField()->text() == all; }, 40, 0.2);
    // Told, and back in the field side by side as before; none shown as said.
    ASSERT_EQ(chat->chatContentTextField()->text(), all);
    driver_.settle(0.3);
    EXPECT_TRUE(failedSendBannerDrawn());
    for (const auto& w : c.words) EXPECT_EQ(shown(*chat, kMember, w), 0u) << w;

    serversGoOn();
    ASSERT_TRUE(chatLoggedIn());
    // The history shows what the server kept, once each, and it leaves the field.
    ASSERT_TRUE(waitFor([&] {
        std::size_t n = 0;
        for (const auto& m : chat->allMessages())
            if (m->senderID() == kMember) ++n;
        return n == kept.size() && chat->chatContentTextField()->text() == joined(left);
    }));
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(chat->chatContentTextField()->text(), joined(left));

    // The return key: each text left goes as a message of its own.
    const std::size_t before = keptTexts().size();
    ASSERT_TRUE(driver_.tap(chat->chatContentTextField()));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { return keptTexts().size() >= c.words.size(); }));
    advanceUntil([] { return false; }, 3);
    // The server holds each text once, as written: none joined, none twice.
    auto held = keptTexts();
    auto said = c.words;
    std::sort(held.begin(), held.end());
    std::sort(said.begin(), said.end());
    EXPECT_EQ(held, said);
    EXPECT_EQ(keptTexts().size() - before, left.size());
    EXPECT_EQ(chat->chatContentTextField()->text(), "");
    // Each shown as said, and lina's answer to each.
    for (const auto& w : c.words) {
        const auto times = static_cast<std::size_t>(std::count(c.words.begin(), c.words.end(), w));
        EXPECT_TRUE(waitFor([&] {
            return shown(*chat, kMember, w) == times &&
                   shown(*chat, kAnswering, "收到：" + w) == times;
        })) << w << ": " << shown(*chat, kMember, w) << " said, "
            << shown(*chat, kAnswering, "收到：" + w) << " answered";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outage, SeveralToldFailedTest,
    ::testing::Values(Several{"TheSameWordsThriceNoneKept", {"好的", "好的", "好的"}, false, false},
                      Several{"TheSameWordsThriceTheFirstKept", {"好的", "好的", "好的"}, true,
                              false},
                      Several{"TheSameWordsThriceTwoKept", {"好的", "好的", "好的"}, true, true},
                      Several{"ThreeTextsNoneKept", {"周一到", "周二到", "周三到"}, false, false},
                      Several{"ThreeTextsTheFirstTwoKept", {"周一到", "周二到", "周三到"}, true,
                              true}),
    [](const ::testing::TestParamInfo<Several>& info) { return std::string(info.param.name); });

// The member says "好的", then ten texts more, each answered by lina (twenty messages between),
// then "好的" again while the servers hang: they keep it and answer nothing. Once the chat is
// back, the history's page (the newest twenty messages) does not reach back to the first "好的":
// the server's copy of the second is still not the first's, the field is empty and the return
// key sends nothing.
TEST_F(ChatSendFailedTest, TheSameWordsTwentyMessagesApartTheSecondToldFailedButKeptGoOnce) {
    const std::string words = "好的";
    auto& users = sandbox_->userServer();
    users.setDeliveryTime(1797250100);
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    sayAndHearTheAnswer(*chat, words);
    for (int i = 1; i <= 10; ++i) sayAndHearTheAnswer(*chat, "第" + std::to_string(i) + "件事");
    ASSERT_EQ(shown(*chat, kMember, words), 1u);

    users.holdAnswers(standin::command::kGroupMessage);
    typeAndSend(*chat, words);
    ASSERT_TRUE(waitFor([&] { return keptWith(words) == 2; }));
    holdTheLogins();
    advanceUntil([&] { return chat->chatContentTextField()->text() == words; }, 40, 0.2);
    ASSERT_EQ(chat->chatContentTextField()->text(), words);
    EXPECT_EQ(shown(*chat, kMember, words), 1u);

    serversGoOn();
    ASSERT_TRUE(chatLoggedIn());
    ASSERT_TRUE(waitFor([&] { return shown(*chat, kMember, words) == 2; }));
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(shown(*chat, kMember, words), 2u);
    EXPECT_EQ(chat->chatContentTextField()->text(), "");

    // The return key has nothing to send.
    const std::size_t sends = users.count(standin::command::kGroupMessage);
    ASSERT_TRUE(driver_.tap(chat->chatContentTextField()));
    ASSERT_TRUE(driver_.pressReturn());
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(users.count(standin::command::kGroupMessage), sends);
    EXPECT_EQ(keptWith(words), 2u);
    EXPECT_EQ(shown(*chat, kMember, words), 2u);
}

// Another member says the same words twice within one second: both show as they come, before
// any history is fetched.
TEST_F(ChatSendFailedTest, TwoIdenticalTextsFromAnotherMemberWithinASecondBothShowAtOnce) {
    const std::string words = "马上到";
    const std::string key = "9a8b7c6d5e4f30211203f4e5d6c7b8a9";
    auto& users = sandbox_->userServer();
    users.setDeliveryTime(1797250100);
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    const std::size_t pages = sandbox_->portal().http().requests().size();

    users.acceptUserKey(key, "10003");
    standin::StandInPeerClient other(vocen::vocenConfig());
    ASSERT_TRUE(other.logIn(users.port(), key));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(other.sendGroupMessage("501", 0, standin::textContent(words)));
    int accepted = 0;
    while (accepted < 2) {
        auto packet = other.readPacket(5);
        ASSERT_TRUE(packet);
        if (packet->command == standin::command::kGroupMessageAnswer) ++accepted;
    }
    ASSERT_TRUE(waitFor([&] { return shown(*chat, "10003", words) == 2; }))
        << shown(*chat, "10003", words) << " shown";
    finishMotion();
    driver_.layout();
    EXPECT_EQ(driver_.findAllByText(words, chat->msgListView()).size(), 2u);
    // Live, not from a history fetched again.
    EXPECT_EQ(sandbox_->portal().http().requests().size(), pages);
}

// Three texts told failed leave the list while the chat is down: the list stays on its
// messages, drawn as before they were sent, until the chat is back.
TEST_F(ChatSendFailedTest, TheListStaysOnItsMessagesWhileTheChatIsDown) {
    auto& users = sandbox_->userServer();
    ASSERT_TRUE(signInToTheChatTabShowing(kGroup));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    ChatPtr chat = openChat();
    ASSERT_TRUE(chat);
    // Enough said for the list to scroll.
    for (int i = 1; i <= 5; ++i) sayAndHearTheAnswer(*chat, "第" + std::to_string(i) + "件事");
    finishMotion();
    testing::ScreenShots::captureIfRequested("ListBeforeTheOutage");
    const int inkBefore = listInk(*chat);
    ASSERT_GT(inkBefore, 0);
    const std::string last = *chat->allMessages().back()->text();

    users.setLoseMessages(true);
    holdTheLogins();
    for (const char* w : {"一", "二", "三"}) typeAndSend(*chat, w);
    advanceUntil([&] { return chat->chatContentTextField()->text() == "一 二 三"; }, 40, 0.2);
    ASSERT_EQ(chat->chatContentTextField()->text(), "一 二 三");
    // While the chat is down, once the banner has gone (the chat is down some 15-20 s).
    // The login waits on the held servers all the while: the clock moves on by itself, without
    // waiting for that login in real time.
    for (int second = 0; second < 6; ++second) {
        platform::RunLoop::main().advance(1);
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
        finishMotion();
        ASSERT_FALSE(chatLoggedIn());
        testing::ScreenShots::captureIfRequested("ListWhileDown" + std::to_string(second));
        const int ink = listInk(*chat);
        if (second >= 3) {
            EXPECT_GE(ink, inkBefore * 9 / 10) << second << " s after the failure";
            EXPECT_TRUE(driver_.isTextVisible(last)) << second << " s after the failure";
        }
    }
    serversGoOn();
    ASSERT_TRUE(chatLoggedIn());
}

}  // namespace chat_send_failed_test
