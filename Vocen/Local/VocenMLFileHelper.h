#pragma once
// VocenMLFileHelper: the kit's file utilities under the application's Documents folder:
// property lists, resource files of the logged-in user (pictures, voice), folders, the
// duration of an AMR file and the names of cities. No state, no instances.
//
// Every name that becomes part of a path here (file name, sub-folder, type folder, root
// folder) is one plain path component: not empty, not "." or "..", no "/", "\" or NUL. User
// ids, message ids and names from servers reach these calls, so a name that could lead
// elsewhere is refused (nothing is read or written, and the call answers null, false or 0),
// and everything stays inside Documents.
//
// Sub-folder and type folder may be absent, and are then left out of the path.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {
class FileHandle;
}

namespace vocen {

class VocenMLFileHelper {
  public:
    using OptionalName = std::optional<std::string>;

    // Whether name can stand as one path component (see above).
    static bool isPlainName(std::string_view name);
    // Documents[/subDir][/typeDir][/fileName] (fileName may be empty for the folder itself);
    // nullopt when a name is not plain.
    static std::optional<std::string> documentPath(const std::string& fileName,
                                                   const OptionalName& subDir,
                                                   const OptionalName& typeDir = std::nullopt);

    // The property list Documents[/subDir]/fileName when it exists and holds a dictionary (an
    // array); nullopt otherwise.
    static std::optional<platform::Value> loadDictionaryFromDocumentFile(
        const std::string& fileName, const OptionalName& subDir);
    static std::optional<platform::Value> loadArrayFromDocumentFile(const std::string& fileName,
                                                                    const OptionalName& subDir);
    // Writes the list atomically; the dictionary form makes the sub-folder when missing, the
    // array form needs it to exist. True when written.
    static bool saveDictionary(const platform::Value& dictionary, const std::string& fileName,
                               const OptionalName& subDir);
    static bool saveArray(const platform::Value& array, const std::string& fileName,
                          const OptionalName& subDir);

    // Makes Documents[/subDir][/typeDir] when missing, and an empty file there when missing,
    // and opens it for reading and writing at offset 0. fullPath (when given) receives the
    // file's path. nullptr when a name is refused or the file cannot be made or opened.
    static std::shared_ptr<platform::FileHandle> OpenResFileFromDocument(
        const std::string& fileName, const OptionalName& subDir, const OptionalName& typeDir,
        std::string* fullPath);

    // Milliseconds of an AMR file estimated from its size: 13 bytes per 20 ms frame, truncated;
    // 0 when the file is missing. subDir is not used.
    static int GetAmrFileDuration(const std::string& fullPath, const OptionalName& subDir);

    // Documents/name; nullopt for a name that is not plain.
    static std::optional<std::string> getRootDir(const std::string& name);
    // True when the folder exists or was made with its parents; otherwise the line
    // "Create dir <path> failed!" and false.
    static bool makeDir(const std::string& path);
    // True when nothing is at path or it was removed with everything in it; otherwise the line
    // "Remove dir <path> failed!" and false.
    static bool removeDir(const std::string& path);
    // Documents/cache, made when missing.
    static std::string getCacheDir();

    // "<province> <city>" from the bundle's "provinceName.plist" (an array of province names)
    // and "cityName.plist" (province name to its array of city names); nullopt when either
    // index is outside its list or a list is missing.
    static std::optional<std::string> getCityNamebyProvince(int province, int city);
};

}  // namespace vocen
