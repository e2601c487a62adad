#include "Vocen/Local/VocenMLFileHelper.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Vocen/VocenLog.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/xml/PropertyList.h"

namespace fs = std::filesystem;

namespace vocen {

namespace {

std::optional<platform::Value> loadPropertyList(const std::string& fileName,
                                                const VocenMLFileHelper::OptionalName& subDir,
                                                platform::Value::Type type) {
    auto path = VocenMLFileHelper::documentPath(fileName, subDir);
    if (!path || fileName.empty()) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    auto value = platform::PropertyList::readFile(*path);
    if (!value || value->type() != type) return std::nullopt;
    return value;
}

}  // namespace

bool VocenMLFileHelper::isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> VocenMLFileHelper::documentPath(const std::string& fileName,
                                                           const OptionalName& subDir,
                                                           const OptionalName& typeDir) {
    fs::path path = platform::AppHome::documents();
    for (const OptionalName& folder : {subDir, typeDir}) {
        if (!folder) continue;
        if (!isPlainName(*folder)) {
            vocenLog("Refused folder name: " + *folder);
            return std::nullopt;
        }
        path /= *folder;
    }
    if (!fileName.empty()) {
        if (!isPlainName(fileName)) {
            vocenLog("Refused file name: " + fileName);
            return std::nullopt;
        }
        path /= fileName;
    }
    return path.string();
}

std::optional<platform::Value> VocenMLFileHelper::loadDictionaryFromDocumentFile(
    const std::string& fileName, const OptionalName& subDir) {
    return loadPropertyList(fileName, subDir, platform::Value::Type::Dictionary);
}

std::optional<platform::Value> VocenMLFileHelper::loadArrayFromDocumentFile(
    const std::string& fileName, const OptionalName& subDir) {
    return loadPropertyList(fileName, subDir, platform::Value::Type::Array);
}

bool VocenMLFileHelper::saveDictionary(const platform::Value& dictionary,
                                       const std::string& fileName, const OptionalName& subDir) {
    auto folder = documentPath("", subDir);
    auto path = documentPath(fileName, subDir);
    if (!folder || !path || fileName.empty()) return false;
    if (!makeDir(*folder)) return false;
    return platform::PropertyList::writeFile(*path, dictionary);
}

bool VocenMLFileHelper::saveArray(const platform::Value& array, const std::string& fileName,
                                  const OptionalName& subDir) {
    auto path = documentPath(fileName, subDir);
    if (!path || fileName.empty()) return false;
    return platform::PropertyList::writeFile(*path, array);
}

std::shared_ptr<platform::FileHandle> VocenMLFileHelper::OpenResFileFromDocument(
    const std::string& fileName, const OptionalName& subDir, const OptionalName& typeDir,
    std::string* fullPath) {
    auto folder = documentPath("", subDir, typeDir);
    auto path = documentPath(fileName, subDir, typeDir);
    if (!folder || !path || fileName.empty()) return nullptr;
    if (!makeDir(*folder)) return nullptr;
    if (fullPath) *fullPath = *path;
    std::error_code ec;
    if (!fs::exists(*path, ec)) {
        // Made empty, never truncated: a file already there keeps what it holds.
        platform::preparePrivateFile(*path);
    }
    return platform::FileHandle::forUpdatingAtPath(*path);
}

int VocenMLFileHelper::GetAmrFileDuration(const std::string& fullPath, const OptionalName&) {
    std::error_code ec;
    auto size = fs::file_size(fullPath, ec);
    if (ec) return 0;
    return static_cast<int>(static_cast<float>(size) / 13.0f * 20.0f);
}

std::optional<std::string> VocenMLFileHelper::getRootDir(const std::string& name) {
    if (!isPlainName(name)) return std::nullopt;
    return documentPath("", name);
}

bool VocenMLFileHelper::makeDir(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    platform::createPrivateFolders(path, ec);
    if (!fs::is_directory(path, ec)) {
        vocenLog("Create dir " + path + " failed!");
        return false;
    }
    return true;
}

bool VocenMLFileHelper::removeDir(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    fs::remove_all(path, ec);
    if (ec || fs::exists(fs::symlink_status(path, ec))) {
        vocenLog("Remove dir " + path + " failed!");
        return false;
    }
    return true;
}

std::string VocenMLFileHelper::getCacheDir() {
    std::string path = (platform::AppHome::documents() / "cache").string();
    makeDir(path);
    return path;
}

std::optional<std::string> VocenMLFileHelper::getCityNamebyProvince(int province, int city) {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle) return std::nullopt;
    auto citiesPath = bundle->pathForResource("cityName", "plist");
    auto provincesPath = bundle->pathForResource("provinceName", "plist");
    if (!citiesPath || !provincesPath) return std::nullopt;
    auto cities = platform::PropertyList::readFile(*citiesPath);
    auto provinces = platform::PropertyList::readFile(*provincesPath);
    if (!cities || !provinces || !provinces->isArray()) return std::nullopt;
    if (province < 0 || static_cast<std::size_t>(province) >= provinces->size())
        return std::nullopt;
    const platform::Value& provinceName = (*provinces)[static_cast<std::size_t>(province)];
    if (!provinceName.isString()) return std::nullopt;
    const platform::Value& cityList = (*cities)[*provinceName.string()];
    if (!cityList.isArray() || city < 0 || static_cast<std::size_t>(city) >= cityList.size())
        return std::nullopt;
    const platform::Value& cityName = cityList[static_cast<std::size_t>(city)];
    if (!cityName.isString()) return std::nullopt;
    return *provinceName.string() + " " + *cityName.string();
}

}  // namespace vocen
