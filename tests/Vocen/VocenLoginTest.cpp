// The login state machine against the stand-in login and user servers: the whole chain, the
// refusals, cancel, logout, a forced logout, lost connections with automatic reconnection on
// the manual clock, and connect and answer time-outs.

#include <filesystem>
#include <mutex>
#include <string_view>

#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/VocenLog.h"
#include "VocenSessionFixture.h"
#include "testing/UnansweredListener.h"

namespace vocentest {
namespace {

using vocen::VocenMFoundation;
using vocen::VocenMLogin;
using vocen::VocenMWelcom;
namespace cmd = vocen::cmd;

class VocenLoginTest : public VocenSessionFixture {
  protected:
    // One outcome as a listener saw it: the state it read while being told, and the code.
    struct Outcome {
        std::string name;
        int code = -1;
        int stateSeen = 0;
        double time = 0;
        bool isRelogin = false;
        bool hasRelogin = false;

        bool operator==(const Outcome& o) const {
            return name == o.name && code == o.code && stateSeen == o.stateSeen;
        }
    };

    void SetUp() override {
        VocenSessionFixture::SetUp();
        drive = false;  // the state machine drives the chain now
        login = VocenMLogin::sharedInstance();
        for (const char* name : {VocenMLogin::kLoginSucceed, VocenMLogin::kLoginFailed,
                                 VocenMLogin::kLostConnection, VocenMLogin::kLoginCanceled}) {
            platform::NotificationCenter::defaultCenter().addObserver(
                &outcomes, name, nullptr, [this](const platform::Notification& n) {
                    Outcome o{n.name, -1, login->state(), platform::Clock::now()};
                    if (n.userInfo.isDictionary() &&
                        !n.userInfo[VocenMLogin::kErrorCodeKey].isNil())
                        o.code =
                            static_cast<int>(n.userInfo[VocenMLogin::kErrorCodeKey].intValue());
                    if (n.userInfo.isDictionary() &&
                        !n.userInfo[VocenMLogin::kIsReloginKey].isNil()) {
                        o.hasRelogin = true;
                        o.isRelogin = n.userInfo[VocenMLogin::kIsReloginKey].boolValue();
                    }
                    outcomes.push_back(o);
                    if (onOutcome) onOutcome(o);
                });
        }
    }

    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&outcomes);
        VocenMLogin::resetDefault();
        login.reset();
        vocen::VocenMSystemMsg::resetDefault();
        VocenSessionFixture::TearDown();
    }

    static Outcome failed(int code, int state = VocenMLogin::kIdle) {
        return {VocenMLogin::kLoginFailed, code, state};
    }
    static Outcome lost(int code, int state = VocenMLogin::kIdle) {
        return {VocenMLogin::kLostConnection, code, state};
    }
    static Outcome succeeded() { return {VocenMLogin::kLoginSucceed, -1, VocenMLogin::kLoggedIn}; }
    static Outcome canceled() { return {VocenMLogin::kLoginCanceled, -1, VocenMLogin::kIdle}; }

    bool loginAndWait(const std::string& user = "alice") {
        const std::size_t before = outcomes.size();
        login->loginWithUserID(user);
        return pumpUntil([&] { return outcomes.size() > before; }) &&
               login->state() == VocenMLogin::kLoggedIn;
    }

    // Moves the clock to just before a moment and then onto it, checking that nothing new is
    // told before it and that one more outcome is told at it.
    void crossAndExpectOutcome(double seconds) {
        const std::size_t before = outcomes.size();
        advance(seconds - 0.1);
        platform::RunLoop::main().runUntilIdle();
        ASSERT_EQ(outcomes.size(), before) << "told early, before " << seconds << " s";
        advance(0.1);
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() > before; }));
    }

    std::shared_ptr<VocenMLogin> login;
    std::vector<Outcome> outcomes;
    std::function<void(const Outcome&)> onOutcome;
};

TEST_F(VocenLoginTest, WholeChainFromIdleToLoggedIn) {
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    login->setIsRelogin(false);
    login->loginWithUserID("alice");
    EXPECT_EQ(login->state(), VocenMLogin::kLoggingIn);
    EXPECT_EQ(session->server(), VocenMWelcom::kLoginServer);
    // A second login while one is under way is ignored.
    login->loginWithUserID("mallory");

    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
    EXPECT_TRUE(outcomes[0].hasRelogin);
    EXPECT_FALSE(outcomes[0].isRelogin);
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_EQ(login->userID(), "alice");
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"resp_m_loginsvconnected", "resp_l_login",
                                                       "resp_m_usersvconnected", "resp_u_login",
                                                       VocenMLogin::kLoginSucceed}));

    // What went over the wire: one login request with the kit's values, then the user-server
    // login with the key the login server handed out.
    auto logins = loginServer.received(cmd::C2L_REQ_LOGIN);
    ASSERT_EQ(logins.size(), 1u);
    auto request = standin::readLoginRequest(logins[0].body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->userID, "alice");
    EXPECT_EQ(request->password, "");
    EXPECT_EQ(request->appKey, config.appKey);
    EXPECT_EQ(request->clientDesc, "ios client 2.3");
    auto userLogins = userServer.received(cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(userLogins.size(), 1u);
    auto userRequest = standin::readUserLoginRequest(userLogins[0].body);
    ASSERT_TRUE(userRequest);
    EXPECT_EQ(std::string(userRequest->key.begin(), userRequest->key.end()),
              loginServer.lastUserKey());
    EXPECT_EQ(userRequest->terminalName, "iOS");
    EXPECT_TRUE(pumpUntil([&] { return loginServer.connectionCount() == 0; }));

    // The session reads the login's state and user ID through the hooks the machine installed.
    EXPECT_EQ(session->loginUserID(), "alice");
    EXPECT_TRUE(session->getEncryKey());
    EXPECT_EQ(login->reconnectTimes(), 0);

    // Logged in, a new login is ignored too.
    login->loginWithUserID("bob");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(login->userID(), "alice");
    EXPECT_EQ(outcomes.size(), 1u);
}

// A refusal by the login server, or for good by the user server (2), ends the login at once.
// The user server's refusal of a key the login server has just handed out may be the key's (a
// server started again between the two answers no longer knows it), so with automatic relogin
// one more login follows from the login server; refused again, two refusals in a row are the
// member's, and the retries end. Without automatic relogin nothing follows a refusal.
TEST_F(VocenLoginTest, RefusalsEndTheLogin) {
    struct Case {
        const char* what;
        bool autoRelogin;
        std::uint8_t loginResult;
        std::uint8_t userResult;
        int phaseAfter;
        std::size_t logins;      // asked of the login server in all
        std::size_t userLogins;  // asked of the user server in all
    };
    const Case cases[] = {
        {"login server refuses", true, 1, 0, VocenMWelcom::kNone, 1, 0},
        {"user server refuses, twice in a row", true, 0, 1, VocenMWelcom::kUserServer, 2, 2},
        {"user server refuses for good", true, 0, 2, VocenMWelcom::kNone, 1, 1},
        {"user server refuses, no automatic relogin", false, 0, 1, VocenMWelcom::kUserServer, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        login->setAutoRelogin(c.autoRelogin);
        outcomes.clear();
        loginServer.setLoginResult(c.loginResult);
        userServer.setLoginResult(c.userResult);
        const std::size_t loginsBefore = loginServer.count(cmd::C2L_REQ_LOGIN);
        const std::size_t userLoginsBefore = userServer.count(cmd::C2U_REQ_LOGIN);

        login->loginWithUserID("alice");
        ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
        platform::RunLoop::main().runUntilIdle();
        if (c.logins == 2) {
            // Refused once: one more login from the login server, five seconds on.
            ASSERT_EQ(
                outcomes,
                (std::vector<Outcome>{failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting)}));
            EXPECT_EQ(session->userkey(), "");
            crossAndExpectOutcome(5);
            platform::RunLoop::main().runUntilIdle();
            EXPECT_EQ(outcomes, (std::vector<Outcome>{
                                    failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting),
                                    failed(VocenMLogin::kRefused)}));
        } else {
            EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kRefused)}));
        }
        EXPECT_EQ(session->server(), c.phaseAfter);
        EXPECT_FALSE(login->isReconnectScheduled());
        // Nothing is left open on the server that refused.
        EXPECT_TRUE(pumpUntil([&] {
            return loginServer.connectionCount() == 0 && userServer.connectionCount() == 0;
        }));

        // A connection that breaks after a refusal starts nothing either.
        const std::size_t told = outcomes.size();
        if (auto open = userServer.connectionOf("alice")) userServer.drop(*open);
        if (auto open = userServer.latestConnection()) userServer.drop(*open);
        advance(120);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.size(), told);
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
        EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), loginsBefore + c.logins);
        EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), userLoginsBefore + c.userLogins);
        VocenMFoundation::defaultMFd()->mwFdNetworkClose();
    }

    // A refused login leaves the kit able to log in again.
    outcomes.clear();
    loginServer.setLoginResult(0);
    userServer.setLoginResult(0);
    ASSERT_TRUE(loginAndWait());
    EXPECT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
}

TEST_F(VocenLoginTest, UserIDTooLongForTheRequestFailsTheLoginOnce) {
    login->setAutoRelogin(true);
    // Too long for the login request's 256 bytes, and too long for a length byte.
    for (std::size_t length : {200u, 300u}) {
        SCOPED_TRACE(length);
        outcomes.clear();
        login->loginWithUserID(std::string(length, 'u'));
        ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
        advance(120);  // no late answer, no reconnection follows
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kRefused)}));
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
        EXPECT_FALSE(login->isReconnectScheduled());
        EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 0u);
        EXPECT_TRUE(pumpUntil([&] { return loginServer.connectionCount() == 0; }));
    }

    // The next login is not ignored.
    outcomes.clear();
    ASSERT_TRUE(loginAndWait());
    EXPECT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
}

TEST_F(VocenLoginTest, UserServerThatCannotBeReachedFailsTheLogin) {
    struct Case {
        const char* what;
        std::string host;
        std::uint16_t port;
    };
    // A connection that cannot even start, and one the peer refuses.
    std::uint16_t closedPort;
    {
        standin::StandInUserServer gone(config);
        closedPort = gone.port();
    }
    const Case cases[] = {
        {"no address", "", 9}, {"no port", "127.0.0.1", 0}, {"refused", "127.0.0.1", closedPort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outcomes.clear();
        loginServer.setUserServerAddress(c.host, c.port);
        login->loginWithUserID("alice");
        ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kConnectionFailed)}));
        EXPECT_EQ(userServer.acceptedCount(), 0u);
    }
}

TEST_F(VocenLoginTest, CancelWhileConnectingToTheLoginServerIsToldAtOnce) {
    testing::UnansweredListener silent;
    ASSERT_TRUE(silent.isReady());
    session->setConfigPort(silent.port());
    login->setAutoRelogin(true);
    login->loginWithUserID("alice");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(outcomes.empty());

    login->cancelLogin();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{canceled()}));
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    // Nothing follows: the connect time-out has no connection left to end, and no reconnect
    // was scheduled.
    advance(60);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(login->isReconnectScheduled());

    // A cancel outside a login does nothing.
    login->cancelLogin();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(VocenLoginTest, CancelWhileWaitingForEitherServer) {
    struct Case {
        const char* what;
        bool holdUserServer;
    };
    for (const Case c : {Case{"login server", false}, Case{"user server", true}}) {
        SCOPED_TRACE(c.what);
        outcomes.clear();
        auto& server =
            c.holdUserServer ? static_cast<standin::StandInPacketServer&>(userServer) : loginServer;
        const std::uint16_t held = c.holdUserServer ? cmd::C2U_REQ_LOGIN : cmd::C2L_REQ_LOGIN;
        server.holdAnswers(held);
        login->loginWithUserID("alice");
        ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 1; }));
        EXPECT_EQ(login->state(), VocenMLogin::kLoggingIn);

        login->cancelLogin();
        EXPECT_EQ(outcomes, (std::vector<Outcome>{canceled()}));
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
        server.stopHolding(held);
        server.releaseHeld();  // to a closed connection
        advance(30);           // past the answer time-out of the hub
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    }

    // The kit can log in after a cancel.
    outcomes.clear();
    ASSERT_TRUE(loginAndWait());
    // Logged in, a cancel does nothing.
    login->cancelLogin();
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_TRUE(VocenMFoundation::defaultMFd()->mwFdNetworkGetVocenState());
}

TEST_F(VocenLoginTest, LogoutSendsTheRequestAndStopsListening) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();

    login->logout();
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_LOGOUT) == 1; }));
    // Enciphered with the session key: one block of padding.
    auto logout = userServer.received(cmd::C2U_REQ_LOGOUT)[0];
    EXPECT_EQ(logout.flag, 1);
    EXPECT_EQ(logout.wireBodySize, 8u);
    EXPECT_EQ(logout.userID, "alice");

    // The session is cleared right after, as the public API does; what it closes is nobody's
    // failure any more.
    session->clear();
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    advance(60);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(login->isReconnectScheduled());

    // And the next login is a fresh one.
    ASSERT_TRUE(loginAndWait("bob"));
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 2u);
}

TEST_F(VocenLoginTest, LogoutDropsAPendingReconnectStep) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    EXPECT_TRUE(login->isReconnectScheduled());

    // While reconnecting, neither a cancel nor a new login changes anything.
    login->cancelLogin();
    login->loginWithUserID("bob");
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    EXPECT_TRUE(login->isReconnectScheduled());
    EXPECT_EQ(login->userID(), "alice");
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u);

    login->logout();
    EXPECT_FALSE(login->isReconnectScheduled());
    const std::size_t accepted = userServer.acceptedCount();
    advance(60);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.acceptedCount(), accepted);
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
}

TEST_F(VocenLoginTest, ForcedLogoutByTheServer) {
    // The real system-message module turns the server's 15100 into the forced logout.
    vocen::VocenMSystemMsg::resetDefault();
    vocen::VocenMSystemMsg::defaultSys();
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    const std::size_t userLogins = userServer.count(cmd::C2U_REQ_LOGIN);

    userServer.push(*userServer.connectionOf("alice"), cmd::U2C_NOTIFY_FORCE_LOGOUT,
                    cat({hex("06"), bytes("kicked")}));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kForcedLogout)}));
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_LOGOUT) == 1; }));

    // No reconnect follows, even when the connection then goes.
    userServer.drop(*userServer.connectionOf("alice"));
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), userLogins);
}

TEST_F(VocenLoginTest, LostConnectionReconnectsToTheUserServerAfterFiveSeconds) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    // The session has held a while: its loss is no login that failed to go through.
    advance(VocenMLogin::kSettledSession);
    outcomes.clear();
    const auto firstLogin = userServer.received(cmd::C2U_REQ_LOGIN)[0];
    onOutcome = [&](const Outcome&) { EXPECT_FALSE(login->isReconnectScheduled()); };

    const double dropped = platform::Clock::now();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    onOutcome = nullptr;
    EXPECT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed)}));
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    EXPECT_EQ(login->reconnectInterval(), 5);
    EXPECT_TRUE(login->isRelogin());

    crossAndExpectOutcome(5);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], succeeded());
    EXPECT_TRUE(outcomes[1].isRelogin);
    EXPECT_EQ(outcomes[1].time - dropped, 5);
    EXPECT_EQ(login->reconnectTimes(), 0);

    // Only the user server, with the very login that first succeeded.
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u);
    auto userLogins = userServer.received(cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(userLogins.size(), 2u);
    EXPECT_EQ(userLogins[1].body, firstLogin.body);
    EXPECT_EQ(userServer.connectionOf("alice").has_value(), true);
    EXPECT_TRUE(session->getEncryKey());
}

TEST_F(VocenLoginTest, BackOffGrowsToThirtySecondsAndStaysThere) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();

    // The network goes: every reconnect step fails at once.
    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    const std::vector<double> expected = {5, 10, 15, 20, 25, 30, 30, 30};
    for (double delay : expected) {
        SCOPED_TRACE(delay);
        crossAndExpectOutcome(delay);
        EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kConnectionFailed));
        EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);  // the next step is scheduled
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < outcomes.size(); ++i)
        gaps.push_back(outcomes[i].time - outcomes[i - 1].time);
    EXPECT_EQ(gaps, expected);
    EXPECT_EQ(userServer.acceptedCount(), 1u);

    // The network comes back: the next step (30 s on) logs in again.
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    crossAndExpectOutcome(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
    EXPECT_EQ(login->reconnectTimes(), 0);

    // Once 30 s was reached, every later reconnect of the process waits 30 s.
    outcomes.clear();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(login->reconnectInterval(), 30);
    crossAndExpectOutcome(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
}

TEST_F(VocenLoginTest, BackOffStartsAgainAtFiveAfterASuccessBelowThirty) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    crossAndExpectOutcome(5);
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    crossAndExpectOutcome(10);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes.back(), succeeded());
    // The session has held a while: its loss is no login that failed to go through.
    advance(VocenMLogin::kSettledSession);

    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return outcomes.back().name == VocenMLogin::kLostConnection; }));
    EXPECT_EQ(login->reconnectInterval(), 5);
    crossAndExpectOutcome(5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
}

// A user server that forgets each key at its first login and cuts that login off midway: the
// login resent on the way back is refused, the fresh login after it breaks, and so on. Refusals
// and failures alternate, and the steps still wait ever longer, up to 30 s.
TEST_F(VocenLoginTest, BackOffGrowsToThirtySecondsUnderAlternatingRefusalsAndFailures) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    // The session has held a while: its loss is no login that failed to go through.
    advance(VocenMLogin::kSettledSession);
    outcomes.clear();
    userServer.setBreakEveryKeysFirstLogin(true);
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes,
              (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed, VocenMLogin::kIdle)}));
    const double lostAt = outcomes[0].time;

    const std::vector<double> expected = {5, 10, 15, 20, 25, 30, 30, 30, 30};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        crossAndExpectOutcome(expected[i]);
        platform::RunLoop::main().runUntilIdle();
        // The key resent is cut off and forgotten; resent again it is refused; the fresh login
        // after that brings a new key, which is cut off in turn.
        // (A listener told of a refusal reads the reconnection already going on.)
        EXPECT_EQ(outcomes.back(), i % 2 == 0
                                       ? failed(VocenMLogin::kConnectionFailed)
                                       : failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting));
        EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    }
    std::vector<double> gaps;
    double start = lostAt;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        gaps.push_back(outcomes[i].time - start);
        start = outcomes[i].time;
    }
    EXPECT_EQ(gaps, expected);
    // What the user server saw after the first login: one login a step, as far apart.
    const auto logins = userServer.received(cmd::C2U_REQ_LOGIN);
    ASSERT_EQ(logins.size(), 1 + expected.size());
    std::vector<double> seen;
    start = lostAt;
    for (std::size_t i = 1; i < logins.size(); ++i) {
        seen.push_back(logins[i].time - start);
        start = logins[i].time;
    }
    EXPECT_EQ(seen, expected);
    // Every other step asked the login server for a new key.
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u + expected.size() / 2);

    // The server works again: the next step resends the key it forgot and is refused; the
    // one after, 30 s on again, logs in afresh and is back.
    userServer.setBreakEveryKeysFirstLogin(false);
    crossAndExpectOutcome(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting));
    crossAndExpectOutcome(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_FALSE(login->isReconnectScheduled());
}

// A user server that drops every session as soon as it has let it in. Every later login goes
// through and is lost at once, which is no login that went through for the back-off: the server
// sees one login per step, 5, 10, 15, 20, 25, 30 and 30 s apart, whether the listener leaves the
// logins to the kit or (as the application does) logs in again at once on a loss unless the kit
// is already reconnecting. The session had held before the first loss, which is followed as
// before (the application's login at once, or the kit's first step at 5 s).
struct EveryLossCase {
    const char* name;
    bool listenerLogsIn;
};

void PrintTo(const EveryLossCase& c, std::ostream* out) { *out << c.name; }

class VocenLoginEveryLossTest : public VocenLoginTest,
                                public ::testing::WithParamInterface<EveryLossCase> {};

TEST_P(VocenLoginEveryLossTest, ASessionLostAtItsLoginWaitsTheGrowingBackOffBeforeTheNextLogin) {
    const bool listenerLogsIn = GetParam().listenerLogsIn;
    // The listener layer clears the session as it relays a lost connection.
    onOutcome = [&](const Outcome& o) {
        if (o.name != VocenMLogin::kLostConnection) return;
        session->clear();
        if (listenerLogsIn && login->state() != VocenMLogin::kReconnecting) {
            login->logout();
            login->loginWithUserID("alice");
        }
    };
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    advance(VocenMLogin::kSettledSession);
    const std::size_t before = userServer.count(cmd::C2U_REQ_LOGIN);
    auto logins = [&] { return userServer.count(cmd::C2U_REQ_LOGIN) - before; };
    auto lostAfter = [&](std::size_t n) {
        return logins() == n && !outcomes.empty() &&
               outcomes.back().name == VocenMLogin::kLostConnection &&
               login->state() == VocenMLogin::kReconnecting;
    };
    userServer.setDropEverySessionAfterLogin(true);
    userServer.drop(*userServer.connectionOf("alice"));

    std::vector<double> steps = {5, 10, 15, 20, 25, 30, 30};
    std::size_t n = 0;
    if (listenerLogsIn) {
        // The login at once after the session that had held, lost at its login.
        ASSERT_TRUE(pumpUntil([&] { return lostAfter(1); })) << logins() << " logins";
        n = 1;
    } else {
        ASSERT_TRUE(pumpUntil([&] { return lostAfter(0); }));
    }
    for (double step : steps) {
        SCOPED_TRACE(step);
        // Nothing until the step is due, not even while the loop runs on.
        advance(step - 0.5);
        platform::RunLoop::main().runUntil([] { return false; }, 0.1);
        ASSERT_EQ(logins(), n) << "a login before its step";
        EXPECT_EQ(login->reconnectInterval(), step);
        // One login at it, lost at once, and the next step scheduled.
        advance(0.5);
        ASSERT_TRUE(pumpUntil([&] { return lostAfter(n + 1); })) << logins() << " logins";
        ++n;
        platform::RunLoop::main().runUntil([] { return false; }, 0.1);
        ASSERT_EQ(logins(), n) << "a login at once after a loss";
    }
    // As the server saw them: a step apart each (the kit's first step follows the session that
    // had held, which the listener's login at once replaces).
    const auto all = userServer.received(cmd::C2U_REQ_LOGIN);
    std::vector<double> gaps;
    for (std::size_t i = before + 1; i < all.size(); ++i)
        gaps.push_back(all[i].time - all[i - 1].time);
    if (!listenerLogsIn) steps.erase(steps.begin());
    EXPECT_EQ(gaps, steps);

    // The server keeps sessions again: the next step's login stays, and the back-off is over.
    userServer.setDropEverySessionAfterLogin(false);
    advance(30);
    ASSERT_TRUE(pumpUntil([&] { return login->state() == VocenMLogin::kLoggedIn; }));
    advance(VocenMLogin::kSettledSession);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_EQ(login->reconnectTimes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Listener, VocenLoginEveryLossTest,
                         ::testing::Values(EveryLossCase{"LeavesTheLoginsToTheKit", false},
                                           EveryLossCase{"LogsInAtOnceUnlessTheKitReconnects",
                                                         true}),
                         [](const ::testing::TestParamInfo<EveryLossCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(VocenLoginTest, WithoutAutomaticReloginALossIsOnlyReported) {
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed)}));
    EXPECT_FALSE(login->isReconnectScheduled());
    EXPECT_EQ(userServer.acceptedCount(), 1u);
}

TEST_F(VocenLoginTest, OutcomesAreToldToTheListenersAndWrittenNowhere) {
    std::mutex mutex;
    std::vector<std::string> lines;
    struct SinkGuard {
        vocen::VocenLogSink previous;
        ~SinkGuard() { vocen::setVocenLogSink(previous); }
    } guard{vocen::setVocenLogSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    })};
    // The user's settings file cannot be written: a folder stands where it goes.
    std::filesystem::create_directories(home.root() / "Documents" / "usercfg.plist");

    loginServer.setLoginResult(1);
    login->loginWithUserID("alice");
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    loginServer.setLoginResult(0);
    ASSERT_TRUE(loginAndWait());
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 3; }));
    platform::RunLoop::main().runUntilIdle();

    EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kRefused), succeeded(),
                                              lost(VocenMLogin::kConnectionFailed)}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(lines, std::vector<std::string>{});
}

TEST_F(VocenLoginTest, LateAnswerWhileLoggedInIsALostConnectionAndReconnects) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    EXPECT_EQ(VocenMFoundation::defaultMFd()->mwFdNetworkSend(shortMessage("bob", "hello"),
                                                              cmd::C2U_REQ_SHORT_MSG),
              1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    const double sent = platform::Clock::now();

    advance(19);
    EXPECT_TRUE(outcomes.empty());
    advance(4);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], lost(VocenMLogin::kLateAnswer, VocenMLogin::kIdle));
    EXPECT_GE(outcomes[0].time - sent, 20);
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);

    // The loss is noticed by the 3 s scan somewhere between 20 and 23 s; the first reconnect
    // step comes 5 s after that moment, not after the end of the advance above.
    crossAndExpectOutcome(outcomes[0].time + 5 - platform::Clock::now());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
}

TEST_F(VocenLoginTest, AStepThatFindsTheSessionClearedLogsInFromTheLoginServer) {
    // The listener layer clears the session as it relays a lost connection.
    onOutcome = [&](const Outcome& o) {
        if (o.name == VocenMLogin::kLostConnection) session->clear();
    };
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    // The session has held a while: its loss is no login that failed to go through.
    advance(VocenMLogin::kSettledSession);
    outcomes.clear();
    const double dropped = platform::Clock::now();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);

    // No user server to go back to: the step logs in again from the login server.
    crossAndExpectOutcome(5);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed), succeeded()}));
    EXPECT_TRUE(outcomes[1].isRelogin);
    EXPECT_EQ(outcomes[1].time - dropped, 5);
    auto logins = loginServer.received(cmd::C2L_REQ_LOGIN);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(standin::readLoginRequest(logins[1].body)->userID, "alice");
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_TRUE(userServer.connectionOf("alice").has_value());
    EXPECT_FALSE(login->isReconnectScheduled());
}

// What the layers above do with a lost connection: nothing; clear the session (the listener
// layer); clear it and log out and in again at once (the application's bridge).
enum class Above { Nothing, ClearsTheSession, LogsInAgain };

// The servers go away and come back on the same ports, as a restarted service does.
class VocenLoginOutageTest : public VocenLoginTest, public ::testing::WithParamInterface<Above> {
  protected:
    void SetUp() override {
        VocenLoginTest::SetUp();
        userPort = userServer.port();
        loginPort = loginServer.port();
        onOutcome = [this](const Outcome& o) {
            if (o.name != VocenMLogin::kLostConnection || GetParam() == Above::Nothing) return;
            session->clear();
            if (GetParam() == Above::LogsInAgain) {
                login->logout();
                login->loginWithUserID("alice");
            }
        };
    }
    void TearDown() override {
        loginAgain.reset();
        userAgain.reset();
        VocenLoginTest::TearDown();
    }
    void loginServerBack() {
        loginAgain = std::make_unique<standin::StandInLoginServer>(
            config, userAgain ? *userAgain : userServer, "http://127.0.0.1:8001/AppPortlet/",
            loginPort);
        ASSERT_EQ(loginAgain->port(), loginPort);
        loginAgain->keepReceived();
    }
    // The user server back keeps the user key it had handed out (a session it still knows).
    void serversBack() {
        userAgain = std::make_unique<standin::StandInUserServer>(config, userPort);
        ASSERT_EQ(userAgain->port(), userPort);
        userAgain->acceptUserKey(keyInForce, "alice");
        userAgain->keepReceived();
        loginServerBack();
    }
    // The connection goes while the servers stay, and the fresh login that follows (the step's,
    // or the application's own at once) has its answer from the login server read late: the
    // servers start again meanwhile, and the user server started again has never seen the key
    // that answer brings. It refuses it, and the reconnection goes on; the login server is
    // started again after.
    void outliveAFreshLoginsKey() {
        login->setAutoRelogin(true);
        ASSERT_TRUE(loginAndWait());
        advance(VocenMLogin::kSettledSession);  // the session holds before it goes
        outcomes.clear();
        loginServer.holdAnswers(cmd::C2L_REQ_LOGIN);
        userServer.drop(*userServer.connectionOf("alice"));
        ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
        ASSERT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed)}));
        if (GetParam() == Above::ClearsTheSession) advance(5);
        ASSERT_TRUE(pumpUntil([&] { return loginServer.heldCount() == 1; }));

        userServer.stop();
        userAgain = std::make_unique<standin::StandInUserServer>(config, userPort);
        ASSERT_EQ(userAgain->port(), userPort);
        userAgain->keepReceived();
        loginServer.releaseHeld();
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2; }));
        platform::RunLoop::main().runUntilIdle();
        ASSERT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting));
        EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 1u);
        EXPECT_TRUE(login->isReconnectScheduled());
        EXPECT_TRUE(pumpUntil([&] { return userAgain->connectionCount() == 0; }));
        loginServer.stop();
        loginServerBack();
    }

    // The outcomes told from `from` on, as the gaps between them, the first from `start`.
    std::vector<double> gapsFrom(std::size_t from, double start) const {
        std::vector<double> gaps;
        for (std::size_t i = from; i < outcomes.size(); ++i) {
            gaps.push_back(outcomes[i].time - start);
            start = outcomes[i].time;
        }
        return gaps;
    }
    // Told at once of the loss: the loss, and the failure of a login started from its report.
    std::vector<Outcome> toldOfTheLoss() const {
        std::vector<Outcome> told = {lost(VocenMLogin::kConnectionFailed)};
        if (GetParam() == Above::LogsInAgain) told.push_back(failed(VocenMLogin::kConnectionFailed));
        return told;
    }

    std::uint16_t userPort = 0, loginPort = 0;
    std::string keyInForce;
    std::unique_ptr<standin::StandInUserServer> userAgain;
    std::unique_ptr<standin::StandInLoginServer> loginAgain;
};

TEST_P(VocenLoginOutageTest, EveryFailedStepIsFollowedByTheNextUntilTheServersAreBack) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    advance(VocenMLogin::kSettledSession);  // the session holds before it goes
    outcomes.clear();
    keyInForce = loginServer.lastUserKey();

    loginServer.stop();
    userServer.stop();
    const auto told = toldOfTheLoss();
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == told.size(); }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes, told);
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    const double chainStart = outcomes.back().time;

    const std::vector<double> expected = {5, 10, 15, 20, 25, 30, 30};
    for (double delay : expected) {
        SCOPED_TRACE(delay);
        crossAndExpectOutcome(delay);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kConnectionFailed));
        EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);  // the next step is scheduled
    }
    // One failure per step: no second chain of steps runs beside the first.
    EXPECT_EQ(gapsFrom(told.size(), chainStart), expected);

    // Back: the next step logs in again, from the login server when the session was cleared.
    serversBack();
    crossAndExpectOutcome(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), GetParam() == Above::Nothing ? 0u : 1u);
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 1u);
    EXPECT_TRUE(userAgain->connectionOf("alice").has_value());
    EXPECT_FALSE(login->isReconnectScheduled());

    // Nothing more follows.
    const std::size_t before = outcomes.size();
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), before);
    EXPECT_EQ(userAgain->acceptedCount(), 1u);
}

TEST_P(VocenLoginOutageTest, ConnectionCutWhileTheLoginServerRefusesConnectionsForAMinute) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    advance(VocenMLogin::kSettledSession);  // the session holds before it goes
    outcomes.clear();

    // The member's network goes: his connection is cut, and for a minute nothing answers him.
    loginServer.stop();
    const double cut = platform::Clock::now();
    userServer.drop(*userServer.connectionOf("alice"));
    const auto told = toldOfTheLoss();
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == told.size(); }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes, told);

    if (GetParam() == Above::Nothing) {
        // The session still knows its user server, which is there: the first step is back.
        crossAndExpectOutcome(5);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.back(), succeeded());
        EXPECT_EQ(outcomes.back().time - cut, 5);
        return;
    }
    // Steps at 5, 15, 30 and 50 s find the login server away; it is back at 60 s and the step
    // at 75 s logs in.
    for (double delay : {5, 10, 15, 20}) {
        SCOPED_TRACE(delay);
        crossAndExpectOutcome(delay);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kConnectionFailed));
    }
    advance(cut + 60 - platform::Clock::now());
    loginServerBack();
    crossAndExpectOutcome(cut + 75 - platform::Clock::now());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
    EXPECT_EQ(outcomes.back().time - cut, 75);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_TRUE(userServer.connectionOf("alice").has_value());
}

TEST_P(VocenLoginOutageTest, ALoginServerThatRefusesTheStepsLoginEndsTheReconnection) {
    if (GetParam() == Above::Nothing) GTEST_SKIP() << "no login server is asked";
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    advance(VocenMLogin::kSettledSession);  // the session holds before it goes
    outcomes.clear();
    loginServer.stop();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == toldOfTheLoss().size(); }));
    platform::RunLoop::main().runUntilIdle();

    loginServerBack();
    loginAgain->setLoginResult(1);
    crossAndExpectOutcome(5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused));
    EXPECT_FALSE(login->isReconnectScheduled());
    const std::size_t before = outcomes.size();
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), before);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
}

// The servers come back started afresh: the user server no longer knows the key it had handed
// out, so the login resent on the way back is refused. That refusal is the key's, not the
// member's: the next step logs in from the login server for a new key.
TEST_P(VocenLoginOutageTest, AReconnectionRefusedForAForgottenKeyLogsInAgainFromTheLoginServer) {
    if (GetParam() != Above::Nothing) GTEST_SKIP() << "the session is cleared: no key is resent";
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    advance(VocenMLogin::kSettledSession);  // the session holds before it goes
    outcomes.clear();
    loginServer.stop();
    userServer.stop();
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 1; }));
    crossAndExpectOutcome(5);
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kConnectionFailed));

    userAgain = std::make_unique<standin::StandInUserServer>(config, userPort);
    ASSERT_EQ(userAgain->port(), userPort);
    userAgain->keepReceived();
    loginServerBack();
    // The step resends the kept login, and the server refuses the key it does not know; the
    // reconnection goes on, as a listener told of the refusal reads.
    crossAndExpectOutcome(10);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting));
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 1u);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 0u);
    EXPECT_TRUE(login->isReconnectScheduled());
    // Nothing is left open on the server that refused.
    EXPECT_TRUE(pumpUntil([&] { return userAgain->connectionCount() == 0; }));

    // The next step logs in from the login server with a new key. The refusal does not start
    // the back-off again: the third step of the reconnection waits 15 s.
    const double refused = outcomes.back().time;
    EXPECT_EQ(login->reconnectInterval(), 15);
    crossAndExpectOutcome(15);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
    EXPECT_EQ(outcomes.back().time - refused, 15);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_TRUE(userAgain->connectionOf("alice").has_value());
    EXPECT_FALSE(login->isReconnectScheduled());
}

// After a reconnection refused for a forgotten key, the login from the login server is refused
// too (by the login server, or by the user server for the key it has just handed out): that
// ends the reconnection, with nothing left open.
TEST_P(VocenLoginOutageTest, ARefusedLoginAfterARefusedReconnectionEndsTheRetries) {
    if (GetParam() != Above::Nothing) GTEST_SKIP() << "the session is cleared: no key is resent";
    for (const bool byTheLoginServer : {true, false}) {
        SCOPED_TRACE(byTheLoginServer ? "the login server refuses" : "the user server refuses");
        login->setAutoRelogin(true);
        ASSERT_TRUE(loginAndWait());
        advance(VocenMLogin::kSettledSession);  // the session holds before it goes
        outcomes.clear();
        (userAgain ? *userAgain : userServer).stop();
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 1; }));
        loginAgain.reset();
        if (!userAgain) loginServer.stop();

        userAgain = std::make_unique<standin::StandInUserServer>(config, userPort);
        ASSERT_EQ(userAgain->port(), userPort);
        userAgain->keepReceived();
        loginServerBack();
        if (byTheLoginServer) loginAgain->setLoginResult(1);
        else userAgain->setLoginResult(1);
        crossAndExpectOutcome(5);
        platform::RunLoop::main().runUntilIdle();
        ASSERT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kReconnecting));

        // The second step of the reconnection.
        EXPECT_EQ(login->reconnectInterval(), 10);
        crossAndExpectOutcome(10);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kIdle));
        EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
        EXPECT_FALSE(login->isReconnectScheduled());
        EXPECT_TRUE(pumpUntil([&] {
            return loginAgain->connectionCount() == 0 && userAgain->connectionCount() == 0;
        }));
        const std::size_t before = outcomes.size();
        advance(120);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.size(), before);
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
        EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
        // Servers that answer again: the next login of the member goes through.
        loginAgain->setLoginResult(0);
        userAgain->setLoginResult(0);
    }
}

// A fresh login's key outlived by a restart of the servers is refused as a member would be; the
// kit cannot tell the two apart, so one more login from the login server follows, and the chat
// is back at the first step after the refusal.
TEST_P(VocenLoginOutageTest, AFreshLoginsKeyOutlivedByARestartIsFollowedByOneMoreFreshLogin) {
    if (GetParam() == Above::Nothing) GTEST_SKIP() << "the kept login is resent: no fresh login";
    outliveAFreshLoginsKey();
    if (HasFatalFailure()) return;
    const double refused = outcomes.back().time;
    const double step = login->reconnectInterval();
    crossAndExpectOutcome(step);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes.back(), succeeded());
    EXPECT_TRUE(outcomes.back().isRelogin);
    EXPECT_EQ(outcomes.back().time - refused, step);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_TRUE(userAgain->connectionOf("alice").has_value());
    EXPECT_FALSE(login->isReconnectScheduled());

    // Nothing more follows.
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 2u);
}

// Refused again, the fresh login's refusal is the second in a row: the member's. The retries
// end, with nothing left open, until the member logs in again.
TEST_P(VocenLoginOutageTest, TwoRefusalsInARowOfFreshLoginsEndTheRetries) {
    if (GetParam() == Above::Nothing) GTEST_SKIP() << "the kept login is resent: no fresh login";
    outliveAFreshLoginsKey();
    if (HasFatalFailure()) return;
    userAgain->setLoginResult(1);
    crossAndExpectOutcome(login->reconnectInterval());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kIdle));
    EXPECT_FALSE(login->isReconnectScheduled());
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_TRUE(pumpUntil(
        [&] { return loginAgain->connectionCount() == 0 && userAgain->connectionCount() == 0; }));
    const std::size_t told = outcomes.size();
    advance(120);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), told);
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 1u);
    EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 2u);

    // The member's own login is not held against him.
    userAgain->setLoginResult(0);
    outcomes.clear();
    ASSERT_TRUE(loginAndWait());
}

// The way back ends for good when the user server refuses the resent login with 2 (it is not
// to be asked again: no login of any kind follows), and when, back, the server logs the client
// out.
TEST_P(VocenLoginOutageTest, ARefusalForGoodOrAForcedLogoutOnTheWayBackIsFinal) {
    if (GetParam() != Above::Nothing) GTEST_SKIP() << "the session is cleared: no key is resent";
    // The real system-message module turns the server's 15100 into the forced logout.
    vocen::VocenMSystemMsg::resetDefault();
    vocen::VocenMSystemMsg::defaultSys();
    struct Case {
        const char* what;
        std::uint8_t result;  // the resent login's
    };
    for (const Case c : {Case{"refused for good", 2}, Case{"logged out by the server", 0}}) {
        SCOPED_TRACE(c.what);
        login->setAutoRelogin(true);
        ASSERT_TRUE(loginAndWait());
        outcomes.clear();
        keyInForce = (loginAgain ? *loginAgain : loginServer).lastUserKey();
        (userAgain ? *userAgain : userServer).stop();
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 1; }));
        loginAgain.reset();
        if (!userAgain) loginServer.stop();
        serversBack();
        userAgain->setLoginResult(c.result);

        crossAndExpectOutcome(5);
        platform::RunLoop::main().runUntilIdle();
        if (c.result == 0) {
            ASSERT_EQ(outcomes.back(), succeeded());
            userAgain->push(*userAgain->connectionOf("alice"), cmd::U2C_NOTIFY_FORCE_LOGOUT,
                            cat({hex("06"), bytes("kicked")}));
            ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 3; }));
            EXPECT_EQ(outcomes.back(), lost(VocenMLogin::kForcedLogout));
            ASSERT_TRUE(pumpUntil([&] { return userAgain->count(cmd::C2U_REQ_LOGOUT) == 1; }));
            userAgain->drop(*userAgain->connectionOf("alice"));
        } else {
            EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kRefused, VocenMLogin::kIdle));
            EXPECT_EQ(session->server(), VocenMWelcom::kNone);
        }
        EXPECT_FALSE(login->isReconnectScheduled());
        const std::size_t told = outcomes.size();
        advance(120);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcomes.size(), told);
        EXPECT_EQ(login->state(), VocenMLogin::kIdle);
        EXPECT_EQ(loginAgain->count(cmd::C2L_REQ_LOGIN), 0u);
        EXPECT_EQ(userAgain->count(cmd::C2U_REQ_LOGIN), 1u);
        userAgain->setLoginResult(0);
        session->clear();
    }
}

INSTANTIATE_TEST_SUITE_P(WhatTheLayersAboveDo, VocenLoginOutageTest,
                         ::testing::Values(Above::Nothing, Above::ClearsTheSession,
                                           Above::LogsInAgain),
                         [](const ::testing::TestParamInfo<Above>& info) {
                             switch (info.param) {
                                 case Above::Nothing:
                                     return std::string("Nothing");
                                 case Above::ClearsTheSession:
                                     return std::string("ClearsTheSession");
                                 case Above::LogsInAgain:
                                     return std::string("LogsInAgain");
                             }
                             return std::string();
                         });

TEST_F(VocenLoginTest, LoginServerThatNeverAnswersTheConnectTimesOutAfterTenSeconds) {
    testing::UnansweredListener silent;
    ASSERT_TRUE(silent.isReady());
    session->setConfigPort(silent.port());
    login->setAutoRelogin(true);
    login->loginWithUserID("alice");
    platform::RunLoop::main().runUntilIdle();

    crossAndExpectOutcome(10);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kConnectionFailed)}));
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);
    EXPECT_EQ(login->reconnectInterval(), 5);

    // No user server is known yet: the step tries the login server again, which again does
    // not answer within 10 s; the back-off goes on.
    crossAndExpectOutcome(5 + 10);
    EXPECT_EQ(outcomes.back(), failed(VocenMLogin::kConnectionFailed));
    EXPECT_EQ(login->reconnectInterval(), 10);
    EXPECT_EQ(loginServer.acceptedCount(), 0u);
}

TEST_F(VocenLoginTest, LoginAnswerTwentySecondsLateFailsTheLogin) {
    loginServer.holdAnswers(cmd::C2L_REQ_LOGIN);
    login->loginWithUserID("alice");
    ASSERT_TRUE(pumpUntil([&] { return loginServer.heldCount() == 1; }));
    advance(19.9);
    EXPECT_TRUE(outcomes.empty());
    advance(3.1);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kLateAnswer)}));
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
    EXPECT_FALSE(login->isReconnectScheduled());
}

TEST_F(VocenLoginTest, ComingBackFromTheBackgroundLogsInToTheUserServerAgain) {
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);  // quieted, not lost
    EXPECT_TRUE(outcomes.empty());

    appActive = true;
    session->didBecomeActive();
    EXPECT_EQ(login->state(), VocenMLogin::kLoggingIn);
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 1u);
}

TEST_F(VocenLoginTest, ComingBackWithoutNetworkFailsTwiceAndRetriesWithOneStep) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));

    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    appActive = true;
    session->didBecomeActive();
    // The session reports the one failure twice; each is told.
    EXPECT_EQ(outcomes, (std::vector<Outcome>{failed(VocenMLogin::kConnectionFailed),
                                              failed(VocenMLogin::kConnectionFailed)}));
    EXPECT_EQ(login->state(), VocenMLogin::kReconnecting);

    // One step comes of them: the relogin it makes is not torn down by a second one.
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    crossAndExpectOutcome(5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.back(), succeeded());
    advance(60);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_EQ(userServer.acceptedCount(), 2u);
}

TEST_F(VocenLoginTest, ReLoginStartsAnAutomaticLoginWithTheKeptUser) {
    ASSERT_TRUE(loginAndWait());
    login->logout();
    session->clear();
    outcomes.clear();
    login->reLogin();
    EXPECT_EQ(login->state(), VocenMLogin::kLoggingIn);
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
    EXPECT_TRUE(outcomes[0].isRelogin);
    auto logins = loginServer.received(cmd::C2L_REQ_LOGIN);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(standin::readLoginRequest(logins[1].body)->userID, "alice");
}

TEST_F(VocenLoginTest, ALoginStartedFromTheLossReportOwnsTheReconnection) {
    // As the application does: told of the loss, it logs out and in again at once.
    onOutcome = [&](const Outcome& o) {
        if (o.name != VocenMLogin::kLostConnection) return;
        session->clear();
        login->logout();
        login->loginWithUserID("alice");
    };
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    // The session has held a while: its loss is no login that failed to go through.
    advance(VocenMLogin::kSettledSession);
    outcomes.clear();
    userServer.drop(*userServer.connectionOf("alice"));
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{lost(VocenMLogin::kConnectionFailed, VocenMLogin::kIdle),
                                              succeeded()}));
    EXPECT_FALSE(login->isReconnectScheduled());

    // No second reconnection comes to tear the new session down.
    const auto accepted = userServer.acceptedCount();
    for (int i = 0; i < 12; ++i) {
        advance(5);
        platform::RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);
    EXPECT_EQ(userServer.acceptedCount(), accepted);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);
    EXPECT_EQ(loginServer.count(cmd::C2L_REQ_LOGIN), 2u);
}

TEST_F(VocenLoginTest, ALoginThatSucceedsCancelsAReconnectStepStillPending) {
    login->setAutoRelogin(true);
    ASSERT_TRUE(loginAndWait());
    outcomes.clear();
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    // A step is pending when the application comes back and the session logs in again itself.
    login->reconnect();
    ASSERT_TRUE(login->isReconnectScheduled());
    appActive = true;
    session->didBecomeActive();
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{succeeded()}));
    EXPECT_FALSE(login->isReconnectScheduled());
    advance(30);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_LOGIN), 2u);
}

}  // namespace
}  // namespace vocentest
