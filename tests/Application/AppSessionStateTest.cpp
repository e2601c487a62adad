// Session state: the common dictionary before and after a login, the remembered login with its
// password kept out of the user defaults, and the stored server address.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "testing/LogCapture.h"

namespace fs = std::filesystem;
using application::AppManager;
using application::ProjectAPI;
using platform::UserDefaults;
using platform::Value;

namespace {

// Takes the AppManager singleton through start, login, save and reload, and checks what it holds
// in memory against what it leaves in the user defaults and in the files under the app home.
// Manager, settings and defaults are process-wide objects, so a test changes them through their
// accessors and reads the effect back through the same ones. The persistence tests save, drop the
// in-memory values with restart(), then call the matching load method, because the manager's
// getters are expected to show stored values only after that load.
class AppSessionStateTest : public AppTest {
  protected:
    static std::vector<std::string> keysOf(const Value& dictionary) {
        // A value that is not a dictionary gives an empty list, so the comparison fails with a
        // readable difference and no null pointer is followed.
        return dictionary.dictionaryEntries() ? dictionary.dictionaryEntries()->keys()
                                              : std::vector<std::string>{};
    }
    // Every file under the app home, as one text, to look for secrets.
    std::string everythingStored() const {
        // File contents are joined without separators, in whatever order the iterator yields them,
        // so the result suits a substring search and nothing finer. Binary mode keeps the bytes as
        // they are on disk.
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(home_.root())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    // As after a restart: the process's values are gone, the stored ones remain.
    static void restart() {
        AppManager::instance().reset();
        UserDefaults::resetStandard();
    }
};

TEST_F(AppSessionStateTest, CommonDictionaryAtStart) {
    // The customer id and the share text are settings: other values show through. The common
    // texts are fixed: settings of those names (and the application's version setting) change
    // nothing in them.
    platform::Settings& settings = platform::Settings::instance();
    // The settings are in place before prepareData(), so they are there whenever the manager reads
    // them.
    settings.set("customerId", "fedcba9876543210fedcba9876543210");
    settings.set("shareText", "请下载会员应用");
    for (const char* name : {"appVersion", "version", "channel", "locale", "osInfo", "plat",
                             "commonChannel", "commonLocale", "commonOSInfo", "commonPlat"})
        settings.set(name, "9.9");
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    // Comparing key lists pins the order as well as the set. There is no deviceToken key, since no
    // token has been set.
    EXPECT_EQ(keysOf(manager.common()),
              (std::vector<std::string>{"channel", "locale", "osInfo", "clientId", "plat", "userId",
                                        "sessionId", "version"}));
    EXPECT_EQ(manager.common(), Value::dictionary({{"channel", "2"},
                                                   {"locale", "zh"},
                                                   {"osInfo", "6.1"},
                                                   {"clientId", "1"},
                                                   {"plat", "iPhone"},
                                                   {"userId", "0"},
                                                   {"sessionId", ""},
                                                   {"version", "1.1.9"}}));
    // The two defaults differ before a login: the getter gives "-1" while the dictionary carries
    // "0".
    EXPECT_EQ(manager.userId(), "-1");
    EXPECT_EQ(manager.username(), "我");
    EXPECT_EQ(manager.userType(), "1");
    EXPECT_EQ(manager.sessionId(), "");
    EXPECT_EQ(manager.customerID(), "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(manager.recommend(), "请下载会员应用");
    EXPECT_EQ(manager.bundleDict()["CFBundleVersion"], Value("1.1.9"));
    EXPECT_EQ(manager.deviceToken(), std::nullopt);
}

TEST_F(AppSessionStateTest, CommonDictionaryAfterALogin) {
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    // An empty token still counts as a value: the key appears, last, with "". Only an unset token
    // leaves the key out, as in the start test.
    manager.setDeviceToken("");
    // The user id goes in as the number 1024 and is expected as the text "1024", both in the
    // dictionary and in the defaults. The login's key is clientID, the dictionary's is clientId.
    manager.updateLoginSuccess(Value::dictionary(
        {{"userId", 1024}, {"clientID", "77"}, {"loginName", "张三"}, {"isLoginLicall", "1"}}));
    EXPECT_EQ(keysOf(manager.common()),
              (std::vector<std::string>{"channel", "locale", "osInfo", "clientId", "plat", "userId",
                                        "sessionId", "version", "deviceToken"}));
    EXPECT_EQ(manager.common()["clientId"], Value("77"));
    EXPECT_EQ(manager.common()["userId"], Value("1024"));
    EXPECT_EQ(manager.common()["deviceToken"], Value(""));
    EXPECT_EQ(manager.username(), "张三");
    EXPECT_EQ(manager.isLoginLicall(), "1");
    EXPECT_EQ(ProjectAPI::getInstance().getCommon(), manager.common());
    UserDefaults& defaults = UserDefaults::standard();
    // No save call comes before these checks: updateLoginSuccess() stores the login itself.
    EXPECT_EQ(defaults.stringForKey("loginName"), "张三");
    EXPECT_EQ(defaults.stringForKey("userId"), "1024");
    EXPECT_EQ(defaults.stringForKey("clientID"), "77");
}

TEST_F(AppSessionStateTest, MissingClientIdEndsTheDictionaryEarly) {
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    manager.setDeviceToken("abc");
    manager.updateLoginSuccess(Value::dictionary({{"userId", "5"}, {"loginName", "n"}}));
    // The dictionary stops at its first missing value. clientId is fourth in order, so only the
    // three keys before it remain; userId "5" and the token "abc" are dropped too although both
    // have values. Reordering the keys would change what survives.
    EXPECT_EQ(keysOf(manager.common()), (std::vector<std::string>{"channel", "locale", "osInfo"}));
    // The stored login loses the key of the missing value.
    EXPECT_EQ(UserDefaults::standard().stringForKey("clientID"), std::nullopt);
}

TEST_F(AppSessionStateTest, RememberedLoginKeepsThePasswordOutOfDefaultsAndLogs) {
    const std::string secret = "s3cret-Pa55";
    {
        testing::LogCapture log;
        AppManager& manager = AppManager::instance();
        manager.prepareData();
        // The password is set before the login is reported, because updateLoginSuccess() is what
        // saves it along with the name and ids.
        manager.setPasswd(secret);
        manager.updateLoginSuccess(
            Value::dictionary({{"userId", "42"}, {"clientID", "9"}, {"loginName", "li"}}));
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos);
    }
    std::string stored = everythingStored();
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(UserDefaults::standard().objectForKey("password"), Value());

    // With memory cleared, the password read back below has to come from a store that is neither
    // the defaults nor readable text in the home's files.
    restart();
    AppManager& manager = AppManager::instance();
    manager.getUserInfoFromLocal();
    EXPECT_EQ(manager.username(), "li");
    EXPECT_EQ(manager.userId(), "42");
    EXPECT_EQ(manager.clientID(), "9");
    EXPECT_EQ(manager.passwd(), secret);

    // No password any more: the item goes.
    manager.setPasswd(std::nullopt);
    // The setter is followed by a save so that the removal reaches the store; the reload then
    // finds the name "li" but no password.
    manager.saveUserInfoIntoLocal();
    restart();
    AppManager::instance().getUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().passwd(), std::nullopt);
    EXPECT_EQ(AppManager::instance().username(), "li");
}

TEST_F(AppSessionStateTest, NothingRememberedReadsAsNothing) {
    AppManager& manager = AppManager::instance();
    manager.getUserInfoFromLocal();
    // The load yields no values here, unlike the "-1" and "我" seen after prepareData().
    EXPECT_EQ(manager.username(), std::nullopt);
    EXPECT_EQ(manager.userId(), std::nullopt);
    EXPECT_EQ(manager.passwd(), std::nullopt);
    manager.getOAUserInfoFromLocal();
    EXPECT_EQ(manager.OAUser(), std::nullopt);
    EXPECT_EQ(manager.OAPswd(), std::nullopt);
}

TEST_F(AppSessionStateTest, OfficeLoginIsRememberedTheSameWay) {
    AppManager& manager = AppManager::instance();
    manager.setOAUser("oa-user");
    manager.setOAPswd("office-pw-1");
    // Unlike the login above, the office pair is stored by an explicit save after both setters.
    manager.saveOAUserInfoIntoLocal();
    EXPECT_EQ(UserDefaults::standard().stringForKey("OAUser"), "oa-user");
    EXPECT_EQ(everythingStored().find("office-pw-1"), std::string::npos);
    restart();
    AppManager::instance().getOAUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().OAUser(), "oa-user");
    EXPECT_EQ(AppManager::instance().OAPswd(), "office-pw-1");
    // The me screen's logout empties both.
    AppManager::instance().setOAUser("");
    AppManager::instance().setOAPswd("");
    AppManager::instance().saveOAUserInfoIntoLocal();
    restart();
    AppManager::instance().getOAUserInfoFromLocal();
    // An emptied password comes back as "", not as a missing value, which is what clearing with
    // nullopt gives for the ordinary login.
    EXPECT_EQ(AppManager::instance().OAPswd(), "");
}

TEST_F(AppSessionStateTest, HostUrlFallsBackToTheBuiltInOne) {
    platform::Settings::instance().set("builtInServerBaseURL", "http://built.in:1");
    AppManager& manager = AppManager::instance();
    EXPECT_EQ(manager.getHostUrlFromLocal(), "http://built.in:1");
    // A stored empty address counts as none, so the built-in one still answers.
    manager.saveHostUrlToLocal("");
    EXPECT_EQ(manager.getHostUrlFromLocal(), "http://built.in:1");
    manager.saveHostUrlToLocal("http://other:2");
    // Resetting the defaults object makes the next read depend on what was really stored. The
    // manager itself is kept.
    UserDefaults::resetStandard();
    EXPECT_EQ(manager.getHostUrlFromLocal(), "http://other:2");
    // Despite the method's name this is the string the start test expects from customerID(); no
    // login has happened here.
    EXPECT_EQ(manager.getUserIdFromLocal(), "fedcba9876543210fedcba9876543210");
}

TEST_F(AppSessionStateTest, SpecialDictionaries) {
    // Without a second argument the specifieduserID key is absent altogether.
    EXPECT_EQ(AppManager::specialWithInvokeType(3), Value::dictionary({{"invokeType", 3}}));
    EXPECT_EQ(AppManager::specialWithInvokeType(3, 99),
              Value::dictionary({{"invokeType", 3}, {"specifieduserID", 99}}));
}

}  // namespace
