#pragma once
// FileHandle: an open file read and written by offset, as the voice recorder and player and
// the kit's resource files use it: read up to n bytes, write at the current offset, seek, ask
// the offset, go to the end, truncate, flush, close. The file closes when the handle goes away.
//
// Failures are not thrown: the factories return nullptr for a file that cannot be opened, reads
// give fewer bytes (none at the end or on error), writes and seeks answer false. A closed
// handle answers like a failing one.
// One thread at a time; nothing here locks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

class FileHandle {
  public:
    // An existing file, for reading and writing, at offset 0.
    static std::shared_ptr<FileHandle> forUpdatingAtPath(const std::string& path);
    // An existing file, for reading only, at offset 0.
    static std::shared_ptr<FileHandle> forReadingAtPath(const std::string& path);

    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Up to length bytes from the current offset; fewer at the end of the file.
    Bytes readDataOfLength(std::size_t length);
    Bytes readDataToEndOfFile();
    // All of data at the current offset; false when not all of it could be written.
    bool writeData(const Bytes& data);
    std::uint64_t offsetInFile() const;
    bool seekToFileOffset(std::uint64_t offset);
    // Goes to the end and returns that offset (0 on error).
    std::uint64_t seekToEndOfFile();
    bool truncateFileAtOffset(std::uint64_t offset);
    bool synchronizeFile();
    void closeFile();

  private:
    explicit FileHandle(int fd) : fd_(fd) {}
    static std::shared_ptr<FileHandle> openWith(const std::string& path, int flags);

    int fd_ = -1;
};

}  // namespace platform
