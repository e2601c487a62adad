#include "platform/foundation/Bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/services/Device.h"
#include "platform/xml/PropertyList.h"

namespace platform {

namespace {

constexpr std::string_view kDefaultTable = "Localizable";

std::mutex& mainMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Bundle>& mainSlot() {
    static std::shared_ptr<Bundle> bundle;
    return bundle;
}

// Resource names come from code and from server data alike; none may climb out of the bundle.
bool isPlainRelative(std::string_view path) {
    if (path.empty()) return true;
    if (path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (path.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fileName(std::string_view name, std::string_view type) {
    std::string file(name);
    if (!type.empty()) {
        std::string suffix = "." + std::string(type);
        bool hasType = file.size() > suffix.size() &&
                       file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!hasType) file += suffix;
    }
    return file;
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

std::shared_ptr<Bundle> Bundle::mainBundle() {
    std::lock_guard lock(mainMutex());
    return mainSlot();
}

void Bundle::setMainBundlePath(std::string path) {
    std::lock_guard lock(mainMutex());
    mainSlot() = path.empty() ? nullptr : std::make_shared<Bundle>(std::move(path));
}

std::optional<std::string> Bundle::existing(const std::string& folder,
                                            std::string_view subdirectory,
                                            const std::string& file) const {
    std::string full = folder;
    if (!subdirectory.empty()) full += "/" + std::string(subdirectory);
    full += "/" + file;
    if (isFile(full)) return full;
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory) const {
    std::string file = fileName(name, type);
    if (name.empty() || !isPlainRelative(file) || !isPlainRelative(subdirectory)) {
        return std::nullopt;
    }
    if (auto found = existing(path_, subdirectory, file)) return found;
    for (const std::string& language : preferredLocalizations()) {
        if (auto found = existing(path_ + "/" + language + ".lproj", subdirectory, file)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory,
                                                   std::string_view localization) const {
    std::string file = fileName(name, type);
    if (name.empty() || !isPlainRelative(file) || !isPlainRelative(subdirectory) ||
        localization.empty() || !isPlainRelative(localization) ||
        localization.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return existing(path_ + "/" + std::string(localization) + ".lproj", subdirectory, file);
}

std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".lproj";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            entry.is_directory(ec)) {
            out.push_back(name.substr(0, name.size() - suffix.size()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<Bundle> Bundle::localizationBundle(std::string_view language) const {
    if (language.empty() || language.find('/') != std::string_view::npos || language == "..") {
        return nullptr;
    }
    std::string folder = path_ + "/" + std::string(language) + ".lproj";
    if (!isFolder(folder)) return nullptr;
    return std::make_shared<Bundle>(folder);
}

void Bundle::setPreferredLocalizations(std::vector<std::string> languages) {
    std::lock_guard lock(mutex_);
    preferred_ = std::move(languages);
    tables_.clear();  // tables came from the language folders of the old preference
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    {
        std::lock_guard lock(mutex_);
        if (preferred_) return *preferred_;
    }
    const std::vector<std::string> available = localizations();
    auto has = [&](const std::string& l) {
        return std::find(available.begin(), available.end(), l) != available.end();
    };
    std::vector<std::string> out;
    auto add = [&](const std::string& l) {
        if (has(l) && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    };
    for (std::string language : Device::preferredLanguages()) {
        // "zh-Hans-CN" tries "zh-Hans-CN", "zh-Hans", "zh".
        for (;;) {
            add(language);
            auto dash = language.find_last_of("-_");
            if (dash == std::string::npos) break;
            language.resize(dash);
        }
    }
    add("Base");
    add("en");
    return out;
}

std::optional<StringsTable> Bundle::stringsTable(std::string_view table) const {
    std::string name = std::string(table.empty() ? kDefaultTable : table);
    {
        std::lock_guard lock(mutex_);
        auto cached = tables_.find(name);
        if (cached != tables_.end()) return cached->second;
    }
    std::optional<StringsTable> loaded;
    std::string file = name + ".strings";
    if (isPlainRelative(file)) {
        std::optional<std::string> where = existing(path_, {}, file);
        if (!where) {
            for (const std::string& language : preferredLocalizations()) {
                where = existing(path_ + "/" + language + ".lproj", {}, file);
                if (where) break;
            }
        }
        if (where) loaded = StringsFile::readFile(*where);
    }
    std::lock_guard lock(mutex_);
    tables_[name] = loaded;
    return loaded;
}

std::string Bundle::localizedString(std::string_view key, std::string_view fallback,
                                    std::string_view table) const {
    auto strings = stringsTable(table);
    if (strings) {
        auto it = strings->find(std::string(key));
        if (it != strings->end()) return it->second;
    }
    return std::string(fallback.empty() ? key : fallback);
}

Value Bundle::infoDictionary() const {
    {
        std::lock_guard lock(mutex_);
        if (info_) return *info_;
    }
    Value info = Value::dictionary();
    if (auto path = existing(path_, {}, "Info.plist")) {
        auto read = PropertyList::readFile(*path);
        if (read && read->isDictionary()) info = std::move(*read);
    }
    std::lock_guard lock(mutex_);
    info_ = info;
    return info;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    return infoDictionary()[key];
}

std::string Bundle::displayName() const {
    return objectForInfoDictionaryKey("CFBundleDisplayName").stringValue();
}

std::string Bundle::version() const {
    return objectForInfoDictionaryKey("CFBundleVersion").stringValue();
}

std::string Bundle::shortVersion() const {
    return objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
}

}  // namespace platform
