#include "platform/foundation/AppHome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"

namespace platform {

namespace fs = std::filesystem;

// Without an absolute XDG_DATA_HOME or HOME the default root is pelmar-<uid> in the temporary
// folder. The root and its layout folders must be real folders of the user: one that is a link
// or belongs to another account is refused, never adopted (setRoot fails; a refused default
// gives way to a fresh private folder for the run, with a log line).

namespace {

std::mutex& homeMutex() {
    static std::mutex m;
    return m;
}

// The chosen root, or nullopt until setRoot or the first use of the default.
std::optional<fs::path>& currentRoot() {
    static std::optional<fs::path> root;
    return root;
}

bool explicitRoot = false;

// A folder of the home must be a real folder of this user: one that is a link, or that another
// account made (say in the shared temporary folder, before us), is refused rather than adopted,
// since its maker could plant or read what we keep there. A missing one is made, 0700.
bool ensureOwnFolder(const fs::path& folder, std::string* error) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            if (error) *error = "cannot inspect " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        if (::lstat(folder.c_str(), &st) != 0) {
            if (error) *error = "cannot inspect " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        if (error) *error = "refused " + folder.string() + ": not a real folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (error) *error = "refused " + folder.string() + ": it belongs to another user";
        return false;
    }
    return true;
}

bool createLayout(const fs::path& root, std::string* error) {
    // The parents of the root are the user's business (a shared data folder is fine); the root
    // and everything below it are checked one level at a time, so nothing is ever made through
    // a link.
    std::error_code ec;
    if (root.has_parent_path() && root.parent_path() != root) {
        createPrivateFolders(root.parent_path(), ec);
        if (ec) {
            if (error) *error = "cannot create " + root.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    for (const char* sub : {"", "Documents", "Library", "Library/Caches", "Library/Preferences",
                            "tmp"}) {
        if (!ensureOwnFolder(*sub ? root / sub : root, error)) return false;
    }
    return true;
}

// Readies a root for use: what is made from here on is the user's alone, the layout is there,
// and what an earlier version left readable by others is narrowed. Returns the line to log
// when something was narrowed.
bool prepareHome(const fs::path& root, std::string* error, std::string* narrowedLine) {
    ::umask(077);
    if (!createLayout(root, error)) return false;
    NarrowedEntries narrowed = narrowToOwner(root);
    if (narrowed.folders + narrowed.files > 0 && narrowedLine) {
        auto count = [](std::size_t n, const char* what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        *narrowedLine = "app home: " + root.string() + " was open to others; narrowed " +
                        count(narrowed.folders, "folder") + " and " +
                        count(narrowed.files, "file") + " to the owner alone";
    }
    return true;
}

}  // namespace

fs::path AppHome::defaultRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG rules: only an absolute path counts.
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "pelmar";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".local/share/pelmar";
    // The shared temporary folder: a name of this user's own, which is still refused if
    // someone else made it first (see root()).
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / ("pelmar-" + std::to_string(::geteuid()));
}

bool AppHome::setRoot(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "app home path is empty";
        return false;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        if (error) *error = "cannot resolve " + path.string() + ": " + ec.message();
        return false;
    }
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    std::string narrowed;
    if (!prepareHome(normal, error, &narrowed)) return false;
    if (!narrowed.empty()) log(narrowed);
    std::lock_guard lock(homeMutex());
    currentRoot() = normal;
    explicitRoot = true;
    return true;
}

void AppHome::resetRoot() {
    std::lock_guard lock(homeMutex());
    currentRoot().reset();
    explicitRoot = false;
}

bool AppHome::hasExplicitRoot() {
    std::lock_guard lock(homeMutex());
    return explicitRoot;
}

fs::path AppHome::root() {
    fs::path result;
    std::string error, narrowed;
    {
        std::lock_guard lock(homeMutex());
        auto& root = currentRoot();
        if (!root) {
            root = defaultRoot();
            // The default root is created lazily; a failure is only reported, since the callers
            // find out for themselves when their files cannot be written.
            if (!prepareHome(*root, &error, &narrowed)) {
                // A default that is not ours (a link, or made by another account) is never
                // used: this run gets a fresh private folder instead.
                std::string pattern = (root->parent_path() /
                                       (root->filename().string() + "-XXXXXX")).string();
                if (char* made = ::mkdtemp(pattern.data())) {
                    std::string second;
                    root = fs::path(made);
                    if (prepareHome(*root, &second, &narrowed))
                        error += "; using " + root->string() + " for this run";
                    else
                        error += "; " + second;
                }
            }
        }
        result = *root;
    }
    if (!error.empty()) log("app home: " + error);
    if (!narrowed.empty()) log(narrowed);
    return result;
}

fs::path AppHome::documents() { return root() / "Documents"; }
fs::path AppHome::library() { return root() / "Library"; }
fs::path AppHome::caches() { return root() / "Library" / "Caches"; }
fs::path AppHome::preferences() { return root() / "Library" / "Preferences"; }
fs::path AppHome::tmp() { return root() / "tmp"; }

}  // namespace platform
