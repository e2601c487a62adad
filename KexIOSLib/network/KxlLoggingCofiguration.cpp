#include "KexIOSLib/network/KxlLoggingCofiguration.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "KexIOSLib/network/KxlNetworkLog.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

namespace KexIOSLib::network {

namespace fs = std::filesystem;

namespace {

struct FileLogger {
    std::mutex lock;
    bool configured = false;
    fs::path current;
    double currentStarted = 0;
};

FileLogger& logger() {
    static FileLogger shared;
    return shared;
}

// Names sort in creation order: the start time in milliseconds, zero-padded.
fs::path newFileName(double now) {
    char name[64];
    std::snprintf(name, sizeof name, "log-%015lld.txt", static_cast<long long>(now * 1000));
    return KxlLoggingCofiguration::logsDirectory() / name;
}

// The start time (ms) a name of ours carries: "log-" and digits, ".txt". Anything else in the
// folder (a note, a copy) is not one of the logger's files.
std::optional<long long> startOfLogFile(const fs::path& file) {
    if (file.extension() != ".txt") return std::nullopt;
    const std::string stem = file.stem().string();
    constexpr std::string_view kPrefix = "log-";
    if (stem.size() <= kPrefix.size() || stem.compare(0, kPrefix.size(), kPrefix) != 0)
        return std::nullopt;
    long long ms = 0;
    const char* first = stem.data() + kPrefix.size();
    const char* last = stem.data() + stem.size();
    auto [end, ec] = std::from_chars(first, last, ms);
    if (ec != std::errc() || end != last || ms < 0) return std::nullopt;
    return ms;
}

}  // namespace

fs::path KxlLoggingCofiguration::logsDirectory() { return platform::AppHome::caches() / "Logs"; }

std::vector<fs::path> KxlLoggingCofiguration::sortedLogFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logsDirectory(), ec)) {
        if (entry.is_regular_file() && startOfLogFile(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end(), std::greater<>());
    return files;
}

void KxlLoggingCofiguration::configureLogging(int logLevel) {
    setLibraryLogLevel(logLevel);
    std::lock_guard<std::mutex> hold(logger().lock);
    logger().configured = true;
}

void KxlLoggingCofiguration::writeToFile(const std::string& line) {
    FileLogger& log = logger();
    std::lock_guard<std::mutex> hold(log.lock);
    if (!log.configured) return;
    const double now = platform::Clock::now();
    if (log.current.empty() || now - log.currentStarted >= kRollingFrequency) {
        std::error_code ec;
        fs::create_directories(logsDirectory(), ec);
        log.current = newFileName(now);
        log.currentStarted = now;
        auto files = sortedLogFiles();
        // The new file counts among the kept ones.
        for (std::size_t i = kMaximumNumberOfLogFiles - 1; i < files.size(); ++i) {
            fs::remove(files[i], ec);
        }
    }
    std::ofstream out(log.current, std::ios::app);
    out << line << '\n';
}

void KxlLoggingCofiguration::printLogFileInfos() {
    platform::log("Log Directory " + logsDirectory().string());
    for (const auto& file : sortedLogFiles()) {
        // The file's name carries its creation time.
        const auto started = startOfLogFile(file);
        if (!started) continue;
        const std::time_t created = static_cast<std::time_t>(*started / 1000);
        std::tm parts{};
        gmtime_r(&created, &parts);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &parts);
        platform::log("Log files " + file.filename().string() + ", " + date);
    }
}

void KxlLoggingCofiguration::resetForTesting() {
    std::lock_guard<std::mutex> hold(logger().lock);
    logger().configured = false;
    logger().current.clear();
    logger().currentStarted = 0;
}

}  // namespace KexIOSLib::network
