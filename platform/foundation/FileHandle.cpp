#include "platform/foundation/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::shared_ptr<FileHandle> FileHandle::openWith(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // A folder opens for reading but is no file to read or write.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<FileHandle>(new FileHandle(fd));
}

std::shared_ptr<FileHandle> FileHandle::forUpdatingAtPath(const std::string& path) {
    return openWith(path, O_RDWR);
}

std::shared_ptr<FileHandle> FileHandle::forReadingAtPath(const std::string& path) {
    return openWith(path, O_RDONLY);
}

FileHandle::~FileHandle() { closeFile(); }

Bytes FileHandle::readDataOfLength(std::size_t length) {
    Bytes data;
    if (fd_ < 0) return data;
    data.resize(length);
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd_, data.data() + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

Bytes FileHandle::readDataToEndOfFile() {
    Bytes data;
    for (;;) {
        Bytes chunk = readDataOfLength(64 * 1024);
        if (chunk.empty()) break;
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    return data;
}

bool FileHandle::writeData(const Bytes& data) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t FileHandle::offsetInFile() const {
    if (fd_ < 0) return 0;
    off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    return offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
}

bool FileHandle::seekToFileOffset(std::uint64_t offset) {
    return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::uint64_t FileHandle::seekToEndOfFile() {
    if (fd_ < 0) return 0;
    off_t offset = ::lseek(fd_, 0, SEEK_END);
    return offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
}

bool FileHandle::truncateFileAtOffset(std::uint64_t offset) {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(offset)) == 0 &&
           seekToFileOffset(offset);
}

bool FileHandle::synchronizeFile() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void FileHandle::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
