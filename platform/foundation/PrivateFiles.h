#pragma once
// PrivateFiles: what the program keeps on disk (databases, message stores, pictures, downloads,
// unpacked packages, logs, preferences, crash reports) is its user's alone. Folders it makes
// are 0700 and files it makes are 0600 (0700 for an executable entry of a package), whatever
// the process's umask: a umask only ever takes bits away, so these modes are given explicitly
// wherever the platform creates something, and a library that creates a file under its own
// mode (SQLite, a C++ stream, stdio) is handed one made here first. Callers never pick modes.
//
// On top of that, preparing the app home (AppHome) narrows what an earlier version left wider
// and sets the process umask to 077, so that a file some library makes without asking us is
// private as well.

#include <filesystem>
#include <system_error>

namespace platform {

inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Like std::filesystem::create_directories: makes the folder and any missing parents, each one
// made 0700. Folders already there keep their mode. True when the folder itself was made; ec
// tells of a failure (also when a file stands in the way).
bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& ec);

// Makes sure the file exists and is the user's alone before a library that opens files by name
// writes it: a missing file is made empty with 0600; an existing regular file of ours loses
// any group and other bits. Links are not followed. False (errno kept) when the file could not
// be made or looked at; the caller's own open then reports the failure as usual.
bool preparePrivateFile(const std::filesystem::path& file);

// What narrowToOwner changed.
struct NarrowedEntries {
    std::size_t folders = 0;
    std::size_t files = 0;
};

// Takes the group and other bits off every folder and regular file below root (root included)
// that belongs to the user running the program. Links are neither followed nor changed, and
// nothing of another owner is touched.
NarrowedEntries narrowToOwner(const std::filesystem::path& root);

}  // namespace platform
