#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <ctime>
#include <set>
#include <thread>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLError.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/DateFormatter.h"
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

// One download: its stream, its temporary file, its delegate.
struct FTPHelper::Transfer : std::enable_shared_from_this<Transfer> {
    std::shared_ptr<FTPHelperDelegate> delegate;
    std::shared_ptr<FtpReadStream> readStream;
    int writeFd = -1;
    std::string localPath;
    std::int64_t fileSize = 0;
    std::uint64_t bytesWritten = 0;
    std::int64_t maximumBytes = platform::caps::kPackageBytes;
    std::uint8_t buffer[kBufferSize];

    static std::set<std::shared_ptr<Transfer>>& running() {
        static std::set<std::shared_ptr<Transfer>> transfers;
        return transfers;
    }

    void teardown() {
        if (readStream) {
            readStream->close();
            readStream.reset();
        }
        if (writeFd >= 0) {
            ::close(writeFd);
            writeFd = -1;
        }
        running().erase(shared_from_this());
    }

    void fail(const std::string& reason) {
        auto keep = shared_from_this();
        platform::log(reason);
        teardown();
        removePlainFile(temporaryPath(localPath));
        auto target = std::move(delegate);
        if (target) target->dataDownloadFailed(reason);
    }

    void failOverCap() {
        fail(platform::URLError::descriptionForCode(platform::URLError::kDataLengthExceedsMaximum) +
             "\n");
    }

    void finish() {
        auto keep = shared_from_this();
        teardown();
        if (::rename(temporaryPath(localPath).c_str(), localPath.c_str()) != 0) {
            removePlainFile(temporaryPath(localPath));
            auto target = std::move(delegate);
            std::string reason = format("rename of the download failed (%lld)\n", errno);
            platform::log(reason);
            if (target) target->dataDownloadFailed(reason);
            return;
        }
        platform::log("\nDownload complete\n");
        auto target = std::move(delegate);
        if (target) target->downloadFinished();
    }

    void handle(FtpReadStream& stream, FtpReadStream::Event event) {
        switch (event) {
            case FtpReadStream::Event::OpenCompleted:
                if (auto size = stream.resourceSize()) {
                    if (*size > static_cast<std::uint64_t>(maximumBytes)) return failOverCap();
                    fileSize = static_cast<std::int64_t>(*size);
                    platform::log(format("File size is %lld\n", fileSize));
                } else {
                    platform::log("File size is unknown. Uh oh.\n");
                }
                break;
            case FtpReadStream::Event::HasBytesAvailable: {
                std::ptrdiff_t n = stream.read(buffer, sizeof buffer);
                // Counted as received: a server may send more than it announced, or announce
                // nothing and never stop.
                if (n > 0 && bytesWritten + static_cast<std::uint64_t>(n) >
                                 static_cast<std::uint64_t>(maximumBytes)) {
                    return failOverCap();
                }
                std::size_t written = 0;
                while (n > 0 && written < static_cast<std::size_t>(n)) {
                    ssize_t w = ::write(writeFd, buffer + written, std::size_t(n) - written);
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) {
                        fail(format("CFWriteStreamWrite returned %lld\n", w));
                        return;
                    }
                    written += static_cast<std::size_t>(w);
                }
                bytesWritten += written;
                if (fileSize > 0 && delegate) {
                    auto keep = shared_from_this();
                    delegate->progressAtPercent(static_cast<float>(bytesWritten) /
                                                static_cast<float>(fileSize));
                }
                break;
            }
            case FtpReadStream::Event::ErrorOccurred: {
                auto error = stream.error().value_or(FtpReadStream::Error{});
                fail(format("CFReadStreamGetError returned (%lld, %lld)\n", error.domain,
                            error.code));
                break;
            }
            case FtpReadStream::Event::EndEncountered:
                if (fileSize > 0 && bytesWritten < static_cast<std::uint64_t>(fileSize)) {
                    fail(format("Download ended after %lld of %lld bytes\n",
                                static_cast<long long>(bytesWritten), fileSize));
                } else {
                    finish();
                }
                break;
        }
    }
};

FTPHelper& FTPHelper::sharedInstance() {
    static FTPHelper* helper = new FTPHelper();
    return *helper;
}

void FTPHelper::download(const std::string& path) { sharedInstance().fetch(path); }

bool FTPHelper::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string FTPHelper::temporaryPath(const std::string& localPath) {
    return localPath + ".download";
}

void FTPHelper::fetch(const std::string& path) {
    auto transfer = std::make_shared<Transfer>();
    transfer->delegate = delegate;
    // A download that cannot start still ends in a failure, after this call returns.
    auto refuse = [transfer](const std::string& reason) {
        platform::log(reason);
        platform::RunLoop::current().post([transfer, reason] {
            if (transfer->delegate) transfer->delegate->dataDownloadFailed(reason);
        });
    };
    if (!uname || !pword) return refuse("Please set user name and password first");
    if (!urlString) return refuse("Please set URL string first");

    std::string remote = *urlString + "/" + platform::strings::percentEscape(path);
    platform::log(remote);
    std::string folder = (platform::AppHome::documents() / "download").string();
    filePath = folder + platform::strings::percentDecode(path).value_or(path);

    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return refuse("Download destination must be a directory.\n");
    }
    std::string last = remote;
    if (std::size_t q = last.find_first_of("?#"); q != std::string::npos) last.resize(q);
    last = last.substr(last.rfind('/') + 1);
    std::optional<std::string> name = platform::strings::percentDecode(last);
    if (!name || !isPlainFileName(*name)) {
        return refuse("Download destination is not a plain file name.\n");
    }
    transfer->localPath = folder + "/" + *name;
    transfer->maximumBytes = maximumBytes;

    auto stream = FtpReadStream::create(remote);
    if (!stream) return refuse("CFReadStreamCreateWithFTPURL failed\n");
    std::string temporary = temporaryPath(transfer->localPath);
    removePlainFile(temporary);
    transfer->writeFd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (transfer->writeFd < 0) return refuse("CFWriteStreamOpen failed\n");

    transfer->readStream = stream;
    std::weak_ptr<Transfer> weak = transfer;
    stream->setClient([weak](FtpReadStream& s, FtpReadStream::Event event) {
        if (auto t = weak.lock()) t->handle(s, event);
    });
    stream->scheduleInRunLoop(platform::RunLoop::current());
    if (!uname->empty()) {
        stream->setUserName(*uname);
        stream->setPassword(pword);
    }
    stream->setFetchResourceInfo(true);
    stream->setIdleTimeout(kIdleTimeout);
    Transfer::running().insert(transfer);
    if (!stream->open()) {
        ::close(transfer->writeFd);
        transfer->writeFd = -1;
        removePlainFile(temporary);
        Transfer::running().erase(transfer);
        return refuse("CFReadStreamOpen failed\n");
    }
}

// ---------------------------------------------------------------- listing

// One listing: its stream, the bytes of a line not yet whole, its entries and its delegate.
struct FTPHelper::Listing : std::enable_shared_from_this<Listing> {
    std::shared_ptr<FTPHelperDelegate> delegate;
    std::shared_ptr<FtpReadStream> readStream;
    std::string pending;
    std::vector<platform::Value> entries;
    std::uint8_t buffer[kBufferSize];

    static std::set<std::shared_ptr<Listing>>& running() {
        static std::set<std::shared_ptr<Listing>> listings;
        return listings;
    }

    void teardown() {
        if (readStream) {
            readStream->close();
            readStream.reset();
        }
        running().erase(shared_from_this());
    }

    void fail(const std::string& reason) {
        auto keep = shared_from_this();
        platform::log(reason);
        teardown();
        auto target = std::move(delegate);
        if (target) target->listingFailed();
    }

    void handle(FtpReadStream& stream, FtpReadStream::Event event) {
        switch (event) {
            case FtpReadStream::Event::OpenCompleted:
                break;
            case FtpReadStream::Event::HasBytesAvailable: {
                std::ptrdiff_t n = stream.read(buffer, sizeof buffer - pending.size());
                if (n <= 0) return;
                pending.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
                std::size_t at = 0;
                while (at < pending.size()) {
                    platform::Value entry;
                    long used = platform::FtpTransfer::parseListingEntry(
                        std::string_view(pending).substr(at), &entry);
                    if (used < 0) {
                        fail("CFFTPCreateParsedResourceListing parse failure\n");
                        return;
                    }
                    if (used == 0) break;
                    if (entry.isDictionary()) {
                        entries.push_back(entry);
                        sharedInstance().fileListings.push_back(entry);
                    }
                    at += static_cast<std::size_t>(used);
                }
                pending.erase(0, at);
                // A line longer than the buffer is no listing line.
                if (pending.size() >= sizeof buffer) {
                    fail("CFFTPCreateParsedResourceListing parse failure\n");
                }
                break;
            }
            case FtpReadStream::Event::ErrorOccurred: {
                auto error = stream.error().value_or(FtpReadStream::Error{});
                fail(format("CFReadStreamGetError returned (%lld, %lld)\n", error.domain,
                            error.code));
                break;
            }
            case FtpReadStream::Event::EndEncountered: {
                auto keep = shared_from_this();
                // A last line without its line end still counts.
                if (!pending.empty()) {
                    pending += '\n';
                    platform::Value entry;
                    if (platform::FtpTransfer::parseListingEntry(pending, &entry) < 0) {
                        fail("CFFTPCreateParsedResourceListing parse failure\n");
                        return;
                    }
                    if (entry.isDictionary()) {
                        entries.push_back(entry);
                        sharedInstance().fileListings.push_back(entry);
                    }
                }
                teardown();
                auto target = std::move(delegate);
                if (target) target->receivedListing(entries);
                break;
            }
        }
    }
};

void FTPHelper::list(const std::string& address) {
    sharedInstance().urlString = address;
    sharedInstance().list();
}

void FTPHelper::list() {
    if (!uname || !pword) return platform::log("Please set user name and password first");
    if (!urlString) return platform::log("Please set URL string first");
    fileListings.clear();
    auto listing = std::make_shared<Listing>();
    listing->delegate = delegate;
    auto refuse = [listing](const std::string& reason) {
        platform::log(reason);
        platform::RunLoop::current().post([listing] {
            if (listing->delegate) listing->delegate->listingFailed();
        });
    };
    auto stream = FtpReadStream::create(*urlString);
    if (!stream) return refuse("CFReadStreamCreateWithFTPURL failed\n");
    listing->readStream = stream;
    std::weak_ptr<Listing> weak = listing;
    stream->setClient([weak](FtpReadStream& s, FtpReadStream::Event event) {
        if (auto l = weak.lock()) l->handle(s, event);
    });
    stream->scheduleInRunLoop(platform::RunLoop::current());
    if (!uname->empty()) {
        stream->setUserName(*uname);
        stream->setPassword(pword);
    }
    stream->setIdleTimeout(kIdleTimeout);
    Listing::running().insert(listing);
    if (!stream->open()) {
        Listing::running().erase(listing);
        return refuse("CFReadStreamOpen failed\n");
    }
}

// ---------------------------------------------------------------- uploads

// One upload: its source (a local file or bytes), the exchange on a thread of its own, and the
// delegate that hears the outcome on the starting thread's loop.
struct FTPHelper::Upload : std::enable_shared_from_this<Upload> {
    std::shared_ptr<FTPHelperDelegate> delegate;
    int sourceFd = -1;
    platform::Bytes data;
    std::size_t dataAt = 0;
    std::uint64_t bytesWritten = 0;
    std::string readError;  // set when the source could not be read
    std::thread worker;

    ~Upload() {
        if (sourceFd >= 0) ::close(sourceFd);
    }

    static std::set<std::shared_ptr<Upload>>& running() {
        static std::set<std::shared_ptr<Upload>> uploads;
        return uploads;
    }

    // Up to `size` bytes of the source (at most one buffer's worth); 0 at its end, -1 when it
    // cannot be read.
    long next(std::uint8_t* into, std::size_t size) {
        size = std::min(size, kBufferSize);
        long n = 0;
        if (sourceFd >= 0) {
            ssize_t r;
            do {
                r = ::read(sourceFd, into, size);
            } while (r < 0 && errno == EINTR);
            if (r < 0) {
                readError = format("CFReadStreamRead returned %lld\n", r);
                return -1;
            }
            n = static_cast<long>(r);
        } else {
            std::size_t left = data.size() - dataAt;
            std::size_t take = std::min(left, size);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(dataAt), take, into);
            dataAt += take;
            n = static_cast<long>(take);
        }
        bytesWritten += static_cast<std::uint64_t>(n);
        return n;
    }

    void finished(const platform::FtpTransfer::Result& result) {
        auto keep = shared_from_this();
        if (worker.joinable()) worker.join();
        running().erase(keep);
        auto target = std::move(delegate);
        if (result.ok) {
            platform::log("\nUpload complete\n");
            if (target) target->dataUploadFinished(static_cast<float>(bytesWritten));
            return;
        }
        std::string reason = !readError.empty()
                                 ? readError
                                 : format("CFReadStreamGetError returned (%lld, %lld)\n",
                                          result.errorDomain, result.errorCode);
        platform::log(reason);
        if (target) target->dataUploadFailed(reason);
    }
};

namespace {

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

}  // namespace

void FTPHelper::upload(const std::string& fileURL) { sharedInstance().put(fileURL); }

void FTPHelper::uploadByData(const platform::Bytes& data, const std::string& fileName) {
    sharedInstance().updateByData(data, fileName);
}

void FTPHelper::put(const std::string& fileURL) {
    if (!uname || !pword) return platform::log("Please set user name and password first");
    if (!urlString) return platform::log("Please set URL string first");
    auto upload = std::make_shared<Upload>();
    upload->delegate = delegate;
    std::optional<std::string> path = TzFTPTransferItem::pathOfFileURL(fileURL);
    std::string name;
    if (path) {
        name = path->substr(path->rfind('/') + 1);
        upload->sourceFd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (upload->sourceFd < 0) {
        upload->readError = "CFReadStreamOpen failed\n";
        platform::log(upload->readError);
        platform::RunLoop::current().post([upload] {
            if (upload->delegate) upload->delegate->dataUploadFailed(upload->readError);
        });
        return;
    }
    startUpload(upload, name);
}

void FTPHelper::updateByData(const platform::Bytes& data, const std::string& fileName) {
    if (!uname || !pword) return platform::log("Please set user name and password first");
    if (!urlString) return platform::log("Please set URL string first");
    auto upload = std::make_shared<Upload>();
    upload->delegate = delegate;
    upload->data = data;
    startUpload(upload, fileName);
}

void FTPHelper::startUpload(const std::shared_ptr<Upload>& upload, const std::string& fileName) {
    platform::RunLoop& loop = platform::RunLoop::current();
    auto refuse = [&](const std::string& reason) {
        platform::log(reason);
        loop.post([upload, reason] {
            if (upload->delegate) upload->delegate->dataUploadFailed(reason);
        });
    };
    if (!isPlainFileName(fileName)) {
        return refuse("Upload destination is not a plain file name.\n");
    }
    std::string folder = *urlString;
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::optional<std::string> destination =
        withCredentials(folder + platform::strings::percentEscapeComponent(fileName), *uname,
                        *pword);
    if (!destination) return refuse("CFWriteStreamCreateWithFTPURL failed\n");

    Upload::running().insert(upload);
    upload->worker = std::thread([upload, &loop, url = *destination] {
        auto result = platform::FtpTransfer::write(
            url, [&](std::uint8_t* into, std::size_t size) { return upload->next(into, size); },
            kIdleTimeout);
        loop.post([upload, result] { upload->finished(result); });
    });
}

// ---------------------------------------------------------------- listing text

namespace {

// ls's mode text of a type and mode: the kind letter, the nine permission letters (with the
// set-id and sticky bits), and a blank where ls puts its attribute mark.
std::string modeString(long type, long mode) {
    char text[12] = "?--------- ";
    switch (type) {
        case 1: text[0] = 'p'; break;
        case 2: text[0] = 'c'; break;
        case 4: text[0] = 'd'; break;
        case 6: text[0] = 'b'; break;
        case 8: text[0] = '-'; break;
        case 10: text[0] = 'l'; break;
        case 12: text[0] = 's'; break;
        case 14: text[0] = 'w'; break;
        default: break;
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
            date = platform::DateFormatter("yy/M/d").format(*when);
            time = platform::DateFormatter("HH:mm").format(*when);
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
