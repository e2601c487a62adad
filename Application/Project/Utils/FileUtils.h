#pragma once
// FileUtils: the file operations of start-up, the download and page screens: the Documents
// folder, writing, copying and linking files, making one folder, testing, removing and
// measuring. Paths are the caller's; every failure comes back as false (or -1 for a size), with
// no detail. Safe on any thread.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace application {

class FileUtils {
  public:
    // The app home's Documents folder (looked up each time, so a new app home is followed).
    static std::string pathOfDocumentDir();
    static std::string pathForDocumentFiles(const std::string& name);
    // Writes the file whole (an existing one is replaced, never left half written).
    static bool createFileAt(const std::string& path, const platform::Bytes& data);
    // Copies the file into the folder under its own name; false when that name is taken.
    static bool copyFileAt(const std::string& path, const std::string& dir);
    // A symbolic link in the folder, named as the file, pointing at the path.
    static bool createLinkToFileAt(const std::string& path, const std::string& dir);
    // One folder; its parent must exist; false when it exists already.
    static bool mkdir(const std::string& path);
    static bool fileExistsAtPath(const std::string& path);
    // The file, or the folder with everything in it.
    static bool rm(const std::string& path);
    // Bytes; -1 when there is no such item.
    static std::int64_t sizeOfFileAtPath(const std::string& path);
};

}  // namespace application
