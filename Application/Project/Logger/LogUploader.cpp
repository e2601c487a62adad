#include "Application/Project/Logger/LogUploader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Application/Project/Utils/CommonUtils.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Strings.h"
#include "platform/security/UUID.h"
#include "platform/services/CrashReport.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/Device.h"
#include "tpvlib/Network/TpvSyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace fs = std::filesystem;
using platform::Bytes;
using platform::CrashReport;
using platform::CrashReporter;
using platform::Value;

namespace application {
namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, args);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

Value uploadFields() {
    return Value::dictionary({{"action", "error_upload"}, {"plat", "i"}, {"type", "Lorvo"}});
}

bool isAccepted(const std::optional<Bytes>& reply) {
    return reply && std::string(reply->begin(), reply->end()) == "200";
}

// The application version the crash log's name carries.
constexpr const char* kAppVersion = "1.1.9";

std::string lastPathComponent(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A log's zip: beside it, its name's ".log" turned into ".zip" (the folders keep theirs).
std::string zipNameFor(const std::string& name) {
    fs::path path(name);
    return (path.parent_path() /
            platform::strings::replaceAll(path.filename().string(), ".log", ".zip"))
        .string();
}

// An exclusive lock on one file for the length of a run; a second run (thread or process)
// waits for it. Without the file (no caches folder) the run goes on unlocked.
class RunLock {
  public:
    RunLock() {
        fs::path file = platform::AppHome::caches() / "LogUploader.lock";
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~RunLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

  private:
    int fd_ = -1;
};

// A log's text: a regular file (never through a link) holding UTF-8 without NUL bytes. A zip
// left by a failed batch is not text and is refused here.
std::optional<std::string> readLogText(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status)) {
        error = "not a regular file";
        return std::nullopt;
    }
    std::optional<Bytes> data = platform::readWholeFile(file, &error);
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    if (!platform::strings::isValidUTF8(text) || text.find('\0') != std::string::npos) {
        error = "the file is not UTF-8 text";
        return std::nullopt;
    }
    return text;
}

}  // namespace

LogUploader::LogUploader() : deviceModel_(CommonUtils::deviceModel()) {}

void LogUploader::triggerUpload() {
    RunLock lock;
    uploadCrashLogFileIfExisting();
    uploadErrorLogFileIfExisting();
}

// ---- The crash report ----

void LogUploader::uploadCrashLogFileIfExisting() {
    if (!CrashReporter::sharedReporter().hasPendingCrashReport()) return;
    std::optional<std::string> text = parserCrashLogFile();
    if (!text) return;  // already purged: an unreadable report never becomes readable
    // Kept for the next run unless accepted: a failed upload must not lose the only report.
    if (text->empty() || uploadCrashLog(*text)) finishCrashLogUpload();
}

std::optional<std::string> LogUploader::parserCrashLogFile() {
    CrashReporter& reporter = CrashReporter::sharedReporter();
    std::string error;
    std::optional<Bytes> data = reporter.loadPendingCrashReportData(&error);
    if (!data) {
        TPV_LOG("Could not load crash report: %s", error.c_str());
        reporter.purgePendingCrashReport();
        return std::nullopt;
    }
    std::optional<CrashReport> report = CrashReport::fromData(*data, &error);
    if (!report) {
        reporter.purgePendingCrashReport();
        return std::nullopt;
    }
    return crashLogText(*report, platform::UUID::randomString());
}

bool LogUploader::uploadCrashLog(const std::string& text) {
    std::optional<Bytes> reply = tpvlib::TpvSyncConnectorFacade::create()->uploadLogData(
        uploadFields(), Bytes(text.begin(), text.end()), crashLogFileName());
    return isAccepted(reply);
}

void LogUploader::finishCrashLogUpload() {
    CrashReporter::sharedReporter().purgePendingCrashReport();
}

std::string LogUploader::crashLogFileName() const {
    std::string userId = CommonUtils::fetchStringValueFromLocal(kUserIdKey).stringValue();
    if (userId.empty()) userId = "0";
    std::string name =
        format("%s%s%s%s_%f_%s_iOS%.1f_APP%s", "CRASH",
               checkIfNeedDebugPrefix(CommonUtils::currentHourMinSecondTime()).c_str(), "_",
               userId.c_str(), platform::Clock::now(), deviceModel_.c_str(),
               static_cast<double>(CommonUtils::currentOSVersion()), kAppVersion);
    return name + ".crash";
}

std::string LogUploader::checkIfNeedDebugPrefix(std::string_view text) {
    return "#" + std::string(text);
}

std::string LogUploader::codeType(int architecture) {
    switch (architecture) {
        case CrashReport::kArchX86:
            return "X86";
        case CrashReport::kArchX86_64:
            return "X86-64";
        case CrashReport::kArchARMv6:
            return "armv6";
        case CrashReport::kArchPPC:
            return "PPC";
        case CrashReport::kArchARMv7:
            return "armv7";
        default:
            return "ARM (Native)";
    }
}

std::string LogUploader::crashLogText(const CrashReport& report,
                                      const std::string& incidentIdentifier) {
    const std::string code = codeType(report.architecture);
    std::string displayName;
    if (auto bundle = platform::Bundle::mainBundle())
        displayName = bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue();

    std::string text;
    text += format("Incident Identifier: %s\n", incidentIdentifier.c_str());
    text += format("CrashReporter Key:   %s\n", kCrashReporterKey);
    text += format("Hardware Model:       %s,%s\n", platform::Device::systemName().c_str(),
                   platform::Device::systemVersion().c_str());
    text += format("Process:         %s [%d]\n", report.process.name.c_str(),
                   static_cast<int>(report.process.id));
    text += format("Path:            %s\n", report.process.path.c_str());
    text += format("Identifier:      %s\n", displayName.c_str());
    text += format("Version:         %s\n", report.application.version.c_str());
    text += format("Code Type:       %s\n", code.c_str());
    text += format("Parent Process:  %s [%d]\n", report.process.parentName.c_str(),
                   static_cast<int>(report.process.parentId));
    text += "\n";
    text +=
        format("Date/Time:       %s\n", platform::dateDescription(report.system.timestamp).c_str());
    text += format(
        "OS Version:      %s %s\n",
        report.system.operatingSystem == CrashReport::kOSiPhoneSimulator ? "Mac OS X" : "iPhone OS",
        report.system.operatingSystemVersion.c_str());
    text += "Report Version:  104\n";
    text += "\n";
    text += format("Exception Type:  %s\n", report.signal.name.c_str());
    text += format("Exception Codes: %s at 0x%" PRIx64 "\n", report.signal.code.c_str(),
                   report.signal.address);

    const CrashReport::Thread* firstCrashed = nullptr;
    const CrashReport::Thread* lastCrashed = nullptr;
    for (const CrashReport::Thread& thread : report.threads) {
        if (!thread.crashed) continue;
        if (!firstCrashed) firstCrashed = &thread;
        lastCrashed = &thread;
    }
    if (firstCrashed)
        text += format("Crashed Thread:  %ld\n", static_cast<long>(firstCrashed->number));
    text += "\n";

    if (report.exception) {
        text += "Application Specific Information:\n";
        text += format("*** Terminating app due to uncaught exception '%s', reason: '%s'\n",
                       report.exception->name.c_str(), report.exception->reason.c_str());
        text += "\n";
    }

    for (const CrashReport::Thread& thread : report.threads) {
        text += thread.crashed ? format("Thread %ld Crashed:\n", static_cast<long>(thread.number))
                               : format("Thread %ld:\n", static_cast<long>(thread.number));
        for (std::size_t i = 0; i < thread.frames.size(); ++i) {
            std::uint64_t address = thread.frames[i];
            const CrashReport::BinaryImage* image = report.imageForAddress(address);
            std::string name = image ? lastPathComponent(image->path) : "???";
            std::uint64_t base = image ? image->base : 0;
            long long offset = image ? static_cast<long long>(address - base) : 0;
            text += format("%-4ld%-36s0x%08" PRIx64 " 0x%" PRIx64 " + %lld\n", static_cast<long>(i),
                           name.c_str(), address, base, offset);
        }
        text += "\n";
    }

    if (lastCrashed) {
        text += format("Thread %ld crashed with %s Thread State:\n",
                       static_cast<long>(lastCrashed->number), code.c_str());
        const bool wide = report.architecture == CrashReport::kArchX86_64;
        const std::size_t count = lastCrashed->registers.size();
        for (std::size_t i = 0; i < count; ++i) {
            const CrashReport::Register& reg = lastCrashed->registers[i];
            text += wide ? format("%6s:\t0x%016" PRIx64 " ", reg.name.c_str(), reg.value)
                         : format("%6s:\t0x%08" PRIx64 " ", reg.name.c_str(), reg.value);
            if ((i + 1) % 4 == 0) text += "\n";
        }
        text += (count + 1) % 3 == 0 && count > 0 ? "\n" : "\n\n";
    }

    text += "Binary Images:\n";
    for (const CrashReport::BinaryImage& image : report.images) {
        text += format("0x%" PRIx64 " - 0x%" PRIx64 "  %s %s <%s> %s\n", image.base,
                       image.base + image.size, lastPathComponent(image.path).c_str(), code.c_str(),
                       image.uuid ? image.uuid->c_str() : "???", image.path.c_str());
    }
    return text;
}

// ---- The hourly error logs ----

void LogUploader::uploadErrorLogFileIfExisting() {
    const fs::path folder = fs::path(CommonUtils::documentsDirectory()) / "log";
    currentHourTime_ = CommonUtils::currentHourTime();
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().lexically_relative(folder).string());
    // Newest hour first: the names differ first in their hour stamps.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = platform::strings::compareCaseInsensitive(a, b);
        return order != 0 ? order > 0 : a > b;
    });
    uploadLogFile(names, folder.string());
    currentHourTime_.clear();
}

void LogUploader::uploadLogFile(const std::vector<std::string>& names, const std::string& folder) {
    std::string joined;
    std::size_t batch = 0;
    // Entries neither passed over nor sent yet (the ones of the batch being joined included):
    // near the end of the list a smaller batch goes out rather than waiting for more.
    std::size_t remaining = names.size();
    const std::int32_t limit = deviceModel_ == "iPhone 3G" || deviceModel_ == "iPhone 1G" ? 1 : 2;
    for (const std::string& name : names) {
        if (!platform::strings::contains(name, "ERROR")) {
            --remaining;
            continue;
        }
        if (uploadLoopCount_ >= limit) break;

        std::vector<std::string> hour = tpvlib::TpvDebugLogOutput::parseLogTimestamp(
            platform::strings::split(name, "_").front());
        // Not an hour log; or the current hour's, still being written to, which goes out once
        // its hour is over.
        if (hour.size() != 2 || platform::strings::equalsIgnoringCase(hour[1], currentHourTime_)) {
            --remaining;
            continue;
        }

        const fs::path file = fs::path(folder) / name;
        std::string error;
        std::optional<std::string> text = readLogText(file, error);
        if (!text) {
            TPV_LOG("Read log file(%s) failed due to %s", name.c_str(), error.c_str());
            --remaining;
            continue;
        }
        beDeletedFiles_.push_back(file.string());
        joined += "\n" + *text;
        if (batch == 0) firstUploadedFileName_ = name;
        ++batch;

        if (!(batch > 2 || (remaining <= 2 && batch >= 1) || (remaining == 3 && batch == 2)))
            continue;

        const std::string zipName = zipNameFor(firstUploadedFileName_);
        const fs::path archive = fs::path(folder) / zipName;
        std::optional<platform::Date> date = platform::ZipArchive::creationDate(
            (fs::path(folder) / firstUploadedFileName_).string());
        std::optional<Bytes> reply;
        if (platform::ZipArchive::create(
                archive.string(),
                {platform::ZipArchive::Entry::fromBytes(firstUploadedFileName_,
                                                        Bytes(joined.begin(), joined.end()), date)},
                9, &error)) {
            if (std::optional<Bytes> zip = platform::readWholeFile(archive, &error)) {
                reply = tpvlib::TpvSyncConnectorFacade::create()->uploadLogData(
                    uploadFields(), *zip, archive.filename().string());
            }
        } else {
            TPV_LOG("Zipping the log batch %s failed: %s", zipName.c_str(), error.c_str());
        }
        parserResultAndDeleteUploadedLogFiles(reply);
        ++uploadLoopCount_;
        remaining -= std::min(remaining, batch);
        batch = 0;
        joined.clear();
        beDeletedFiles_.clear();
    }
}

bool LogUploader::parserResultAndDeleteUploadedLogFiles(const std::optional<Bytes>& reply) {
    if (!isAccepted(reply)) return false;
    for (const std::string& path : beDeletedFiles_) {
        std::error_code ec;
        if (!fs::remove(path, ec) || ec) {
            std::string reason = ec ? ec.message() : "no such file";
            TPV_LOG("Delete old log file(%s) failed, error: %s", path.c_str(), reason.c_str());
        }
        std::error_code ignored;
        fs::remove(zipNameFor(path), ignored);
    }
    return true;
}

}  // namespace application
