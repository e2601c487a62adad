#include "platform/foundation/TimeZones.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Abbreviations that appear in the system's texts but that ICU does not know as identifiers.
// "CCT" (China Coast Time) is how the system names China's zone when it reads server times.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kAbbreviations{{
    {"CCT", "Asia/Shanghai"},
    {"HKT", "Asia/Hong_Kong"},
    {"SGT", "Asia/Singapore"},
    {"KST", "Asia/Seoul"},
    {"EDT", "America/New_York"},
    {"CDT", "America/Chicago"},
    {"MDT", "America/Denver"},
    {"PDT", "America/Los_Angeles"},
    {"CEST", "Europe/Paris"},
}};

std::atomic<std::uint64_t> gLocalGeneration{1};
std::mutex gLocalMutex;

std::optional<std::string> knownByICU(std::string_view name) {
    icu::UnicodeString id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemID, status);
    if (U_FAILURE(status) || canonical.isEmpty() ||
        canonical == UNICODE_STRING_SIMPLE("Etc/Unknown"))
        return std::nullopt;
    // System identifiers keep the spelling they were given ("UTC" stays "UTC", not "Etc/UTC"),
    // so zone names in formatted text read as the caller wrote them; custom offsets are
    // normalised ("GMT+8" becomes "GMT+08:00").
    std::string out;
    (isSystemID ? id : canonical).toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> resolveTimeZone(std::string_view name) {
    if (name.empty()) return localTimeZone();
    if (auto id = knownByICU(name)) return id;
    for (const auto& [abbreviation, id] : kAbbreviations)
        if (abbreviation == name) return std::string(id);
    return std::nullopt;
}

std::string localTimeZone() {
    std::lock_guard lock(gLocalMutex);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

bool setLocalTimeZone(std::string_view name) {
    std::unique_ptr<icu::TimeZone> zone;
    if (name.empty()) {
        zone.reset(icu::TimeZone::detectHostTimeZone());
    } else {
        auto id = resolveTimeZone(name);
        if (!id) return false;
        zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*id)));
    }
    {
        std::lock_guard lock(gLocalMutex);
        icu::TimeZone::adoptDefault(zone.release());
    }
    gLocalGeneration.fetch_add(1);
    return true;
}

std::uint64_t localTimeZoneGeneration() { return gLocalGeneration.load(); }

}  // namespace platform
