#pragma once
// KxlLoggingCofiguration: sets the network helpers' log level and, on the first call, adds the
// rotating file logger (a new file every 24 hours, at most 5 kept, in Library/Caches/Logs of
// the app home) beside the console. printLogFileInfos() writes the folder and each file's name
// and creation time to the console, newest first.

#include <filesystem>
#include <string>
#include <vector>

namespace KexIOSLib::network {

class KxlLoggingCofiguration {
  public:
    static constexpr double kRollingFrequency = 24 * 60 * 60;
    static constexpr std::size_t kMaximumNumberOfLogFiles = 5;

    static void configureLogging(int logLevel);
    static void printLogFileInfos();

    // The log folder and the logger's own files in it ("log-" and the start time in ms, ".txt"),
    // newest first: what printLogFileInfos() lists and what rolling removes. Other files there
    // are left alone.
    static std::filesystem::path logsDirectory();
    static std::vector<std::filesystem::path> sortedLogFiles();

    // Writes one line to the current log file, starting a new file when the current one is a
    // rolling period old and removing the oldest beyond the maximum. Does nothing before
    // configureLogging().
    static void writeToFile(const std::string& line);
    // Forgets the file logger (tests).
    static void resetForTesting();
};

}  // namespace KexIOSLib::network
