#include <atomic>
#include <optional>
#include <thread>

#include "VocenSessionFixture.h"
#include "platform/uikit/UIApplication.h"
#include "platform/xml/PropertyList.h"

namespace vocentest {
namespace {

using vocen::VocenMFoundation;
using vocen::VocenMWelcom;
namespace cmd = vocen::cmd;

class VocenSessionTest : public VocenSessionFixture {};

TEST_F(VocenSessionTest, FullLoginChainGoesPlainThenEnciphersBodies) {
    const double start = platform::Clock::now();
    ASSERT_TRUE(logIn());

    // The steps, in order, each reported once.
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_loginsvconnected", "resp_l_login",
                                                       "resp_m_usersvconnected", "resp_u_login"}));

    // The login server got one plain request with the kit's values.
    auto logins = loginServer.received(cmd::C2L_REQ_LOGIN);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].flag, 0);
    auto request = standin::readLoginRequest(logins[0].body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->version, "3000");
    EXPECT_EQ(request->loginKind, 1);
    EXPECT_EQ(request->userID, "alice");
    EXPECT_EQ(request->password, "");
    EXPECT_EQ(request->appKey, config.appKey);
    EXPECT_EQ(request->clientDesc, "ios client 2.3");

    // The user server got the user key from the login answer, plain.
    const std::string key = loginServer.lastUserKey();
    auto userLogins = userServer.received(cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(userLogins.size(), 1u);
    EXPECT_EQ(userLogins[0].flag, 0);
    auto userRequest = standin::readUserLoginRequest(userLogins[0].body);
    ASSERT_TRUE(userRequest);
    EXPECT_EQ(userRequest->terminalName, "iOS");
    EXPECT_EQ(std::string(userRequest->key.begin(), userRequest->key.end()), key);
    EXPECT_EQ(userLogins[0].userID, "");  // not known before this very request

    // What the session kept.
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServer);
    EXPECT_EQ(session->userkey(), key);
    EXPECT_EQ(session->userserver(), "127.0.0.1");
    EXPECT_EQ(session->userport(), userServer.port());
    EXPECT_EQ(portalURL, "http://127.0.0.1:8001/AppPortlet/");
    ASSERT_TRUE(session->getEncryKey());
    EXPECT_EQ(*session->getEncryKey(), derivedKey(config, key));
    EXPECT_EQ(loginServer.peerClosedCount() + loginServer.connectionCount(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return loginServer.connectionCount() == 0; }));

    // The user's settings file names the user and holds no password.
    auto config =
        platform::PropertyList::readFile((home.root() / "Documents" / "usercfg.plist").string());
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["userID"].stringValue(), "alice");
    ASSERT_TRUE((*config)["userPwd"].isString());
    EXPECT_EQ((*config)["userPwd"].stringValue(), "");

    // From now on bodies are enciphered both ways: a message goes out flagged and the server
    // reads it with the key it derived on its own; its answer comes back to the module.
    EXPECT_EQ(VocenMFoundation::defaultMFd()->mwFdNetworkSend(shortMessage("bob", "hi there"),
                                                              cmd::C2U_REQ_SHORT_MSG),
              1);
    ASSERT_TRUE(pumpUntil([&] { return singleChat->count(cmd::U2C_RESP_SHORT_MSG) == 1; }));
    auto messages = userServer.received(cmd::C2U_REQ_SHORT_MSG);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].flag, 1);
    EXPECT_EQ(messages[0].userID, "alice");
    auto message = standin::readShortMessageRequest(messages[0].body);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->peerID, "bob");
    EXPECT_EQ(std::string(message->content.begin(), message->content.end()), "hi there");
    EXPECT_EQ(singleChat->packets[0].body, (platform::Bytes{0, 0}));  // empty tag, result 0
    EXPECT_EQ(userServer.errors(), std::vector<std::string>{});
    EXPECT_EQ(platform::Clock::now(), start);  // no time had to pass
}

TEST_F(VocenSessionTest, KeepAliveGoesOutAtOnceThenEveryNinetySeconds) {
    ASSERT_TRUE(logIn());
    const double loggedIn = platform::Clock::now();
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) == 1; }));

    advance(89.9);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.count(cmd::C2U_NOTIFY_ONLINE), 1u);
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) == 2; }));
    advance(90);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) == 3; }));

    auto alive = userServer.received(cmd::C2U_NOTIFY_ONLINE);
    std::vector<double> times;
    for (const auto& a : alive) times.push_back(a.time - loggedIn);
    EXPECT_EQ(times, (std::vector<double>{0, 90, 180}));
    // The first one leaves as the login answer is handled, before the cipher is switched on;
    // the later ones are one enciphered block of padding (13 bytes on the wire).
    EXPECT_EQ(alive[0].flag, 0);
    EXPECT_EQ(alive[0].wireBodySize, 0u);
    for (std::size_t i = 1; i < alive.size(); ++i) {
        EXPECT_EQ(alive[i].flag, 1);
        EXPECT_EQ(alive[i].wireBodySize, 8u);
        EXPECT_TRUE(alive[i].body.empty());
    }

    // A second successful login answer restarts the keep-alive instead of adding a timer.
    userServer.push(*userServer.connectionOf("alice"), cmd::U2C_RESP_LOGIN,
                    standin::resultAnswerBody(0));
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) == 4; }));
    advance(90);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) == 5; }));
    advance(89);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.count(cmd::C2U_NOTIFY_ONLINE), 5u);
}

TEST_F(VocenSessionTest, AnswerWithheldPastTwentySecondsResetsTheTransport) {
    ASSERT_TRUE(logIn());
    auto hub = VocenMFoundation::defaultMFd();
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    // Sent a little after the hub's scans began, so the scan cadence shows in when it is noticed.
    advance(1);
    const double sent = platform::Clock::now();
    EXPECT_EQ(hub->mwFdNetworkSend(shortMessage("bob", "one"), cmd::C2U_REQ_SHORT_MSG), 1);
    EXPECT_EQ(hub->mwFdNetworkSend(shortMessage("bob", "two"), cmd::C2U_REQ_SHORT_MSG),
              VocenMFoundation::kQueued);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    advance(19.9);
    EXPECT_EQ(postedCount("resp_yelm_userServerdisconnect"), 0u);
    advance(10);
    ASSERT_EQ(postedCount("resp_yelm_userServerdisconnect"), 1u);
    const double noticed = lastPosted("resp_yelm_userServerdisconnect")->time;
    EXPECT_GE(noticed - sent, 20);
    EXPECT_LE(noticed - sent, 23);

    // The connection is closed, the queued request discarded, the hub replaced.
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    EXPECT_EQ(VocenMFoundation::existingMFd(), nullptr);
    EXPECT_EQ(hub->queuedCount(cmd::C2U_REQ_SHORT_MSG), 0u);
    EXPECT_TRUE(hub->timeoutPak().empty());
    EXPECT_TRUE(hub->isTimeout());
    auto fresh = VocenMFoundation::defaultMFd();
    EXPECT_NE(fresh, hub);
    EXPECT_FALSE(fresh->isTimeout());
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_SHORT_MSG), 1u);
    // Told once, through the time-out road alone; the session marks the user server lost and
    // stops enciphering.
    EXPECT_EQ(postedCount("resp_yelm_userServerdisconnect"), 1u);
    EXPECT_EQ(postedCount("resp_m_usersvconnected_er"), 0u);
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServerLost);
    EXPECT_FALSE(session->getEncryKey());
    EXPECT_EQ(singleChat->resigned, 1);
    EXPECT_EQ(chatRoom->resigned, 1);

    // The late answer finds nobody.
    userServer.releaseHeld();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(singleChat->count(cmd::U2C_RESP_SHORT_MSG), 0u);
}

TEST_F(VocenSessionTest, SecondRequestOfACommandWaitsForTheFirstAnswer) {
    ASSERT_TRUE(logIn());
    auto hub = VocenMFoundation::defaultMFd();
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    EXPECT_EQ(hub->mwFdNetworkSend(shortMessage("bob", "first"), cmd::C2U_REQ_SHORT_MSG), 1);
    EXPECT_EQ(hub->mwFdNetworkSend(shortMessage("bob", "second"), cmd::C2U_REQ_SHORT_MSG), -1);
    EXPECT_EQ(hub->queuedCount(cmd::C2U_REQ_SHORT_MSG), 1u);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    // A delivered message in between is not an answer: the queue stays.
    standin::StandInShortMessage delivery{"carol", 0, 1700000000, {'y', 'o'}};
    userServer.push(*userServer.connectionOf("alice"), cmd::U2C_NOTIFY_SHORT_MSG,
                    standin::shortMessageNotifyBody(delivery));
    ASSERT_TRUE(pumpUntil([&] { return singleChat->count(cmd::U2C_NOTIFY_SHORT_MSG) == 1; }));
    EXPECT_EQ(hub->queuedCount(cmd::C2U_REQ_SHORT_MSG), 1u);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_SHORT_MSG), 1u);

    // The first answer lets the second request go.
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_SHORT_MSG) == 2; }));
    EXPECT_EQ(hub->queuedCount(cmd::C2U_REQ_SHORT_MSG), 0u);
    ASSERT_TRUE(hub->mwFdTimeoutGet(cmd::U2C_RESP_SHORT_MSG));
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return singleChat->count(cmd::U2C_RESP_SHORT_MSG) == 2; }));
    EXPECT_FALSE(hub->mwFdTimeoutGet(cmd::U2C_RESP_SHORT_MSG));
    auto sentToServer = userServer.received(cmd::C2U_REQ_SHORT_MSG);
    EXPECT_EQ(standin::readShortMessageRequest(sentToServer[0].body)->content,
              (platform::Bytes{'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(standin::readShortMessageRequest(sentToServer[1].body)->content,
              (platform::Bytes{'s', 'e', 'c', 'o', 'n', 'd'}));

    // Logout and keep-alive are not tracked: a second logout does not wait for the first.
    vocen::msg_head logout{0, 0, cmd::C2U_REQ_LOGOUT};
    EXPECT_EQ(session->logoutUserServer(&logout), 1);
    EXPECT_EQ(session->logoutUserServer(&logout), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_LOGOUT) == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_logout") == 2; }));
    EXPECT_EQ(userServer.received(cmd::C2U_REQ_LOGOUT)[0].wireBodySize, 8u);
}

TEST_F(VocenSessionTest, WorkFromOtherThreadsIsDoneOnTheKitThread) {
    ASSERT_TRUE(logIn());
    auto hub = VocenMFoundation::defaultMFd();
    // The answer is held so that the tracking entry is still there when the worker returns.
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    std::atomic<int> result{0};
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        result = hub->mwFdNetworkSend(shortMessage("bob", "from a worker"), cmd::C2U_REQ_SHORT_MSG);
        sent = true;
    });
    // The worker's send waits for the main run loop, which only this thread runs.
    ASSERT_TRUE(pumpUntil([&] { return sent.load(); }));
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(hub->mwFdTimeoutGet(cmd::U2C_RESP_SHORT_MSG));
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_SHORT_MSG) == 1; }));
    auto message =
        standin::readShortMessageRequest(userServer.received(cmd::C2U_REQ_SHORT_MSG)[0].body);
    ASSERT_TRUE(message);
    EXPECT_EQ(std::string(message->content.begin(), message->content.end()), "from a worker");
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return !hub->mwFdTimeoutGet(cmd::U2C_RESP_SHORT_MSG); }));

    // A close from another thread is handed over, not done there.
    std::thread closer([&] { hub->mwFdNetworkClose(); });
    closer.join();
    EXPECT_TRUE(hub->mwFdNetworkGetVocenState());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(hub->mwFdNetworkGetVocenState());
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
}

TEST_F(VocenSessionTest, BackgroundCloseAfterTheGracePeriodAndResume) {
    ASSERT_TRUE(logIn());
    const std::string key = session->userkey();

    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(0.9);
    EXPECT_EQ(userServer.peerClosedCount(), 0u);
    EXPECT_TRUE(session->isKeepAliveRunning());
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    EXPECT_FALSE(session->isKeepAliveRunning());
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServer);  // quieted, not lost
    EXPECT_EQ(singleChat->resigned, 1);
    const std::size_t aliveBefore = userServer.count(cmd::C2U_NOTIFY_ONLINE);
    advance(200);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.count(cmd::C2U_NOTIFY_ONLINE), aliveBefore);

    // Back in the foreground: the kept login record goes to the user server again.
    appActive = true;
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(session->server(), VocenMWelcom::kRecovering);
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") == 1; }));
    EXPECT_EQ(postedNames(),
              (std::vector<std::string>{"resp_m_recoveringnetwork", "resp_u_login"}));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServer);
    auto userLogins = userServer.received(cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(userLogins.size(), 2u);
    EXPECT_EQ(userLogins[1].flag, 0);  // the cipher went off with the connection
    EXPECT_EQ(userLogins[1].body, userLogins[0].body);
    EXPECT_TRUE(session->isKeepAliveRunning());
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_NOTIFY_ONLINE) > aliveBefore; }));
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u);  // never the login server again
}

TEST_F(VocenSessionTest, WithoutAHookTheBackgroundCloseAsksTheApplicationObject) {
    // The application object, not a hook, says whether the app is in the foreground.
    struct ResetApplication {
        ~ResetApplication() { platform::ui::UIApplication::resetForTesting(); }
    } resetApplication;
    auto& app = platform::ui::UIApplication::sharedApplication();
    vocen::VocenSessionHooks hooks = session->hooks();
    hooks.isApplicationActive = nullptr;
    session->setHooks(hooks);
    app.becomeActive();
    ASSERT_TRUE(logIn());

    app.enterBackground();
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    EXPECT_FALSE(session->isKeepAliveRunning());
    // Closed while in the background: quieted, not lost.
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServer);
    EXPECT_EQ(singleChat->resigned, 1);

    // In the foreground again the session logs in to the user server anew.
    app.enterForeground();
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(resumed, 1);
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") == 1; }));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);

    // A connection that breaks while the application is active and logged in is a lost one.
    drive = false;
    posted.clear();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_m_usersvconnected_er") > 0; }));
    EXPECT_EQ(session->server(), VocenMWelcom::kUserServerLost);
}

TEST_F(VocenSessionTest, LoginAnswerEndingBeforeThePortalURLIsASuccessWithoutOne) {
    const std::string fullURL = "http://127.0.0.1:8001/AppPortlet/";
    struct Case {
        const char* what;
        std::optional<std::size_t> cut;  // body bytes of the answer
        bool success;
        std::string portal;
    };
    // Body: result 1, address 16, port 2, user key 32, then the portal URL's length and text.
    const Case cases[] = {
        {"whole", std::nullopt, true, fullURL},
        {"cut inside the portal URL", 60, true, ""},
        {"cut after the portal URL's length", 52, true, ""},
        {"cut right before the portal URL", 51, true, ""},
        {"cut inside the user key", 50, false, ""},
        {"cut inside the port", 18, false, ""},
        {"cut after the result", 1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        portalURL = "(not set)";
        loginServer.setAnswerBodyCut(c.cut);
        state = 1;
        session->connectLoginServer();
        ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_l_login") == 1; }));
        EXPECT_EQ(lastPosted("resp_l_login")->result == 0, c.success);
        if (c.success) {
            EXPECT_EQ(portalURL, c.portal);
            EXPECT_EQ(session->userkey(), loginServer.lastUserKey());
            ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") == 1; }));
            EXPECT_EQ(state, 2);
        } else {
            EXPECT_EQ(session->server(), VocenMWelcom::kNone);
            EXPECT_EQ(portalURL, "(not set)");
            EXPECT_EQ(session->userkey(), "");
        }
        session->clear();
        platform::RunLoop::main().runUntilIdle();
    }
}

TEST_F(VocenSessionTest, AUserKeyTooShortForTheSessionKeyLeavesBodiesPlain) {
    // The answer's key field holds ten characters and then zeros: there are not 24 key bytes
    // to mix with the constant.
    const std::string text = "0123456789";
    loginServer.setNextUserKey(text + std::string(32 - text.size(), '\0'));
    ASSERT_TRUE(logIn());
    EXPECT_EQ(session->userkey(), text);
    EXPECT_FALSE(session->getEncryKey());

    // A whole key the next time: the cipher comes on.
    session->clear();
    platform::RunLoop::main().runUntilIdle();
    posted.clear();
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(session->getEncryKey());
    EXPECT_EQ(*session->getEncryKey(), derivedKey(config, loginServer.lastUserKey()));
}

TEST_F(VocenSessionTest, ReturningWithinTheGracePeriodKeepsTheConnection) {
    ASSERT_TRUE(logIn());
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(0.5);
    appActive = true;
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"vocen_login_succeed"}));
    advance(5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.peerClosedCount(), 0u);
    EXPECT_TRUE(session->isKeepAliveRunning());
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(singleChat->resigned, 0);
}

TEST_F(VocenSessionTest, LeavingAgainSoonAfterComingBackClosesAtTheFirstLeavesStep) {
    ASSERT_TRUE(logIn());
    auto leave = [&] {
        appActive = false;
        session->willResignActive();
        platform::dispatch::waitForGlobalQueues();
        platform::RunLoop::main().runUntilIdle();
    };
    leave();
    advance(0.5);
    appActive = true;
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"vocen_login_succeed"}));
    advance(0.2);
    leave();
    // A second after the first leave, the application is away: that step closes.
    advance(0.3);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    EXPECT_FALSE(session->isKeepAliveRunning());
    EXPECT_EQ(singleChat->resigned, 1);

    // Back before the second leave's step: the session comes back to the user server.
    advance(0.2);
    appActive = true;
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(resumed, 1);
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") == 1; }));
    EXPECT_EQ(state, 2);
    // The second leave's step finds the application in the foreground and leaves it be.
    advance(1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.peerClosedCount(), 1u);
    EXPECT_EQ(singleChat->resigned, 1);
    EXPECT_TRUE(session->isKeepAliveRunning());
}

TEST_F(VocenSessionTest, ResumingWithoutNetworkReportsTheFailureTwice) {
    ASSERT_TRUE(logIn());
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));

    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    appActive = true;
    posted.clear();
    session->didBecomeActive();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_usersvconnected_er",
                                                       "resp_m_recoveringnetwork_er"}));
}

TEST_F(VocenSessionTest, DroppedConnectionIsReportedOnce) {
    ASSERT_TRUE(logIn());
    posted.clear();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_m_usersvconnected_er") > 0; }));
    advance(60);  // nothing more comes of it, late or otherwise
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_usersvconnected_er"}));
    EXPECT_FALSE(session->isKeepAliveRunning());
    EXPECT_FALSE(session->getEncryKey());
    EXPECT_FALSE(VocenMFoundation::defaultMFd()->mwFdNetworkGetVocenState());
}

TEST_F(VocenSessionTest, UnparsableStreamTakesTheLostConnectionRoad) {
    ASSERT_TRUE(logIn());
    posted.clear();
    // A head announcing a body longer than any packet may carry.
    userServer.sendRaw(*userServer.connectionOf("alice"), {0, 0xfb, 0xff, 0x21, 0x3b});
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_m_usersvconnected_er") > 0; }));
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_usersvconnected_er"}));
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "消息解析失败\n"), logLines.end());
}

TEST_F(VocenSessionTest, RefusalsByEitherServer) {
    struct Case {
        const char* what;
        int loginResult;
        int userResult;
        int phaseAfter;
        bool keyKept;
    };
    const Case cases[] = {
        {"login server refuses", 1, 0, VocenMWelcom::kNone, false},
        {"user server refuses", 0, 1, VocenMWelcom::kUserServer, false},
        {"user server refuses for good", 0, 2, VocenMWelcom::kNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        loginServer.setLoginResult(static_cast<std::uint8_t>(c.loginResult));
        userServer.setLoginResult(static_cast<std::uint8_t>(c.userResult));
        state = 1;
        session->connectLoginServer();
        const char* last = c.loginResult ? "resp_l_login" : "resp_u_login";
        ASSERT_TRUE(pumpUntil([&] { return postedCount(last) == 1; }));
        EXPECT_EQ(lastPosted(last)->result, c.loginResult ? c.loginResult : c.userResult);
        EXPECT_EQ(session->server(), c.phaseAfter);
        EXPECT_EQ(!session->userkey().empty(), c.keyKept);
        EXPECT_FALSE(session->getEncryKey());
        EXPECT_FALSE(session->isKeepAliveRunning());
        if (c.phaseAfter == VocenMWelcom::kNone) {
            // No reconnect can reach the user server any more.
            const std::size_t accepted = userServer.acceptedCount();
            session->connectUserServer();
            platform::RunLoop::main().runUntilIdle();
            EXPECT_EQ(userServer.acceptedCount(), accepted);
            EXPECT_EQ(session->server(), VocenMWelcom::kNone);
        }
        VocenMFoundation::defaultMFd()->mwFdNetworkClose();
    }
}

TEST_F(VocenSessionTest, ConnectionsThatFailAreReportedAsFailedConnections) {
    // Cannot even start (no address): reported from the loop, after the call has returned.
    session->setConfigServer("");
    config.builtInLoginHost = "";
    session->setConfig(config);
    session->connectLoginServer();
    EXPECT_TRUE(posted.empty());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_loginsvconnected_er"}));

    // Refused by the peer: the same report, through the connection's error.
    posted.clear();
    session->setConfigServer("127.0.0.1");
    const std::uint16_t closedPort = loginServer.port();
    loginServer.stop();
    session->setConfigPort(closedPort);
    session->connectLoginServer();
    ASSERT_TRUE(pumpUntil([&] { return !posted.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_loginsvconnected_er"}));
}

TEST_F(VocenSessionTest, LoginServerAddressFallsBackToTheBuiltInOne) {
    session->setConfigServer("");
    session->setConfigPort(0);
    EXPECT_EQ(session->loginServer(), config.builtInLoginHost);
    EXPECT_EQ(session->loginPort(), 8888);
    session->setConfigPort(-3);
    EXPECT_EQ(session->loginPort(), 8888);
    session->setConfigServer("10.1.2.3");
    session->setConfigPort(9000);
    EXPECT_EQ(session->loginServer(), "10.1.2.3");
    EXPECT_EQ(session->loginPort(), 9000);
}

TEST_F(VocenSessionTest, ClearEndsTheSession) {
    ASSERT_TRUE(logIn());
    auto hub = VocenMFoundation::defaultMFd();
    session->clear();
    EXPECT_EQ(session->server(), VocenMWelcom::kNone);
    EXPECT_TRUE(session->userkey().empty());
    EXPECT_FALSE(session->getEncryKey());
    EXPECT_FALSE(session->isKeepAliveRunning());
    EXPECT_EQ(VocenMFoundation::existingMFd(), nullptr);
    EXPECT_EQ(singleChat->cleared, 1);
    EXPECT_EQ(chatRoom->cleared, 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
}

}  // namespace
}  // namespace vocentest
