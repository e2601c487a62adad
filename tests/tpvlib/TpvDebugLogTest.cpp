// The hourly debug log: file names and hour keys, appending by hour and type, the entry text,
// concurrent writers and the files' permissions.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "TpvTestEnvironment.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/LogRedaction.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace fs = std::filesystem;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvDebugLogOutput;

namespace {

class TpvDebugLogTest : public TpvTest {
  protected:
    void SetUp() override {
        TpvTest::SetUp();
        platform::Clock::setManual(kMorning);
        TpvDebugLogOutput::instance().setEchoToConsole(false);
    }
    void TearDown() override {
        TpvDebugLogOutput::instance().setEchoToConsole(true);
        TpvDebugLogOutput::instance().setCrashUploader(nullptr);
        TpvTest::TearDown();
    }
    static fs::path logFolder() { return fs::path(TpvCommonUtils::documentsDirectory()) / "log"; }
    static std::vector<std::string> logFiles() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logFolder(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(logFolder() / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(TpvDebugLogTest, FileNameCarriesTypeHourUserDeviceAndVersions) {
    tpvlib::TpvSystemInfoManager::instance().setUserId(4711);
    TPV_LOG("open %s failed: %d", "db", 14);
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0],
              "ERRORDEBUG#2013-12-08 09_4711_1386466867.000000_iPhone 5S_iOS7.0_APP1.1.9.log");
    // The uploader's rule: one "#" in the first field, the hour key behind it.
    std::string first = platform::strings::split(files[0], "_").front();
    EXPECT_EQ(TpvDebugLogOutput::parseLogTimestamp(first),
              (std::vector<std::string>{"ERRORDEBUG", "2013-12-08 09"}));
    EXPECT_EQ(TpvDebugLogOutput::checkIfNeedDebugPrefix("2013-12-08 09"), "DEBUG#2013-12-08 09");
    // Its entry, once the file is written, clears the remembered new-file name.
    EXPECT_EQ(TpvDebugLogOutput::instance().noSuffixErrorFileName(), "");
}

// The model name is one field of a name inside the log folder: a "/" would lead the file into
// a folder that does not exist. Other characters, "_" too, stay as the model gives them, and
// the version is this release's text whatever the settings hold.
TEST_F(TpvDebugLogTest, ModelNameKeepsTheFileInTheLogFolder) {
    platform::Settings::instance().set("appVersion", "9.9");
    struct Case {
        const char* model;
        const char* field;
    } cases[] = {
        {"iPad 2 (Wi/Fi)", "iPad 2 (Wi-Fi)"},
        {"../../x", "..-..-x"},
        {"Phone_X", "Phone_X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        fs::remove_all(logFolder());
        useDevice(platform::Value::dictionary({{"modelName", c.model}}));
        TPV_LOG("entry %d", 1);
        TPV_LOG("entry %d", 2);
        std::vector<std::string> files = logFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], std::string("ERRORDEBUG#2013-12-08 09_0_1386466867.000000_") +
                                c.field + "_iOS7.0_APP1.1.9.log");
        EXPECT_EQ(count(read(files[0]), "File:"), 2u);
    }
    platform::Settings::instance().set("appVersion", platform::Value());
}

TEST_F(TpvDebugLogTest, EntryHoldsTheHeaderAndTheCallersFileAndLine) {
    platform::Value profile =
        platform::Value::dictionary({{"machine", "iPhone4,1"}, {"systemVersion", "6.1.3"}});
    useDevice(profile);
    TpvDebugLogOutput::instance().output("Classes/Foo.m", 271, "Could not load: %s", "x");
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    // While no user id is set, both the name and the entry say 0.
    EXPECT_TRUE(platform::strings::hasPrefix(files[0], "ERRORDEBUG#2013-12-08 09_0_")) << files[0];
    EXPECT_TRUE(platform::strings::hasSuffix(files[0], "_iPhone 4S_iOS6.1_APP1.1.9.log"))
        << files[0];
    std::string text = read(files[0]);
    EXPECT_NE(text.find("-------- User ID: 0 | Device: iPhone 4S | iOS Version: 6.1 | APP Version: "
                        "1.1.9 --------\nFile:Classes/Foo.m Line:271 Could not load: x\n"),
              std::string::npos)
        << text;
    // The console prefix: the time to the millisecond in front of the entry.
    EXPECT_TRUE(platform::strings::hasPrefix(text, "2013-12-08 09:41:07.000 ")) << text;
}

TEST_F(TpvDebugLogTest, SameHourAppendsAndNextHourStartsANewFile) {
    TPV_LOG("first");
    platform::Clock::advanceTo(kMorning + 60);
    TPV_LOG("second");
    ASSERT_EQ(logFiles().size(), 1u);
    std::string text = read(logFiles()[0]);
    EXPECT_LT(text.find("first"), text.find("second"));

    platform::Clock::advanceTo(kMorning + 20 * 60);  // 10:01
    TPV_LOG("third");
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(platform::strings::hasPrefix(files[1], "ERRORDEBUG#2013-12-08 10_")) << files[1];
    EXPECT_EQ(count(read(files[1]), "third"), 1u);
    EXPECT_EQ(count(read(files[0]), "third"), 0u);
}

TEST_F(TpvDebugLogTest, HourFileIsFoundAfterARestart) {
    // A file of this hour left by an earlier run, with another creation time in its name.
    fs::create_directories(logFolder());
    std::string earlier =
        "ERRORDEBUG#2013-12-08 09_0_1386464400.000000_iPhone 5S_iOS7.0_APP1.1.9.log";
    std::ofstream(logFolder() / earlier) << "old\n";
    TPV_LOG("new entry");
    ASSERT_EQ(logFiles(), std::vector<std::string>{earlier});
    EXPECT_EQ(read(earlier).substr(0, 4), "old\n");
    EXPECT_EQ(count(read(earlier), "new entry"), 1u);
}

TEST_F(TpvDebugLogTest, OnlyNamesWithOneHashAndTheRightTypeAreChosen) {
    fs::create_directories(logFolder());
    const std::vector<std::string> decoys = {
        "ERRORDEBUG2013-12-08 09_0_1.0_x_iOS7.0_APP1.1.9.log",     // no "#"
        "ERRORDEBUG#2013-12-08 09#x_0_1.0_x_iOS7.0_APP1.1.9.log",  // two "#"
        "CRASHDEBUG#2013-12-08 09_0_1.0_x_iOS7.0_APP1.1.9.log",    // other type
        "ERRORDEBUG#2013-12-08 08_0_1.0_x_iOS7.0_APP1.1.9.log",    // other hour
    };
    for (const std::string& name : decoys) std::ofstream(logFolder() / name) << "decoy\n";
    TPV_LOG("entry");
    for (const std::string& name : decoys) EXPECT_EQ(read(name), "decoy\n") << name;
    EXPECT_EQ(logFiles().size(), decoys.size() + 1);
}

TEST_F(TpvDebugLogTest, CrashEntriesGoToTheirOwnFileAndReachTheUploader) {
    std::string uploadedFolder, uploadedName;
    TpvDebugLogOutput::instance().setCrashUploader(
        [&](const std::string& folder, const std::string& name) {
            uploadedFolder = folder;
            uploadedName = name;
        });
    TPV_LOG("an error");
    TpvDebugLogOutput::instance().outputCrash("main.m", 12, "Exception %d not a format");
    // The crash file, its zip beside it, and the error file.
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(platform::strings::hasPrefix(files[0], "CRASHDEBUG#2013-12-08 09_")) << files[0];
    EXPECT_EQ(count(read(files[0]), "Exception %d not a format"), 1u);
    EXPECT_EQ(count(read(files[2]), "Exception"), 0u);
    EXPECT_EQ(uploadedFolder, logFolder().string());
    EXPECT_EQ(uploadedName + ".log", files[0]);
    EXPECT_EQ(uploadedName + ".zip", files[1]);
    // The name of a file just made is forgotten once its upload is over.
    EXPECT_EQ(TpvDebugLogOutput::instance().noSuffixCrashFileName(), "");
}

TEST_F(TpvDebugLogTest, PasswordValuesNeverReachTheFile) {
    TPV_LOG("sign-in failed, body: {\"loginName\":\"alice\",\"password\":\"%s\"}",
            "5f4dcc3b5aa765d61d8327deb882cf99");
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    std::string text = read(files[0]);
    EXPECT_EQ(text.find("5f4dcc3b5aa765d61d8327deb882cf99"), std::string::npos);
    EXPECT_NE(text.find("\"loginName\":\"alice\",\"password\":\"***\""), std::string::npos);
}

TEST_F(TpvDebugLogTest, SessionIdsAndKeysNeverReachTheUploadedFiles) {
    TPV_LOG("GET failed: http://h/Data.aspx?action=list&sessionId=%s&x=1", "a1b2c3d4e5");
    TpvDebugLogOutput::instance().outputCrash(__FILE__, __LINE__,
                                              "last request UKEY: k3y99k3y99 ftp://u:pw9pw9@h/");
    std::string text;
    for (const auto& file : logFiles()) text += read(file);
    for (const char* secret : {"a1b2c3d4e5", "k3y99k3y99", "pw9pw9"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("action=list&sessionId=***&x=1"), std::string::npos) << text;
    EXPECT_NE(text.find("ftp://u:***@h/"), std::string::npos) << text;
}

// An address of megabytes in an error or crash entry: no line of the files runs past the log's
// bound, each long one says how much it left out, and the secret at its start is still masked.
TEST_F(TpvDebugLogTest, NoLineOfTheFilesRunsPastTheBound) {
    std::string address = "http://h/GetChatGroup?sessionId=a1b2c3d4e5&ReqContent=";
    while (address.size() < 5u << 20) address += "%E7%BE%A4";
    TPV_LOG("GET failed: %s", address.c_str());
    TpvDebugLogOutput::instance().outputCrash(__FILE__, __LINE__, "last request\n" + address);
    std::size_t cut = 0;
    std::string text;
    for (const auto& file : logFiles()) {
        if (file.size() < 4 || file.substr(file.size() - 4) != ".log") continue;
        std::ifstream in(logFolder() / file);
        for (std::string line; std::getline(in, line);) {
            EXPECT_LE(line.size(), platform::kMaxLogLineBytes) << file;
            if (line.find(" bytes left out]") != std::string::npos) ++cut;
            text += line;
        }
    }
    EXPECT_EQ(cut, 2u);
    EXPECT_EQ(text.find("a1b2c3d4e5"), std::string::npos);
    EXPECT_NE(text.find("sessionId=***&ReqContent=%E7%BE%A4"), std::string::npos);
}

TEST_F(TpvDebugLogTest, NewFilesAreReadableByTheUserAlone) {
    const mode_t original = ::umask(022);
    TPV_LOG("entry");
    // The process's own mask is left as it was (and the test puts back the one it found).
    const mode_t mask = ::umask(original);
    EXPECT_EQ(mask, 022u);
    struct stat st {};
    ASSERT_EQ(::stat((logFolder() / logFiles()[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TpvDebugLogTest, EntriesFromSeveralThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < kEntries; ++i)
                TPV_LOG("thread %d entry %d %s end", t, i, payload.c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    std::string text = read(files[0]);
    // Every entry is a header line followed by its own whole file line.
    std::vector<std::string> lines = platform::strings::split(text, "\n");
    ASSERT_EQ(lines.size(), 2u * kThreads * kEntries + 1);
    std::vector<int> seen(kThreads, 0);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        ASSERT_NE(lines[i].find("-------- User ID: 0 |"), std::string::npos) << lines[i];
        ASSERT_TRUE(platform::strings::hasPrefix(lines[i + 1], "File:")) << lines[i + 1];
        ASSERT_TRUE(platform::strings::hasSuffix(lines[i + 1], payload + " end")) << lines[i + 1];
        int thread = 0, entry = 0;
        ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "%*[^ ] Line:%*d thread %d entry %d", &thread,
                              &entry),
                  2);
        // Each thread's entries keep their order.
        EXPECT_EQ(entry, seen[thread]++);
    }
    EXPECT_EQ(seen, std::vector<int>(kThreads, kEntries));
}

}  // namespace
