#include "platform/foundation/UserDefaults.h"

#include <mutex>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace fs = std::filesystem;

struct UserDefaults::Impl {
    mutable std::mutex mutex;
    // Empty for the standard instance: it follows the app home, resolved at first use.
    fs::path fixedFile;
    fs::path file;
    bool loaded = false;
    bool dirty = false;
    Dictionary stored;
    Dictionary registered;

    // Lines are collected under the lock and logged after it, so a log sink may itself use the
    // defaults.
    void ensureLoaded(std::vector<std::string>& lines) {
        if (loaded) return;
        loaded = true;
        dirty = false;
        stored.clear();
        file = fixedFile.empty() ? AppHome::preferences() / kFileName : fixedFile;
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        std::string error;
        auto data = readWholeFile(file, &error);
        if (!data) {
            lines.push_back("user defaults: " + error + "; starting empty");
            return;
        }
        auto value = KeyedArchiver::unarchive(*data);
        if (!value || !value->isDictionary()) {
            lines.push_back("user defaults: " + file.string() +
                            " is corrupt or of an unknown format; starting empty");
            return;
        }
        stored = *value->dictionaryEntries();
    }

    bool save(std::vector<std::string>& lines) {
        std::string error;
        if (!writeFileAtomically(file, KeyedArchiver::archive(Value(stored)), &error)) {
            dirty = true;
            lines.push_back("user defaults: " + error);
            return false;
        }
        dirty = false;
        return true;
    }

    Value lookup(std::string_view key) {
        if (const Value* v = stored.find(key)) return *v;
        if (const Value* v = registered.find(key)) return *v;
        return Value();
    }
};

namespace {

void logAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines) log(line);
}

}  // namespace

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults::UserDefaults(fs::path file) : impl_(std::make_unique<Impl>()) {
    impl_->fixedFile = std::move(file);
    std::vector<std::string> lines;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
    }
    logAll(lines);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance;
    return instance;
}

void UserDefaults::resetStandard() {
    UserDefaults& s = standard();
    std::lock_guard lock(s.impl_->mutex);
    s.impl_->loaded = false;
    s.impl_->dirty = false;
    s.impl_->stored.clear();
    s.impl_->registered.clear();
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::vector<std::string> lines;
    Value result;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        result = impl_->lookup(key);
    }
    logAll(lines);
    return result;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    return objectForKey(key).intValue();
}

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }

double UserDefaults::doubleForKey(std::string_view key) const {
    return objectForKey(key).doubleValue();
}

void UserDefaults::setObject(std::string_view key, const Value& value) {
    if (value.isNil()) {
        removeObjectForKey(key);
        return;
    }
    std::vector<std::string> lines;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        impl_->stored.set(std::string(key), value);
        impl_->save(lines);
    }
    logAll(lines);
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        if (impl_->stored.remove(key)) impl_->save(lines);
    }
    logAll(lines);
}

bool UserDefaults::synchronize() {
    std::vector<std::string> lines;
    bool ok = true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        if (impl_->dirty) ok = impl_->save(lines);
    }
    logAll(lines);
    return ok;
}

void UserDefaults::registerDefaults(const Value& dictionary) {
    const Dictionary* entries = dictionary.dictionaryEntries();
    if (!entries) return;
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, value] : *entries)
        if (!value.isNil()) impl_->registered.set(key, value);
}

Value UserDefaults::dictionaryRepresentation() const {
    std::vector<std::string> lines;
    Dictionary merged;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        merged = impl_->registered;
        for (const auto& [key, value] : impl_->stored) merged.set(key, value);
    }
    logAll(lines);
    return Value(std::move(merged));
}

fs::path UserDefaults::filePath() const {
    std::vector<std::string> lines;
    fs::path file;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ensureLoaded(lines);
        file = impl_->file;
    }
    logAll(lines);
    return file;
}

}  // namespace platform
