// The crash reporter: the stored report read back whole or refused, the pending report's life,
// and real crashes of a child process (a fault at a known address, an uncaught exception)
// recorded by the signal handler and read by the parent.

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Strings.h"
#include "platform/services/CrashReport.h"
#include "platform/services/CrashReporter.h"
#include "testing/TempAppHome.h"
#include "testing/TextBytes.h"

using platform::Bytes;
using platform::CrashReport;
using platform::CrashReporter;

namespace {

CrashReport sampleReport() {
    CrashReport r;
    r.system = {CrashReport::kOSiPhoneOS, "7.0.4", platform::Date{1386466867.25}};
    r.architecture = CrashReport::kArchARMv7;
    r.application = {"com.example.pelmar", "1.1.9"};
    r.process = {"Pelmar", 312, "/var/mobile/Pelmar.app/Pelmar", "launchd", 1};
    r.signal = {"SIGSEGV", "SEGV_ACCERR", 0xfffffffffffff000ull};
    r.exception = CrashReport::ExceptionInfo{"NSRangeException", "index 3 beyond \"bounds\""};
    CrashReport::Thread main;
    main.number = 0;
    main.frames = {0x1000, 0x2004};
    CrashReport::Thread crashed;
    crashed.number = 3;
    crashed.crashed = true;
    crashed.frames = {0x3008};
    crashed.registers = {{"r0", 1}, {"pc", 0x3008}};
    r.threads = {main, crashed};
    r.images = {{0x1000, 0x2000, "/var/mobile/Pelmar.app/Pelmar", std::string("abcd")},
                {0x3000, 0x100, "/usr/lib/libobjc.dylib", std::nullopt}};
    return r;
}

using ::testing::bytes;

// Runs body in a child process that must die of a signal; returns that signal (0 otherwise).
template <typename Body>
int crashInChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);  // no core file for an expected crash
        // A sanitizer's runtime catches faults itself (it reports them and exits with a status
        // instead of dying of the signal). Leave them to the reporter, which hands them on to
        // the default action as it does in a program without one.
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(fault, SIG_DFL);
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Runs body in a child process that must end by itself; returns its exit status (-1 when it
// died of a signal).
template <typename Body>
int exitStatusInChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServicesCrashReportTest, StoredFormReadsBackWhole) {
    CrashReport original = sampleReport();
    std::optional<CrashReport> read = CrashReport::fromData(original.toData());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->system.operatingSystem, CrashReport::kOSiPhoneOS);
    EXPECT_EQ(read->system.operatingSystemVersion, "7.0.4");
    EXPECT_DOUBLE_EQ(read->system.timestamp.secondsSince1970, 1386466867.25);
    EXPECT_EQ(read->architecture, CrashReport::kArchARMv7);
    EXPECT_EQ(read->application.identifier, "com.example.pelmar");
    EXPECT_EQ(read->process.parentName, "launchd");
    EXPECT_EQ(read->process.id, 312);
    // All 64 bits of an address survive.
    EXPECT_EQ(read->signal.address, 0xfffffffffffff000ull);
    ASSERT_TRUE(read->exception);
    EXPECT_EQ(read->exception->reason, "index 3 beyond \"bounds\"");
    ASSERT_EQ(read->threads.size(), 2u);
    EXPECT_FALSE(read->threads[0].crashed);
    EXPECT_EQ(read->threads[1].number, 3);
    EXPECT_EQ(read->threads[1].registers[1].name, "pc");
    EXPECT_EQ(read->threads[1].registers[1].value, 0x3008u);
    ASSERT_EQ(read->images.size(), 2u);
    EXPECT_EQ(read->images[0].uuid, std::optional<std::string>("abcd"));
    EXPECT_EQ(read->images[1].uuid, std::nullopt);
    EXPECT_EQ(read->imageForAddress(0x2fff), &read->images[0]);
    EXPECT_EQ(read->imageForAddress(0x3000), &read->images[1]);
    EXPECT_EQ(read->imageForAddress(0x3100), nullptr);

    CrashReport plain = sampleReport();
    plain.exception.reset();
    EXPECT_FALSE(CrashReport::fromData(plain.toData())->exception);
}

TEST(ServicesCrashReportTest, AnythingButAWholeReportIsRefused) {
    Bytes whole = sampleReport().toData();
    std::string text(whole.begin(), whole.end());
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "PK\x03\x04 binary"},
        {"empty", ""},
        {"truncated", text.substr(0, text.size() / 2)},
        {"a list", "[1,2,3]"},
        {"no signal", platform::strings::replaceAll(text, "\"signal\"", "\"signals\"")},
        {"address not hex", platform::strings::replaceAll(text, "\"0x3008\"", "\"0xzz\"")},
        {"address as a number", platform::strings::replaceAll(text, "\"0x3008\"", "12296")},
        {"thread flag not a bool",
         platform::strings::replaceAll(text, "\"crashed\":true", "\"crashed\":\"yes\"")},
    };
    for (const auto& [what, data] : cases) {
        std::string error;
        EXPECT_FALSE(CrashReport::fromData(bytes(data), &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(ServicesCrashReporterTest, PendingReportLivesUntilPurged) {
    testing::TempAppHome home;
    CrashReporter& reporter = CrashReporter::sharedReporter();
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    std::string error;
    EXPECT_FALSE(reporter.loadPendingCrashReportData(&error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(reporter.writePendingCrashReport(sampleReport()));
    EXPECT_TRUE(platform::strings::hasPrefix(reporter.crashReportPath(), home.root().string()));
    ASSERT_TRUE(reporter.hasPendingCrashReport());
    std::optional<Bytes> data = reporter.loadPendingCrashReportData();
    ASSERT_TRUE(data);
    EXPECT_EQ(CrashReport::fromData(*data)->process.name, "Pelmar");
    EXPECT_TRUE(reporter.purgePendingCrashReport());
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    EXPECT_TRUE(reporter.purgePendingCrashReport());
}

TEST(ServicesCrashReporterTest, AFaultIsRecordedWithItsAddressFramesAndImages) {
    testing::TempAppHome home;
    CrashReporter& reporter = CrashReporter::sharedReporter();
    // A page nobody may touch: the fault's address is known beforehand.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    int signal = crashInChild([&] {
        reporter.setApplicationInfo("pelmar.tests", "9.9");
        if (!reporter.enableCrashReporter()) ::_exit(3);
        *static_cast<volatile int*>(page) = 1;
    });
    ::munmap(page, 4096);
    EXPECT_EQ(signal, SIGSEGV);

    std::optional<Bytes> data = reporter.loadPendingCrashReportData();
    ASSERT_TRUE(data);
    std::string error;
    std::optional<CrashReport> report = CrashReport::fromData(*data, &error);
    ASSERT_TRUE(report) << error;
    EXPECT_EQ(report->signal.name, "SIGSEGV");
    EXPECT_EQ(report->signal.code, "SEGV_ACCERR");
    EXPECT_EQ(report->signal.address, reinterpret_cast<std::uintptr_t>(page));
    EXPECT_FALSE(report->exception);
    EXPECT_EQ(report->application.version, "9.9");
    EXPECT_EQ(report->process.parentId, ::getpid());
    EXPECT_GT(report->system.timestamp.secondsSince1970, 1.6e9);
    ASSERT_EQ(report->threads.size(), 1u);
    const CrashReport::Thread& thread = report->threads[0];
    EXPECT_TRUE(thread.crashed);
    ASSERT_FALSE(thread.frames.empty());
    // The innermost frame is the faulting instruction, inside this test program.
    const CrashReport::BinaryImage* image = report->imageForAddress(thread.frames[0]);
    ASSERT_NE(image, nullptr);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::canonical(image->path, ec),
              std::filesystem::canonical("/proc/self/exe", ec));
#if defined(__x86_64__)
    EXPECT_EQ(report->architecture, CrashReport::kArchX86_64);
    ASSERT_GE(thread.registers.size(), 17u);
    EXPECT_EQ(thread.registers[16].name, "rip");
    EXPECT_EQ(thread.registers[16].value, thread.frames[0]);
#endif
    EXPECT_TRUE(reporter.purgePendingCrashReport());
}

TEST(ServicesCrashReporterTest, AnUncaughtExceptionIsNamedInTheReport) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer cannot start a thread in a child forked from a threaded process.
    GTEST_SKIP() << "needs a thread in a forked child, which ThreadSanitizer refuses";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "needs a thread in a forked child, which ThreadSanitizer refuses";
#endif
#endif
    testing::TempAppHome home;
    CrashReporter& reporter = CrashReporter::sharedReporter();
    int signal = crashInChild([&] {
        if (!reporter.enableCrashReporter()) ::_exit(3);
        // Out of reach of the test framework's own catching: nothing catches it there.
        std::thread([] { throw std::out_of_range("row 7 of 3"); }).join();
    });
    EXPECT_EQ(signal, SIGABRT);
    std::optional<Bytes> data = reporter.loadPendingCrashReportData();
    ASSERT_TRUE(data);
    std::optional<CrashReport> report = CrashReport::fromData(*data);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signal.name, "SIGABRT");
    EXPECT_EQ(report->signal.address, 0u);
    ASSERT_TRUE(report->exception);
    EXPECT_EQ(report->exception->name, "std::out_of_range");
    EXPECT_EQ(report->exception->reason, "row 7 of 3");
}

TEST(ServicesCrashReporterTest, EnablingAgainKeepsNoNewMemoryAndFollowsTheAppHome) {
    testing::TempAppHome home;
    CrashReporter& reporter = CrashReporter::sharedReporter();
    // Two app homes with long names, so that texts kept on each enabling would add up fast.
    const std::filesystem::path first = home.root() / std::string(200, 'a');
    const std::filesystem::path second = home.root() / std::string(200, 'b');
    constexpr int kTimes = 40;
    int status = exitStatusInChild([&] {
        reporter.setApplicationInfo("pelmar.tests", "9.9");
        if (!platform::AppHome::setRoot(first) || !reporter.enableCrashReporter()) return 3;
        if (!platform::AppHome::setRoot(second) || !reporter.enableCrashReporter()) return 3;
        std::size_t before = ::mallinfo2().uordblks;
        for (int i = 0; i < kTimes; ++i) {
            platform::AppHome::setRoot(i % 2 ? second : first);
            if (!reporter.enableCrashReporter()) return 3;
        }
        std::size_t after = ::mallinfo2().uordblks;
        // Each enabling prepares the same texts again: nothing of them may stay behind.
        return after > before + 16 * 1024 ? 4 : 0;
    });
    EXPECT_EQ(status, 0) << "3: enabling failed, 4: memory kept growing";

    // The handler still writes a whole report, to the app home of the last enabling.
    int signal = crashInChild([&] {
        for (int i = 0; i < 6; ++i) {
            platform::AppHome::setRoot(i % 2 ? first : second);
            if (!reporter.enableCrashReporter()) ::_exit(3);
        }
        ::raise(SIGSEGV);
    });
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists(second / "Library/Caches/CrashReporter/live_report.json"));
    ASSERT_TRUE(platform::AppHome::setRoot(first));
    std::optional<Bytes> data = reporter.loadPendingCrashReportData();
    ASSERT_TRUE(data);
    std::optional<CrashReport> report = CrashReport::fromData(*data);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signal.name, "SIGSEGV");
    EXPECT_EQ(report->process.parentId, ::getpid());
}

}  // namespace
