// The member's data is the member's alone: a launch in a fresh app home, a messaging login that
// makes the per-user store and files, a downloaded picture and the debug log leave no folder or
// file that group or others may read or write, even with the process umask at 000.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "testing/Hex.h"
#include "testing/HttpStandInServer.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInUserServer.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace {

namespace fs = std::filesystem;
using platform::RunLoop;
using platform::Value;
using platform::ui::UIApplication;

// Every folder and file below root (root included) that group or others may use, with its mode.
std::vector<std::string> openToOthers(const fs::path& root) {
    std::vector<std::string> found;
    auto check = [&](const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        if ((st.st_mode & 077) == 0) return;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        found.push_back(path.string() + " " + mode);
    };
    check(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) check(entry.path());
    return found;
}

std::size_t entriesBelow(const fs::path& root) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(root)) ++n;
    return n;
}

vocen::VocenConfig kitConfig() {
    vocen::VocenConfig config;
    config.cipherConstant =
        testing::fromHex("5a17c3e0 9b2f4d81 66a0f13c 2e7b9d04 c15f8a32 7e0d64b9");
    config.appKey = "0f8fad5b-d9cb-469f-a165-70867728950e";
    return config;
}

// The launch's real steps, with the log upload (a thread of its own) left out.
class LaunchDelegate : public application::BaseAppDelegate {
  protected:
    void triggerLogUpload() override {}
};

class AppPrivateHomeTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The home is prepared already; from here only the modes the program asks for count.
        previousMask_ = ::umask(0);
        RunLoop::main().reset();
        UIApplication::resetForTesting();
        // A kit left signed in or mid-login by an earlier test would answer this test's login.
        resetKit();
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    }
    void TearDown() override {
        resetKit();
        platform::dispatch::waitForGlobalQueues();
        UIApplication& app = UIApplication::sharedApplication();
        if (app.delegate() && !app.isTerminated()) app.terminate();
        application::DataProvider::instance()->reset();
        UIApplication::resetForTesting();
        RunLoop::main().reset();
        platform::Reachability::useSystemStatus();
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        ::umask(previousMask_);
        AppTest::TearDown();
    }

    static void resetKit() {
        vocen::VocenMTempData::resetDefault();
        vocen::VocenMLogin::resetDefault();
        if (auto hub = vocen::VocenMFoundation::existingMFd()) hub->mwFdReset();
        vocen::VocenMWelcom::resetDefault();
    }

    mode_t previousMask_ = 0;
};

TEST_F(AppPrivateHomeTest, LaunchLoginAndDownloadLeaveNothingOpenToOthers) {
    // Launch: folders, the offline database, the crash reporter, preferences.
    UIApplication::sharedApplication().setDelegate(std::make_shared<LaunchDelegate>());
    UIApplication::sharedApplication().launch();
    tpvlib::TpvCommonUtils::saveIntegerValueToLocal(1, tpvlib::TpvCommonUtils::kLanguageKey);
    TPV_LOG("a line for the hourly error log");

    // The messaging login against the stand-in servers, then the member's own store and files.
    const vocen::VocenConfig config = kitConfig();
    standin::StandInUserServer userServer{config};
    standin::StandInLoginServer loginServer{config, userServer};
    ASSERT_TRUE(userServer.isRunning() && loginServer.isRunning());
    auto session = vocen::VocenMWelcom::defaultWc();
    session->setConfig(config);
    session->setConfigServer("127.0.0.1");
    session->setConfigPort(loginServer.port());
    auto login = vocen::VocenMLogin::sharedInstance();
    login->loginWithUserID("100234");
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return login->state() == vocen::VocenMLogin::kLoggedIn; }, 10));
    auto store = vocen::VocenMTempData::defaultTD();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->isDatabaseOpen());
    store->saveMsg(Value::dictionary({{"userid", 100235},
                                      {"type", 0},
                                      {"time", 1'700'000'000.0},
                                      {"read", false},
                                      {"message", "你好"}}),
                   100235);
    std::string voicePath;
    auto voice = vocen::VocenMLFileHelper::OpenResFileFromDocument(
        "1.amr", std::string("100234"), std::string("audio"), &voicePath);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->writeData(platform::Bytes(64, 0x3c)));
    voice->closeFile();

    // A picture downloaded and shown by the shared image view.
    testing::HttpStandInServer server;
    auto picture = platform::graphics::ImageIO::encodePNG(
        *platform::graphics::Image::filled(platform::ui::UIColor::fromRGB8(200, 0, 0), 6, 4));
    ASSERT_TRUE(picture);
    server.route("GET", "/pic/head.png",
                 testing::HttpStandInServer::Reply::text(
                     std::string(picture->begin(), picture->end()), 200, "image/png"));
    auto view = application::PmImageView::create(platform::ui::Rect(0, 0, 60, 40), "");
    view->updateImage(Value(server.url("/pic/head.png")));
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return view->image() && view->image()->pixelWidth() == 6; }, 10));

    // What all that left on disk.
    const fs::path root = home_.root();
    EXPECT_TRUE(fs::exists(root / "Documents" / "PelmarDB_1.1.9.sqlite"));
    EXPECT_TRUE(fs::exists(root / "Documents" / "100234" / "msg.db"));
    EXPECT_TRUE(fs::exists(voicePath));
    EXPECT_TRUE(fs::exists(view->downloadFile()));
    EXPECT_TRUE(fs::exists(root / "Library" / "Caches" / "CrashReporter"));
    EXPECT_TRUE(fs::exists(platform::UserDefaults::standard().filePath()));
    EXPECT_FALSE(fs::is_empty(root / "Documents" / "log"));
    EXPECT_GT(entriesBelow(root), 15u);
    EXPECT_EQ(openToOthers(root), std::vector<std::string>{});
}

}  // namespace
