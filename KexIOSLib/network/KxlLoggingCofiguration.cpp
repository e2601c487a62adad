#include "KexIOSLib/network/KxlLoggingCofiguration.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>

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

}  // namespace

fs::path KxlLoggingCofiguration::logsDirectory() { return platform::AppHome::caches() / "Logs"; }

std::vector<fs::path> KxlLoggingCofiguration::sortedLogFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logsDirectory(), ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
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
        const std::string stamp = file.stem().string();
        const std::time_t created =
            static_cast<std::time_t>(std::stoll(stamp.substr(stamp.find('-') + 1)) / 1000);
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
