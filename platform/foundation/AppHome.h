#pragma once
// AppHome: the one folder holding everything the program keeps on disk, laid out as the
// platform laid out an app's sandbox:
//   <root>/Documents, <root>/Library/Caches, <root>/Library/Preferences, <root>/tmp
// The root is chosen at start (from the settings) with setRoot(); until then it is
// $XDG_DATA_HOME/pelmar, or ~/.local/share/pelmar. The folders are created when the root is set
// (or, for the default root, on first use). Tests use testing::TempAppHome for a fresh one.
// Everything in the app home is its user's alone (see PrivateFiles.h): preparing a root sets the
// process umask to 077, makes the folders 0700 and narrows, with one log line, whatever an
// earlier version left open to others.
// All functions are thread-safe; the paths are returned by value.

#include <filesystem>
#include <string>

namespace platform {

class AppHome {
public:
    // Makes path the root, creates the four folders and narrows what is there to the user.
    // On failure the previous root stays and error (when given) says why.
    static bool setRoot(const std::filesystem::path& path, std::string* error = nullptr);
    // Forgets a root set with setRoot; the default applies again at the next use.
    static void resetRoot();
    // Whether setRoot chose the current root (otherwise the default is, or will be, used).
    static bool hasExplicitRoot();
    static std::filesystem::path defaultRoot();

    static std::filesystem::path root();
    static std::filesystem::path documents();
    static std::filesystem::path library();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    static std::filesystem::path tmp();
};

}  // namespace platform
