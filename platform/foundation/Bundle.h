#pragma once
// Bundle: the application's resource folder (the platform's app bundle) and the language
// folders inside it ("en.lproj", "zh-Hans.lproj"). It finds resources by name and type, reads
// the strings tables of a language, and reads the information values of its Info.plist.
//
// A language folder is itself a Bundle (localizationBundle("en")), the way the app keeps the
// bundle of its chosen language and asks it for texts. Tables and the information dictionary
// are read once and kept. Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/StringsFile.h"
#include "platform/foundation/Value.h"

namespace platform {

class Bundle {
  public:
    explicit Bundle(std::string path);

    // The application's bundle; nullptr until a path is set (a setting of the application).
    static std::shared_ptr<Bundle> mainBundle();
    static void setMainBundlePath(std::string path);

    const std::string& path() const { return path_; }

    // The path of "name.type" (just "name" when type is empty, or when name already carries
    // it): first in the bundle folder (or its subdirectory), then in the language folders in
    // order of preference. nullopt when it exists nowhere or the name would leave the bundle.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view subdirectory = {}) const;
    // Only in one language folder.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view subdirectory,
                                               std::string_view localization) const;

    // Names of the language folders present ("en", "zh-Hans"), sorted.
    std::vector<std::string> localizations() const;
    // The bundle of "<language>.lproj", or nullptr when the folder is missing.
    std::shared_ptr<Bundle> localizationBundle(std::string_view language) const;
    // Languages tried by pathForResource and localizedString: the device's preferred languages
    // that the bundle has (a regional variant falls back to its base: "en-GB" -> "en"), then
    // "Base" and "en". Overridable per bundle.
    void setPreferredLocalizations(std::vector<std::string> languages);
    std::vector<std::string> preferredLocalizations() const;

    // The text of a key in a strings table (table empty: "Localizable"). A missing key gives
    // the fallback, or the key itself when the fallback is empty.
    std::string localizedString(std::string_view key, std::string_view fallback = {},
                                std::string_view table = {}) const;
    // The whole table, from this folder's "<table>.strings" or the preferred language folder's.
    std::optional<StringsTable> stringsTable(std::string_view table = {}) const;

    // Info.plist in the bundle folder; an empty dictionary when it is missing or unreadable.
    Value infoDictionary() const;
    Value objectForInfoDictionaryKey(std::string_view key) const;
    std::string displayName() const;   // CFBundleDisplayName
    std::string version() const;       // CFBundleVersion, "1.1.9"
    std::string shortVersion() const;  // CFBundleShortVersionString

  private:
    std::optional<std::string> existing(const std::string& folder, std::string_view subdirectory,
                                        const std::string& file) const;

    std::string path_;
    mutable std::mutex mutex_;
    std::optional<std::vector<std::string>> preferred_;
    mutable std::unordered_map<std::string, std::optional<StringsTable>> tables_;
    mutable std::optional<Value> info_;
};

}  // namespace platform
