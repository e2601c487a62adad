#include "platform/foundation/Log.h"

#include "platform/foundation/DebugLog.h"
#include "platform/foundation/LogRedaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/foundation/PrivateFiles.h"

namespace platform {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

thread_local bool insideSink = false;

void writeLine(int fd, std::string_view line) {
    // One write per line, so even other processes sharing the file see whole lines.
    std::string text(line);
    text.push_back('\n');
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void writeToStderr(std::string_view line) { writeLine(STDERR_FILENO, line); }

std::mutex& debugMutex() {
    static std::mutex m;
    return m;
}

int& debugFile() {
    static int fd = -1;
    return fd;
}

}  // namespace

void log(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // Whatever a caller formats in, the secrets the redactor knows (LogRedaction.h) never reach
    // a log line, and no line runs past the bound.
    const std::string masked = logSafeText(text);
    const std::string_view line = masked;
    if (insideSink) {
        writeToStderr(line);
        return;
    }
    std::lock_guard lock(logMutex());
    LogSink& sink = currentSink();
    if (!sink) {
        writeToStderr(line);
        return;
    }
    insideSink = true;
    try {
        sink(line);
    } catch (...) {
        // A failing sink must not take the caller down with it.
    }
    insideSink = false;
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void debugLog(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::lock_guard lock(debugMutex());
    // The debug log is uploaded with the others: the same secrets are masked here as well.
    if (debugFile() >= 0) writeLine(debugFile(), logSafeText(line));
}

bool setDebugLogFile(const std::filesystem::path& file) {
    std::lock_guard lock(debugMutex());
    if (debugFile() >= 0) ::close(debugFile());
    debugFile() = -1;
    if (file.empty()) return true;
    if (!preparePrivateFile(file)) return false;
    debugFile() = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    return debugFile() >= 0;
}

}  // namespace platform
