#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "testing/LogCapture.h"
#include "testing/TempAppHome.h"

namespace fs = std::filesystem;
using platform::AppHome;
using platform::UserDefaults;
using platform::Value;

namespace {

void writeRaw(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// ---- app home ----

TEST(FoundationAppHome, TempHomeHasTheFourFoldersAndIsRemovedAfterwards) {
    fs::path root;
    {
        testing::TempAppHome home;
        root = home.root();
        EXPECT_EQ(AppHome::root(), root);
        EXPECT_TRUE(AppHome::hasExplicitRoot());
        for (const fs::path& dir :
             {AppHome::documents(), AppHome::caches(), AppHome::preferences(), AppHome::tmp()}) {
            EXPECT_TRUE(fs::is_directory(dir)) << dir;
            EXPECT_EQ(dir.string().rfind(root.string(), 0), 0u) << dir;
        }
        EXPECT_EQ(AppHome::caches(), root / "Library" / "Caches");
        EXPECT_EQ(AppHome::preferences(), root / "Library" / "Preferences");
        EXPECT_EQ(AppHome::library(), root / "Library");
        EXPECT_EQ(AppHome::documents(), root / "Documents");
        EXPECT_EQ(AppHome::tmp(), root / "tmp");
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_FALSE(AppHome::hasExplicitRoot());
}

TEST(FoundationAppHome, NestedTempHomesRestoreTheOuterOne) {
    testing::TempAppHome outer;
    {
        testing::TempAppHome inner;
        EXPECT_EQ(AppHome::root(), inner.root());
        EXPECT_NE(inner.root(), outer.root());
    }
    EXPECT_EQ(AppHome::root(), outer.root());
}

TEST(FoundationAppHome, SetRootCreatesMissingFoldersAndRefusesWhatCannotBeCreated) {
    testing::TempAppHome home;
    fs::path deeper = home.root() / "a" / "b" / "";
    ASSERT_TRUE(AppHome::setRoot(deeper));
    EXPECT_EQ(AppHome::root(), home.root() / "a" / "b");
    EXPECT_TRUE(fs::is_directory(AppHome::preferences()));

    writeRaw(home.root() / "plainFile", "x");
    std::string error;
    EXPECT_FALSE(AppHome::setRoot(home.root() / "plainFile" / "home", &error));
    EXPECT_NE(error.find("plainFile"), std::string::npos) << error;
    EXPECT_EQ(AppHome::root(), home.root() / "a" / "b");  // unchanged
    EXPECT_FALSE(AppHome::setRoot("", &error));
}

TEST(FoundationAppHome, DefaultRootFollowsXdgDataHomeThenHome) {
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
        explicit SavedEnv(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedEnv() {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    } xdg("XDG_DATA_HOME"), homeVar("HOME");

    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_DATA_HOME", "/data/for/test", 1);
    EXPECT_EQ(AppHome::defaultRoot(), fs::path("/data/for/test/pelmar"));
    // XDG paths must be absolute; anything else is ignored.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(AppHome::defaultRoot(), fs::path("/home/tester/.local/share/pelmar"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppHome::defaultRoot(), fs::path("/home/tester/.local/share/pelmar"));
}

// ---- user defaults ----

TEST(FoundationDefaults, ValuesSurviveARestartWithTheirTypes) {
    testing::TempAppHome home;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject("loginName", "张三");
    defaults.setObject("userId", 1234567890123);
    defaults.setObject("ratio", 0.75);
    defaults.setObject("flag", true);
    defaults.setObject("when", platform::Date{1700000000.5});
    defaults.setObject("blob", platform::Bytes{1, 2, 3});
    defaults.setObject("list", Value::array({1, "two", Value::dictionary({{"b", 1}, {"a", 2}})}));
    defaults.setObject("gone", "soon");
    defaults.removeObjectForKey("gone");
    defaults.setObject("alsoGone", 1);
    defaults.setObject("alsoGone", nullptr);

    fs::path file = AppHome::preferences() / UserDefaults::kFileName;
    EXPECT_EQ(defaults.filePath(), file);
    ASSERT_TRUE(fs::exists(file));

    // A new instance over the same home is what the next run of the program sees.
    UserDefaults next(file);
    EXPECT_EQ(next.stringForKey("loginName"), "张三");
    EXPECT_TRUE(next.objectForKey("userId").isInteger());
    EXPECT_EQ(next.integerForKey("userId"), 1234567890123);
    EXPECT_TRUE(next.objectForKey("ratio").isDouble());
    EXPECT_EQ(next.doubleForKey("ratio"), 0.75);
    EXPECT_TRUE(next.objectForKey("flag").isBool());
    EXPECT_TRUE(next.boolForKey("flag"));
    EXPECT_EQ(next.objectForKey("when").date(), platform::Date{1700000000.5});
    EXPECT_EQ(*next.objectForKey("blob").bytes(), (platform::Bytes{1, 2, 3}));
    EXPECT_EQ(next.objectForKey("list")[2].dictionaryEntries()->keys(),
              (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(next.objectForKey("gone").isAbsent());
    EXPECT_TRUE(next.objectForKey("alsoGone").isAbsent());
    EXPECT_EQ(
        next.dictionaryRepresentation().dictionaryEntries()->keys(),
        (std::vector<std::string>{"loginName", "userId", "ratio", "flag", "when", "blob", "list"}));

    // The standard instance, told to start again, reads the same file.
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().integerForKey("userId"), 1234567890123);
}

TEST(FoundationDefaults, TypedReadersConvertLikeThePlatform) {
    testing::TempAppHome home;
    UserDefaults& d = UserDefaults::standard();
    d.setObject("s", "42abc");
    d.setObject("i", 12);
    d.setObject("f", 2.5);
    d.setObject("b", false);
    d.setObject("a", Value::array({1}));
    d.setObject("yes", "YES");

    struct Case {
        const char* key;
        std::optional<std::string> string;
        std::int64_t integer;
        bool boolean;
        double real;
    };
    const Case cases[] = {
        {"s", "42abc", 42, true, 42},
        {"i", "12", 12, true, 12},
        {"f", "2.5", 2, true, 2.5},
        {"b", "0", 0, false, 0},
        {"a", std::nullopt, 0, false, 0},
        {"yes", "YES", 0, true, 0},
        {"missing", std::nullopt, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.stringForKey(c.key), c.string);
        EXPECT_EQ(d.integerForKey(c.key), c.integer);
        EXPECT_EQ(d.boolForKey(c.key), c.boolean);
        EXPECT_EQ(d.doubleForKey(c.key), c.real);
    }
    EXPECT_TRUE(d.objectForKey("missing").isAbsent());
}

TEST(FoundationDefaults, RegisteredDefaultsAreFallbacksAndNeverStored) {
    testing::TempAppHome home;
    UserDefaults& d = UserDefaults::standard();
    d.registerDefaults(Value::dictionary({{"language", "zh"}, {"notify", true}, {"n", 5}}));
    d.registerDefaults(Value::dictionary({{"n", 6}}));  // merged, later wins
    d.registerDefaults(Value("not a dictionary"));      // ignored
    EXPECT_EQ(d.stringForKey("language"), "zh");
    EXPECT_EQ(d.integerForKey("n"), 6);
    d.setObject("language", "en");
    EXPECT_EQ(d.stringForKey("language"), "en");
    d.removeObjectForKey("language");
    EXPECT_EQ(d.stringForKey("language"), "zh");  // the fallback shows again
    d.setObject("own", 1);

    Value all = d.dictionaryRepresentation();
    EXPECT_EQ(all["language"].stringValue(), "zh");
    EXPECT_EQ(all["n"].intValue(), 6);
    EXPECT_EQ(all["own"].intValue(), 1);

    UserDefaults next(d.filePath());
    EXPECT_TRUE(next.objectForKey("language").isAbsent());
    EXPECT_TRUE(next.objectForKey("n").isAbsent());
    EXPECT_EQ(next.integerForKey("own"), 1);
}

TEST(FoundationDefaults, CorruptFileGivesEmptyDefaultsAndOneLogLine) {
    testing::TempAppHome home;
    fs::path file = AppHome::preferences() / UserDefaults::kFileName;
    platform::Bytes valid = platform::KeyedArchiver::archive(Value::dictionary({{"k", 1}}));
    platform::Bytes truncated(valid.begin(), valid.end() - 3);
    platform::Bytes notADictionary = platform::KeyedArchiver::archive(Value::array({1}));

    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "this is not an archive at all"},
        {"empty", ""},
        {"json", R"({"k":1})"},
        {"truncated", std::string(truncated.begin(), truncated.end())},
        {"not a dictionary", std::string(notADictionary.begin(), notADictionary.end())},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        writeRaw(file, content);
        testing::LogCapture log;
        UserDefaults::resetStandard();
        UserDefaults& d = UserDefaults::standard();
        EXPECT_TRUE(d.objectForKey("k").isAbsent());
        EXPECT_TRUE(d.dictionaryRepresentation().empty());
        d.objectForKey("k");  // reading again does not report again
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.count(file.string()), 1u) << log.lines()[0];

        // The next change replaces the bad file with a good one.
        d.setObject("fresh", "yes");
        UserDefaults next(file);
        EXPECT_EQ(next.stringForKey("fresh"), "yes");
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST(FoundationDefaults, WritesAreAtomicAndPrivate) {
    testing::TempAppHome home;
    UserDefaults& d = UserDefaults::standard();
    for (int i = 0; i < 20; ++i) d.setObject("k" + std::to_string(i), i);
    // Only the file itself: no temporary left behind.
    EXPECT_EQ(filesIn(AppHome::preferences()), (std::vector<std::string>{UserDefaults::kFileName}));
    struct stat st {};
    ASSERT_EQ(::stat(d.filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto data = platform::readWholeFile(d.filePath());
    ASSERT_TRUE(data.has_value());
    auto stored = platform::KeyedArchiver::unarchive(*data);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 20u);
}

TEST(FoundationDefaults, FailedWriteIsLoggedAndSynchronizeRetriesIt) {
    testing::TempAppHome home;
    // A plain file where the folder should be makes every write fail, even for root.
    fs::path folder = home.root() / "prefs";
    writeRaw(folder, "in the way");
    testing::LogCapture log;
    UserDefaults d(folder / "defaults");
    d.setObject("k", "v");
    EXPECT_EQ(d.stringForKey("k"), "v");  // kept in memory
    EXPECT_EQ(log.count("prefs"), 1u);
    EXPECT_FALSE(d.synchronize());

    fs::remove(folder);
    fs::create_directory(folder);
    EXPECT_TRUE(d.synchronize());
    UserDefaults next(folder / "defaults");
    EXPECT_EQ(next.stringForKey("k"), "v");
    EXPECT_TRUE(d.synchronize());  // nothing pending: nothing to do, still fine
}

TEST(FoundationDefaults, ConcurrentWritersLoseNothing) {
    testing::TempAppHome home;
    UserDefaults& d = UserDefaults::standard();
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&d, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
                d.setObject(key, i);
                d.objectForKey(key);
            }
        });
    }
    for (auto& t : threads) t.join();
    UserDefaults next(d.filePath());
    EXPECT_EQ(next.dictionaryRepresentation().size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(next.integerForKey("t3.24"), 24);
}
