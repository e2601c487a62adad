// Crash entries of the debug log: zipped and sent at once to the loopback error-log endpoint,
// with the exact form fields, and tidied up by the reply.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "TpvTestEnvironment.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Strings.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogUploadForm.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace fs = std::filesystem;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvDebugLogOutput;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

class TpvCrashUploadTest : public TpvTest {
  protected:
    void SetUp() override {
        TpvTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        platform::Clock::setManual(kMorning);
        platform::Settings::instance().set("errorLogBaseURL", server.baseURL());
        TpvDebugLogOutput::instance().setEchoToConsole(false);
        TpvDebugLogOutput::instance().setCrashUploader(nullptr);
    }
    void TearDown() override {
        TpvDebugLogOutput::instance().setEchoToConsole(true);
        platform::Settings::instance().set("errorLogBaseURL", platform::Value());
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
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The one entry of an uploaded zip, by name.
    std::optional<std::string> zipEntry(const std::string& zip, const std::string& name) {
        fs::path file = home_.root() / "received.zip";
        std::ofstream(file, std::ios::binary) << zip;
        auto entries = platform::ZipArchive::list(file.string());
        if (!entries || entries->size() != 1 || (*entries)[0].name != name) return std::nullopt;
        auto data = platform::ZipArchive::read(file.string(), name);
        if (!data) return std::nullopt;
        return std::string(data->begin(), data->end());
    }

    Server server{Server::kKeepRequests};
};

TEST_F(TpvCrashUploadTest, CrashEntryIsZippedAndSentAtOnceThenDeletedOn200) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    TpvDebugLogOutput::instance().outputCrash("main.m", 12, "SIGSEGV in -[Foo bar]");

    // The upload was over by the time the call returned.
    ASSERT_EQ(server.requestCount(), 1u);
    Server::Request request = server.requests()[0];
    EXPECT_EQ(request.path, "/error_upload.php");
    EXPECT_EQ(request.query, "type=Lorvo&plat=i");
    auto form = testing::LogUploadForm::parse(request.body);
    ASSERT_TRUE(form) << request.body;
    // The crash upload keeps its own log type, unlike the uploader's "Lorvo".
    EXPECT_EQ(form->fields, (decltype(form->fields){
                                {"action", "error_upload"}, {"plat", "i"}, {"type", "Veltram"}}));
    EXPECT_TRUE(platform::strings::hasPrefix(form->fileName, "CRASHDEBUG#2013-12-08 09_0_"))
        << form->fileName;
    EXPECT_TRUE(platform::strings::hasSuffix(form->fileName, "_APP1.1.9.zip")) << form->fileName;
    std::string logName = form->fileName.substr(0, form->fileName.size() - 4) + ".log";
    std::optional<std::string> entry = zipEntry(form->file, logName);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find("File:main.m Line:12 SIGSEGV in -[Foo bar]\n"), std::string::npos)
        << *entry;
    // Accepted: the crash file and its zip are gone.
    EXPECT_TRUE(logFiles().empty());
    EXPECT_EQ(TpvDebugLogOutput::instance().noSuffixCrashFileName(), "");
}

TEST_F(TpvCrashUploadTest, RepliesOtherThan200) {
    struct Case {
        const char* what;
        Reply reply;
        bool crashFileKept;
        bool zipKept;
    };
    const Case cases[] = {
        {"other text deletes only the zip", Reply::text("200 OK"), true, false},
        {"a bare error text deletes only the zip", Reply::text("error"), true, false},
        {"an empty body keeps both", Reply::empty(), true, true},
        {"a failing status keeps both", Reply::text("200", 503), true, true},
        {"no reply at all keeps both", Reply::closed(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(logFolder(), ec);
        server.clearRequests();
        server.route("POST", "/error_upload.php", c.reply);
        TpvDebugLogOutput::instance().outputCrash("main.m", 1, "crash");
        EXPECT_EQ(server.requestCount(), 1u);
        std::vector<std::string> files = logFiles();
        // (A failed exchange may leave an error entry of its own beside them.)
        auto crashFile = [&](const char* suffix) {
            return std::any_of(files.begin(), files.end(), [&](const std::string& n) {
                return platform::strings::hasPrefix(n, "CRASHDEBUG#") &&
                       platform::strings::hasSuffix(n, suffix);
            });
        };
        bool log = crashFile(".log");
        bool zip = crashFile(".zip");
        EXPECT_EQ(log, c.crashFileKept);
        EXPECT_EQ(zip, c.zipKept);
    }
}

TEST_F(TpvCrashUploadTest, SecondCrashOfTheHourIsAppendedAndItsFileIsSentAgain) {
    server.route("POST", "/error_upload.php", Reply::text("later"));
    TpvDebugLogOutput::instance().outputCrash("a.m", 1, "first crash");
    platform::Clock::advanceTo(kMorning + 600);
    server.route("POST", "/error_upload.php", Reply::text("200"));
    TpvDebugLogOutput::instance().outputCrash("b.m", 2, "second crash");

    std::vector<Server::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    auto first = testing::LogUploadForm::parse(requests[0].body);
    auto second = testing::LogUploadForm::parse(requests[1].body);
    ASSERT_TRUE(first && second);
    // The same hour file, named the same, now holding both entries in order.
    EXPECT_EQ(first->fileName, second->fileName);
    std::string logName = second->fileName.substr(0, second->fileName.size() - 4) + ".log";
    std::optional<std::string> entry = zipEntry(second->file, logName);
    ASSERT_TRUE(entry);
    std::size_t a = entry->find("first crash"), b = entry->find("second crash");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_TRUE(logFiles().empty());
}

// A zip left in the folder shares its crash file's type and hour: the next crash entry goes into
// a crash file, never into the zip.
TEST_F(TpvCrashUploadTest, ALeftoverZipOfTheHourIsNeverWrittenInto) {
    server.route("POST", "/error_upload.php", Reply::empty());
    TpvDebugLogOutput::instance().outputCrash("a.m", 1, "first crash");
    // (The empty reply leaves an error entry of its own beside them.)
    std::vector<std::string> files;
    for (const std::string& name : logFiles())
        if (platform::strings::hasPrefix(name, "CRASHDEBUG#")) files.push_back(name);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(platform::strings::hasSuffix(files[0], ".log")) << files[0];
    ASSERT_TRUE(platform::strings::hasSuffix(files[1], ".zip")) << files[1];
    const std::string zipBefore = read(logFolder() / files[1]);
    fs::remove(logFolder() / files[0]);

    platform::Clock::advanceTo(kMorning + 600);
    server.route("POST", "/error_upload.php", Reply::text("200"));
    TpvDebugLogOutput::instance().outputCrash("b.m", 2, "second crash");
    EXPECT_EQ(read(logFolder() / files[1]), zipBefore);
    std::vector<Server::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    auto second = testing::LogUploadForm::parse(requests[1].body);
    ASSERT_TRUE(second);
    EXPECT_NE(second->fileName, files[1]);
    std::string logName = second->fileName.substr(0, second->fileName.size() - 4) + ".log";
    std::optional<std::string> entry = zipEntry(second->file, logName);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find("second crash"), std::string::npos) << *entry;
}

// A crash entry carries the member's id, the device and whatever the crash text holds: its file
// and its zip are the user's alone whatever the process's mask, and the mask is left as it was.
TEST_F(TpvCrashUploadTest, CrashFilesAreTheUsersAloneAndTheMaskStays) {
    server.route("POST", "/error_upload.php", Reply::empty());
    // A mask that lets the group write: a file made under it unguarded would be 0664, and a
    // writer that set a mask of its own (say 022) would be seen here.
    const mode_t before = ::umask(002);
    TpvDebugLogOutput::instance().outputCrash("main.m", 7, "crash");
    const mode_t during = ::umask(before);
    EXPECT_EQ(during, 002u);
    ASSERT_EQ(server.requestCount(), 1u);
    std::vector<std::string> crashFiles;
    for (const std::string& name : logFiles())
        if (platform::strings::hasPrefix(name, "CRASHDEBUG#")) crashFiles.push_back(name);
    // Not accepted: the crash file and its zip both wait.
    ASSERT_EQ(crashFiles.size(), 2u);
    for (const std::string& name : crashFiles) {
        struct stat st {};
        ASSERT_EQ(::lstat((logFolder() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    struct stat folder {};
    ASSERT_EQ(::lstat(logFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(TpvCrashUploadTest, ErrorEntriesAreNeverSent) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    TPV_LOG("an ordinary failure");
    EXPECT_EQ(server.requestCount(), 0u);
    ASSERT_EQ(logFiles().size(), 1u);
    EXPECT_TRUE(platform::strings::hasPrefix(logFiles()[0], "ERRORDEBUG#")) << logFiles()[0];
}

}  // namespace
