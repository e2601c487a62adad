#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <thread>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLError.h"
#include "platform/net/FtpReadStream.h"
#include "platform/net/FtpTransfer.h"

namespace training {

using platform::FtpReadStream;

namespace {

std::string format(const char* pattern, long long a, long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void removePlainFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
        ::unlink(path.c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------- stream records

namespace {

// The record of one transfer, handed to its stream callback. A download reads the FTP read
// stream into the local (temporary) file; a listing reads the FTP read stream alone; an upload
// reads its source (a local file or bytes) into one FTP exchange on a thread of its own.
struct MyStreamInfo : std::enable_shared_from_this<MyStreamInfo> {
    enum class Kind { Download, Listing, Upload };
    Kind kind = Kind::Download;
    // Destination: the local file of a download (-1 for a listing and an upload, whose
    // destination is the exchange).
    int writeStream = -1;
    // Source: the FTP read stream of a download or listing.
    std::shared_ptr<FtpReadStream> readStream;
    // Source of an upload: the local file, or the bytes and how far they went.
    int sourceFd = -1;
    platform::Bytes data;
    std::size_t dataAt = 0;
    std::thread exchange;
    std::string readError;  // the source could not be read

    std::int64_t fileSize = 0;
    std::uint64_t bytesWritten = 0;
    // Listing: the bytes of a line not yet whole.
    std::string leftOver;
    std::vector<platform::Value> entries;

    std::shared_ptr<FTPHelperDelegate> delegate;
    std::string localPath;
    std::int64_t maximumBytes = platform::caps::kPackageBytes;
    std::uint8_t buffer[FTPHelper::kBufferSize];

    ~MyStreamInfo() {
        if (sourceFd >= 0) ::close(sourceFd);
    }

    static std::set<std::shared_ptr<MyStreamInfo>>& running() {
        static std::set<std::shared_ptr<MyStreamInfo>> records;
        return records;
    }
};

using Record = std::shared_ptr<MyStreamInfo>;

// A new record for a transfer of that kind, reporting to the delegate.
Record MyStreamInfoCreate(MyStreamInfo::Kind kind, std::shared_ptr<FtpReadStream> readStream,
                          int writeStream, std::shared_ptr<FTPHelperDelegate> delegate) {
    auto info = std::make_shared<MyStreamInfo>();
    info->kind = kind;
    info->readStream = std::move(readStream);
    info->writeStream = writeStream;
    info->delegate = std::move(delegate);
    return info;
}

// Tears the transfer down: the read stream closed (it delivers nothing more), the local file
// closed, the record let go of.
void MyStreamInfoDestroy(const Record& info) {
    if (info->readStream) {
        info->readStream->close();
        info->readStream.reset();
    }
    if (info->writeStream >= 0) {
        ::close(info->writeStream);
        info->writeStream = -1;
    }
    MyStreamInfo::running().erase(info);
}

// The stream's user name when one is given (not empty), then its password; an empty name logs
// in anonymously.
void MyCFStreamSetUsernamePassword(FtpReadStream& stream, const std::optional<std::string>& user,
                                   const std::optional<std::string>& password) {
    if (!user || user->empty()) return;
    stream.setUserName(*user);
    if (password) stream.setPassword(password);
}

// A start that cannot go ahead: the line, and after the call returns the failure the transfer's
// kind reports.
void refuse(const Record& info, const std::string& reason) {
    platform::log(reason);
    platform::RunLoop::current().post([info, reason] {
        auto target = info->delegate;
        if (!target) return;
        if (info->kind == MyStreamInfo::Kind::Download) target->dataDownloadFailed(reason);
        if (info->kind == MyStreamInfo::Kind::Listing) target->listingFailed();
        if (info->kind == MyStreamInfo::Kind::Upload) target->dataUploadFailed(reason);
    });
}

// ---- download ----

void downloadFailed(const Record& info, const std::string& reason) {
    platform::log(reason);
    MyStreamInfoDestroy(info);
    removePlainFile(FTPHelper::temporaryPath(info->localPath));
    auto target = std::move(info->delegate);
    if (target) target->dataDownloadFailed(reason);
}

void downloadOverCap(const Record& info) {
    downloadFailed(info, platform::URLError::descriptionForCode(
                             platform::URLError::kDataLengthExceedsMaximum) +
                             "\n");
}

// The whole file is there: it takes its name, and the delegate hears of it.
void downloadFinished(const Record& info) {
    MyStreamInfoDestroy(info);
    if (::rename(FTPHelper::temporaryPath(info->localPath).c_str(), info->localPath.c_str()) != 0) {
        removePlainFile(FTPHelper::temporaryPath(info->localPath));
        auto target = std::move(info->delegate);
        std::string reason = format("rename of the download failed (%lld)\n", errno);
        platform::log(reason);
        if (target) target->dataDownloadFailed(reason);
        return;
    }
    platform::log("\nDownload complete\n");
    auto target = std::move(info->delegate);
    if (target) target->downloadFinished();
}

void MyDownloadCallBack(FtpReadStream& stream, FtpReadStream::Event event, const Record& info) {
    switch (event) {
        case FtpReadStream::Event::OpenCompleted:
            if (auto size = stream.resourceSize()) {
                if (*size > static_cast<std::uint64_t>(info->maximumBytes))
                    return downloadOverCap(info);
                info->fileSize = static_cast<std::int64_t>(*size);
                platform::log(format("File size is %lld\n", info->fileSize));
            } else {
                platform::log("File size is unknown. Uh oh.\n");
            }
            break;
        case FtpReadStream::Event::HasBytesAvailable: {
            std::ptrdiff_t n = stream.read(info->buffer, sizeof info->buffer);
            // Counted as received: a server may send more than it announced, or announce
            // nothing and never stop.
            if (n > 0 && info->bytesWritten + static_cast<std::uint64_t>(n) >
                             static_cast<std::uint64_t>(info->maximumBytes)) {
                return downloadOverCap(info);
            }
            std::size_t written = 0;
            while (n > 0 && written < static_cast<std::size_t>(n)) {
                ssize_t w =
                    ::write(info->writeStream, info->buffer + written, std::size_t(n) - written);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0)
                    return downloadFailed(info, format("CFWriteStreamWrite returned %lld\n", w));
                written += static_cast<std::size_t>(w);
            }
            info->bytesWritten += written;
            if (info->fileSize > 0 && info->delegate) {
                auto target = info->delegate;
                target->progressAtPercent(static_cast<float>(info->bytesWritten) /
                                          static_cast<float>(info->fileSize));
            }
            break;
        }
        case FtpReadStream::Event::ErrorOccurred: {
            auto error = stream.error().value_or(FtpReadStream::Error{});
            downloadFailed(info, format("CFReadStreamGetError returned (%lld, %lld)\n",
                                        error.domain, error.code));
            break;
        }
        case FtpReadStream::Event::EndEncountered:
            if (info->fileSize > 0 &&
                info->bytesWritten < static_cast<std::uint64_t>(info->fileSize)) {
                downloadFailed(info,
                               format("Download ended after %lld of %lld bytes\n",
                                      static_cast<long long>(info->bytesWritten), info->fileSize));
            } else {
                downloadFinished(info);
            }
            break;
        default:
            platform::log(
                format("Received unexpected CFStream event (%llu)", static_cast<long long>(event)));
            break;
    }
}

// The body of a download: "<urlString>/<path, escaped>" into the download folder under the
// last component of that address, decoded.
void MySimpleDownload(FTPHelper& helper, const std::string& path) {
    auto info = MyStreamInfoCreate(MyStreamInfo::Kind::Download, nullptr, -1, helper.delegate);
    if (!helper.uname || !helper.pword) {
        return refuse(info, "Please set user name and password first");
    }
    if (!helper.urlString) return refuse(info, "Please set URL string first");

    std::string remote = *helper.urlString + "/" + platform::strings::percentEscape(path);
    platform::log(remote);
    std::string folder = (platform::AppHome::documents() / "download").string();
    helper.filePath = folder + platform::strings::percentDecode(path).value_or(path);

    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return refuse(info, "Download destination must be a directory.\n");
    }
    std::string last = remote;
    if (std::size_t q = last.find_first_of("?#"); q != std::string::npos) last.resize(q);
    last = last.substr(last.rfind('/') + 1);
    std::optional<std::string> name = platform::strings::percentDecode(last);
    if (!name || !FTPHelper::isPlainFileName(*name)) {
        return refuse(info, "Download destination is not a plain file name.\n");
    }
    info->localPath = folder + "/" + *name;
    info->maximumBytes = helper.maximumBytes;

    auto stream = FtpReadStream::create(remote);
    if (!stream) return refuse(info, "CFReadStreamCreateWithFTPURL failed\n");
    std::string temporary = FTPHelper::temporaryPath(info->localPath);
    removePlainFile(temporary);
    info->writeStream =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (info->writeStream < 0) return refuse(info, "CFWriteStreamOpen failed\n");
    info->readStream = stream;

    std::weak_ptr<MyStreamInfo> weak = info;
    if (!stream->setClient([weak](FtpReadStream& s, FtpReadStream::Event event) {
            if (auto record = weak.lock()) MyDownloadCallBack(s, event, record);
        })) {
        MyStreamInfoDestroy(info);
        removePlainFile(temporary);
        return refuse(info, "CFReadStreamSetClient failed\n");
    }
    stream->scheduleInRunLoop(platform::RunLoop::current());
    MyCFStreamSetUsernamePassword(*stream, helper.uname, helper.pword);
    stream->setFetchResourceInfo(true);
    stream->setIdleTimeout(FTPHelper::kIdleTimeout);
    MyStreamInfo::running().insert(info);
    if (!stream->open()) {
        MyStreamInfoDestroy(info);
        removePlainFile(temporary);
        return refuse(info, "CFReadStreamOpen failed\n");
    }
}

// ---- listing ----

void listingFailed(const Record& info, const std::string& reason) {
    platform::log(reason);
    MyStreamInfoDestroy(info);
    auto target = std::move(info->delegate);
    if (target) target->listingFailed();
}

// Takes the entry of one listing line (none for lines such as "total 12").
void keepEntry(const Record& info, const platform::Value& entry) {
    if (!entry.isDictionary()) return;
    info->entries.push_back(entry);
    FTPHelper::sharedInstance().fileListings.push_back(entry);
}

void MyDirectoryListingCallBack(FtpReadStream& stream, FtpReadStream::Event event,
                                const Record& info) {
    switch (event) {
        case FtpReadStream::Event::OpenCompleted:
            break;
        case FtpReadStream::Event::HasBytesAvailable: {
            std::ptrdiff_t n =
                stream.read(info->buffer, sizeof info->buffer - info->leftOver.size());
            if (n <= 0) return;
            std::string& pending = info->leftOver;
            pending.append(reinterpret_cast<const char*>(info->buffer), std::size_t(n));
            std::size_t at = 0;
            while (at < pending.size()) {
                platform::Value entry;
                long used = platform::FtpTransfer::parseListingEntry(
                    std::string_view(pending).substr(at), &entry);
                if (used < 0) {
                    return listingFailed(info, "CFFTPCreateParsedResourceListing parse failure\n");
                }
                if (used == 0) break;
                keepEntry(info, entry);
                at += static_cast<std::size_t>(used);
            }
            pending.erase(0, at);
            // A line longer than the buffer is no listing line.
            if (pending.size() >= sizeof info->buffer) {
                listingFailed(info, "CFFTPCreateParsedResourceListing parse failure\n");
            }
            break;
        }
        case FtpReadStream::Event::ErrorOccurred: {
            auto error = stream.error().value_or(FtpReadStream::Error{});
            listingFailed(info, format("CFReadStreamGetError returned (%lld, %lld)\n", error.domain,
                                       error.code));
            break;
        }
        case FtpReadStream::Event::EndEncountered: {
            // A last line without its line end still counts.
            if (!info->leftOver.empty()) {
                info->leftOver += '\n';
                platform::Value entry;
                if (platform::FtpTransfer::parseListingEntry(info->leftOver, &entry) < 0) {
                    return listingFailed(info, "CFFTPCreateParsedResourceListing parse failure\n");
                }
                keepEntry(info, entry);
            }
            MyStreamInfoDestroy(info);
            auto target = std::move(info->delegate);
            if (target) target->receivedListing(info->entries);
            break;
        }
        default:
            platform::log(
                format("Received unexpected CFStream event (%llu)", static_cast<long long>(event)));
            break;
    }
}

// The body of a listing of urlString.
void MySimpleDirectoryListing(FTPHelper& helper) {
    if (!helper.uname || !helper.pword) {
        return platform::log("Please set user name and password first");
    }
    if (!helper.urlString) return platform::log("Please set URL string first");
    helper.fileListings.clear();
    auto info = MyStreamInfoCreate(MyStreamInfo::Kind::Listing, nullptr, -1, helper.delegate);
    auto stream = FtpReadStream::create(*helper.urlString);
    if (!stream) return refuse(info, "CFReadStreamCreateWithFTPURL failed\n");
    info->readStream = stream;
    std::weak_ptr<MyStreamInfo> weak = info;
    if (!stream->setClient([weak](FtpReadStream& s, FtpReadStream::Event event) {
            if (auto record = weak.lock()) MyDirectoryListingCallBack(s, event, record);
        })) {
        MyStreamInfoDestroy(info);
        return refuse(info, "CFReadStreamSetClient failed\n");
    }
    stream->scheduleInRunLoop(platform::RunLoop::current());
    MyCFStreamSetUsernamePassword(*stream, helper.uname, helper.pword);
    stream->setIdleTimeout(FTPHelper::kIdleTimeout);
    MyStreamInfo::running().insert(info);
    if (!stream->open()) {
        MyStreamInfoDestroy(info);
        return refuse(info, "CFReadStreamOpen failed\n");
    }
}

// ---- uploads ----

// Up to `size` bytes of the upload's source (at most one buffer's worth), on the exchange's
// thread: their number, 0 at its end, -1 when it cannot be read.
long nextUploadBytes(MyStreamInfo& info, std::uint8_t* into, std::size_t size) {
    size = std::min(size, FTPHelper::kBufferSize);
    long n = 0;
    if (info.sourceFd >= 0) {
        ssize_t r;
        do {
            r = ::read(info.sourceFd, into, size);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            info.readError = format("CFReadStreamRead returned %lld\n", r);
            return -1;
        }
        n = static_cast<long>(r);
    } else {
        std::size_t left = info.data.size() - info.dataAt;
        std::size_t take = std::min(left, size);
        std::copy_n(info.data.begin() + static_cast<std::ptrdiff_t>(info.dataAt), take, into);
        info.dataAt += take;
        n = static_cast<long>(take);
    }
    info.bytesWritten += static_cast<std::uint64_t>(n);
    return n;
}

// The end of an upload's exchange, on the starting thread's loop: the server has the whole
// file (EndEncountered) or the exchange broke down (ErrorOccurred, with its error).
void MyUploadCallBack(FtpReadStream::Event event, const Record& info,
                      const platform::FtpTransfer::Result& result) {
    if (info->exchange.joinable()) info->exchange.join();
    MyStreamInfoDestroy(info);
    auto target = std::move(info->delegate);
    switch (event) {
        case FtpReadStream::Event::EndEncountered:
            platform::log("\nUpload complete\n");
            if (target) target->dataUploadFinished(static_cast<float>(info->bytesWritten));
            break;
        case FtpReadStream::Event::ErrorOccurred: {
            std::string reason = !info->readError.empty()
                                     ? info->readError
                                     : format("CFReadStreamGetError returned (%lld, %lld)\n",
                                              result.errorDomain, result.errorCode);
            platform::log(reason);
            if (target) target->dataUploadFailed(reason);
            break;
        }
        default:
            platform::log(
                format("Received unexpected CFStream event (%llu)", static_cast<long long>(event)));
            break;
    }
}

// "ftp://user:password@host/..." of an ftp:// address, the names percent-escaped; the address
// itself for an empty user name (an anonymous login).
std::optional<std::string> withCredentials(const std::string& address, const std::string& user,
                                           const std::string& password) {
    if (address.size() < 6 || platform::strings::toLowerASCII(address.substr(0, 6)) != "ftp://")
        return std::nullopt;
    if (user.empty()) return address;
    return "ftp://" + platform::strings::percentEscapeComponent(user) + ":" +
           platform::strings::percentEscapeComponent(password) + "@" + address.substr(6);
}

// Sends the record's source as urlString + "/" + the file name.
void startUpload(FTPHelper& helper, const Record& info, const std::string& fileName) {
    if (!FTPHelper::isPlainFileName(fileName)) {
        return refuse(info, "Upload destination is not a plain file name.\n");
    }
    std::string folder = *helper.urlString;
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::optional<std::string> destination = withCredentials(
        folder + platform::strings::percentEscapeComponent(fileName), *helper.uname, *helper.pword);
    if (!destination) return refuse(info, "CFWriteStreamCreateWithFTPURL failed\n");

    platform::RunLoop& loop = platform::RunLoop::current();
    MyStreamInfo::running().insert(info);
    info->exchange = std::thread([info, &loop, url = *destination] {
        auto result = platform::FtpTransfer::write(
            url,
            [&](std::uint8_t* into, std::size_t size) {
                return nextUploadBytes(*info, into, size);
            },
            FTPHelper::kIdleTimeout);
        loop.post([info, result] {
            MyUploadCallBack(result.ok ? FtpReadStream::Event::EndEncountered
                                       : FtpReadStream::Event::ErrorOccurred,
                             info, result);
        });
    });
}

// The body of an upload of a local file (a file:// URL).
void MySimpleUpload(FTPHelper& helper, const std::string& fileURL) {
    if (!helper.uname || !helper.pword) {
        return platform::log("Please set user name and password first");
    }
    if (!helper.urlString) return platform::log("Please set URL string first");
    auto info = MyStreamInfoCreate(MyStreamInfo::Kind::Upload, nullptr, -1, helper.delegate);
    std::optional<std::string> path = TzFTPTransferItem::pathOfFileURL(fileURL);
    std::string name;
    if (path) {
        name = path->substr(path->rfind('/') + 1);
        info->sourceFd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (info->sourceFd < 0) return refuse(info, "CFReadStreamOpen failed\n");
    startUpload(helper, info, name);
}

// The body of an upload of bytes under a file name.
void MySimpleUploadByData(FTPHelper& helper, const platform::Bytes& data,
                          const std::string& fileName) {
    if (!helper.uname || !helper.pword) {
        return platform::log("Please set user name and password first");
    }
    if (!helper.urlString) return platform::log("Please set URL string first");
    auto info = MyStreamInfoCreate(MyStreamInfo::Kind::Upload, nullptr, -1, helper.delegate);
    info->data = data;
    startUpload(helper, info, fileName);
}

}  // namespace

FTPHelper& FTPHelper::sharedInstance() {
    static FTPHelper* helper = new FTPHelper();
    return *helper;
}

bool FTPHelper::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string FTPHelper::temporaryPath(const std::string& localPath) {
    return localPath + ".download";
}

void FTPHelper::download(const std::string& path) { sharedInstance().fetch(path); }

void FTPHelper::list(const std::string& address) {
    sharedInstance().urlString = address;
    sharedInstance().list();
}

void FTPHelper::upload(const std::string& fileURL) { sharedInstance().put(fileURL); }

void FTPHelper::uploadByData(const platform::Bytes& data, const std::string& fileName) {
    sharedInstance().updateByData(data, fileName);
}

void FTPHelper::fetch(const std::string& path) { MySimpleDownload(*this, path); }

void FTPHelper::list() { MySimpleDirectoryListing(*this); }

void FTPHelper::put(const std::string& fileURL) { MySimpleUpload(*this, fileURL); }

void FTPHelper::updateByData(const platform::Bytes& data, const std::string& fileName) {
    MySimpleUploadByData(*this, data, fileName);
}

// ---------------------------------------------------------------- listing text

namespace {

// ls's mode text of a type and mode: the kind letter, the nine permission letters (with the
// set-id and sticky bits), and a blank where ls puts its attribute mark.
std::string modeString(long type, long mode) {
    char text[12] = "?--------- ";
    switch (type) {
        case 1:
            text[0] = 'p';
            break;
        case 2:
            text[0] = 'c';
            break;
        case 4:
            text[0] = 'd';
            break;
        case 6:
            text[0] = 'b';
            break;
        case 8:
            text[0] = '-';
            break;
        case 10:
            text[0] = 'l';
            break;
        case 12:
            text[0] = 's';
            break;
        case 14:
            text[0] = 'w';
            break;
        default:
            break;
    }
    static const char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (1L << (8 - i))) text[1 + i] = kLetters[i];
    if (mode & 04000) text[3] = text[3] == 'x' ? 's' : 'S';
    if (mode & 02000) text[6] = text[6] == 'x' ? 's' : 'S';
    if (mode & 01000) text[9] = text[9] == 'x' ? 't' : 'T';
    return text;
}

std::string cut(const std::string& text, std::size_t bytes) {
    return text.size() > bytes ? text.substr(0, bytes) : text;
}

}  // namespace

std::string FTPHelper::textForDirectoryListing(const platform::Value& entry) {
    std::string line;
    char part[1400];
    if (entry["type"].isNumber()) {
        long type = static_cast<long>(entry["type"].intValue());
        long mode = entry["mode"].isNumber() ? static_cast<long>(entry["mode"].intValue()) : 0;
        std::snprintf(part, sizeof part, "%s ", modeString(type, mode).c_str());
        line += part;
    }
    if (const std::string* owner = entry["owner"].string()) {
        std::snprintf(part, sizeof part, "%9s", cut(*owner, 255).c_str());
        line += part;
    }
    if (const std::string* group = entry["group"].string()) {
        std::snprintf(part, sizeof part, "%9s", cut(*group, 255).c_str());
        line += part;
    }
    if (entry["size"].isNumber()) {
        std::snprintf(part, sizeof part, "%9lld", static_cast<long long>(entry["size"].intValue()));
        line += part;
    }
    const platform::Value& modDate = entry["modDate"];
    if (modDate.isDate() || modDate.string()) {
        std::string date, time;
        if (auto when = modDate.date(); when && modDate.isDate()) {
            // The member's own region format: its short date and short time styles.
            const std::string locale = platform::NumberFormatter::currentLocale();
            using Short = platform::DateFormatter::ShortStyle;
            date = platform::DateFormatter(
                       platform::DateFormatter::shortStylePattern(Short::Date, locale), {}, locale)
                       .format(*when);
            time = platform::DateFormatter(
                       platform::DateFormatter::shortStylePattern(Short::Time, locale), {}, locale)
                       .format(*when);
        } else {
            // The listing's own text ("Dec 15 01:35", "12-15-26 01:35AM"): the day, then the
            // time or year.
            const std::string& text = *modDate.string();
            std::size_t space = text.rfind(' ');
            date = space == std::string::npos ? text : text.substr(0, space);
            time = space == std::string::npos ? std::string() : text.substr(space + 1);
        }
        std::snprintf(part, sizeof part, "%10s %10s ", date.c_str(), time.c_str());
        line += part;
    }
    const std::string* name = entry["name"].string();
    if (!name) return line;
    line += cut(*name, 255);
    if (const std::string* link = entry["link"].string(); link && !link->empty()) {
        line += " -> " + cut(*link, 1023);
    }
    return line;
}

}  // namespace training
