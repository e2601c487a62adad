#include "testing/ResidentMemory.h"

#include <fstream>
#include <string>

namespace testing {
namespace {

std::int64_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
    }
    return -1;
}

}  // namespace

std::int64_t ResidentMemory::currentBytes() { return statusField("VmRSS"); }
std::int64_t ResidentMemory::peakBytes() { return statusField("VmHWM"); }
std::int64_t ResidentMemory::virtualBytes() { return statusField("VmSize"); }
int ResidentMemory::threadCount() {
    const std::int64_t field = statusField("Threads");  // a count, not kB
    return field < 0 ? -1 : static_cast<int>(field / 1024);
}

bool ResidentMemory::growthIsMeaningful() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

void ResidentMemory::resetPeak() {
    // "5" resets the peak resident size to the current one.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

ResidentPeakWatch::ResidentPeakWatch() {
    ResidentMemory::resetPeak();
    start_ = ResidentMemory::currentBytes();
}

std::int64_t ResidentPeakWatch::growthBytes() const {
    return ResidentMemory::peakBytes() - start_;
}

}  // namespace testing
