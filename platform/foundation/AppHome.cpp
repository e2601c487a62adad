#include "platform/foundation/AppHome.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"

namespace platform {

namespace fs = std::filesystem;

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

bool createLayout(const fs::path& root, std::string* error) {
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
        std::error_code ec;
        createPrivateFolders(root / sub, ec);
        if (ec) {
            if (error) *error = "cannot create " + (root / sub).string() + ": " + ec.message();
            return false;
        }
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
    return fs::temp_directory_path() / "pelmar";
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
    std::string narrowed;
    if (!prepareHome(absolute, error, &narrowed)) return false;
    if (!narrowed.empty()) log(narrowed);
    std::lock_guard lock(homeMutex());
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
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
            prepareHome(*root, &error, &narrowed);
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
