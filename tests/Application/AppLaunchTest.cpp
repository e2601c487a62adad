// The launch steps that need no screens: folders, session state, common parameters, language.

#include <filesystem>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace fs = std::filesystem;
using application::AppManager;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

class AppLaunchTest : public AppTest {
  protected:
    void TearDown() override {
        tpvlib::TpvSystemInfoManager::instance().reset();
        TpvCommonUtils::clearLanguageBundle();
        AppTest::TearDown();
    }
};

TEST_F(AppLaunchTest, LaunchPreparesFoldersSessionAndLanguage) {
    application::BaseAppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunching());
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "download"));
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "image"));
    AppManager& manager = AppManager::instance();
    EXPECT_EQ(manager.userId(), "-1");
    EXPECT_EQ(manager.deviceToken(), "");
    EXPECT_EQ(manager.common().size(), 8u);  // the token came after the dictionary was built
    EXPECT_EQ(application::ProjectAPI::getInstance().getCommon(), manager.common());
    // The default device prefers Chinese; the choice is stored for the next start.
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 2);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("我"), "我");
    EXPECT_EQ(TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey), 2);
    EXPECT_EQ(tpvlib::TpvSystemInfoManager::instance().version(), "1.1.9");
}

TEST_F(AppLaunchTest, StoredLanguageWinsAtLaunch) {
    TpvCommonUtils::saveIntegerValueToLocal(1, TpvCommonUtils::kLanguageKey);
    application::BaseAppDelegate().didFinishLaunching();
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 1);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("我"), "Me");
}

}  // namespace
