#pragma once
// UserDefaults: small values the program remembers between runs (last login name, language
// choice, flags), by key. Secrets never go here; they belong in the credential store.
//
// Reads look at the stored values first, then at the registered defaults (fallbacks that are
// never written to disk). Every change is written to disk at once, atomically, in the
// keyed-archive format; synchronize() retries a write that failed. A file that cannot be read
// back (corrupt, foreign, truncated) gives empty defaults and one log line, and is replaced at
// the next change. All members are thread-safe.
//
// standard() is the program's instance, stored in Library/Preferences of the app home and read
// at its first use; resetStandard() makes it forget everything and read again from the app
// home at the next use (a test's fresh home, for instance).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Value;

class UserDefaults {
public:
    static constexpr const char* kFileName = "pelmar.defaults";

    static UserDefaults& standard();
    static void resetStandard();

    // An instance over the given file, read at once. Two instances over one file do not see
    // each other's changes until one of them is created again (as after a restart).
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Absent when neither stored nor registered.
    Value objectForKey(std::string_view key) const;
    // The string, or the description of a number ("12", "2.5", "1" for true); nullopt for
    // anything else.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Numbers and strings convert as Value's readers do; 0 / false when missing.
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;

    // An absent or null value removes the key.
    void setObject(std::string_view key, const Value& value);
    void removeObjectForKey(std::string_view key);
    // Writes anything not yet on disk; false when the file cannot be written.
    bool synchronize();

    // Fallbacks for keys with no stored value; merged into earlier registrations. Not persisted.
    void registerDefaults(const Value& dictionary);
    // Registered defaults overlaid with the stored values.
    Value dictionaryRepresentation() const;

    std::filesystem::path filePath() const;

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
