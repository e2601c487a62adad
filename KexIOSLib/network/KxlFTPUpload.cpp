#include "KexIOSLib/network/KxlFTPUpload.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KexIOSLib/network/KxlNetworkLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FtpTransfer.h"

namespace KexIOSLib::network {

namespace {

constexpr std::size_t kBufferSize = 32768;

}  // namespace

bool KxlFTPUpload::uploadFile(const std::string& localFile, const std::string& remoteFile) {
    KxlFTPUpload upload(localFile, remoteFile);
    return upload.uploadSynchronizedly();
}

bool KxlFTPUpload::uploadFileToRemoteDir(const std::string& localFile,
                                         const std::string& remoteDir) {
    return initWithLocalFileRemoteDir(localFile, remoteDir)->uploadSynchronizedly();
}

KxlFTPUpload::KxlFTPUpload(std::string localFile, std::string remoteFile)
    : localFile_(std::move(localFile)), remoteFile_(std::move(remoteFile)) {}

std::unique_ptr<KxlFTPUpload> KxlFTPUpload::initWithLocalFileRemoteDir(
    const std::string& localFile, const std::string& remoteDir) {
    std::string remote = remoteDir;
    if (!remote.empty() && remote.back() != '/') remote += '/';
    // The file's name becomes one path segment of the URL.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : std::filesystem::path(localFile).filename().string()) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            remote += static_cast<char>(c);
        } else {
            remote += '%';
            remote += kHex[c >> 4];
            remote += kHex[c & 0x0F];
        }
    }
    return std::make_unique<KxlFTPUpload>(localFile, remote);
}

KxlFTPUpload::~KxlFTPUpload() { cancelled_ = true; }

bool KxlFTPUpload::uploadSynchronizedly() {
    if (localFile_.empty() || remoteFile_.empty() || sending_) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(localFile_, ec)) {
        KXL_LOG_ERROR("File does not exist at '" + localFile_ + "'");
        return false;
    }
    std::ifstream input(localFile_, std::ios::binary);
    if (!input) return false;
    sending_ = true;
    cancelled_ = false;
    std::atomic<bool> failed{false};
    // Set once the whole file has been handed to the transfer: from then on only the server's
    // confirmation of the stored file is awaited.
    std::atomic<bool> fileSent{false};
    platform::RunLoop& loop = platform::RunLoop::current();
    std::thread worker([&] {
        auto result = platform::FtpTransfer::write(
            remoteFile_, [&](std::uint8_t* buffer, std::size_t size) -> long {
                if (cancelled_) return -1;
                input.read(reinterpret_cast<char*>(buffer),
                           static_cast<std::streamsize>(std::min(size, kBufferSize)));
                if (input.bad()) return -1;
                if (input.gcount() == 0) fileSent = true;
                return static_cast<long>(input.gcount());
            });
        if (!result.ok) failed = true;
        sending_ = false;
        loop.post([] {});  // wakes the waiting loop
    });
    while (sending_) {
        loop.runUntil([this] { return !sending_; }, 0.5);
        if (sending_ && fileSent) std::fputs("waiting for uploading stream to close\n", stderr);
    }
    worker.join();
    return !failed;
}

}  // namespace KexIOSLib::network
