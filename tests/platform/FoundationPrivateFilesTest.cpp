// What the program keeps is its user's alone: every folder and file the platform's writers make
// in the app home leaves group and others out even with a umask of 000, SQLite's journal and
// WAL files follow their database, and an app home an earlier version left open is narrowed
// when it is next prepared, with one log line, without following links out of it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/CrashReport.h"
#include "platform/services/CrashReporter.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "platform/xml/PropertyList.h"
#include "testing/LogCapture.h"
#include "testing/TempAppHome.h"
#include "testing/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::AppHome;
using platform::Bytes;
using platform::SqliteDatabase;

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// Every folder and file below root (root included) that group or others may use.
std::vector<std::string> openToOthers(const fs::path& root) {
    std::vector<std::string> found;
    if ((modeOf(root) & 077) != 0) found.push_back(root.string());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        unsigned mode = modeOf(entry.path());
        if (!entry.is_symlink() && (mode & 077) != 0) {
            char text[8];
            std::snprintf(text, sizeof text, "%04o", mode);
            found.push_back(entry.path().string() + " " + text);
        }
    }
    return found;
}

// Sets the process umask for a scope and puts the earlier one back.
class Umask {
  public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

TEST(FoundationPrivateFiles, WhatThePlatformWritesIsTheUsersAloneWhateverTheUmask) {
    testing::TempAppHome home;
    Umask open(0);  // after the home is prepared, so only the writers' own modes count
    const fs::path docs = AppHome::documents();
    const Bytes bytes = {'x', 'y', 'z'};
    struct Case {
        const char* what;
        std::function<bool()> write;
    };
    const std::vector<Case> cases = {
        {"folders",
         [&] {
             std::error_code ec;
             return platform::createPrivateFolders(docs / "a" / "b" / "c", ec) && !ec;
         }},
        {"atomic file", [&] { return platform::writeFileAtomically(docs / "atomic.bin", bytes); }},
        {"property list",
         [&] {
             return platform::PropertyList::writeFile((docs / "list.plist").string(),
                                                      platform::Value::dictionary({{"k", 1}}));
         }},
        {"preferences",
         [&] {
             platform::UserDefaults::standard().setObject("key", "value");
             return platform::UserDefaults::standard().synchronize();
         }},
        {"picture",
         [&] { return platform::graphics::ImageIO::writeFile((docs / "p.jpg").string(), bytes); }},
        {"package and its unpacked folder",
         [&] {
             const std::string zip = (docs / "pkg.zip").string();
             std::error_code ec;
             platform::createPrivateFolders(docs / "download" / "pkg", ec);
             return platform::ZipArchive::create(
                        zip, {platform::ZipArchive::Entry::fromBytes("pages/index.html", bytes),
                              platform::ZipArchive::Entry::folder("empty/")}) &&
                    platform::ZipArchive::unpack(zip, (docs / "download" / "pkg").string());
         }},
        {"crash report",
         [&] {
             platform::CrashReport report;
             return platform::CrashReporter::sharedReporter().writePendingCrashReport(report);
         }},
        {"database with journal",
         [&] {
             SqliteDatabase db((docs / "store.db").string());
             return db.open() && db.executeUpdate("CREATE TABLE t (v)") &&
                    db.executeUpdate("INSERT INTO t VALUES (1)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.write());
        EXPECT_EQ(openToOthers(home.root()), std::vector<std::string>{});
    }
}

TEST(FoundationPrivateFiles, SqliteSideFilesFollowThePrivateDatabase) {
    testing_support::TemporaryFolder folder;
    Umask open(0);
    const std::string path = folder / "side.db";
    SqliteDatabase db(path);
    ASSERT_TRUE(db.open()) << db.lastErrorMessage();
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (v)"));
    // The write-ahead log and its shared memory, made by the first write.
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t VALUES (1)"));
    for (const char* side : {"-wal", "-shm"}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(fs::exists(path + side));
        EXPECT_EQ(modeOf(path + side), 0600u);
    }
    // A rollback journal, for a database put back to one, lives while a write transaction does.
    db.close();
    SqliteDatabase plain(path);
    ASSERT_TRUE(plain.open());
    ASSERT_TRUE(plain.executeQuery("PRAGMA journal_mode=DELETE"));
    ASSERT_TRUE(plain.executeUpdate("BEGIN"));
    ASSERT_TRUE(plain.executeUpdate("INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(fs::exists(path + "-journal"));
    EXPECT_EQ(modeOf(path + "-journal"), 0600u);
    ASSERT_TRUE(plain.executeUpdate("COMMIT"));
}

TEST(FoundationPrivateFiles, ExistingFilesOfOthersAndLinksAreLeftAlone) {
    testing_support::TemporaryFolder folder;
    Umask open(0);
    const fs::path outside = folder / "outside.txt";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(outside, "not ours to change"));
    ::chmod(outside.c_str(), 0644);
    const fs::path link = folder / "link.db";
    fs::create_symlink(outside, link);
    // Neither written through nor changed: the link is not followed.
    EXPECT_FALSE(platform::preparePrivateFile(link));
    EXPECT_EQ(modeOf(outside), 0644u);
    // A file of ours that was open to others is narrowed before it is written again.
    const fs::path wide = folder / "wide.db";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(wide, ""));
    ::chmod(wide.c_str(), 0666);
    EXPECT_TRUE(platform::preparePrivateFile(wide));
    EXPECT_EQ(modeOf(wide), 0600u);
    // A file standing where a folder should go.
    std::error_code ec;
    EXPECT_FALSE(platform::createPrivateFolders(outside / "sub", ec));
    EXPECT_TRUE(ec);
    EXPECT_TRUE(platform::createPrivateFolders(fs::path(folder.path()) / "x" / "y", ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(
        platform::createPrivateFolders(fs::path(folder.path()) / "x" / "y", ec));  // already there
    EXPECT_FALSE(ec);
    EXPECT_EQ(modeOf(folder / "x"), 0700u);
    EXPECT_EQ(modeOf(fs::path(folder.path()) / "x" / "y"), 0700u);
}

TEST(FoundationAppHome, AHomeLeftOpenByAnEarlierVersionIsNarrowedAtTheNextLaunch) {
    testing::TempAppHome home;
    testing_support::TemporaryFolder elsewhere;
    Umask open(0);
    const fs::path root = home.root();
    const fs::path docs = root / "Documents";
    // What an earlier version left: folders 0755, files 0644, a script 0755, and a link to a
    // file outside that is none of the app home's business.
    fs::create_directories(docs / "100234" / "head");
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(docs / "100234" / "msg.db", "db"));
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(docs / "PelmarDB_1.1.9.sqlite", "db"));
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(docs / "download" / "run.sh", "sh"));
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        root / "Library" / "Preferences" / "defaults.plist", "p"));
    const fs::path outside = elsewhere / "shared.txt";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(outside, "shared"));
    ::chmod(outside.c_str(), 0644);
    fs::create_symlink(outside, docs / "shared-link");
    for (const fs::path& f : {root, docs, docs / "100234", docs / "100234" / "head",
                              docs / "download", root / "Library"})
        ::chmod(f.c_str(), 0755);
    for (const fs::path& f : {docs / "100234" / "msg.db", docs / "PelmarDB_1.1.9.sqlite",
                              root / "Library" / "Preferences" / "defaults.plist"})
        ::chmod(f.c_str(), 0644);
    ::chmod((docs / "download" / "run.sh").c_str(), 0755);
    ASSERT_FALSE(openToOthers(root).empty());

    testing::LogCapture log;
    ASSERT_TRUE(AppHome::setRoot(root));
    EXPECT_EQ(openToOthers(root), std::vector<std::string>{});
    EXPECT_EQ(modeOf(docs / "100234" / "msg.db"), 0600u);
    EXPECT_EQ(modeOf(docs / "download" / "run.sh"), 0700u);
    EXPECT_EQ(modeOf(docs / "100234" / "head"), 0700u);
    EXPECT_EQ(modeOf(outside), 0644u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("narrowed 6 folders and 4 files to the owner alone"),
              std::string::npos)
        << log.lines()[0];
    // From here on a library that makes a file without asking makes it private too.
    mode_t mask = ::umask(0);
    EXPECT_EQ(mask, 077u);
    // Once narrowed, a launch has nothing to say.
    ASSERT_TRUE(AppHome::setRoot(root));
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace

namespace {

// Sets an environment variable (or removes it, for nullopt) for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

constexpr uid_t kOtherAccount = 65534;  // nobody

}  // namespace

// An app home, or a folder of its layout, that another account made or that is a link is never
// adopted: whoever made it could plant the preferences or the stored transfer queue there.
TEST(FoundationAppHome, AFolderOfAnotherAccountOrALinkIsRefusedNeverAdopted) {
    testing::TempAppHome current;
    testing_support::TemporaryFolder base;
    testing_support::TemporaryFolder outside;
    const bool canChown = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> make;
        bool needsChown;
        const char* error;
    } cases[] = {
        {"a root another account made",
         [](const fs::path& root) {
             fs::create_directories(root);
             ASSERT_EQ(::chown(root.c_str(), kOtherAccount, kOtherAccount), 0);
             ::chmod(root.c_str(), 0777);
         },
         true, "belongs to another user"},
        {"a Documents folder another account made",
         [](const fs::path& root) {
             fs::create_directories(root / "Documents");
             ASSERT_EQ(::chown((root / "Documents").c_str(), kOtherAccount, kOtherAccount), 0);
         },
         true, "belongs to another user"},
        {"a root that is a link",
         [&](const fs::path& root) { fs::create_directory_symlink(outside.path(), root); }, false,
         "not a real folder"},
        {"a Library that is a link",
         [&](const fs::path& root) {
             fs::create_directories(root);
             fs::create_directory_symlink(outside.path(), root / "Library");
         },
         false, "not a real folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsChown && !canChown) continue;  // only root can make a folder for another
        const fs::path root = fs::path(base.path()) / ("home" + std::to_string(++n));
        c.make(root);
        std::string error;
        EXPECT_FALSE(AppHome::setRoot(root, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(AppHome::root(), current.root());
        // Nothing was made through the link or inside the other account's folder.
        EXPECT_TRUE(fs::is_empty(outside.path()));
        EXPECT_FALSE(fs::exists(root / "Library" / "Preferences"));
    }
    if (!canChown) return;

    // Without an absolute XDG_DATA_HOME or HOME the default lies in the temporary folder; one
    // that another account made there first gives way to a fresh folder of our own.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    ScopedEnv home("HOME", nullptr);
    ScopedEnv tmp("TMPDIR", base.path().c_str());
    const fs::path planted = AppHome::defaultRoot();
    EXPECT_EQ(planted.parent_path(), fs::path(base.path()));
    fs::create_directories(planted / "Library" / "Preferences");
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        planted / "Library" / "Preferences" / "defaults.plist", "planted"));
    for (const fs::path& f : {planted, planted / "Library", planted / "Library" / "Preferences"})
        ASSERT_EQ(::chown(f.c_str(), kOtherAccount, kOtherAccount), 0);
    AppHome::resetRoot();
    testing::LogCapture log;
    const fs::path chosen = AppHome::root();
    EXPECT_NE(chosen, planted);
    struct stat st {};
    ASSERT_EQ(::lstat(chosen.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_directory(chosen / "Library" / "Preferences"));
    EXPECT_FALSE(fs::exists(chosen / "Library" / "Preferences" / "defaults.plist"));
    ASSERT_EQ(log.count("belongs to another user"), 1u);
    // Back to the test's own home before the variables come back.
    ASSERT_TRUE(AppHome::setRoot(current.root()));
}
