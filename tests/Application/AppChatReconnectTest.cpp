// The open group chat when the messaging servers go away and come back: the title says the chat
// is connecting while it is down (whatever else reports the network as fine), the chat logs in
// again by itself within one step of the servers' return, and what another member said in the
// group meanwhile is shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"

using application::CommunicatChatViewController;
using application::iChatInstance;

namespace {

constexpr const char* kConnectingTitleText = "正在连接...";
constexpr const char* kMembersGroupName = "佩尔玛会员群";
constexpr const char* kSaidWhileAway = "断线时有人说的话";
constexpr const char* kSendFailedText = "未能连接到服务器，发送失败！";
const std::string kReconnectingMemberKey = "c0ffee00c0ffee00c0ffee00c0ffee00";

class AppChatReconnectTest : public AppSandboxChatTest {
  protected:
    AppChatReconnectTest() { sandboxState = std::filesystem::path(state.path()); }

    // The servers start again on the state they kept, at the ports they had.
    void restartSandbox() {
        sandbox = std::make_unique<testing::Sandbox>(
            testing::Sandbox::Options{sandboxState, false, 0});
        ASSERT_TRUE(sandbox->isRunning());
    }

    static bool chatLoggedIn() {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }

    // Whether the kit waits on its own clock alone: logged in or given up, or its next
    // reconnection step scheduled, with no connection being made, no answer awaited and no
    // request of the portal under way. Otherwise something is on its way through the servers,
    // in real time, and ends by itself (its answer, a refusal, a lost connection). Answers to
    // the requests in `held` are held back by the servers: only the kit's time-out ends the
    // wait for them.
    static bool kitWaitsOnItsClock(const std::set<std::uint16_t>& held) {
        auto login = vocen::VocenMLogin::sharedInstance();
        const int state = login->state();
        if (state == vocen::VocenMLogin::kLoggingIn ||
            state == vocen::VocenMLogin::kCancelRequested ||
            (state == vocen::VocenMLogin::kReconnecting && !login->isReconnectScheduled()))
            return false;
        auto hub = vocen::VocenMFoundation::existingMFd();
        if (!hub) return true;
        if (auto network = hub->network()) {
            if (network->curStatus() == vocen::VocenMiChatNetwork::kConnecting) return false;
            if (network->httpRequestCount() > 0) return false;
        }
        for (const auto& atom : hub->timeoutPak())
            if (!atom.isNotifyed && !held.count(static_cast<std::uint16_t>(atom.msgid - 1)))
                return false;
        return true;
    }

    // Moves the clock on a second at a time until the condition holds or `seconds` have passed
    // on it; the seconds it took. Before each second the loop runs until the kit waits on its
    // own clock alone: what goes through the servers takes the real time it takes while the
    // clock stands still, so the clock moves only by these steps, whatever the machine's pace,
    // and only the kit's own timers and time-outs are crossed.
    double advanceUntil(const std::function<bool()>& condition, double seconds,
                        const std::set<std::uint16_t>& held = {}) {
        const double start = platform::Clock::now();
        auto& loop = platform::RunLoop::main();
        while (true) {
            // A generous bound on the servers' real time, for a loaded machine.
            const bool settled =
                loop.runUntil([&] { return condition() || kitWaitsOnItsClock(held); }, 60);
            if (condition()) break;
            if (!settled) {
                ADD_FAILURE() << "the kit's exchange with the servers did not end within 60 s";
                break;
            }
            if (platform::Clock::now() - start >= seconds) break;
            loop.advance(1);
        }
        return platform::Clock::now() - start;
    }
    void passSeconds(double seconds) { advanceUntil([] { return false; }, seconds); }

    // The pixels of the navigation bar's middle, where its title is drawn.
    std::vector<platform::graphics::Rgba8> titlePixels() {
        ui.settle(0.5);
        const platform::ui::Rect bar = ui.visibleRect(*nav->navigationBar());
        auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        std::vector<platform::graphics::Rgba8> pixels;
        if (!shot) return pixels;
        for (int y = static_cast<int>(bar.origin.y); y < static_cast<int>(bar.maxY()); ++y)
            for (int x = static_cast<int>(bar.origin.x) + 70; x < static_cast<int>(bar.maxX()) - 70;
                 ++x)
                pixels.push_back(shot->pixel(x, y));
        return pixels;
    }

    // What the navigation bar shows for a title, drawn the same way (the screen's own title is
    // put back after).
    std::vector<platform::graphics::Rgba8> pixelsOfTitle(CommunicatChatViewController& screen,
                                                         const std::string& title) {
        const std::string shown = screen.title();
        screen.setTitle(title);
        auto pixels = titlePixels();
        screen.setTitle(shown);
        ui.settle(0.5);
        return pixels;
    }

    static std::vector<std::string> shownTexts(CommunicatChatViewController& screen) {
        std::vector<std::string> texts;
        for (const auto& m : screen.allMessages())
            if (m->text()) texts.push_back(*m->text());
        return texts;
    }

    testing_support::TemporaryFolder state;
};

TEST_F(AppChatReconnectTest, TheOpenGroupChatComesBackByItselfAndShowsWhatWasSaidMeanwhile) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const auto connected = titlePixels();
    ASSERT_FALSE(connected.empty());
    EXPECT_EQ(connected, pixelsOfTitle(*screen, kMembersGroupName));
    const auto connecting = pixelsOfTitle(*screen, kConnectingTitleText);
    ASSERT_NE(connecting, connected);

    // The servers go away.
    sandbox.reset();
    ASSERT_TRUE(waitFor([&] { return screen->title() == kConnectingTitleText; }));
    EXPECT_FALSE(chatLoggedIn());
    // The device's network is fine, as its watcher says: the chat is down all the same.
    platform::NotificationCenter::defaultCenter().post(
        iChatInstance::kNetworkStatusNotification, nullptr,
        platform::Value::dictionary({{"status", int{iChatInstance::NetworkStatusConnected}}}));
    EXPECT_EQ(titlePixels(), connecting);

    // Twenty seconds later they are back; the steps made meanwhile all failed.
    passSeconds(20);
    EXPECT_FALSE(chatLoggedIn());
    EXPECT_EQ(titlePixels(), connecting);
    restartSandbox();
    sandbox->userServer().keepReceived();

    // Before the chat is back, another member of the group says something there.
    sandbox->userServer().acceptUserKey(kReconnectingMemberKey, "10003");
    standin::StandInPeerClient other(vocen::vocenConfig());
    ASSERT_TRUE(other.logIn(sandbox->userServer().port(), kReconnectingMemberKey));
    ASSERT_TRUE(other.sendGroupMessage("501", 0, standin::textContent(kSaidWhileAway)));
    bool accepted = false;
    while (auto packet = other.readPacket(5)) {
        if (packet->command == vocen::cmd::U2C_RESP_GROUP_SENDMSG) {
            accepted = true;
            break;
        }
    }
    ASSERT_TRUE(accepted);
    const std::size_t loginsBefore = sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN);

    // Within one step the chat is back, without the member doing anything.
    const double step = vocen::VocenMLogin::sharedInstance()->reconnectInterval();
    const double took = advanceUntil([] { return chatLoggedIn(); }, 30);
    ASSERT_TRUE(chatLoggedIn()) << "still down " << took << " s after the servers' return";
    EXPECT_LE(took, step);
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), loginsBefore + 1);

    // What was said meanwhile comes with the history fetched after the login, and the title is
    // the group's again.
    ASSERT_TRUE(waitFor([&] {
        const auto texts = shownTexts(*screen);
        return std::find(texts.begin(), texts.end(), kSaidWhileAway) != texts.end();
    }));
    EXPECT_EQ(titlePixels(), connected);

    // Only one login was made: no second chain of attempts runs beside the first.
    passSeconds(60);
    EXPECT_TRUE(chatLoggedIn());
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), loginsBefore + 1);
}

// A text the member sends as the chat goes down, and again while it is down, does not go: it is
// told, never shown as said nor kept in the chat cache, and waits in the field; the
// reconnection goes on as before (one login when the servers are back), and the text goes with
// the return key once the chat is back.
TEST_F(AppChatReconnectTest, ATextSentWhileTheChatIsDownIsToldAndGoesOnceItIsBack) {
    const std::string words = "断线时发的话";
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    // The servers go as the text goes: the kit has sent it, and its connection is lost under it
    // before any answer (nothing keeps it).
    sandbox->userServer().setDropConnectionOnMessage(true);
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
    ASSERT_TRUE(ui.pressReturn());
    sandbox.reset();
    ASSERT_TRUE(waitFor([&] { return bannerText() == kSendFailedText; }));
    EXPECT_EQ(screen->allMessages().size(), 3u);
    EXPECT_EQ(storedRows(words), 0);
    EXPECT_EQ(screen->chatContentTextField()->text(), words);
    ASSERT_TRUE(waitFor([&] { return screen->title() == kConnectingTitleText; }));
    passSeconds(3);

    // Sent again while the chat is down: refused at once, told, and it stays in the field.
    advanceUntil([&] { return bannerText().empty(); }, 10);
    ASSERT_EQ(bannerText(), "");
    ASSERT_TRUE(ui.tap(screen->chatContentTextField()));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return bannerText() == kSendFailedText; }));
    EXPECT_EQ(screen->allMessages().size(), 3u);
    EXPECT_EQ(storedRows(words), 0);
    EXPECT_EQ(screen->chatContentTextField()->text(), words);
    EXPECT_EQ(screen->title(), kConnectingTitleText);

    passSeconds(20);
    EXPECT_FALSE(chatLoggedIn());
    restartSandbox();
    sandbox->userServer().keepReceived();
    // (The sandbox's answering member has logged in already.)
    const std::size_t loginsBefore = sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN);
    const double step = vocen::VocenMLogin::sharedInstance()->reconnectInterval();
    const double took = advanceUntil([] { return chatLoggedIn(); }, 30);
    ASSERT_TRUE(chatLoggedIn()) << "still down " << took << " s after the servers' return";
    EXPECT_LE(took, step);
    passSeconds(60);
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), loginsBefore + 1);

    ASSERT_TRUE(ui.tap(screen->chatContentTextField()));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] {
        const auto texts = shownTexts(*screen);
        return std::find(texts.begin(), texts.end(), "收到：" + words) != texts.end();
    }));
    EXPECT_EQ(screen->chatContentTextField()->text(), "");
}

// A text whose answer never comes (the servers take it, then hang) is told failed after the
// answer's time-out and goes back into the field; the server had it all the same. Once the chat
// is back, the history shows it once, as said, and the text leaves the field, so the return key
// does not send it a second time; a field the member has changed meanwhile is left as it is.
// The server's copies of the same words are told apart: the text leaves the field only for a
// copy the chat had not shown already, taken after what the chat showed when the text was sent.
// So the same words said before (and shown) do not stand for the text told failed, and the same
// words the member sent from another device before a text that never went (its connection lost
// under it, nothing kept) do not take that text out of the field.
struct Delivered {
    const char* name;
    bool saidBefore;   // the same words said from the chat first, kept and answered
    bool otherDevice;  // the same words said from the member's other device first, answered,
                       // and the text then lost with its connection
    bool changed;      // more typed into the field after the text was put back
};

void PrintTo(const Delivered& c, std::ostream* out) { *out << c.name; }

class DeliveredAfterAllTest : public AppChatReconnectTest,
                              public ::testing::WithParamInterface<Delivered> {};

TEST_P(DeliveredAfterAllTest, ATextToldFailedLeavesTheFieldOnlyForTheServersCopyOfIt) {
    const Delivered& c = GetParam();
    const std::string words = "好的";
    const std::string answer = "收到：" + words;
    const std::string more = "还有一句";
    const std::string otherDeviceKey = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    auto& users = sandbox->userServer();
    // The member's messages of exactly these words the server kept.
    auto kept = [&] {
        std::size_t n = 0;
        for (const auto& m : users.history()) {
            if (m.senderID != "10001") continue;
            const auto content = standin::readContent(m.type, m.content);
            if (content && content->text == words) ++n;
        }
        return n;
    };
    // The member's other device, signed in before the chat. The sandbox keeps one session per
    // member; here it lets the other device's session go on beside the chat's, so that the same
    // words come to the server from elsewhere while the chat is connected (the server delivers
    // to a member's newest connection, which is then the chat's).
    std::unique_ptr<standin::StandInPeerClient> otherDevice;
    if (c.otherDevice) {
        users.setOneSessionPerMember(false);
        users.acceptUserKey(otherDeviceKey, "10001");
        otherDevice = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        ASSERT_TRUE(otherDevice->logIn(users.port(), otherDeviceKey));
    }
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    auto shownWith = [&](const std::string& text) {
        const auto texts = shownTexts(*screen);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    };
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    if (c.saidBefore) {
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(waitFor([&] { return kept() == 1 && shownWith(answer) == 1; }));
        ASSERT_EQ(shownWith(words), 1u);
        ASSERT_EQ(screen->chatContentTextField()->text(), "");
    }
    if (c.otherDevice) {
        ASSERT_TRUE(otherDevice->sendGroupMessage("501", 0, standin::textContent(words)));
        bool accepted = false;
        while (auto packet = otherDevice->readPacket(5)) {
            if (packet->command == vocen::cmd::U2C_RESP_GROUP_SENDMSG) {
                accepted = true;
                break;
            }
        }
        ASSERT_TRUE(accepted);
        // The member's own words from elsewhere do not come to the chat live; lina's answer
        // to them does.
        ASSERT_TRUE(waitFor([&] { return shownWith(answer) == 1; }));
        ASSERT_EQ(shownWith(words), 0u);
        ASSERT_EQ(kept(), 1u);
    }
    const std::size_t keptBefore = kept();

    if (c.otherDevice) {
        // The connection goes under the text: nothing keeps it.
        users.setDropConnectionOnMessage(true);
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(waitFor([&] { return bannerText() == kSendFailedText; }));
        users.setDropConnectionOnMessage(false);
        EXPECT_EQ(kept(), keptBefore);
    } else {
        users.holdAnswers(vocen::cmd::C2U_REQ_GROUP_SENDMSG);
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), words));
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(waitFor([&] { return kept() == keptBefore + 1; }));
        EXPECT_EQ(screen->chatContentTextField()->text(), "");
        // The login that follows the lost connection waits on the servers too, until they go
        // on.
        users.holdAnswers(vocen::cmd::C2U_REQ_LOGIN);
        advanceUntil([&] { return bannerText() == kSendFailedText; }, 40,
                     {vocen::cmd::C2U_REQ_GROUP_SENDMSG, vocen::cmd::C2U_REQ_LOGIN});
        ASSERT_EQ(bannerText(), kSendFailedText);
        users.stopHolding(vocen::cmd::C2U_REQ_GROUP_SENDMSG);
    }
    EXPECT_EQ(shownWith(words), c.saidBefore ? 1u : 0u);
    EXPECT_EQ(screen->chatContentTextField()->text(), words);
    if (c.changed) {
        ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), more));
        ASSERT_EQ(screen->chatContentTextField()->text(), words + more);
    }

    // The servers go on: the chat comes back by itself, and the history fetched then holds the
    // words once for each time the server took them.
    if (!c.otherDevice) {
        ASSERT_TRUE(waitFor([&] { return users.heldCount() >= 2; }));
        users.stopHolding(vocen::cmd::C2U_REQ_LOGIN);
        users.releaseHeld();
    }
    advanceUntil([] { return chatLoggedIn(); }, 30);
    ASSERT_TRUE(chatLoggedIn());
    const std::size_t copies = kept();
    ASSERT_EQ(copies, c.saidBefore ? 2u : 1u);
    ASSERT_TRUE(waitFor([&] { return shownWith(words) == copies; }));
    ui.settle(0.5);
    EXPECT_EQ(shownWith(words), copies);
    EXPECT_TRUE(ui.findByText(words, screen->msgListView()));
    if (c.changed) {
        EXPECT_EQ(screen->chatContentTextField()->text(), words + more);
        return;
    }
    if (c.otherDevice) {
        // The text never went: it waits in the field, and the return key sends it.
        EXPECT_EQ(screen->chatContentTextField()->text(), words);
        ASSERT_TRUE(ui.tap(screen->chatContentTextField()));
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(
            waitFor([&] { return kept() == copies + 1 && shownWith(words) == copies + 1; }));
        EXPECT_EQ(screen->chatContentTextField()->text(), "");
        return;
    }
    EXPECT_EQ(screen->chatContentTextField()->text(), "");

    // The return key has nothing to send: the server keeps the text once.
    ASSERT_TRUE(ui.tap(screen->chatContentTextField()));
    ASSERT_TRUE(ui.pressReturn());
    passSeconds(3);
    EXPECT_EQ(kept(), copies);
    EXPECT_EQ(shownWith(words), copies);
}

INSTANTIATE_TEST_SUITE_P(
    Field, DeliveredAfterAllTest,
    ::testing::Values(Delivered{"AsPutBack", false, false, false},
                      Delivered{"ChangedByTheMember", false, false, true},
                      Delivered{"AfterTheSameWordsSaidBefore", true, false, false},
                      Delivered{"NeverWentAfterTheSameWordsFromAnotherDevice", false, true, false}),
    [](const ::testing::TestParamInfo<Delivered>& info) { return std::string(info.param.name); });

// A text the kit refuses before it goes (popSendFailed, which the return key runs then) is told
// with the failed-send banner, and the chat signs in again: one new login, after which the chat
// is connected and titled as before.
TEST_F(AppChatReconnectTest, ATextTheKitRefusesAtOnceIsToldAndTheChatSignsInAgain) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const std::size_t logins = sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN);

    screen->popSendFailed();
    EXPECT_EQ(bannerText(), kSendFailedText);
    ASSERT_TRUE(waitFor([&] {
        return sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN) == logins + 1 &&
               chatLoggedIn();
    }));
    EXPECT_TRUE(waitFor([&] { return screen->title() == kMembersGroupName; }));
    passSeconds(30);
    EXPECT_TRUE(chatLoggedIn());
    EXPECT_EQ(sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN), logins + 1);
}

}  // namespace
