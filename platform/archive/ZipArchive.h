#pragma once
// ZipArchive: zip packages, made (log uploads) and unpacked (course and page packages that come
// from servers).
//
// Unpacking treats an archive as hostile: before anything is written every entry name is
// checked, and the whole archive is refused when one would land outside the target folder (an
// absolute name, a ".." step, a drive letter) or is a link or special file. Files are then
// written without following links already present in the folder, so a link planted there
// cannot lead a write outside either. A corrupt archive (unreadable directory, bad compressed
// data, CRC mismatch) is an error; the file being written when it is found is removed.
//
// Entry dates are kept as local DOS times (what every zip tool reads) and as UTC seconds in the
// extended-timestamp field, which list() prefers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class ZipArchive {
  public:
    // One entry to write. A name ending in "/" makes a folder entry (no content).
    struct Entry {
        std::string name;
        Bytes data;              // content, when sourcePath is empty
        std::string sourcePath;  // a file whose bytes are the content
        // Defaults: the source file's creation time (its modification time where the file
        // system keeps no creation time), or now for bytes.
        std::optional<Date> date;

        static Entry fromBytes(std::string name, Bytes data, std::optional<Date> date = {});
        static Entry fromFile(std::string name, std::string path, std::optional<Date> date = {});
        static Entry folder(std::string name, std::optional<Date> date = {});
    };

    struct EntryInfo {
        std::string name;
        std::uint64_t size = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc32 = 0;
        Date date;
        bool isDirectory = false;
        bool isSymlink = false;
    };

    enum class ExistingFiles { Overwrite, Keep };
    struct UnpackOptions {
        ExistingFiles existing = ExistingFiles::Overwrite;
        // Refuses archives that expand beyond this (counted on the bytes really written).
        std::uint64_t maxTotalBytes = std::uint64_t(4) << 30;
    };

    // Writes the archive to archivePath (replacing it atomically). level: 0 stores, 1-9
    // deflates, -1 is zlib's default. Entry names must be relative paths without "..".
    static bool create(const std::string& archivePath, const std::vector<Entry>& entries,
                       int level = -1, std::string* error = nullptr);

    static std::optional<std::vector<EntryInfo>> list(const std::string& archivePath,
                                                      std::string* error = nullptr);

    // Unpacks into folder, which must exist; subfolders are made as needed.
    static bool unpack(const std::string& archivePath, const std::string& folder,
                       const UnpackOptions& options, std::string* error = nullptr);
    static bool unpack(const std::string& archivePath, const std::string& folder,
                       std::string* error = nullptr) {
        return unpack(archivePath, folder, UnpackOptions{}, error);
    }

    // The content of one entry (exact name), for readers that need a single file.
    static std::optional<Bytes> read(const std::string& archivePath, const std::string& name,
                                     std::string* error = nullptr);

    // A file's creation time (its modification time where the file system keeps none), as
    // entries made from files are dated; nullopt when the file cannot be examined.
    static std::optional<Date> creationDate(const std::string& path);

    // The normalised relative path an entry name would unpack to ("\" read as "/", "."
    // steps dropped), or nullopt when the name could leave the target folder.
    static std::optional<std::string> safeRelativePath(const std::string& name);
};

}  // namespace platform
