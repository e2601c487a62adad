// The log uploader against the loopback error-log endpoint: the pending crash report as a crash
// log, the hourly error logs in batches (which files, in what order, zipped how, under which
// name), what is deleted on "200" and what waits on anything else, the files it passes over,
// and the run on a thread of its own that each activation starts.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Logger/LogUploader.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/CrashReport.h"
#include "platform/services/CrashReporter.h"
#include "platform/uikit/UIApplication.h"
#include "testing/DebugLogEntries.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogUploadForm.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace fs = std::filesystem;
using application::LogUploader;
using platform::CrashReport;
using platform::CrashReporter;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

// Builds the name of an error log from a fixed day, the given hour and a tag; "05" gives
// "ERRORDEBUG#2013-12-08 05_0_1386460000.000000_iPhone 5S_iOS7.0_APP1.1.9.log". Names that share a
// tag differ just in their two-digit hour, so their text order is also their order in time, and a
// test can tell from the hours which log is the newest.
std::string logName(const std::string& hour, const std::string& tag = "1386460000.000000") {
    return "ERRORDEBUG#2013-12-08 " + hour + "_0_" + tag + "_iPhone 5S_iOS7.0_APP1.1.9.log";
}
// Swaps the last four characters for ".zip", so the name passed in must end in ".log" or another
// suffix of that length. The tests use the result both as the file name expected in the upload
// form and as the zip expected beside the log.
std::string zipOf(const std::string& name) { return name.substr(0, name.size() - 4) + ".zip"; }

// Sample report shared by the crash tests. Its values are picked so that each branch of the text
// shows: one frame inside an image and one outside all of them, one image with an identifier and
// one without, and a crashed thread beside a healthy one. Changing a value here means changing the
// expected text in CrashLogTextOfAReport too.
CrashReport armReport() {
    CrashReport r;
    r.system = {CrashReport::kOSiPhoneOS, "7.0.4", platform::Date{1386466867}};
    r.architecture = CrashReport::kArchARMv7;
    r.application = {"com.example.lorvo", "1.1.9"};
    r.process = {"Pelmar", 312, "/var/mobile/Applications/Pelmar.app/Pelmar", "launchd", 1};
    r.signal = {"SIGSEGV", "SEGV_ACCERR", 0x10};
    r.exception = CrashReport::ExceptionInfo{"NSRangeException", "index 3 beyond bounds"};
    CrashReport::Thread main;
    main.number = 0;
    // 0x1000a0 lies in the first image, 0xa0 = 160 bytes past its base of 0x100000. 0x9000 lies
    // below both images, so the text has to fall back to question marks with base 0 and offset 0.
    main.frames = {0x1000a0, 0x9000};
    CrashReport::Thread crashed;
    crashed.number = 1;
    crashed.crashed = true;
    crashed.frames = {0x300010};
    const char* names[] = {"r0", "r1",  "r2",  "r3",  "r4", "r5", "r6", "r7",  "r8",
                           "r9", "r10", "r11", "r12", "sp", "lr", "pc", "cpsr"};
    // Each register holds its own index, so a value printed under the wrong name shows at once:
    // r10 must read 0x0000000a. Seventeen registers fill four rows of four and leave cpsr alone on
    // a fifth.
    for (int i = 0; i < 17; ++i) crashed.registers.push_back({names[i], std::uint64_t(i)});
    r.threads = {main, crashed};
    // Base, size, path and identifier. The text prints the end as base plus size, 0x100000 +
    // 0x10000 = 0x110000, and the missing identifier of the second image as question marks.
    r.images = {{0x100000, 0x10000, "/var/mobile/Applications/Pelmar.app/Pelmar", "aabb"},
                {0x300000, 0x1000, "/usr/lib/libobjc.A.dylib", std::nullopt}};
    return r;
}

// Fixture that gives each test a log folder, a server that keeps its requests and a clock that
// stands still. A test writes logs, sets the server's reply with route(), calls runUploader(), and
// then reads the outcome from upload(), files() and loopCount.
class AppLogUploaderTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        // The zone and the clock together fix the current hour that the uploader compares log
        // names with. The clock stands at 01:41:07 UTC, which is 09:41:07 in Shanghai, so a log of
        // hour 09 counts as still being written and hours 01 to 08 are complete.
        platform::setLocalTimeZone("Asia/Shanghai");
        platform::Clock::setManual(kNow);
        platform::Settings::instance().set("errorLogBaseURL", server.baseURL());
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        fs::create_directories(folder());
    }
    void TearDown() override {
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        AppTest::TearDown();
    }
    // Worked out on each call and not stored, so it follows the documents directory that is in
    // force for the running test.
    static fs::path folder() {
        return fs::path(tpvlib::TpvCommonUtils::documentsDirectory()) / "log";
    }
    // Binary mode and a std::string keep the bytes as given, embedded NULs included, which the
    // test of unreadable files depends on. An existing file of that name is replaced.
    static void write(const std::string& name, const std::string& content) {
        std::ofstream(folder() / name, std::ios::binary) << content;
    }
    // Lists the folder in sorted order, since a directory iterator promises none. With the error
    // code passed in, a missing folder gives an empty list and no exception. The names are copied
    // out first, so a caller may delete the files while looping over the result.
    static std::vector<std::string> files() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool exists(const std::string& name) { return fs::exists(folder() / name); }
    // What one request carried: its form, and the one entry of the zip it sent.
    struct Upload {
        testing::LogUploadForm form;
        std::vector<platform::ZipArchive::EntryInfo> entries;
        std::string content;
        std::string zip;
    };
    // Unpacks the request at this position, counted from the last clearRequests(). A missing
    // request or a body that is no upload form gives an empty Upload, so the caller's expectations
    // fail with a readable difference and nothing reads out of range. The content is filled in
    // just when the zip holds exactly one entry.
    Upload upload(std::size_t index) {
        Upload u;
        std::vector<Server::Request> requests = server.requests();
        if (index >= requests.size()) return u;
        auto form = testing::LogUploadForm::parse(requests[index].body);
        if (!form) return u;
        u.form = *form;
        u.zip = form->file;
        // The received zip is written to the test's home directory and not to the log folder,
        // because there it would turn up in files() and disturb the checks on what the uploader
        // left behind.
        fs::path file = home_.root() / ("received" + std::to_string(index) + ".zip");
        std::ofstream(file, std::ios::binary) << form->file;
        if (auto entries = platform::ZipArchive::list(file.string())) u.entries = *entries;
        if (u.entries.size() == 1)
            if (auto data = platform::ZipArchive::read(file.string(), u.entries[0].name))
                u.content.assign(data->begin(), data->end());
        return u;
    }
    // Makes one complete run with a fresh uploader on the calling thread, so when it returns the
    // requests have been answered and the files dealt with. loopCount keeps the number of batches
    // of the latest run and does not add up over several.
    void runUploader() {
        LogUploader uploader;
        uploader.triggerUpload();
        loopCount = uploader.uploadLoopCount();
    }

    Server server{Server::kKeepRequests};
    std::int32_t loopCount = 0;
};

using Fields = std::vector<std::pair<std::string, std::string>>;
// The form fields common to crash logs and error logs. They are compared as a vector, so their
// order in the form counts as well as their values.
const Fields kLorvo = {{"action", "error_upload"}, {"plat", "i"}, {"type", "Lorvo"}};

// Five logs wait: the first batch takes 05, 04 and 03, the second takes 02 of the two left, and 01
// stays. The batch sizes asserted here and in the next test are half of the waiting logs rounded
// up: 5 gives 3, then 2 gives 1.
TEST_F(AppLogUploaderTest, FiveLogsGoOutAsThreeThenOneAndTheOldestWaits) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    const std::string hours[] = {"01", "02", "03", "04", "05"};
    for (const std::string& h : hours) write(logName(h), "entry of " + h + "\n");
    // Read before the run, because an accepted upload deletes the log and its creation date with
    // it.
    std::optional<platform::Date> created =
        platform::ZipArchive::creationDate((folder() / logName("05")).string());
    ASSERT_TRUE(created);

    runUploader();

    ASSERT_EQ(server.requestCount(), 2u);
    Upload first = upload(0);
    EXPECT_EQ(first.form.fields, kLorvo);
    EXPECT_EQ(server.requests()[0].query, "type=Lorvo&plat=i");
    // Named after the newest log of the batch, holding the three newest, newest first.
    EXPECT_EQ(first.form.fileName, zipOf(logName("05")));
    ASSERT_EQ(first.entries.size(), 1u);
    EXPECT_EQ(first.entries[0].name, logName("05"));
    // A line end goes in front of each log's text, and the logs here also end in one of their own,
    // hence the empty lines between the entries. The next test's logs have no line end of their
    // own and show the separator alone.
    EXPECT_EQ(first.content, "\nentry of 05\n\nentry of 04\n\nentry of 03\n");
    // Dated with the first log's creation, not with the (manual) clock.
    EXPECT_NEAR(first.entries[0].date.secondsSince1970, created->secondsSince1970, 2.0);
    // Deflated at the best compression: method 8 and the "maximum" option bits in the header.
    ASSERT_GT(first.zip.size(), 10u);
    // In a ZIP local file header the compression method starts at byte 8 and the general flags at
    // byte 6, low byte first. For deflate, flag bits 1 and 2 give the compression option, and 01
    // in them (0x02 under the mask 0x06) stands for maximum. The size check above keeps these
    // reads inside the data.
    EXPECT_EQ(first.zip[8], 8);
    EXPECT_EQ(first.zip[6] & 0x06, 0x02);

    Upload second = upload(1);
    EXPECT_EQ(second.form.fileName, zipOf(logName("02")));
    EXPECT_EQ(second.content, "\nentry of 02\n");
    // Accepted batches are gone, logs and zips; two batches a run, so the oldest waits.
    EXPECT_EQ(files(), std::vector<std::string>{logName("01")});
    EXPECT_EQ(loopCount, 2);
}

// Three logs split into 08 and 07, then 06. Two batches are enough to empty the folder, unlike
// with five logs.
TEST_F(AppLogUploaderTest, ThreeLogsGoOutAsTwoThenOne) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    for (const char* h : {"06", "07", "08"}) write(logName(h), h);
    runUploader();
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(upload(0).content, "\n08\n07");
    EXPECT_EQ(upload(1).content, "\n06");
    EXPECT_TRUE(files().empty());
}

TEST_F(AppLogUploaderTest, OldestPhonesSendOneBatchARun) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    for (const char* model : {"iPhone 3G", "iPhone 1G"}) {
        SCOPED_TRACE(model);
        // On these two models the run ends after its first batch. That batch is as large as on
        // other phones, three out of five, so 01 and 02 are left over.
        platform::Device::setProfile(platform::Value::dictionary({{"modelName", model}}));
        server.clearRequests();
        for (const char* h : {"01", "02", "03", "04", "05"}) write(logName(h), h);
        runUploader();
        EXPECT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(files(), (std::vector<std::string>{logName("01"), logName("02")}));
        for (const std::string& name : files()) fs::remove(folder() / name);
    }
}

// Each case makes two runs over one log. The first gets a reply that must not count as acceptance,
// and both the log and its zip have to survive it. The second gets a plain "200" and must clear
// both away. Acceptance thus needs the exact body together with a good status.
TEST_F(AppLogUploaderTest, OnlyExactly200DeletesAndLeftoversGoOutNextTime) {
    struct Case {
        const char* what;
        Reply reply;
    };
    const Case cases[] = {
        {"200 followed by a word", Reply::text("200 OK")},
        {"an empty body", Reply::empty()},
        {"200 under another status", Reply::text("200", 500)},
        {"no reply at all", Reply::closed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Starts each case from an empty folder, so a failed expectation in one case cannot leave
        // files that change the request count of the next.
        fs::remove_all(folder(), ec);
        fs::create_directories(folder());
        server.clearRequests();
        write(logName("03"), "kept");
        server.route("POST", "/error_upload.php", c.reply);
        runUploader();
        // One request and no more: a refused batch is not tried again within the same run,
        // although a run may send two batches.
        EXPECT_EQ(server.requestCount(), 1u);
        EXPECT_TRUE(exists(logName("03")));
        EXPECT_TRUE(exists(zipOf(logName("03"))));

        // The next run sends the log again, passing over the zip left beside it.
        server.clearRequests();
        server.route("POST", "/error_upload.php", Reply::text("200"));
        runUploader();
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(upload(0).content, "\nkept");
        EXPECT_FALSE(exists(logName("03")));
        EXPECT_FALSE(exists(zipOf(logName("03"))));
    }
}

// One good log among seven entries that must stay where they are. Most of the others carry later
// hours than the good one, so passing over them must neither end the run nor keep the older log
// from going out.
TEST_F(AppLogUploaderTest, UnreadableMisnamedAndCurrentHourFilesArePassedOver) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    const std::string good = logName("03");
    const std::string noHash = "ERRORDEBUG2013-12-08 05_0_1.0_x_iOS7.0_APP1.1.9.log";
    const std::string twoHashes = "ERRORDEBUG#2013-12-08 05#1_0_1.0_x_iOS7.0_APP1.1.9.log";
    const std::string notText = logName("07", "binary");
    const std::string withNul = logName("06", "nul");
    const std::string directory = logName("08", "folder");
    const std::string crash = "CRASHDEBUG#2013-12-08 04_0_1.0_x_iOS7.0_APP1.1.9.log";
    const std::string current = logName("09", "live");
    write(good, "good");
    write(noHash, "no hash");
    write(twoHashes, "two hashes");
    // The length is given by hand: three bytes that cannot begin or form valid UTF-8, plus ten
    // characters of text, make 13.
    write(notText, std::string("\xff\xfe\x80 not utf-8", 13));
    // The explicit length of 3 keeps the NUL and the "b" behind it; built from the bare literal,
    // the string would end after "a" and the log would be readable.
    write(withNul, std::string("a\0b", 3));
    // A directory under a log's name passes the checks on the name and fails when it is read as a
    // file.
    fs::create_directories(folder() / directory);
    write(crash, "crash");
    write(current, "this hour");

    runUploader();

    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(upload(0).content, "\ngood");
    EXPECT_FALSE(exists(good));
    for (const std::string& name : {noHash, twoHashes, notText, withNul, directory, crash, current})
        EXPECT_TRUE(exists(name)) << name;
    // The three that could not be read are named in the debug log (of the current hour).
    EXPECT_EQ(testing::countDebugLogEntries("Read log file("), 3u);
    for (const std::string& name : {notText, withNul, directory})
        EXPECT_EQ(testing::countDebugLogEntries("Read log file(" + name + ")"), 1u) << name;
}

// Three runs with nothing to upload. The request count covers all of them, while loopCount speaks
// for the last one.
TEST_F(AppLogUploaderTest, NothingToSend) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    fs::remove_all(folder());
    runUploader();  // no log folder at all
    fs::create_directories(folder());
    runUploader();  // an empty one
    write("CRASHDEBUG#2013-12-08 04_0_1.0_x_iOS7.0_APP1.1.9.log", "crash");
    write("notes.txt", "notes");
    runUploader();  // nothing whose name holds ERROR
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(loopCount, 0);
}

TEST_F(AppLogUploaderTest, CrashLogTextOfAReport) {
    const std::string expected =
        "Incident Identifier: 5F0C2E6A-0000-4000-8000-000000000001\n"
        "CrashReporter Key:   6e0c93a1f47b28d5c0e9a7f3b16d48e2a5c07f91\n"
        "Hardware Model:       iPhone OS,7.0\n"
        "Process:         Pelmar [312]\n"
        "Path:            /var/mobile/Applications/Pelmar.app/Pelmar\n"
        "Identifier:      Lorvo\n"
        "Version:         1.1.9\n"
        "Code Type:       armv7\n"
        "Parent Process:  launchd [1]\n"
        "\n"
        "Date/Time:       2013-12-08 01:41:07 +0000\n"
        "OS Version:      iPhone OS 7.0.4\n"
        "Report Version:  104\n"
        "\n"
        "Exception Type:  SIGSEGV\n"
        "Exception Codes: SEGV_ACCERR at 0x10\n"
        "Crashed Thread:  1\n"
        "\n"
        "Application Specific Information:\n"
        "*** Terminating app due to uncaught exception 'NSRangeException', reason: 'index 3 "
        "beyond bounds'\n"
        "\n"
        "Thread 0:\n"
        "0   Pelmar                              0x001000a0 0x100000 + 160\n"
        "1   \?\?\?                                 0x00009000 0x0 + 0\n"
        "\n"
        "Thread 1 Crashed:\n"
        "0   libobjc.A.dylib                     0x00300010 0x300000 + 16\n"
        "\n"
        "Thread 1 crashed with armv7 Thread State:\n"
        "    r0:\t0x00000000     r1:\t0x00000001     r2:\t0x00000002     r3:\t0x00000003 \n"
        "    r4:\t0x00000004     r5:\t0x00000005     r6:\t0x00000006     r7:\t0x00000007 \n"
        "    r8:\t0x00000008     r9:\t0x00000009    r10:\t0x0000000a    r11:\t0x0000000b \n"
        "   r12:\t0x0000000c     sp:\t0x0000000d     lr:\t0x0000000e     pc:\t0x0000000f \n"
        "  cpsr:\t0x00000010 \n"
        "Binary Images:\n"
        "0x100000 - 0x110000  Pelmar armv7 <aabb> /var/mobile/Applications/Pelmar.app/Pelmar\n"
        "0x300000 - 0x301000  libobjc.A.dylib armv7 <\?\?\?> /usr/lib/libobjc.A.dylib\n";
    EXPECT_EQ(LogUploader::crashLogText(armReport(), "5F0C2E6A-0000-4000-8000-000000000001"),
              expected);
}

// Leaves out the two optional parts of a report. The second thread still has its registers here,
// so the missing state block shows that the crashed flag decides and not the presence of
// registers. The Exception Codes line must then be followed by one empty line and the first
// thread.
TEST_F(AppLogUploaderTest, CrashLogTextWithoutExceptionOrCrashedThread) {
    CrashReport report = armReport();
    report.exception.reset();
    report.threads[1].crashed = false;
    std::string text = LogUploader::crashLogText(report, "X");
    EXPECT_EQ(text.find("Crashed Thread:"), std::string::npos);
    EXPECT_EQ(text.find("Application Specific Information:"), std::string::npos);
    EXPECT_EQ(text.find("Thread State:"), std::string::npos);
    EXPECT_NE(text.find("Exception Codes: SEGV_ACCERR at 0x10\n\nThread 0:\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Thread 1:\n"), std::string::npos);
}

// Pins the exact line ends after the register block, which vary with the number of registers: in
// these cases two registers end with one line end, one or none with two, and a full row of four
// with three. Values take 16 hex digits on x86_64 and 8 on the other two architectures.
TEST_F(AppLogUploaderTest, RegisterBlockEndsByCountAndWidensOnX86_64) {
    struct Case {
        int architecture;
        int registers;
        const char* block;
    };
    const Case cases[] = {
        {CrashReport::kArchX86_64, 2, "   rax:\t0x0000000000000000    rbx:\t0x0000000000000001 \n"},
        {CrashReport::kArchX86_64, 1, "   rax:\t0x0000000000000000 \n\n"},
        {CrashReport::kArchX86_64, 0, "\n\n"},
        {CrashReport::kArchX86, 4,
         "   rax:\t0x00000000    rbx:\t0x00000001    rcx:\t0x00000002    rdx:\t0x00000003 \n\n\n"},
        {CrashReport::kArchARMv6, 5,
         "   rax:\t0x00000000    rbx:\t0x00000001    rcx:\t0x00000002    rdx:\t0x00000003 \n"
         "   rsi:\t0x00000004 \n"},
    };
    // The same names serve all the architectures, since the text prints the name stored with each
    // register and does not derive it.
    const char* names[] = {"rax", "rbx", "rcx", "rdx", "rsi"};
    for (const Case& c : cases) {
        CrashReport report = armReport();
        report.architecture = c.architecture;
        report.threads[1].registers.clear();
        for (int i = 0; i < c.registers; ++i)
            report.threads[1].registers.push_back({names[i], std::uint64_t(i)});
        std::string text = LogUploader::crashLogText(report, "X");
        std::string head =
            "Thread 1 crashed with " + LogUploader::codeType(c.architecture) + " Thread State:\n";
        std::size_t from = text.find(head);
        std::size_t to = text.find("Binary Images:");
        ASSERT_NE(from, std::string::npos) << text;
        // Cuts out what stands between the state heading and the image list, so the comparison
        // covers the trailing line ends too.
        EXPECT_EQ(text.substr(from + head.size(), to - from - head.size()), c.block)
            << c.architecture << "/" << c.registers;
    }
    EXPECT_EQ(LogUploader::codeType(CrashReport::kArchPPC), "PPC");
    EXPECT_EQ(LogUploader::codeType(CrashReport::kArchPPC64), "ARM (Native)");
}

// Two runs with a crash report and an error log waiting. The refused first run sends both and
// loses neither; the accepted second run sends both again, crash report first, and then clears the
// report.
TEST_F(AppLogUploaderTest, PendingCrashReportGoesFirstAndIsPurgedOnlyWhenAccepted) {
    CrashReporter& reporter = CrashReporter::sharedReporter();
    ASSERT_TRUE(reporter.writePendingCrashReport(armReport()));
    platform::UserDefaults::standard().setObject(LogUploader::kUserIdKey, "1024");
    write(logName("03"), "error log");

    // Refused: the report stays for the next run; the error logs still go out after it.
    server.route("POST", "/error_upload.php", Reply::text("busy"));
    runUploader();
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(reporter.hasPendingCrashReport());

    server.clearRequests();
    server.route("POST", "/error_upload.php", Reply::text("200"));
    runUploader();
    ASSERT_EQ(server.requestCount(), 2u);
    auto crash = testing::LogUploadForm::parse(server.requests()[0].body);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->fields, kLorvo);
    EXPECT_EQ(crash->fileName,
              "CRASH#2013-12-08 09:41:07_1024_1386466867.000000_iPhone 5S_iOS7.0_APP1.1.9.crash");
    // The text itself, under a fresh incident identifier.
    ASSERT_TRUE(platform::strings::hasPrefix(crash->file, "Incident Identifier: "));
    // "Incident Identifier: " is 21 characters long, so the identifier runs from there to the end
    // of the first line. Its 36 characters are the length of a UUID in text form. It is new for
    // each upload, so the expected text is rebuilt around the one received.
    std::string id = crash->file.substr(21, crash->file.find('\n') - 21);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(crash->file, LogUploader::crashLogText(armReport(), id));
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    EXPECT_EQ(upload(1).content, "\nerror log");
}

// A report that cannot be parsed would fail again on each later run, so it is dropped without a
// request. The damaged content replaces a properly written report, which makes
// hasPendingCrashReport() true before the run.
TEST_F(AppLogUploaderTest, UnreadableCrashReportIsPurgedUnsent) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    CrashReporter& reporter = CrashReporter::sharedReporter();
    ASSERT_TRUE(reporter.writePendingCrashReport(armReport()));
    std::ofstream(reporter.crashReportPath(), std::ios::binary | std::ios::trunc) << "{\"sys";
    runUploader();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(reporter.hasPendingCrashReport());

    // Without a user id the crash log's name says 0.
    EXPECT_TRUE(platform::strings::hasPrefix(LogUploader().crashLogFileName(),
                                             "CRASH#2013-12-08 09:41:07_0_"));
}

// The order of calls matters here: the first upload must hang in the server before the second
// activation, and the reply must be released before waitForLogUploads(), which otherwise would
// wait for an upload that cannot end.
TEST_F(AppLogUploaderTest, EachActivationRunsAnUploaderOnItsOwnThread) {
    // The reply is held back: an activation that returns meanwhile has left the upload to
    // another thread.
    server.route("POST", "/error_upload.php",
                 Reply::stalled(Reply::Kind::StallBeforeHeaders, "200"));
    write(logName("03"), "from the thread");
    auto delegate = std::make_shared<application::BaseAppDelegate>();
    platform::ui::UIApplication& app = platform::ui::UIApplication::sharedApplication();
    delegate->applicationDidBecomeActive(app);
    // Getting here while the reply is held shows that the activation did not wait for it. The log
    // must still exist, as nothing has been accepted yet.
    ASSERT_TRUE(server.waitForStalled(1));
    EXPECT_TRUE(exists(logName("03")));

    // A second activation meanwhile waits for the first run instead of sending the same log.
    delegate->applicationDidBecomeActive(app);
    server.releaseStalled();
    delegate->waitForLogUploads();
    // One request in all: by the time the second run gets its turn, the first has deleted the log,
    // and nothing is left to send.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(upload(0).content, "\nfrom the thread");
    EXPECT_FALSE(exists(logName("03")));
    EXPECT_FALSE(exists(zipOf(logName("03"))));
}

}  // namespace

namespace {

// The launch's crash-reporter step, reachable from a test.
class CrashReporterStep : public application::BaseAppDelegate {
  public:
    void run() { prepareCrashReporter(); }
};

// The launch step writes the crash to the debug log but must not purge it, because the uploader
// still needs the report. Purging is the uploader's part, after acceptance or when the report is
// unreadable.
TEST_F(AppLogUploaderTest, LaunchLogsTheLastRunsCrashAndLeavesItForTheUploader) {
    CrashReporter& reporter = CrashReporter::sharedReporter();
    ASSERT_TRUE(reporter.writePendingCrashReport(armReport()));
    CrashReporterStep().run();
    EXPECT_EQ(testing::countDebugLogEntries("Crashed on 2013-12-08 01:41:07 +0000"), 1u);
    EXPECT_EQ(testing::countDebugLogEntries(
                  "Crashed with signal SIGSEGV (code SEGV_ACCERR, address=0x10)"),
              1u);
    EXPECT_TRUE(reporter.hasPendingCrashReport());

    // With a file that does not parse, the step logs the failure and carries on. The last check
    // covers both runs: neither may fail to enable the reporter.
    std::ofstream(reporter.crashReportPath(), std::ios::trunc) << "not a report";
    CrashReporterStep().run();
    EXPECT_EQ(testing::countDebugLogEntries("Could not parse crash report"), 1u);
    EXPECT_EQ(testing::countDebugLogEntries("Warning: Could not enable crash reporter"), 0u);
}

// Crashes a real child process and reads the report it left. The parent must begin without a
// pending report, so that the one found afterwards can only be the child's.
TEST_F(AppLogUploaderTest, ACrashIsRecordedUnderThisReleasesVersion) {
    // Another version setting (the offline database's, the debug log's) does not reach what the
    // crash report names as the application's version.
    platform::Settings::instance().set("appVersion", "2.0.0");
    CrashReporter& reporter = CrashReporter::sharedReporter();
    ASSERT_FALSE(reporter.hasPendingCrashReport());
    pid_t child = ::fork();
    if (child == 0) {
        // Both limits are zero, so the abort leaves no core file behind. If raise() should return,
        // _exit() ends the child at once, before it can go on running the parent's tests; the
        // parent then sees a normal exit and fails at WIFSIGNALED.
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        CrashReporterStep().run();
        ::raise(SIGABRT);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The report reaches the parent through the pending report on disk, as the two processes share
    // no memory after the fork.
    std::optional<platform::Bytes> data = reporter.loadPendingCrashReportData();
    ASSERT_TRUE(data);
    std::optional<CrashReport> report = CrashReport::fromData(*data);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->application.version, "1.1.9");
    EXPECT_EQ(report->signal.name, "SIGABRT");
}

}  // namespace
