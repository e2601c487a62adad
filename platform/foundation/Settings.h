#pragma once
// Settings: the program's configuration (server addresses, shared keys of peers, the app home).
// One JSON object file, named on the command line (--settings PATH or --settings=PATH) or, when
// the command line names none, by the environment variable PELMAR_SETTINGS. Values in the file
// override the registered defaults; keys the file does not name keep their defaults. With no
// file named the defaults alone apply.
//
// Secret values (cipher keys, app keys) are settings too: callers must never log them, and
// nothing here logs a value. All members are thread-safe.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Value;

class Settings {
public:
    static constexpr const char* kArgument = "--settings";
    static constexpr const char* kEnvironmentVariable = "PELMAR_SETTINGS";

    static Settings& instance();

    // Adds fallbacks (a dictionary), merged into earlier registrations.
    void registerDefaults(const Value& dictionary);

    // Finds the settings file from the arguments or the environment and loads it. No file
    // named: true, defaults only. A file named but missing, unreadable, malformed or not a JSON
    // object: false, and error names the file and the problem; the settings stay as they were.
    bool loadFromArguments(int argc, const char* const* argv, std::string* error = nullptr);
    // Loads one file in place of any loaded before; same failures as above.
    bool loadFile(const std::filesystem::path& path, std::string* error = nullptr);
    // The file the current values came from; empty when none.
    std::filesystem::path loadedFile() const;

    // The effective value: set() overrides, then the file, then the defaults; absent if none.
    Value value(std::string_view key) const;
    // Converted as Value's readers do ("" / 0 when missing).
    std::string string(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    bool boolean(std::string_view key) const;

    // For tests and for values decided at run time; an absent value removes the override.
    void set(std::string_view key, const Value& value);
    // Drops defaults, file values and overrides (between tests).
    void reset();

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
