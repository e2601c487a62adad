#pragma once
// A fixture for the kit's transport and session tests: the stand-in login server and user server
// on loopback, the manual clock, a fresh app home, the network pinned reachable, a recorder of
// every notification, a module that records what the hub routes to it, and a small driver that
// walks the login chain the way the login state machine does (it answers the session's
// notifications with the next step).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenHttpRequest.h"
#include "Vocen/Network/VocenLoginPackets.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "Vocen/VocenLog.h"
#include "VocenTestUtil.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "testing/TempAppHome.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInUserServer.h"

namespace vocentest {

// The members the chat tests log in as and write to, their group, and the user key Bob's login
// hands out.
inline constexpr const char* kAlice = "1001";
inline constexpr const char* kBob = "1002";
inline constexpr const char* kGroup = "12";
inline const std::string kBobKey = "b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0";

// Records what the hub routes to it, deciphering each packet with the kit's reader as a real
// module would.
class RecordingModule : public vocen::VocenMModule {
  public:
    struct Packet {
        int command;
        platform::Bytes body;  // after the head, deciphered
    };
    std::vector<Packet> packets;
    int resigned = 0, activated = 0, cleared = 0;

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int) override {
        vocen::MsgUsn reader;
        if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
        packets.push_back(
            {command, platform::Bytes(reader.bytes() + 5, reader.bytes() + reader.size())});
    }
    void willResignActive() override { ++resigned; }
    void didBecomeActive() override { ++activated; }
    void clear() override { ++cleared; }
    std::size_t count(int command) const {
        std::size_t n = 0;
        for (const auto& p : packets) n += p.command == command;
        return n;
    }
};

class VocenSessionFixture : public ::testing::Test {
  protected:
    // The session's notifications, with the result of an answer record when one was carried.
    struct Posted {
        std::string name;
        int result = -1;
        double time = 0;
    };

    void SetUp() override {
        platform::Clock::setManual(1'700'000'000.0);
        platform::RunLoop::main().reset();
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        previousLog_ =
            vocen::setVocenLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        ASSERT_TRUE(userServer.isRunning());
        ASSERT_TRUE(loginServer.isRunning());
        // The kit's tests read what the servers received.
        userServer.keepReceived();
        loginServer.keepReceived();

        session = vocen::VocenMWelcom::defaultWc();
        session->setConfig(config);
        session->setConfigServer("127.0.0.1");
        session->setConfigPort(loginServer.port());
        vocen::VocenSessionHooks hooks;
        hooks.loginState = [this] { return state; };
        hooks.loginUserID = [this] { return userID; };
        hooks.isApplicationActive = [this] { return appActive; };
        hooks.resumeLogin = [this] {
            ++resumed;
            state = 1;
        };
        hooks.setPortalServer = [this](const std::string& url) { portalURL = url; };
        session->setHooks(hooks);
        vocen::setVocenModule(vocen::VocenModuleKind::SingleChat, singleChat);
        vocen::setVocenModule(vocen::VocenModuleKind::SystemMsg, systemMsg);
        vocen::setVocenModule(vocen::VocenModuleKind::ChatRoom, chatRoom);

        platform::NotificationCenter::defaultCenter().addObserver(
            this, "", nullptr, [this](const platform::Notification& n) { onPosted(n); });
    }

    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        if (auto hub = vocen::VocenMFoundation::existingMFd()) hub->mwFdReset();
        vocen::VocenMWelcom::resetDefault();
        for (auto kind : {vocen::VocenModuleKind::SingleChat, vocen::VocenModuleKind::SystemMsg,
                          vocen::VocenModuleKind::ChatRoom, vocen::VocenModuleKind::Group})
            vocen::setVocenModule(kind, nullptr);
        vocen::setVocenHttpHandler(nullptr);
        platform::dispatch::waitForGlobalQueues();
        platform::RunLoop::main().reset();
        platform::Reachability::useSystemStatus();
        vocen::setVocenLogSink(previousLog_);
        platform::Clock::setReal();
    }

    // The login state machine's part in the chain, reduced to the steps themselves.
    void onPosted(const platform::Notification& n) {
        Posted p{n.name, -1, platform::Clock::now()};
        if (n.name == "resp_l_login") {
            auto* record =
                vocen::VocenMFoundation::paramRecord<vocen::L2C_RESP_LOGIN_T>(n.userInfo);
            p.result = record->succeeded() ? 0 : (record->result ? record->result : 255);
        } else if (n.name == "resp_u_login" || n.name == "resp_u_logout") {
            auto* record = vocen::VocenMFoundation::paramRecord<vocen::U2C_RESULT_T>(n.userInfo);
            p.result = record->succeeded() ? 0 : (record->result ? record->result : 255);
        }
        posted.push_back(p);
        if (!drive) return;
        if (n.name == "resp_m_loginsvconnected") {
            vocen::C2L_REQ_LOGIN_T request;
            request.userID = userID;
            request.appKey = session->appKey();
            session->loginVerify(&request);
        } else if (n.name == "resp_l_login") {
            if (p.result != 0) {
                state = -1;
                return;
            }
            auto hub = vocen::VocenMFoundation::defaultMFd();
            hub->mwFdNetworkClose();
            hub->mwFdNetWorkConnet(session->userserver(),
                                   static_cast<std::uint16_t>(session->userport()));
        } else if (n.name == "resp_m_usersvconnected") {
            vocen::C2U_REQ_LOGIN_T request;
            const std::string& key = session->userkey();
            std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 32), request.key.begin());
            session->loginUserServer(&request);
        } else if (n.name == "resp_u_login") {
            state = p.result == 0 ? 2 : -1;
        } else if (n.name == "resp_m_recoveringnetwork") {
            state = 1;
        } else if (n.name.size() > 3 && n.name.ends_with("_er")) {
            state = -1;
        } else if (n.name == "resp_yelm_userServerdisconnect") {
            state = -1;
        }
    }

    std::size_t postedCount(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& p : posted) n += p.name == name;
        return n;
    }
    const Posted* lastPosted(const std::string& name) const {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (const auto& p : posted) names.push_back(p.name);
        return names;
    }

    bool pumpUntil(const std::function<bool()>& condition) {
        return platform::RunLoop::main().runUntil(condition, 10);
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    // Starts a login and runs it to the user server's answer.
    bool logIn() {
        state = 1;
        session->connectLoginServer();
        return pumpUntil([&] { return postedCount("resp_u_login") > 0; }) && state == 2;
    }

    // A one-to-one text message request, built with the kit's writer (enciphered while the
    // session key is in force).
    static platform::Bytes shortMessage(const std::string& to, const std::string& text) {
        vocen::MsgSn writer(1024);
        writer << vocen::msg_head{0, 0, vocen::cmd::C2U_REQ_SHORT_MSG} << to << std::uint8_t{0}
               << static_cast<std::uint16_t>(text.size());
        writer.putRaw(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        writer.Finish();
        return writer.packet();
    }

    vocen::VocenConfig config = testConfig();
    testing::TempAppHome home;
    standin::StandInUserServer userServer{config};
    standin::StandInLoginServer loginServer{config, userServer};
    std::shared_ptr<vocen::VocenMWelcom> session;
    std::shared_ptr<RecordingModule> singleChat = std::make_shared<RecordingModule>();
    std::shared_ptr<RecordingModule> systemMsg = std::make_shared<RecordingModule>();
    std::shared_ptr<RecordingModule> chatRoom = std::make_shared<RecordingModule>();

    std::vector<Posted> posted;
    std::vector<std::string> logLines;
    std::string userID = "alice";
    std::string portalURL;
    int state = -1;
    bool appActive = true;
    bool drive = true;
    int resumed = 0;

  private:
    vocen::VocenLogSink previousLog_;
};

}  // namespace vocentest
