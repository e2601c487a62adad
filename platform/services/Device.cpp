#include "platform/services/Device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/FileUtil.h"
#include "platform/security/UUID.h"

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    Value profile = Device::defaultProfile();
    std::string identifierStorePath;
    std::string processIdentifier;
};

State& state() {
    static State s;
    return s;
}

Value setting(std::string_view key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.profile[key];
}

std::optional<std::string> readIdentifier(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    auto uuid = UUID::fromString(text);
    if (!uuid) return std::nullopt;
    return uuid->string();
}

bool writeIdentifier(const std::string& path, const std::string& identifier) {
    std::string line = identifier + "\n";
    return writeFileAtomically(path, Bytes(line.begin(), line.end()));
}

}  // namespace

Value Device::defaultProfile() {
    return Value::dictionary({
        {"model", "iPhone"},
        {"machine", "iPhone6,2"},
        {"name", "iPhone"},
        {"systemName", "iPhone OS"},
        {"systemVersion", "7.0"},
        {"screenWidth", 320},
        {"screenHeight", 568},
        {"screenScale", 2},
        {"preferredLanguages", Value::array({"zh-Hans", "en"})},
    });
}

void Device::setProfile(const Value& profile) {
    Value merged = defaultProfile();
    if (const Dictionary* entries = profile.dictionaryEntries()) {
        for (const auto& [key, value] : *entries) merged.set(key, value);
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.profile = std::move(merged);
}

Value Device::profile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.profile;
}

std::string Device::model() { return setting("model").stringValue(); }
std::string Device::machine() { return setting("machine").stringValue(); }
std::string Device::name() { return setting("name").stringValue(); }
std::string Device::systemName() { return setting("systemName").stringValue(); }
std::string Device::systemVersion() { return setting("systemVersion").stringValue(); }

std::string Device::modelName() {
    Value given = setting("modelName");
    if (given.isString()) return *given.string();
    return modelNameForMachine(machine());
}

double Device::systemVersionNumber() { return Value(systemVersion()).doubleValue(); }

Device::Size Device::screenSize() {
    return {setting("screenWidth").doubleValue(), setting("screenHeight").doubleValue()};
}

double Device::screenScale() { return setting("screenScale").doubleValue(); }

Device::Size Device::screenPixels() {
    Size points = screenSize();
    double scale = screenScale();
    return {points.width * scale, points.height * scale};
}

std::vector<std::string> Device::preferredLanguages() {
    std::vector<std::string> out;
    Value languages = setting("preferredLanguages");
    if (const Array* items = languages.arrayItems()) {
        for (const Value& item : *items) out.push_back(item.stringValue());
    }
    return out;
}

bool Device::readsSimplifiedChinese() {
    std::vector<std::string> languages = preferredLanguages();
    if (languages.empty()) return false;
    std::string language = languages.front();
    for (char& c : language) {
        if (c == '_') c = '-';
    }
    std::string_view l = language;
    if (l == "zh") return true;
    if (!l.starts_with("zh-")) return false;
    l.remove_prefix(3);
    return l.starts_with("Hans") || l == "CN" || l == "SG";
}

std::string Device::localized(std::string_view english, std::string_view chinese) {
    return std::string(readsSimplifiedChinese() ? chinese : english);
}

void Device::setIdentifierStorePath(std::string path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.identifierStorePath = std::move(path);
}

std::string Device::identifierForVendor() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Value& fixed = s.profile["identifierForVendor"];
    if (fixed.isString() && !fixed.string()->empty()) return *fixed.string();
    if (!s.identifierStorePath.empty()) {
        if (auto stored = readIdentifier(s.identifierStorePath)) return *stored;
        std::string fresh = UUID::randomString();
        if (!fresh.empty() && writeIdentifier(s.identifierStorePath, fresh)) return fresh;
    }
    if (s.processIdentifier.empty()) s.processIdentifier = UUID::randomString();
    return s.processIdentifier;
}

std::string Device::modelNameForMachine(std::string_view machine) {
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4"},
        {"iPhone3,3", "Verizon iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5C"},
        {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,1", "iPhone 5S"},
        {"iPhone6,2", "iPhone 5S"},
        {"iPod1,1", "iPod touch 1G"},
        {"iPod2,1", "iPod touch 2G"},
        {"iPod3,1", "iPod touch 3G"},
        {"iPod4,1", "iPod touch 4G"},
        {"iPod5,1", "iPod touch 5G"},
        {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2 (WiFi)"},
        {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMA)"},
        {"iPad2,5", "iPad Mini (WiFi)"},
        {"iPad3,1", "iPad 3 (WiFi)"},
        {"iPad3,4", "iPad 4 (WiFi)"},
        {"iPad4,1", "iPad Air (WiFi)"},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
    };
    for (const auto& [id, name] : kNames) {
        if (id == machine) return std::string(name);
    }
    return std::string(machine);
}

}  // namespace platform
