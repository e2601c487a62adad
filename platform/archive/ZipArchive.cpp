#include "platform/archive/ZipArchive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/PrivateFiles.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
constexpr unsigned long kMadeByUnix = (3u << 8) | 30u;  // Unix, PKWARE APPNOTE version 3.0
constexpr unsigned long kUtf8NameFlag = 1u << 11;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// --- dates ---------------------------------------------------------------------------------

tm_zip dosTime(Date date) {
    // DOS times cover 1980 to 2107, in local time.
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm local{};
    localtime_r(&seconds, &local);
    tm_zip out{};
    if (local.tm_year < 80) {
        out.tm_year = 1980;
        out.tm_mday = 1;
        return out;
    }
    if (local.tm_year > 207) local.tm_year = 207;
    out.tm_sec = static_cast<uInt>(local.tm_sec);
    out.tm_min = static_cast<uInt>(local.tm_min);
    out.tm_hour = static_cast<uInt>(local.tm_hour);
    out.tm_mday = static_cast<uInt>(local.tm_mday);
    out.tm_mon = static_cast<uInt>(local.tm_mon);
    out.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return out;
}

Date fromDosTime(const tm_unz& t) {
    std::tm local{};
    local.tm_sec = static_cast<int>(t.tm_sec);
    local.tm_min = static_cast<int>(t.tm_min);
    local.tm_hour = static_cast<int>(t.tm_hour);
    local.tm_mday = static_cast<int>(t.tm_mday);
    local.tm_mon = static_cast<int>(t.tm_mon);
    local.tm_year = static_cast<int>(t.tm_year) - 1900;
    local.tm_isdst = -1;
    return Date{static_cast<double>(std::mktime(&local))};
}

// Extended timestamp: tag, size 5, flags (bit 0: modification time), 32-bit UTC seconds.
std::vector<unsigned char> timestampField(Date date) {
    auto seconds = static_cast<std::int64_t>(std::floor(date.secondsSince1970));
    if (seconds < INT32_MIN) seconds = INT32_MIN;
    if (seconds > INT32_MAX) seconds = INT32_MAX;
    auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds));
    return {0x55,
            0x54,
            5,
            0,
            1,
            static_cast<unsigned char>(value),
            static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 24)};
}

std::optional<Date> timestampFromExtra(const unsigned char* extra, std::size_t size) {
    std::size_t pos = 0;
    while (pos + 4 <= size) {
        unsigned tag = extra[pos] | (extra[pos + 1] << 8);
        std::size_t length = extra[pos + 2] | (extra[pos + 3] << 8);
        pos += 4;
        if (pos + length > size) break;
        if (tag == kExtendedTimestampTag && length >= 5 && (extra[pos] & 1)) {
            std::uint32_t v = extra[pos + 1] | (extra[pos + 2] << 8) | (extra[pos + 3] << 16) |
                              (static_cast<std::uint32_t>(extra[pos + 4]) << 24);
            return Date{static_cast<double>(static_cast<std::int32_t>(v))};
        }
        pos += length;
    }
    return std::nullopt;
}

std::optional<Date> creationDateOf(const std::string& path) {
    struct statx stx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) {
        return std::nullopt;
    }
    if (stx.stx_mask & STATX_BTIME) {
        return Date{stx.stx_btime.tv_sec + stx.stx_btime.tv_nsec / 1e9};
    }
    return Date{stx.stx_mtime.tv_sec + stx.stx_mtime.tv_nsec / 1e9};
}

// --- reading -------------------------------------------------------------------------------

struct UnzipCloser {
    void operator()(void* file) const { unzClose(file); }
};
using Unzip = std::unique_ptr<void, UnzipCloser>;

struct Item {
    ZipArchive::EntryInfo info;
    std::string path;  // safe relative path; empty when refused
    unsigned unixMode = 0;
    bool encrypted = false;
};

bool isAsciiOnly(const std::string& s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Reads the current entry's description; false on a damaged central directory.
bool describeCurrent(unzFile file, Item& item, std::string* error) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return fail(error, "damaged zip directory");
    }
    std::string name(info.size_filename, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(file, &info, name.data(), name.size() + 1,
                                extra.empty() ? nullptr : extra.data(), extra.size(), nullptr,
                                0) != UNZ_OK) {
        return fail(error, "damaged zip directory");
    }
    item.info.name = name;
    item.info.size = info.uncompressed_size;
    item.info.compressedSize = info.compressed_size;
    item.info.crc32 = static_cast<std::uint32_t>(info.crc);
    item.info.date =
        timestampFromExtra(extra.data(), extra.size()).value_or(fromDosTime(info.tmu_date));
    item.encrypted = (info.flag & 1) != 0;
    bool madeOnUnix = (info.version >> 8) == 3;
    item.unixMode = madeOnUnix ? static_cast<unsigned>(info.external_fa >> 16) : 0;
    bool nameIsFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    item.info.isDirectory =
        nameIsFolder || (info.external_fa & 0x10) != 0 || S_ISDIR(item.unixMode);
    item.info.isSymlink = madeOnUnix && S_ISLNK(item.unixMode);
    return true;
}

std::optional<std::vector<Item>> readDirectory(unzFile file, std::string* error) {
    std::vector<Item> items;
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        Item item;
        if (!describeCurrent(file, item, error)) return std::nullopt;
        items.push_back(std::move(item));
        status = unzGoToNextFile(file);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        fail(error, "damaged zip directory");
        return std::nullopt;
    }
    return items;
}

Unzip openArchive(const std::string& path, std::string* error) {
    Unzip file(unzOpen64(path.c_str()));
    if (!file) fail(error, "not a readable zip archive: " + path);
    return file;
}

// Streams the current entry's bytes to sink; checks the CRC at the end.
// Hands the current entry's bytes to sink. The entry must give exactly its declared size:
// minizip ends an entry quietly where its compressed data ends, and checks the CRC only when
// the declared size was reached, so a short entry would otherwise pass as whole.
bool readCurrent(unzFile file, const std::string& name, std::uint64_t declaredSize,
                 const std::function<bool(const unsigned char*, std::size_t)>& sink,
                 std::string* error) {
    if (unzOpenCurrentFile(file) != UNZ_OK) return fail(error, "cannot open entry " + name);
    std::vector<unsigned char> buffer(kChunk);
    std::uint64_t total = 0;
    for (;;) {
        int n = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(file);
            return fail(error, "corrupt data in entry " + name);
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            unzCloseCurrentFile(file);
            return false;
        }
    }
    int closed = unzCloseCurrentFile(file);
    if (total != declaredSize) return fail(error, "corrupt data in entry " + name);
    if (closed == UNZ_CRCERROR) return fail(error, "checksum mismatch in entry " + name);
    if (closed != UNZ_OK) return fail(error, "corrupt entry " + name);
    return true;
}

// --- writing into the target folder --------------------------------------------------------

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    void reset(int f) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Opens (making as needed) each folder of parts[0, count) below root without following links.
int openFolders(int root, const std::vector<std::string>& parts, std::size_t count,
                const std::string& path, std::string* error) {
    Fd current(dup(root));
    if (current.fd < 0) {
        fail(error, systemError("cannot open target folder"));
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        int next =
            openat(current.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (mkdirat(current.fd, parts[i].c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
                fail(error, systemError("cannot make folder for " + path));
                return -1;
            }
            next = openat(current.fd, parts[i].c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // ELOOP or ENOTDIR: a link or a file stands where a folder should be.
            fail(error, systemError("cannot enter folder for " + path));
            return -1;
        }
        current.reset(next);
    }
    int result = current.fd;
    current.fd = -1;
    return result;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::atomic<unsigned> temporaryCounter{0};

}  // namespace

// --- public --------------------------------------------------------------------------------

ZipArchive::Entry ZipArchive::Entry::fromBytes(std::string name, Bytes data,
                                               std::optional<Date> date) {
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.date = date;
    return e;
}

ZipArchive::Entry ZipArchive::Entry::fromFile(std::string name, std::string path,
                                              std::optional<Date> date) {
    Entry e;
    e.name = std::move(name);
    e.sourcePath = std::move(path);
    e.date = date;
    return e;
}

ZipArchive::Entry ZipArchive::Entry::folder(std::string name, std::optional<Date> date) {
    Entry e;
    e.name = std::move(name);
    if (e.name.empty() || e.name.back() != '/') e.name.push_back('/');
    e.date = date;
    return e;
}

std::optional<Date> ZipArchive::creationDate(const std::string& path) {
    return creationDateOf(path);
}

std::optional<std::string> ZipArchive::safeRelativePath(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path.front() == '/') return std::nullopt;
    std::vector<std::string> parts = splitPath(path);
    std::string out;
    bool first = true;
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") return std::nullopt;
        if (first && part.size() == 2 && part[1] == ':' &&
            ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'))) {
            return std::nullopt;
        }
        if (!out.empty()) out.push_back('/');
        out += part;
        first = false;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool ZipArchive::create(const std::string& archivePath, const std::vector<Entry>& entries,
                        int level, std::string* error) {
    if (level < -1 || level > 9) return fail(error, "compression level must be -1 to 9");
    for (const Entry& entry : entries) {
        if (!safeRelativePath(entry.name)) return fail(error, "unsafe entry name: " + entry.name);
    }

    std::string temp = archivePath + ".XXXXXX";
    int tempFd = mkostemp(temp.data(), O_CLOEXEC);
    if (tempFd < 0) return fail(error, systemError("cannot create " + archivePath));
    close(tempFd);
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        unlink(temp.c_str());
        return fail(error, "cannot write " + archivePath);
    }

    auto abandon = [&](std::string message) {
        zipClose(zip, nullptr);
        unlink(temp.c_str());
        return fail(error, std::move(message));
    };

    for (const Entry& entry : entries) {
        const bool isFolder = entry.name.back() == '/' || entry.name.back() == '\\';
        std::string name = *safeRelativePath(entry.name) + (isFolder ? "/" : "");

        std::unique_ptr<FILE, int (*)(FILE*)> source(nullptr, fclose);
        std::uint64_t size = entry.data.size();
        mode_t mode = isFolder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        std::optional<Date> date = entry.date;
        if (!isFolder && !entry.sourcePath.empty()) {
            source.reset(std::fopen(entry.sourcePath.c_str(), "rb"));
            struct stat st {};
            if (!source || fstat(fileno(source.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
                return abandon(systemError("cannot read " + entry.sourcePath));
            }
            size = static_cast<std::uint64_t>(st.st_size);
            mode = S_IFREG | (st.st_mode & 0755);
            if (!date) date = creationDateOf(entry.sourcePath);
        }
        if (!date) date = Date{Clock::now()};

        zip_fileinfo info{};
        info.tmz_date = dosTime(*date);
        info.external_fa = (static_cast<uLong>(mode) << 16) | (isFolder ? 0x10 : 0);
        std::vector<unsigned char> extra = timestampField(*date);
        int method = (level == 0 || isFolder) ? 0 : Z_DEFLATED;
        int zip64 = size >= 0xffffffffu ? 1 : 0;
        if (zipOpenNewFileInZip4_64(
                zip, name.c_str(), &info, extra.data(), static_cast<uInt>(extra.size()),
                extra.data(), static_cast<uInt>(extra.size()), nullptr, method, level, 0,
                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix,
                isAsciiOnly(name) ? 0 : kUtf8NameFlag, zip64) != ZIP_OK) {
            return abandon("cannot add entry " + name);
        }
        bool ok = true;
        if (source) {
            std::vector<unsigned char> buffer(kChunk);
            std::size_t n;
            while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), source.get())) > 0) {
                ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n)) == ZIP_OK;
            }
            ok = ok && !std::ferror(source.get());
        } else {
            for (std::size_t at = 0; ok && at < entry.data.size(); at += kChunk) {
                std::size_t n = std::min(kChunk, entry.data.size() - at);
                ok = zipWriteInFileInZip(zip, entry.data.data() + at, static_cast<unsigned>(n)) ==
                     ZIP_OK;
            }
        }
        if (zipCloseFileInZip(zip) != ZIP_OK || !ok) return abandon("cannot write entry " + name);
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        unlink(temp.c_str());
        return fail(error, "cannot finish " + archivePath);
    }
    if (rename(temp.c_str(), archivePath.c_str()) != 0) {
        std::string message = systemError("cannot write " + archivePath);
        unlink(temp.c_str());
        return fail(error, message);
    }
    return true;
}

std::optional<std::vector<ZipArchive::EntryInfo>> ZipArchive::list(const std::string& archivePath,
                                                                   std::string* error) {
    Unzip file = openArchive(archivePath, error);
    if (!file) return std::nullopt;
    auto items = readDirectory(file.get(), error);
    if (!items) return std::nullopt;
    std::vector<EntryInfo> out;
    out.reserve(items->size());
    for (auto& item : *items) out.push_back(std::move(item.info));
    return out;
}

std::optional<Bytes> ZipArchive::read(const std::string& archivePath, const std::string& name,
                                      std::string* error) {
    Unzip file = openArchive(archivePath, error);
    if (!file) return std::nullopt;
    if (unzLocateFile(file.get(), name.c_str(), 1) != UNZ_OK) {
        fail(error, "no entry " + name);
        return std::nullopt;
    }
    Item item;
    if (!describeCurrent(file.get(), item, error)) return std::nullopt;
    if (item.encrypted) {
        fail(error, "encrypted entries are not supported");
        return std::nullopt;
    }
    Bytes out;
    bool ok = readCurrent(
        file.get(), name, item.info.size,
        [&](const unsigned char* data, std::size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        },
        error);
    if (!ok) return std::nullopt;
    return out;
}

bool ZipArchive::unpack(const std::string& archivePath, const std::string& folder,
                        const UnpackOptions& options, std::string* error) {
    Unzip file = openArchive(archivePath, error);
    if (!file) return false;
    auto items = readDirectory(file.get(), error);
    if (!items) return false;

    // Every entry is judged before anything is written.
    std::uint64_t declared = 0;
    for (Item& item : *items) {
        auto path = safeRelativePath(item.info.name);
        if (!path) return fail(error, "entry would leave the target folder: " + item.info.name);
        if (item.info.isSymlink) return fail(error, "link entries are refused: " + item.info.name);
        // Many writers (Python's zipfile among them) store permission bits without a file type;
        // unzip takes such an entry as a plain file, and so do we. A type other than a file or a
        // folder (device, FIFO, socket) is refused.
        const unsigned type = item.unixMode & S_IFMT;
        if (type != 0 && type != S_IFREG && type != S_IFDIR) {
            return fail(error, "special file entries are refused: " + item.info.name);
        }
        if (item.encrypted) return fail(error, "encrypted entries are not supported");
        item.path = *path;
        declared += item.info.size;
    }
    if (declared > options.maxTotalBytes) return fail(error, "archive expands beyond the limit");

    Fd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0) return fail(error, systemError("cannot open " + folder));

    std::uint64_t written = 0;
    int status = unzGoToFirstFile(file.get());
    for (const Item& item : *items) {
        if (status != UNZ_OK) return fail(error, "damaged zip directory");
        std::vector<std::string> parts = splitPath(item.path);
        const std::size_t folders = item.info.isDirectory ? parts.size() : parts.size() - 1;
        Fd dir(openFolders(root.fd, parts, folders, item.path, error));
        if (dir.fd < 0) return false;
        if (!item.info.isDirectory) {
            const std::string& leaf = parts.back();
            struct stat existing {};
            bool exists = fstatat(dir.fd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && S_ISDIR(existing.st_mode)) {
                return fail(error, "a folder stands where a file goes: " + item.path);
            }
            if (!(exists && options.existing == ExistingFiles::Keep)) {
                // Written beside its place and renamed over it, so an existing link or hard
                // link there is replaced, never written through.
                std::string temp = ".unzip-" + std::to_string(getpid()) + "-" +
                                   std::to_string(temporaryCounter.fetch_add(1));
                mode_t mode = (item.unixMode & 0111) ? kPrivateFolderMode : kPrivateFileMode;
                Fd out(openat(dir.fd, temp.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
                if (out.fd < 0) return fail(error, systemError("cannot write " + item.path));
                bool ok = readCurrent(
                    file.get(), item.info.name, item.info.size,
                    [&](const unsigned char* data, std::size_t size) {
                        written += size;
                        if (written > options.maxTotalBytes) {
                            return fail(error, "archive expands beyond the limit");
                        }
                        if (!writeAll(out.fd, data, size)) {
                            return fail(error, systemError("cannot write " + item.path));
                        }
                        return true;
                    },
                    error);
                if (ok) {
                    struct timespec times[2];
                    times[0].tv_sec = times[1].tv_sec =
                        static_cast<time_t>(item.info.date.secondsSince1970);
                    times[0].tv_nsec = times[1].tv_nsec = 0;
                    futimens(out.fd, times);
                    ok = renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) == 0;
                    if (!ok) fail(error, systemError("cannot write " + item.path));
                }
                if (!ok) {
                    unlinkat(dir.fd, temp.c_str(), 0);
                    return false;
                }
            }
        }
        status = unzGoToNextFile(file.get());
    }
    if (error) error->clear();
    return true;
}

}  // namespace platform
