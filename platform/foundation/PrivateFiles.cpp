#include "platform/foundation/PrivateFiles.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return std::error_code(errno, std::system_category()); }

// nftw's callback has no context of its own; one walk runs per thread at a time.
thread_local NarrowedEntries* tNarrowed = nullptr;

int narrowEntry(const char* path, const struct stat* st, int type, struct FTW*) {
    if (st->st_uid != ::geteuid() || (st->st_mode & 077) == 0) return 0;
    const bool folder = (type == FTW_D || type == FTW_DNR) && S_ISDIR(st->st_mode);
    const bool file = type == FTW_F && S_ISREG(st->st_mode);
    if (!folder && !file) return 0;
    // The walk goes down from the root, so by now no one else can write the folder this entry
    // is in, and what was looked at is what gets changed.
    if (::chmod(path, st->st_mode & 0700) != 0) return 0;
    if (folder)
        ++tNarrowed->folders;
    else
        ++tNarrowed->files;
    return 0;
}

}  // namespace

bool createPrivateFolders(const fs::path& folder, std::error_code& ec) {
    ec.clear();
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // The missing part of the path, deepest first.
    std::vector<fs::path> missing;
    for (fs::path p = folder;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                ec = std::make_error_code(std::errc::not_a_directory);
                return false;
            }
            break;
        }
        if (errno != ENOENT) {
            ec = lastError();
            return false;
        }
        missing.push_back(p);
        fs::path parent = p.parent_path();
        if (parent.empty() || parent == p) break;
        p = std::move(parent);
    }
    bool made = false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        made = ::mkdir(it->c_str(), kPrivateFolderMode) == 0;
        if (made) continue;
        if (errno != EEXIST) {
            ec = lastError();
            return false;
        }
        // Made meanwhile by someone else, or "x/." after "x": fine if it is a folder.
        struct stat st {};
        if (::stat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            ec = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
    }
    return made;
}

bool preparePrivateFile(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    kPrivateFileMode);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) return false;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

NarrowedEntries narrowToOwner(const fs::path& root) {
    NarrowedEntries narrowed;
    NarrowedEntries* outer = tNarrowed;
    tNarrowed = &narrowed;
    ::nftw(root.c_str(), &narrowEntry, 16, FTW_PHYS);
    tNarrowed = outer;
    return narrowed;
}

}  // namespace platform
