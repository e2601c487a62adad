#include "tpvlib/Utilities/TpvCommonUtils.h"

#include <filesystem>
#include <system_error>

#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/SelectorTarget.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace fs = std::filesystem;
using platform::Date;
using platform::UserDefaults;
using platform::Value;
using platform::graphics::Font;
using platform::graphics::Size;

namespace tpvlib {
namespace {

// The bundle of the chosen language. Changed and read on the main thread only: texts are looked
// up for screens, so nothing guards it.
std::shared_ptr<platform::Bundle> currentBundle;

void setCurrentBundle(std::shared_ptr<platform::Bundle> bundle) { currentBundle = std::move(bundle); }

// Applies a language code to the manager and then its folder, as both language rules end.
void applyLanguageCode(std::int32_t code) {
    TpvSystemInfoManager& info = TpvSystemInfoManager::instance();
    info.setLanguageWithType(code == 1 ? 1 : 2);
    TpvCommonUtils::setLanguage(info.currentLanguageDesc());
}

std::string format(const char* pattern, Date date, std::string_view zone = {},
                   std::string_view locale = {}) {
    platform::DateFormatter formatter(pattern, zone, locale);
    return formatter.format(date);
}

// A name inside the cache folder; nullopt for one that is empty, absolute or steps out.
std::optional<fs::path> cacheFile(std::string_view name) {
    if (name.empty()) return std::nullopt;
    fs::path relative(name);
    if (relative.is_absolute()) return std::nullopt;
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    std::optional<std::string> folder = TpvCommonUtils::cacheNamedDirectory();
    if (!folder) return std::nullopt;
    return fs::path(*folder) / relative;
}

}  // namespace

// ---- Device and screen ----

std::string TpvCommonUtils::documentsDirectory() { return platform::AppHome::documents().string(); }

void TpvCommonUtils::parserDeviceSystemInfo() {
    TpvSystemInfoManager& info = TpvSystemInfoManager::instance();
    info.setDevice(platform::Device::machine());
    info.setSystem(platform::Device::systemVersion());
    if (std::shared_ptr<platform::Bundle> main = platform::Bundle::mainBundle()) {
        info.setSoftName(main->displayName());
        info.setVersion(main->version());
    }
    info.setReleaseChannelType(1);
}

platform::ui::UIInterfaceOrientation TpvCommonUtils::currentOrientation() {
    return platform::ui::UIApplication::sharedApplication().statusBarOrientation();
}

bool TpvCommonUtils::currentOrientationIsLandscape() {
    auto orientation = currentOrientation();
    return orientation != platform::ui::UIInterfaceOrientation::Portrait &&
           orientation != platform::ui::UIInterfaceOrientation::PortraitUpsideDown;
}

void TpvCommonUtils::checkAndExecuteSelectorWithName(std::string_view name,
                                                     platform::SelectorTarget* target) {
    if (target == nullptr || name.empty() || !target->respondsToSelector(name)) return;
    target->performSelector(name);
}

std::string TpvCommonUtils::deviceModel() { return platform::Device::modelName(); }

bool TpvCommonUtils::screenHeightIs4Inch() {
    // "iPhone 5" also matches the S and C names.
    return platform::strings::contains(deviceModel(), "iPhone 5");
}

float TpvCommonUtils::currentOSVersion() {
    return static_cast<float>(platform::Device::systemVersionNumber());
}

bool TpvCommonUtils::getDeviceAndOSInfo() {
    return !platform::strings::hasPrefix(TpvSystemInfoManager::instance().system(), "5");
}

// ---- Fonts and text size ----

Font TpvCommonUtils::boldFontWithSize(double size) {
    // From OS 7 on the bold face was dropped for the regular one.
    return Font(currentOSVersion() >= 7 ? "HelveticaNeue" : "Arial-BoldMT", size);
}

Font TpvCommonUtils::fontWithSize(double size) {
    return Font(currentOSVersion() >= 7 ? "HelveticaNeue" : "ArialMT", size);
}

std::string TpvCommonUtils::systemFontName() {
    return currentOSVersion() >= 7 ? "HelveticaNeue" : "Arial-BoldMT";
}

Size TpvCommonUtils::sizeForText(const std::optional<std::string>& text, const Font& font) {
    if (!text) return Size{};
    return platform::graphics::TextMeasurer::current()->measureLine(*text, font);
}

Size TpvCommonUtils::sizeForText(const std::optional<std::string>& text, const Font& font,
                                 Size constraint, platform::graphics::LineBreakMode mode) {
    if (!text) return Size{};
    return platform::graphics::TextMeasurer::current()->measure(*text, font, constraint, mode);
}

// ---- Language ----

std::int32_t TpvCommonUtils::currentLanguage() {
    return TpvSystemInfoManager::instance().currentLanguageCode();
}

void TpvCommonUtils::setLanguage(std::string_view description) {
    std::string folder = description == "zh" ? std::string("zh-Hans") : std::string(description);
    std::shared_ptr<platform::Bundle> bundle;
    if (std::shared_ptr<platform::Bundle> main = platform::Bundle::mainBundle())
        bundle = main->localizationBundle(folder);
    setCurrentBundle(std::move(bundle));
    saveIntegerValueToLocal(TpvSystemInfoManager::instance().currentLanguageCode(), kLanguageKey);
}

std::shared_ptr<platform::Bundle> TpvCommonUtils::getBundle() { return currentBundle; }

void TpvCommonUtils::getDBLanguage() { applyLanguageCode(currentLanguage()); }

void TpvCommonUtils::getLocalLanguage() {
    std::vector<std::string> preferred = platform::Device::preferredLanguages();
    bool english = !preferred.empty() && platform::strings::contains(preferred.front(), "en");
    applyLanguageCode(english ? 1 : 2);
}

void TpvCommonUtils::resetCurrentAppLanguage() {
    Value languages = UserDefaults::standard().objectForKey("AppleLanguages");
    std::string first;
    if (languages.isArray() && !languages.empty()) {
        first = languages[0].stringValue();
    } else {
        // The platform's global domain always held the device's list.
        std::vector<std::string> preferred = platform::Device::preferredLanguages();
        if (!preferred.empty()) first = preferred.front();
    }
    setLanguage(first);
}

void TpvCommonUtils::clearLanguageBundle() { setCurrentBundle(nullptr); }

// ---- Dates and timestamps ----

std::string TpvCommonUtils::currentHourTime() {
    return format("yyyy-MM-dd HH", platform::dateNow());
}

std::string TpvCommonUtils::currentHourMinSecondTime() {
    return format("yyyy-MM-dd HH:mm:ss", platform::dateNow());
}

Date TpvCommonUtils::convertDateTimeFromUnixTS(double seconds) {
    return platform::fromUnix(seconds);
}

double TpvCommonUtils::convertToUnixTS(Date date) { return platform::toUnix(date); }

std::string TpvCommonUtils::getElapsedTime(std::optional<Date> date) {
    if (!date) return std::string();
    platform::Calendar calendar;
    platform::DateDifference d = calendar.difference(*date, platform::dateNow());
    struct Unit {
        int count;
        const char* one;
        const char* many;
    };
    const Unit units[] = {{d.days, "dayAgoTitle", "daysAgoTitle"},
                          {d.hours, "hourAgoTitle", "hoursAgoTitle"},
                          {d.minutes, "minAgoTitle", "minsAgoTitle"},
                          {d.seconds, "secAgoTitle", "secsAgoTitle"}};
    for (const Unit& unit : units) {
        if (unit.count >= 1) {
            return std::to_string(unit.count) + " " +
                   TpvTextPool::textForKey(unit.count == 1 ? unit.one : unit.many);
        }
    }
    return "1 " + TpvTextPool::textForKey("secAgoTitle");
}

Date TpvCommonUtils::getOffsetDateTime(Date date, int days) {
    return platform::Calendar().addingDays(date, days);
}

int TpvCommonUtils::getElapsedDayCount(std::optional<Date> date) {
    if (!date) return 0;
    return platform::Calendar().difference(*date, platform::dateNow()).days;
}

std::string TpvCommonUtils::datetimeWithFormat(const std::string& pattern, Date date) {
    return format(pattern.c_str(), date, {}, currentLanguage() == 1 ? "en-US" : "zh_CN");
}

std::string TpvCommonUtils::simpleFormatDate(Date date, bool secondAccuracy) {
    switch (currentLanguage()) {
        case 1:
            return format(secondAccuracy ? "dd MMM HH:mm" : "dd MMM", date, {}, "en");
        case 2:
            return format(secondAccuracy ? "MM/dd HH:mm" : "MM/dd", date, {}, "zh_CN");
        default:
            return platform::DateFormatter().format(date);
    }
}

std::string TpvCommonUtils::simpleFormatDateWithYear(Date date, bool secondAccuracy) {
    switch (currentLanguage()) {
        case 1:
            return format(secondAccuracy ? "dd MMM yyyy HH:mm" : "dd MMM yyyy", date, {}, "en");
        case 2:
            return format(secondAccuracy ? "yyyy年 MM月 dd日 HH:mm" : "yyyy年 MM月 dd日", date, {},
                          "zh_CN");
        default:
            return platform::DateFormatter().format(date);
    }
}

Date TpvCommonUtils::getTodayMidnight() {
    platform::Calendar calendar;
    Date tomorrow = calendar.addingDays(calendar.startOfDay(platform::dateNow()), 1);
    return platform::addingSeconds(tomorrow, -16 * 3600);
}

std::optional<Date> TpvCommonUtils::NSStringDateToNSDate(std::string_view text) {
    platform::DateFormatter formatter("yyyy-MM-dd HH:mm:ss", "CCT");
    return formatter.parse(text);
}

// ---- User defaults ----

void TpvCommonUtils::saveIntegerValueToLocal(std::int64_t value, std::string_view key) {
    UserDefaults::standard().setObject(key, Value(value));
    UserDefaults::standard().synchronize();
}

void TpvCommonUtils::saveLongLongIntegerValueToLocal(std::int64_t value, std::string_view key) {
    saveIntegerValueToLocal(value, key);
}

void TpvCommonUtils::saveBoolValueToLocal(bool value, std::string_view key) {
    UserDefaults::standard().setObject(key, Value(value));
    UserDefaults::standard().synchronize();
}

void TpvCommonUtils::saveStringValueToLocal(const Value& value, std::string_view key) {
    UserDefaults::standard().setObject(key, value);
    UserDefaults::standard().synchronize();
}

std::int32_t TpvCommonUtils::fetchIntegerValueFromLocal(std::string_view key) {
    return static_cast<std::int32_t>(UserDefaults::standard().integerForKey(key));
}

std::int64_t TpvCommonUtils::fetchLonglongIntegerValueFromLocal(std::string_view key) {
    return UserDefaults::standard().integerForKey(key);
}

bool TpvCommonUtils::fetchBoolValueFromLocal(std::string_view key) {
    return UserDefaults::standard().boolForKey(key);
}

Value TpvCommonUtils::fetchStringValueFromLocal(std::string_view key) {
    return UserDefaults::standard().objectForKey(key);
}

void TpvCommonUtils::removeLocalInfoValueForKey(std::string_view key) {
    UserDefaults::standard().removeObjectForKey(key);
    UserDefaults::standard().synchronize();
}

// ---- Cache folder and files ----

std::optional<std::string> TpvCommonUtils::cacheNamedDirectory() {
    fs::path folder = fs::path(documentsDirectory()) / "cache";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder.string();
    platform::createPrivateFolders(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return std::nullopt;
    return folder.string();
}

std::optional<platform::Bytes> TpvCommonUtils::readLocalFile(std::string_view name) {
    std::optional<fs::path> file = cacheFile(name);
    if (!file) return std::nullopt;
    return platform::readWholeFile(*file);
}

bool TpvCommonUtils::saveLocalFile(const platform::Bytes& data, std::string_view name) {
    std::optional<fs::path> file = cacheFile(name);
    if (!file) return false;
    return platform::writeFileAtomically(*file, data);
}

bool TpvCommonUtils::deleteCacheNamedDirectoryWithFileName(std::string_view name) {
    std::optional<fs::path> file = cacheFile(name);
    if (!file) return false;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(*file, ec))) return true;
    fs::remove_all(*file, ec);
    return !ec;
}

bool TpvCommonUtils::saveToZipFile(const std::string& filePath, const std::string& folder,
                                   const std::string& baseName) {
    std::string archive = (fs::path(folder) / (baseName + ".zip")).string();
    return platform::ZipArchive::create(
        archive, {platform::ZipArchive::Entry::fromFile(baseName + ".log", filePath)}, 9);
}

}  // namespace tpvlib
