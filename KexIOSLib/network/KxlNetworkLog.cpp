#include "KexIOSLib/network/KxlNetworkLog.h"

#include <atomic>
#include <filesystem>

#include "KexIOSLib/network/KxlLoggingCofiguration.h"
#include "platform/foundation/Log.h"

namespace KexIOSLib::network {

namespace {

std::atomic<int>& level() {
    static std::atomic<int> value{kLogFlagError | kLogFlagWarning | kLogFlagInfo | kLogFlagVerbose};
    return value;
}

}  // namespace

int libraryLogLevel() { return level().load(); }
void setLibraryLogLevel(int value) { level().store(value); }

void logError(const char* file, int line, const std::string& message) {
    if (!(libraryLogLevel() & kLogFlagError)) return;
    const std::string name = std::filesystem::path(file ? file : "").filename().string();
    const std::string text = "[ERROR][" + name + ":" + std::to_string(line) + "]: " + message;
    platform::log(text);
    KxlLoggingCofiguration::writeToFile(text);
}

}  // namespace KexIOSLib::network
