// Text pool and language rules: texts by key in each language, missing keys, the choice made
// at start and what is stored.

#include <filesystem>
#include <fstream>

#include "TpvTestEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using platform::Value;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvSystemInfoManager;
using tpvlib::TpvTextPool;

namespace {

class TpvTextPoolTest : public TpvTest {
  protected:
    // What the application delegate does at start: the stored code, else the device's.
    static void applyStartLanguage() {
        TpvSystemInfoManager::instance().setCurrentLanguageCode(
            TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey));
        if (TpvCommonUtils::currentLanguage() != 0)
            TpvCommonUtils::getDBLanguage();
        else
            TpvCommonUtils::getLocalLanguage();
    }
    // A new run: the process-wide values are gone, the user defaults are read again.
    static void restart() {
        TpvSystemInfoManager::instance().reset();
        TpvCommonUtils::clearLanguageBundle();
        platform::UserDefaults::resetStandard();
    }
    static void preferLanguages(std::initializer_list<Value> languages) {
        Value profile = Value::dictionary();
        profile.set("preferredLanguages", Value::array(languages));
        platform::Device::setProfile(profile);
    }
};

TEST_F(TpvTextPoolTest, KeysReadInTheChosenLanguage) {
    struct Case {
        const char* description;
        const char* key;
        const char* text;
    } cases[] = {
        {"en", "loadingTitle", "Loading..."},
        {"en", "更多", "More"},
        {"en", "TEXT_OK", "OK"},
        {"zh", "loadingTitle", "加载中..."},
        {"zh", "更多", "更多"},
        {"zh", "timeoutMsg", "请求超时，请重试。"},
    };
    for (const Case& c : cases) {
        TpvSystemInfoManager::instance().setLanguageWithType(
            std::string(c.description) == "en" ? 1 : 2);
        TpvCommonUtils::setLanguage(c.description);
        EXPECT_EQ(TpvTextPool::localizedStringForKey(c.key), c.text)
            << c.description << " " << c.key;
    }
}

TEST_F(TpvTextPoolTest, MissingKeyShowsTheKeyOrTheFallback) {
    TpvCommonUtils::setLanguage("en");
    EXPECT_EQ(TpvTextPool::localizedStringForKey("noSuchKeyMsg"), "noSuchKeyMsg");
    EXPECT_EQ(TpvTextPool::localizedStringForKey("noSuchKeyMsg", "fallback"), "fallback");
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle", "fallback"), "Loading...");
}

TEST_F(TpvTextPoolTest, NoBundleGivesNothing) {
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle"), std::nullopt);
    EXPECT_EQ(TpvTextPool::textForKey("loadingTitle"), "");
    // A description without a folder leaves no bundle either.
    TpvCommonUtils::setLanguage("fr");
    EXPECT_EQ(TpvCommonUtils::getBundle(), nullptr);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle"), std::nullopt);
}

TEST_F(TpvTextPoolTest, ZhMeansTheSimplifiedChineseFolder) {
    TpvCommonUtils::setLanguage("zh");
    ASSERT_NE(TpvCommonUtils::getBundle(), nullptr);
    EXPECT_EQ(std::filesystem::path(TpvCommonUtils::getBundle()->path()).filename(),
              "zh-Hans.lproj");
    TpvCommonUtils::setLanguage("en");
    EXPECT_EQ(std::filesystem::path(TpvCommonUtils::getBundle()->path()).filename(), "en.lproj");
}

TEST_F(TpvTextPoolTest, SetLanguageWithTypeAcceptsOnlyKnownCodes) {
    TpvSystemInfoManager& info = TpvSystemInfoManager::instance();
    info.setLanguageWithType(1);
    EXPECT_EQ(info.currentLanguageCode(), 1);
    EXPECT_EQ(info.currentLanguageDesc(), "en");
    info.setLanguageWithType(7);
    EXPECT_EQ(info.currentLanguageCode(), 1);
    info.setLanguageWithType(2);
    EXPECT_EQ(info.currentLanguageCode(), 2);
    EXPECT_EQ(info.currentLanguageDesc(), "zh");
}

TEST_F(TpvTextPoolTest, StoredCodeDecidesTheStartLanguage) {
    struct Case {
        int stored;
        int code;
        const char* text;
    } cases[] = {{1, 1, "More"}, {2, 2, "更多"}, {3, 2, "更多"}, {-4, 2, "更多"}};
    preferLanguages({"en"});  // the stored choice wins over the device
    for (const Case& c : cases) {
        restart();
        TpvCommonUtils::saveIntegerValueToLocal(c.stored, TpvCommonUtils::kLanguageKey);
        applyStartLanguage();
        EXPECT_EQ(TpvCommonUtils::currentLanguage(), c.code) << c.stored;
        EXPECT_EQ(TpvTextPool::localizedStringForKey("更多"), c.text) << c.stored;
        EXPECT_EQ(TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey), c.code);
    }
}

TEST_F(TpvTextPoolTest, FirstStartFollowsTheDevice) {
    struct Case {
        const char* preferred;
        int code;
    } cases[] = {{"en-GB", 1}, {"en", 1}, {"zh-Hant", 2}, {"fr", 2}, {"zh-Hans", 2}};
    for (const Case& c : cases) {
        restart();
        TpvCommonUtils::removeLocalInfoValueForKey(TpvCommonUtils::kLanguageKey);  // first start
        preferLanguages({c.preferred, "en"});
        applyStartLanguage();
        EXPECT_EQ(TpvCommonUtils::currentLanguage(), c.code) << c.preferred;
        EXPECT_EQ(TpvSystemInfoManager::instance().currentLanguageDesc(),
                  c.code == 1 ? "en" : "zh");
    }
}

TEST_F(TpvTextPoolTest, AppliedLanguageIsKeptForTheNextStart) {
    preferLanguages({"fr"});
    applyStartLanguage();
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 2);
    // The member switches to English; the device language changes too, but the choice holds.
    TpvSystemInfoManager::instance().setLanguageWithType(1);
    TpvCommonUtils::setLanguage("en");
    restart();
    preferLanguages({"zh-Hans"});
    applyStartLanguage();
    EXPECT_EQ(TpvCommonUtils::currentLanguage(), 1);
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle"), "Loading...");
}

TEST_F(TpvTextPoolTest, ResetTakesTheFirstAppleLanguage) {
    platform::UserDefaults::standard().setObject("AppleLanguages", Value::array({"en", "zh-Hans"}));
    TpvCommonUtils::resetCurrentAppLanguage();
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle"), "Loading...");
    platform::UserDefaults::standard().setObject("AppleLanguages", Value::array({"zh-Hans"}));
    TpvCommonUtils::resetCurrentAppLanguage();
    EXPECT_EQ(TpvTextPool::localizedStringForKey("loadingTitle"), "加载中...");
}

// Both language folders answer every key the other has, so no screen shows a raw key in one
// language only.
TEST_F(TpvTextPoolTest, BothLanguagesHoldTheSameKeys) {
    auto en = platform::Bundle::mainBundle()->localizationBundle("en")->stringsTable();
    auto zh = platform::Bundle::mainBundle()->localizationBundle("zh-Hans")->stringsTable();
    ASSERT_TRUE(en && zh);
    EXPECT_GT(en->size(), 100u);
    for (const auto& [key, text] : *en) EXPECT_TRUE(zh->count(key)) << key;
    for (const auto& [key, text] : *zh) EXPECT_TRUE(en->count(key)) << key;
}

}  // namespace
