#pragma once
// LogUploader: sends what went wrong on the device to the error-log collection endpoint, once
// per activation of the application, on a thread of its own (every call here blocks): first
// the crash reporter's pending report as a plain-text crash log, then the hourly error logs of
// Documents/log, joined and zipped in batches of up to three, at most two batches a run (one on
// the oldest phones). A batch's logs and its zip are deleted only when the endpoint answers
// exactly "200"; anything else leaves them for the next run. A pending crash report is likewise
// purged once it is accepted (or when it cannot be read), never lost to a failed upload.
//
// Two uploaders (two activations in quick succession, or two processes) never work on the same
// files: each run holds an exclusive lock on a file in Library/Caches from start to end, and a
// second waits for it, then sees only what the first left. The log of the current hour, which
// the debug log may still be writing to, is held back until its hour has passed.
//
// The form fields are action "error_upload", plat "i", type "Lorvo", for crash and error logs
// alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
struct CrashReport;
}

namespace application {

class LogUploader {
  public:
    // User-defaults key of the user id that names a crash log.
    static constexpr const char* kUserIdKey = "USER_ID_LOCAL_KEY";
    static constexpr const char* kCrashReporterKey = "6e0c93a1f47b28d5c0e9a7f3b16d48e2a5c07f91";

    // Records the device model.
    LogUploader();

    // The thread's entry point: the crash report, then the error logs.
    void triggerUpload();

    void uploadCrashLogFileIfExisting();
    // The pending report as crash-log text; nullopt (and the report purged) when it cannot be
    // loaded or read.
    std::optional<std::string> parserCrashLogFile();
    // True when the endpoint accepted the text.
    bool uploadCrashLog(const std::string& text);
    void finishCrashLogUpload();
    // The name the crash log is sent under.
    std::string crashLogFileName() const;

    void uploadErrorLogFileIfExisting();
    // The batch walk over the sorted relative names of the folder's entries.
    void uploadLogFile(const std::vector<std::string>& names, const std::string& folder);
    // Deletes the batch's logs and zip when the reply is exactly "200"; true then.
    bool parserResultAndDeleteUploadedLogFiles(const std::optional<platform::Bytes>& reply);

    // "#" followed by the text.
    static std::string checkIfNeedDebugPrefix(std::string_view text);
    // The crash-log text of a report, under the given incident identifier.
    static std::string crashLogText(const platform::CrashReport& report,
                                    const std::string& incidentIdentifier);
    // "X86", "X86-64", "armv6", "PPC", "armv7", else "ARM (Native)".
    static std::string codeType(int architecture);

    std::int32_t uploadLoopCount() const { return uploadLoopCount_; }
    const std::string& deviceModel() const { return deviceModel_; }

  private:
    std::vector<std::string> beDeletedFiles_;
    std::string currentHourTime_;
    std::string deviceModel_;
    std::int32_t uploadLoopCount_ = 0;
    std::string firstUploadedFileName_;
};

}  // namespace application
