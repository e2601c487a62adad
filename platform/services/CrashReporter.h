#pragma once
// CrashReporter: records a crash of this process and keeps the one report of the last crash
// (the pending report) until it is purged, so that the next run can send it.
//
// Enabling installs handlers for the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGTRAP) on a stack of their own, and a terminate handler that notes an uncaught C++
// exception's type and message before the abort that follows. The signal handler writes the
// report (see CrashReport) to a temporary file and renames it over the pending one, then lets
// the signal take its earlier course; it allocates nothing and formats by hand. What cannot
// change between enabling and a crash (program, parent, system, loaded images, the report's
// path) is prepared when enabling; images loaded later are not listed. Only the crashing
// thread is recorded (its frames through the C library's unwinder, warmed up when enabling, and
// its registers on x86-64 and AArch64).
//
// The report lives in the app home's Library/Caches/CrashReporter; the other members look at
// the app home current at their call.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

struct CrashReport;

class CrashReporter {
  public:
    static CrashReporter& sharedReporter();

    // What the report names as the application (its identifier and version); set before
    // enabling.
    void setApplicationInfo(std::string identifier, std::string version);
    // Once per process; a second call only moves the report to the current app home. False
    // (and why) when the handlers could not be installed.
    bool enableCrashReporter(std::string* error = nullptr);

    std::string crashReportPath() const;
    bool hasPendingCrashReport() const;
    // The pending report's bytes; nullopt (and why) when there is none or it cannot be read.
    std::optional<Bytes> loadPendingCrashReportData(std::string* error = nullptr) const;
    // True when no pending report is left.
    bool purgePendingCrashReport();
    // Stores a report as the pending one, as a crash would.
    bool writePendingCrashReport(const CrashReport& report, std::string* error = nullptr);

    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

  private:
    CrashReporter() = default;
};

}  // namespace platform
