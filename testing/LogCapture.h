#pragma once
// LogCapture: collects the platform layer's log lines while it lives (instead of stderr), so a
// test can assert what was reported. Restores the previous sink on destruction.

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // Number of captured lines containing the text.
    std::size_t count(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::LogSink previous_;
};

}  // namespace testing
