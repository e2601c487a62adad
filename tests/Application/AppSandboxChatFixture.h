#pragma once
// The chat screens' tests against the sandbox: the stand-in servers running with their sample
// members and groups, the app's settings and the kit's configuration pointing at them, a fresh
// offline database, the clock just after the sample history, and member 10001 signed in to the
// app (not yet to the messaging service). Everything the kit and the bridge keep between tests
// is reset on both sides.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "SandboxRequests.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/EntityModel.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "testing/Hex.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

// Rows of the chat cache holding the text.
inline int storedRows(const std::string& words) {
    auto s =
        tpvlib::TpvDBConnection::statementWithQuery("select count(*) from chats where text = ?");
    s->bindString(words, 1);
    s->step();
    return s->getInt32(0);
}

class AppSandboxChatTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // Real fonts: chat bubbles are sized by measuring the text they then draw, so only
        // real metrics give the rows a member sees.
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        resetKit();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        sandbox = sandboxState ? std::make_unique<testing::Sandbox>(
                                     testing::Sandbox::Options{sandboxState, false, 0})
                               : std::make_unique<testing::Sandbox>();
        ASSERT_TRUE(sandbox->isRunning());
        // The chat tests look at what the servers were asked and sent.
        sandbox->appServer().keepRequests();
        sandbox->chatGroupServer().keepRequests();
        sandbox->portal().http().keepRequests();
        sandbox->userServer().keepReceived();
        const platform::Value settings = sandbox->settings();
        for (const std::string& key : settings.dictionaryEntries()->keys())
            platform::Settings::instance().set(key, settings[key]);
        vocen::VocenConfig config;
        config.appKey = platform::Settings::instance().string("messagingAppKey");
        config.cipherConstant =
            testing::fromHex(platform::Settings::instance().string("kitSessionKeyConstantHex"));
        vocen::setVocenConfig(config);
        vocen::VocenMHttp::setBuiltInServer(sandbox->portal().baseURL());
        // The clock after the sample history; the servers write a later time into deliveries.
        platform::Clock::setManual(1797250000);
        sandbox->userServer().setDeliveryTime(1797250100);
        auto& manager = application::AppManager::instance();
        manager.setUserId(std::string("10001"));
        manager.setIsLoginLicall(std::string("1"));
    }

    void TearDown() override {
        nav.reset();
        resetKit();
        sandbox.reset();
        tpvlib::TpvDBConnection::closeDB();
        vocen::setVocenConfig({});
        AppScreenTest::TearDown();
    }

    static void resetKit() {
        if (auto hub = vocen::VocenMFoundation::existingMFd()) hub->mwFdReset();
        application::iChatInstance::resetForTesting();
        vocen::VocenMHttp::clear();
        vocen::VocenMLogin::resetDefault();
        vocen::VocenMWelcom::resetDefault();
        vocen::VocenEventDispatcher::resetDefault();
        vocen::VocenMTempData::resetDefault();
        vocen::VocenAPI::reset();
        application::VocenDataBase::clearDatabase();
    }

    // Runs the loop, laying the screen out on each turn, until the condition holds (10 s bound).
    bool waitFor(const std::function<bool()>& condition) {
        return platform::RunLoop::main().runUntil(
            [&] {
                ui.layout();
                return condition();
            },
            10);
    }

    // The sample member with that login name signed in at the sandbox, as the app signs in: the
    // common part of the app's envelopes from then on (his id and his session's client id; the
    // group service takes a change only with it).
    platform::Value memberCommon(const std::string& loginName = "demo") {
        const platform::Value common =
            sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), loginName);
        EXPECT_TRUE(common.isDictionary()) << loginName << " could not sign in";
        return common;
    }

    // Member 10001 signed in to the messaging service through the bridge, as after a login.
    bool logInToChat() {
        application::iChatInstance::instance()->dologin("10001");
        return waitFor([] { return application::iChatInstance::instance()->isInChat(); });
    }

    // The chat screen of a group the member may chat and read the log in, pushed.
    std::shared_ptr<application::CommunicatChatViewController> openGroup(
        int id = 501, const std::string& name = "佩尔玛会员群") {
        auto g =
            moc->insert<datastore::ChatGroupDataModal>(datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(name);
        g->setCanChat(1);
        g->setCanViewLog(1);
        g->setGroupType(1);
        g->setUserStatus(1);
        auto screen = application::CommunicatChatViewController::createForGroup(
            g, application::ChatTypeGroup, moc);
        push(screen);
        return screen;
    }

    std::unique_ptr<testing::Sandbox> sandbox;
    // Where the sandbox keeps its state and ports, for a test that restarts it (none: nothing
    // is kept).
    std::optional<std::filesystem::path> sandboxState;
};
