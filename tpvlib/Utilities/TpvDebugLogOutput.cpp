#include "tpvlib/Utilities/TpvDebugLogOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Strings.h"
#include "tpvlib/Network/TpvLogRedactor.h"
#include "tpvlib/Network/TpvSyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace fs = std::filesystem;

namespace tpvlib {
namespace {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Writes all of the buffer; a short write is resumed, an error gives up.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Appends one record in one write, so a reader (or a second process) never sees half of it.
// New files are made readable by the user alone.
void appendToFile(const fs::path& file, const std::string& record) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // the entry is lost, as the log never reports failure
    writeAll(fd, record);
    ::close(fd);
}

std::string processName() {
    return program_invocation_short_name ? program_invocation_short_name : "pelmar";
}

// The version text of this release, in every file name and entry.
constexpr const char* kAppVersion = "1.1.9";

// File names take the model name as one field inside the log folder: a "/" in it would send the
// file into a folder that does not exist, and the entry would be lost.
std::string safeField(std::string text) {
    for (char& c : text)
        if (c == '/') c = '-';
    return text;
}

}  // namespace

struct TpvDebugLogOutput::Moment {
    double now = 0;
    std::string hourKey;
    std::int64_t userId = 0;
    std::string model;
    double osVersion = 0;
    std::string version;
};

struct TpvDebugLogOutput::Impl {
    std::mutex mutex;
    // The moment of the entry being written; set under the lock for its steps.
    Moment moment;
    std::string crashContent;
    std::string errorContent;
    std::string noSuffixErrorFileName;
    std::string noSuffixCrashFileName;
    std::int32_t logType = kError;
    CrashUploader crashUploader = &TpvDebugLogOutput::uploadCrashZip;
    bool echo = true;
};

TpvDebugLogOutput& TpvDebugLogOutput::instance() {
    static TpvDebugLogOutput* shared = new TpvDebugLogOutput();
    return *shared;
}

TpvDebugLogOutput::TpvDebugLogOutput() : impl_(std::make_unique<Impl>()) {}
TpvDebugLogOutput::~TpvDebugLogOutput() = default;

std::string TpvDebugLogOutput::checkIfNeedDebugPrefix(std::string_view hourKey) {
    return "DEBUG#" + std::string(hourKey);
}

std::vector<std::string> TpvDebugLogOutput::parseLogTimestamp(std::string_view firstField) {
    return platform::strings::split(firstField, "#");
}

std::string TpvDebugLogOutput::checkLogFolder() {
    fs::path folder = fs::path(TpvCommonUtils::documentsDirectory()) / "log";
    std::error_code ec;
    platform::createPrivateFolders(folder, ec);
    return folder.string();
}

void TpvDebugLogOutput::setCrashUploader(CrashUploader uploader) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->crashUploader = uploader ? std::move(uploader) : CrashUploader(&uploadCrashZip);
}

void TpvDebugLogOutput::uploadCrashLog() {
    uploadCrashZip(checkLogFolder(), noSuffixCrashFileName());
}

void TpvDebugLogOutput::uploadCrashZip(const std::string& folder, const std::string& name) {
    if (name.empty()) return;
    const fs::path zip = fs::path(folder) / (name + ".zip");
    std::optional<platform::Bytes> data = platform::readWholeFile(zip);
    if (!data) return;
    std::optional<platform::Bytes> reply =
        TpvSyncConnectorFacade::create()->uploadLogData(*data, zip.filename().string());
    // No reply: the endpoint was not reached or refused; both files wait for the next crash.
    if (!reply || reply->empty()) return;
    std::error_code ec;
    if (std::string(reply->begin(), reply->end()) == "200")
        fs::remove(fs::path(folder) / (name + ".log"), ec);
    fs::remove(zip, ec);
}

void TpvDebugLogOutput::setEchoToConsole(bool echo) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->echo = echo;
}

std::string TpvDebugLogOutput::noSuffixErrorFileName() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->noSuffixErrorFileName;
}

std::string TpvDebugLogOutput::noSuffixCrashFileName() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->noSuffixCrashFileName;
}

void TpvDebugLogOutput::output(const char* file, int lineNumber, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format ? vformat(format, args) : std::string();
    va_end(args);
    write(kError, file, lineNumber, text);
}

void TpvDebugLogOutput::outputCrash(const char* file, int lineNumber, std::string_view crashText) {
    write(kCrash, file, lineNumber, std::string(crashText));
}

void TpvDebugLogOutput::write(LogType type, const char* file, int lineNumber,
                              const std::string& unmasked) {
    // The log files are uploaded: whatever a caller formats in, password values, session ids
    // and keys never reach them (crash texts included), nor a line of megabytes (a request
    // address carrying a pasted text): lines are cut at the log's bound.
    const std::string text = platform::logSafeText(unmasked);
    // Everything that describes the moment and the device is read once, before the lock.
    Moment moment;
    moment.now = platform::Clock::now();
    moment.hourKey =
        platform::DateFormatter("yyyy-MM-dd HH").format(platform::fromUnix(moment.now));
    moment.userId = TpvSystemInfoManager::instance().userId();
    moment.model = TpvCommonUtils::deviceModel();
    moment.osVersion = TpvCommonUtils::currentOSVersion();
    moment.version = kAppVersion;

    const std::string prefix = type == kCrash ? "CRASH" : "ERROR";
    CrashUploader uploader;
    std::string crashName;
    bool newCrashFile = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->moment = moment;
        impl_->logType = type;
        (type == kCrash ? impl_->crashContent : impl_->errorContent) = text;
        if (!findExistingLogFileAndSave(moment, prefix, file, lineNumber)) {
            createLogFileAndSave(moment, moment.hourKey, file, lineNumber);
            if (type == kError) impl_->noSuffixErrorFileName.clear();
            newCrashFile = type == kCrash;
        }
        if (type == kCrash) {
            uploader = impl_->crashUploader;
            crashName = impl_->noSuffixCrashFileName;
        }
    }
    if (type != kCrash) return;
    // Outside the lock: the upload blocks, and the connector may well write entries of its own.
    if (uploader) uploader(checkLogFolder(), crashName);
    if (newCrashFile) {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->noSuffixCrashFileName == crashName) impl_->noSuffixCrashFileName.clear();
    }
}

bool TpvDebugLogOutput::findExistingLogFileAndSave(const Moment& moment,
                                                   const std::string& logPrefix,
                                                   const char* fileName, int lineNumber) {
    const std::string folder = checkLogFolder();
    // The hour's file, found by the hour key behind the single "#" of its first field.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!platform::strings::hasPrefix(name, logPrefix)) continue;
        // Only log files: a crash file's zip shares its name.
        if (!platform::strings::hasSuffix(name, ".log")) continue;
        std::vector<std::string> pieces =
            parseLogTimestamp(platform::strings::split(name, "_").front());
        if (pieces.size() != 2 || !platform::strings::equalsIgnoringCase(pieces[1], moment.hourKey))
            continue;
        if (impl_->logType == kCrash)
            impl_->noSuffixCrashFileName = name.substr(0, name.size() - 4);
        saveContentIntoFile(name, fileName, lineNumber);
        return true;
    }
    return false;
}

void TpvDebugLogOutput::createLogFileAndSave(const Moment& moment,
                                             const std::string& currentHourTime,
                                             const char* fileName, int lineNumber) {
    const bool crash = impl_->logType == kCrash;
    const std::string base = std::string(crash ? "CRASH" : "ERROR") +
                             checkIfNeedDebugPrefix(currentHourTime) + "_" +
                             std::to_string(moment.userId) + "_" + printf1("%f", moment.now) + "_" +
                             safeField(moment.model) + "_iOS" + printf1("%.1f", moment.osVersion) +
                             "_APP" + moment.version;
    (crash ? impl_->noSuffixCrashFileName : impl_->noSuffixErrorFileName) = base;
    saveContentIntoFile(base + ".log", fileName, lineNumber);
}

void TpvDebugLogOutput::saveContentIntoFile(const std::string& logFileName, const char* fileName,
                                            int lineNumber) {
    const bool crash = impl_->logType == kCrash;
    const std::string folder = checkLogFolder();
    saveLogContentToFile(logFileName, folder, fileName, lineNumber,
                         crash ? impl_->crashContent : impl_->errorContent);
    // A crash entry is zipped beside its file at once, for the uploader.
    if (crash) {
        TpvCommonUtils::saveToZipFile((fs::path(folder) / logFileName).string(), folder,
                                      impl_->noSuffixCrashFileName);
    }
}

void TpvDebugLogOutput::saveLogContentToFile(const std::string& logFileName,
                                             const std::string& logFolderPath, const char* fileName,
                                             int lineNumber, const std::string& content) {
    const Moment& moment = impl_->moment;
    char header[512];
    std::snprintf(header, sizeof header,
                  "-------- User ID: %lld | Device: %s | iOS Version: %.1f | APP Version: %s "
                  "--------",
                  static_cast<long long>(moment.userId), moment.model.c_str(), moment.osVersion,
                  moment.version.c_str());
    const std::string entry = std::string(header) + "\nFile:" + (fileName ? fileName : "") +
                              " Line:" + std::to_string(lineNumber) + " " + content;
    // The console log's own prefix: time with milliseconds, process name, process and thread.
    // The prefixes share the content's first line: the whole record keeps the line bound.
    const std::string record =
        platform::cutLongLines(
            platform::DateFormatter("yyyy-MM-dd HH:mm:ss.SSS").format(platform::fromUnix(moment.now)) +
            " " + processName() + "[" + std::to_string(::getpid()) + ":" +
            std::to_string(::syscall(SYS_gettid)) + "] " + entry) +
        "\n";
    appendToFile(fs::path(logFolderPath) / logFileName, record);
    if (impl_->echo) writeAll(STDERR_FILENO, record);
}

}  // namespace tpvlib
