#pragma once
// TpvDebugLogOutput: the error log of the whole application. Every subsystem writes its
// failures here with the source file and line of the call (TPV_LOG below); the log uploader
// later collects the files, zips and sends them. Entries go into plain-text files under
// Documents/log, one file per type and clock hour:
//
//   ERRORDEBUG#2013-12-08 09_<user id>_<creation time %f>_<device model>_iOS7.0_APP1.1.9.log
//
// The first "_"-separated field of a name holds exactly one "#", and the text behind it is the
// hour key ("yyyy-MM-dd HH", local time); later entries of the same hour and type are appended
// to the file found by that key, also across restarts.
//
// Crash entries are not left for the uploader: right after one is written its hour file is
// zipped beside it (same name, ".zip") and the zip is sent at once, blocking, to the error-log
// endpoint. The endpoint's "200" deletes the crash file; any other non-empty reply deletes only
// the zip; no reply (a failure or a non-200 status) keeps both for the next crash.
//
// Writing: each entry is appended to its file with one write, under one lock, so entries from
// several threads never interleave; new files are readable by the user alone. The process's
// standard error and file-creation mask are never touched. Every entry is echoed to the console
// (standard error) too, unless turned off. Writing never reports failure: a missing folder is
// created, and an entry whose file cannot be opened is lost.
// Never pass secrets (passwords, digests, session keys) into an entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tpvlib {

class TpvDebugLogOutput {
  public:
    enum LogType : std::int32_t { kCrash = 0, kError = 1 };

    static TpvDebugLogOutput& instance();

    // Writes an error entry: printf-style format and arguments.
    void output(const char* file, int lineNumber, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Writes a crash entry with the crash text itself (not a format), zips its file and hands
    // it to the crash uploader. Blocks for as long as the upload takes.
    void outputCrash(const char* file, int lineNumber, std::string_view crashText);
    // Sends the zip of the current crash file and tidies up as described above.
    void uploadCrashLog();

    // "DEBUG" + "#" + the hour key: the second field of a file name.
    static std::string checkIfNeedDebugPrefix(std::string_view hourKey);
    // The two pieces of a name's first field split at "#" (exactly two pieces are an hour
    // file; anything else is not).
    static std::vector<std::string> parseLogTimestamp(std::string_view firstField);
    // Documents/log, created with intermediate folders when missing.
    static std::string checkLogFolder();

    // Receives the log folder and the crash file's name without ".log" once a crash entry has
    // been written and zipped; sending belongs to it. The built-in one is the upload above;
    // setting none restores it.
    using CrashUploader = std::function<void(const std::string& folder, const std::string& name)>;
    void setCrashUploader(CrashUploader uploader);
    void setEchoToConsole(bool echo);

    // Names of the last files made (without ".log"): the error one is cleared once its entry
    // is written; the crash one names its zip.
    std::string noSuffixErrorFileName() const;
    std::string noSuffixCrashFileName() const;

    TpvDebugLogOutput(const TpvDebugLogOutput&) = delete;
    TpvDebugLogOutput& operator=(const TpvDebugLogOutput&) = delete;

  private:
    // What one entry says about the moment and the device, read once before it is written.
    struct Moment;

    TpvDebugLogOutput();
    ~TpvDebugLogOutput();
    void write(LogType type, const char* file, int lineNumber, const std::string& text);
    static void uploadCrashZip(const std::string& folder, const std::string& name);

    // The steps of writing one entry, run under the lock. The hour's file of the entry's type
    // is looked for first (true when the entry went there); otherwise a file is made for it.
    bool findExistingLogFileAndSave(const Moment& moment, const std::string& logPrefix,
                                    const char* fileName, int lineNumber);
    void createLogFileAndSave(const Moment& moment, const std::string& currentHourTime,
                              const char* fileName, int lineNumber);
    // Appends the entry being written (the error or the crash text, by type) to the named log
    // file; a crash file is zipped beside it.
    void saveContentIntoFile(const std::string& logFileName, const char* fileName, int lineNumber);
    // Formats one entry (header line, then the caller's file, line and text), appends it to
    // the file in one write and echoes it to the console.
    void saveLogContentToFile(const std::string& logFileName, const std::string& logFolderPath,
                              const char* fileName, int lineNumber, const std::string& content);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tpvlib

// The common call: TPV_LOG("Open %s failed: %d", name, code);
#define TPV_LOG(...) ::tpvlib::TpvDebugLogOutput::instance().output(__FILE__, __LINE__, __VA_ARGS__)
