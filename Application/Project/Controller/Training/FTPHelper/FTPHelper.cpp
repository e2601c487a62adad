#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/net/FtpReadStream.h"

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
                    fileSize = static_cast<std::int64_t>(*size);
                    platform::log(format("File size is %lld\n", fileSize));
                } else {
                    platform::log("File size is unknown. Uh oh.\n");
                }
                break;
            case FtpReadStream::Event::HasBytesAvailable: {
                std::ptrdiff_t n = stream.read(buffer, sizeof buffer);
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

}  // namespace training
