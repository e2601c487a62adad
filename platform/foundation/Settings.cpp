#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
// A settings file is a few kilobytes; anything near this is not one.
constexpr std::size_t kMaxSettingsFileSize = 4u << 20;
}  // namespace

struct Settings::Impl {
    mutable std::mutex mutex;
    Dictionary defaults;
    Dictionary file;
    Dictionary overrides;
    std::filesystem::path loadedFile;
};

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
Settings::~Settings() = default;

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

void Settings::registerDefaults(const Value& dictionary) {
    const Dictionary* entries = dictionary.dictionaryEntries();
    if (!entries) return;
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, value] : *entries) impl_->defaults.set(key, value);
}

bool Settings::loadFromArguments(int argc, const char* const* argv, std::string* error) {
    const std::string_view flag = kArgument;
    for (int i = 1; i < argc && argv[i]; ++i) {
        std::string_view arg = argv[i];
        if (arg == flag) {
            if (i + 1 >= argc || !argv[i + 1] || argv[i + 1][0] == '\0') {
                if (error) *error = std::string(kArgument) + " needs a file path";
                return false;
            }
            return loadFile(argv[i + 1], error);
        }
        if (arg.size() > flag.size() && arg.starts_with(flag) && arg[flag.size()] == '=') {
            std::string_view path = arg.substr(flag.size() + 1);
            if (path.empty()) {
                if (error) *error = std::string(kArgument) + " needs a file path";
                return false;
            }
            return loadFile(std::filesystem::path(path), error);
        }
    }
    const char* env = std::getenv(kEnvironmentVariable);
    if (env && env[0] != '\0') return loadFile(env, error);
    return true;
}

bool Settings::loadFile(const std::filesystem::path& path, std::string* error) {
    std::string readError;
    auto data = readWholeFile(path, &readError, kMaxSettingsFileSize);
    if (!data) {
        if (error) *error = "settings file: " + readError;
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    std::string parseError;
    auto value = Value::fromJSON(text, &parseError);
    if (!value) {
        if (error) *error = "settings file " + path.string() + " is not valid JSON: " + parseError;
        return false;
    }
    if (!value->isDictionary()) {
        if (error) *error = "settings file " + path.string() + " must hold a JSON object";
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->file = *value->dictionaryEntries();
    impl_->loadedFile = path;
    return true;
}

std::filesystem::path Settings::loadedFile() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->loadedFile;
}

Value Settings::value(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    if (const Value* v = impl_->overrides.find(key)) return *v;
    if (const Value* v = impl_->file.find(key)) return *v;
    return impl_->defaults.get(key);
}

std::string Settings::string(std::string_view key) const { return value(key).stringValue(); }

std::int64_t Settings::integer(std::string_view key) const { return value(key).intValue(); }

bool Settings::boolean(std::string_view key) const { return value(key).boolValue(); }

void Settings::set(std::string_view key, const Value& value) {
    std::lock_guard lock(impl_->mutex);
    if (value.isAbsent())
        impl_->overrides.remove(key);
    else
        impl_->overrides.set(std::string(key), value);
}

void Settings::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->defaults.clear();
    impl_->file.clear();
    impl_->overrides.clear();
    impl_->loadedFile.clear();
}

}  // namespace platform
