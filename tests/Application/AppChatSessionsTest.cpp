// The chat's sessions on the messaging servers.
//
// Logins that back off: a user server that drops every session as soon as it has let it in.
// After the loss of a session that had held, the chat logs in again at once; after that, each
// session is lost right at its login, and the next login waits the kit's growing back-off: the
// server sees one login per step, 5, 10, 15, 20, 25 and 30 s apart, never a burst of them.
//
// One session per member: the member signs in on another device while the program's group chat
// is open. The sandbox logs the program's session out (the kit's forced logout), and the program
// stays out: its chat says it is not connected, the banner tells the member the chat's
// connection is gone, and nothing logs it in again (not the bridge, not the kit, not a text the
// member then tries to send), so the two devices never take the session from each other in
// turn. What is said to the member meanwhile reaches the other device only. The member's own
// next login takes the chat back (and the other device is then the one logged out).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::iChatInstance;

namespace chat_sessions {

constexpr const char* kMembersGroupName = "佩尔玛会员群";
constexpr const char* kNotConnectedTitle = "未连接";

class AppChatSessionsTest : public AppSandboxChatTest {
  protected:
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&statuses);
        AppSandboxChatTest::TearDown();
    }

    // The member signing in on another device: the login server, then the user server with
    // the key it gave.
    std::unique_ptr<standin::StandInPeerClient> signInElsewhere() {
        auto device = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        standin::StandInPeerClient asking(vocen::vocenConfig());
        const auto answer = asking.logInAtLoginServer(sandbox->loginServer().port(), "10001");
        if (!answer || !device->logIn(answer->userPort, answer->userKey)) return nullptr;
        return device;
    }

    // Logins each server has had.
    std::size_t userLogins() const {
        return sandbox->userServer().count(vocen::cmd::C2U_REQ_LOGIN);
    }
    std::size_t loginServerLogins() const {
        return sandbox->loginServer().count(vocen::cmd::C2L_REQ_LOGIN);
    }
    // Group texts the member's sessions brought to the user server (lina, a session of her own,
    // answers each).
    std::size_t membersTexts() const {
        std::size_t n = 0;
        for (const auto& r : sandbox->userServer().received(vocen::cmd::C2U_REQ_GROUP_SENDMSG))
            if (r.userID == "10001") ++n;
        return n;
    }

    // Whether the device is told of a group text with these words within `seconds`, and
    // whether it was told it is logged out meanwhile.
    static bool hears(standin::StandInPeerClient& device, const std::string& words,
                      bool* loggedOut = nullptr, double seconds = 5) {
        while (auto packet = device.readPacket(seconds)) {
            if (packet->command == standin::command::kForceLogout && loggedOut) *loggedOut = true;
            if (packet->command != standin::command::kGroupMessageNotify) continue;
            auto m = standin::readGroupMessageNotify(packet->body);
            if (!m) continue;
            auto content = standin::readContent(m->contentType, m->content);
            if (content && content->text == words) return true;
        }
        return false;
    }

    // Whether the kit waits on its own clock alone: logged in, given up, or its next step
    // scheduled, with no connection being made. Otherwise a login is going through the servers
    // in real time.
    static bool kitWaitsOnItsClock() {
        auto login = vocen::VocenMLogin::sharedInstance();
        const int state = login->state();
        if (state == vocen::VocenMLogin::kLoggingIn ||
            state == vocen::VocenMLogin::kCancelRequested ||
            (state == vocen::VocenMLogin::kReconnecting && !login->isReconnectScheduled()))
            return false;
        auto hub = vocen::VocenMFoundation::existingMFd();
        auto network = hub ? hub->network() : nullptr;
        return !network || (network->curStatus() != vocen::VocenMiChatNetwork::kConnecting &&
                            network->httpRequestCount() == 0);
    }

    // Moves the clock on a second at a time for `seconds`, letting what goes through the servers
    // end (in real time, the clock standing still) before each second; `look` runs after each.
    // While the server drops every session, a session it has let in is about to be dropped:
    // that too is waited for.
    void passSeconds(double seconds, const std::function<void()>& look, bool sessionsDrop) {
        const double start = platform::Clock::now();
        auto& loop = platform::RunLoop::main();
        auto settled = [sessionsDrop] {
            return kitWaitsOnItsClock() &&
                   !(sessionsDrop && vocen::VocenMLogin::sharedInstance()->state() ==
                                         vocen::VocenMLogin::kLoggedIn);
        };
        while (platform::Clock::now() - start < seconds) {
            if (!loop.runUntil(settled, 20)) {
                ADD_FAILURE() << "the chat's logins did not settle within 20 s at "
                              << platform::Clock::now() - start << " s";
                return;
            }
            look();
            loop.advance(1);
        }
    }

    std::vector<int> statuses;
};

TEST_F(AppChatSessionsTest, AgainstAServerThatDropsEverySessionTheChatLogsInOncePerStep) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    // The member's session holds a while; then the server drops it, and every later one as
    // soon as it has let it in.
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);
    auto& users = sandbox->userServer();
    const std::size_t before = users.received(vocen::cmd::C2U_REQ_LOGIN).size();
    users.setDropEverySessionAfterLogin(true);
    const double dropped = platform::Clock::now();
    users.dropAll();

    int notConnecting = 0;
    passSeconds(
        150,
        [&] {
            ui.layout();
            if (screen->title() != "正在连接...") ++notConnecting;
        },
        true);
    const auto all = users.received(vocen::cmd::C2U_REQ_LOGIN);
    std::vector<double> times;
    for (std::size_t i = before; i < all.size(); ++i) times.push_back(all[i].time);
    // At once after the session that had held, then a step apart each: 5, 10, ... 30, 30.
    const std::vector<double> steps = {5, 10, 15, 20, 25, 30, 30};
    ASSERT_EQ(times.size(), steps.size() + 1) << "logins in 150 s";
    EXPECT_LE(times[0] - dropped, 1);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(times[i + 1] - times[i], steps[i], 1) << "login " << i + 2;
    EXPECT_EQ(notConnecting, 0) << "looks at the title that did not read 正在连接...";

    // The server keeps the sessions again: the next step logs the chat in, and it stays.
    users.setDropEverySessionAfterLogin(false);
    passSeconds(35, [] {}, false);
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kLoggedIn);
    EXPECT_EQ(users.received(vocen::cmd::C2U_REQ_LOGIN).size(), all.size() + 1);
    ui.layout();
    EXPECT_EQ(screen->title(), kMembersGroupName);
}

// A server that takes every login and then loses what the member sends on it: it drops the
// connection that brings a text, refuses every text, or reads each and never answers. The
// member tries ten texts in a row, a second apart. Whatever the chat screen does about each
// failed text, the servers see no more than one login per step of the growing back-off (after
// the session that had held: at once, then 5, 10, 15 ... s apart), and when the server takes
// texts again the chat is logged in within a step.
enum class LostTexts { DroppedConnection, Refused, NeverAnswered };

class TextsLostOnEveryLoginTest : public AppChatSessionsTest,
                                  public ::testing::WithParamInterface<LostTexts> {
  protected:
    void loseTexts(bool lose) {
        auto& users = sandbox->userServer();
        switch (GetParam()) {
            case LostTexts::DroppedConnection:
                users.setDropConnectionOnMessage(lose);
                break;
            case LostTexts::Refused:
                users.setGroupResult(lose ? 1 : 0);
                break;
            case LostTexts::NeverAnswered:
                users.setLoseMessages(lose);
                break;
        }
    }

    // Waits (the clock standing) until what the kit has put on the wire has reached the server
    // and the server's doing is known to the kit: the connection's loss noticed, the refusal
    // answered; a text the server never answers only reached it.
    bool serverHasDealtWithTheText(std::size_t textsBefore) {
        auto group = vocen::VocenMGroup::defaultGroup();
        auto& users = sandbox->userServer();
        return platform::RunLoop::main().runUntil(
            [&] {
                // Never answered: a text alone in the kit's list is on the wire; one behind it
                // waits in the kit.
                if (GetParam() == LostTexts::NeverAnswered)
                    return group->pendingCount() != 1 ||
                           users.count(vocen::cmd::C2U_REQ_GROUP_SENDMSG) > textsBefore;
                return group->pendingCount() == 0;
            },
            20);
    }
};

TEST_P(TextsLostOnEveryLoginTest, TenTextsInARowLogInNoMoreThanOncePerStep) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);
    auto& users = sandbox->userServer();
    const std::size_t before = users.received(vocen::cmd::C2U_REQ_LOGIN).size();
    const std::size_t textsBefore = membersTexts();
    loseTexts(true);

    int failuresTold = 0;
    const double firstText = platform::Clock::now();
    for (int i = 0; i < 10; ++i) {
        auto field = screen->chatContentTextField();
        ASSERT_TRUE(ui.clearText(field));
        ASSERT_TRUE(ui.typeText(field, "第" + std::to_string(i + 1) + "条"));
        const std::size_t texts = users.count(vocen::cmd::C2U_REQ_GROUP_SENDMSG);
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(serverHasDealtWithTheText(texts));
        passSeconds(
            1,
            [&] {
                if (bannerText() == iChatInstance::kSendFailedText) ++failuresTold;
            },
            false);
    }
    passSeconds(60, [] {}, false);

    const auto all = users.received(vocen::cmd::C2U_REQ_LOGIN);
    std::vector<double> times;
    for (std::size_t i = before; i < all.size(); ++i) times.push_back(all[i].time);
    EXPECT_GT(membersTexts(), textsBefore);
    switch (GetParam()) {
        case LostTexts::DroppedConnection:
            // The session that had held is lost under the first text: a login at once. Each
            // later one is lost under the next text that goes, and the kit's steps follow.
            EXPECT_GT(failuresTold, 0);
            ASSERT_GE(times.size(), 2u);
            EXPECT_LE(times[0] - firstText, 1);
            break;
        case LostTexts::Refused:
            // Refused texts leave the session as it is: nothing to log in again.
            EXPECT_GT(failuresTold, 0);
            EXPECT_TRUE(times.empty());
            break;
        case LostTexts::NeverAnswered:
            // The unanswered first text ends the session that had held, once, when its answer
            // is 20 s late; the login follows at once.
            ASSERT_EQ(times.size(), 1u);
            EXPECT_LE(times[0] - firstText, 21);
            break;
    }
    // Each login after the first waits at least its step of the back-off.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = std::min(5.0 * static_cast<double>(i), 30.0);
        EXPECT_GE(times[i] - times[i - 1], step - 1) << "login " << i + 1 << " of " << times.size();
    }
    EXPECT_LE(times.size(), 4u) << "logins in 70 s";

    // The server takes texts again: the chat is logged in within the longest step, and a text
    // goes through.
    loseTexts(false);
    passSeconds(35, [] {}, false);
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kLoggedIn);
    ui.layout();
    EXPECT_EQ(screen->title(), kMembersGroupName);
}

INSTANTIATE_TEST_SUITE_P(Servers, TextsLostOnEveryLoginTest,
                         ::testing::Values(LostTexts::DroppedConnection, LostTexts::Refused,
                                           LostTexts::NeverAnswered),
                         [](const ::testing::TestParamInfo<LostTexts>& info) -> std::string {
                             switch (info.param) {
                                 case LostTexts::DroppedConnection:
                                     return "DroppedConnection";
                                 case LostTexts::Refused:
                                     return "Refused";
                                 case LostTexts::NeverAnswered:
                                     return "NeverAnswered";
                             }
                             return "Unknown";
                         });

// The usual case: a session that has held a long while loses its connection under a text. The
// text is told failed and the chat logs in again at once, not a step later; the text sent again
// goes.
TEST_F(AppChatSessionsTest, ATextLostAfterASessionThatHeldLogsInAgainAtOnce) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    platform::RunLoop::main().advance(60);
    auto& users = sandbox->userServer();
    const std::size_t before = users.received(vocen::cmd::C2U_REQ_LOGIN).size();
    users.setDropConnectionOnMessage(true);
    const double sent = platform::Clock::now();
    auto field = screen->chatContentTextField();
    ASSERT_TRUE(ui.typeText(field, "还在吗"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return users.received(vocen::cmd::C2U_REQ_LOGIN).size() > before; }))
        << "no login after the lost text";
    users.setDropConnectionOnMessage(false);
    passSeconds(3, [] {}, false);
    const auto logins = users.received(vocen::cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(logins.size(), before + 1);
    EXPECT_LE(logins.back().time - sent, 1);
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kLoggedIn);
    ui.layout();
    EXPECT_EQ(screen->title(), kMembersGroupName);
    EXPECT_EQ(field->text(), "还在吗");
    const std::size_t texts = membersTexts();
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_TRUE(waitFor([&] { return membersTexts() == texts + 1; }));
}

// A recording that fails (too short) asks the chat to log in again. In a session that holds, the
// chat does so at once: logged out, and in again. While the kit waits the next step of its
// back-off (the server dropping every session as it lets it in), the recording's failure logs
// nothing in: the next login comes at its step.
TEST_F(AppChatSessionsTest, AFailedRecordingLogsInAgainAtOnceOnlyInASessionThatHolds) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    platform::RunLoop::main().advance(60);
    auto& users = sandbox->userServer();
    auto bridge = iChatInstance::instance();
    std::size_t logins = users.received(vocen::cmd::C2U_REQ_LOGIN).size();
    const std::size_t logouts = users.received(vocen::cmd::C2U_REQ_LOGOUT).size();

    // A session that holds: out and in again at once.
    bridge->onRecordError(0);
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("ICchatRecordFail"));
    ASSERT_TRUE(waitFor([&] { return users.received(vocen::cmd::C2U_REQ_LOGIN).size() > logins; }));
    EXPECT_EQ(users.received(vocen::cmd::C2U_REQ_LOGOUT).size(), logouts + 1);
    ASSERT_TRUE(waitFor([] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession);

    // Every session dropped as it is let in: after the one that held, a login at once, then the
    // kit waits 5 s. Recordings failing meanwhile, each second, log nothing in before the step.
    users.setDropEverySessionAfterLogin(true);
    logins = users.received(vocen::cmd::C2U_REQ_LOGIN).size();
    users.dropAll();
    passSeconds(1, [] {}, true);
    ASSERT_EQ(users.received(vocen::cmd::C2U_REQ_LOGIN).size(), logins + 1);
    const double first = users.received(vocen::cmd::C2U_REQ_LOGIN).back().time;
    while (users.received(vocen::cmd::C2U_REQ_LOGIN).size() == logins + 1 &&
           platform::Clock::now() - first < 8) {
        bridge->onRecordError(0);
        passSeconds(1, [] {}, true);
    }
    const auto all = users.received(vocen::cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(all.size(), logins + 2);
    EXPECT_NEAR(all.back().time - first, 5, 1);
}

TEST_F(AppChatSessionsTest, SigningInOnAnotherDeviceLogsTheProgramOutAndItStaysOut) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(501, kMembersGroupName);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    ASSERT_EQ(screen->title(), kMembersGroupName);
    platform::NotificationCenter::defaultCenter().addObserver(
        &statuses, iChatInstance::kNetworkStatusNotification, nullptr,
        [this](const platform::Notification& n) {
            statuses.push_back(static_cast<int>(n.userInfo["status"].intValue()));
        });
    const std::size_t programClosed = sandbox->userServer().peerClosedCount();

    auto device = signInElsewhere();
    ASSERT_TRUE(device);
    auto bridge = iChatInstance::instance();
    // Told, and out: the chat is not connected, and says so.
    ASSERT_TRUE(waitFor([&] { return bridge->isLoggedOutElsewhere(); }));
    EXPECT_EQ(sandbox->userServer().displacedCount(), 1u);
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kIdle);
    EXPECT_TRUE(waitFor([&] { return screen->title() == kNotConnectedTitle; }));
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("ICchatLogoutFail"));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), iChatInstance::NetworkStatusNotConnected);
    EXPECT_EQ(application::AppManager::instance().connectionStatus(), 0);
    // Its connection is closed: no deaf session is left on the server.
    EXPECT_TRUE(waitFor(
        [&] { return sandbox->userServer().peerClosedCount() == programClosed + 1; }));
    const std::size_t users = userLogins(), logins = loginServerLogins();

    // What is said to the member now reaches the other device: lina answers its text there.
    ASSERT_TRUE(device->sendGroupMessage("501", 0, standin::textContent("在另一台设备上")));
    bool deviceLoggedOut = false;
    EXPECT_TRUE(hears(*device, "收到：在另一台设备上", &deviceLoggedOut));
    ui.settle(0.5);
    EXPECT_EQ(screen->allMessages().size(), 3u);

    // A text the member tries in the program (once the banner has gone) is told failed and
    // signs nothing in.
    ui.settle(5);
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "还在吗"));
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_TRUE(waitFor([&] { return bannerText() == iChatInstance::kSendFailedText; }))
        << bannerText();

    // Past the longest step of every reconnection, several times over: no login of any kind,
    // the other device keeps its session, and the chat still says it is not connected.
    for (int i = 0; i < 12; ++i) {
        platform::RunLoop::main().advance(10);
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    }
    EXPECT_EQ(userLogins(), users);
    EXPECT_EQ(loginServerLogins(), logins);
    EXPECT_EQ(sandbox->userServer().displacedCount(), 1u);
    while (auto packet = device->readPacket(0.2))
        if (packet->command == standin::command::kForceLogout) deviceLoggedOut = true;
    EXPECT_FALSE(deviceLoggedOut);
    EXPECT_EQ(screen->title(), kNotConnectedTitle);
    EXPECT_TRUE(bridge->isLoggedOutElsewhere());

    // The member logs in again in the program: the chat is back, and now the other device is
    // the one logged out.
    bridge->dologin("10001");
    ASSERT_TRUE(waitFor([&] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    EXPECT_FALSE(bridge->isLoggedOutElsewhere());
    EXPECT_FALSE(bridge->isLoginRefused());
    EXPECT_EQ(sandbox->userServer().displacedCount(), 2u);
    bool told = false;
    for (auto packet = device->readPacket(5); packet; packet = device->readPacket(1))
        if (packet->command == standin::command::kForceLogout) told = true;
    EXPECT_TRUE(told);
    EXPECT_TRUE(waitFor([&] { return screen->title() == kMembersGroupName; }));
}

// The sandbox's user server itself: a second login of the member logs his first session out
// (15100). From then on nothing reaches the first session, and what it still sends acts for
// nobody: refused, kept by no one, answered by no one. The newer session is the member's.
TEST_F(AppChatSessionsTest, TheSandboxLogsAMembersEarlierSessionOutAndItActsForNobody) {
    auto first = signInElsewhere();
    ASSERT_TRUE(first);
    auto second = signInElsewhere();
    ASSERT_TRUE(second);
    bool told = false;
    for (auto p = first->readPacket(5); p && !told; p = first->readPacket(0.5))
        told = p->command == standin::command::kForceLogout;
    EXPECT_TRUE(told);
    EXPECT_EQ(sandbox->userServer().displacedCount(), 1u);
    const std::size_t kept = sandbox->userServer().history().size();

    // A letter to lina from the earlier session.
    ASSERT_TRUE(first->sendShortMessage("10002", 0, standin::textContent("旧会话")));
    std::optional<std::uint8_t> result;
    while (auto p = first->readPacket(5)) {
        if (p->command != standin::command::kShortMessageAnswer) continue;
        if (!p->body.empty()) result = p->body.back();
        break;
    }
    EXPECT_EQ(result, std::optional<std::uint8_t>(1));
    EXPECT_EQ(sandbox->userServer().history().size(), kept);

    // The newer session is answered, and the earlier one hears nothing of it.
    ASSERT_TRUE(second->sendGroupMessage("501", 0, standin::textContent("新会话")));
    EXPECT_TRUE(hears(*second, "收到：新会话"));
    EXPECT_FALSE(hears(*second, "收到：旧会话", nullptr, 0.5));
    EXPECT_FALSE(hears(*first, "收到：新会话", nullptr, 1));
}

}  // namespace chat_sessions
