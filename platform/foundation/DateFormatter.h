#pragma once
// DateFormatter: turns Dates into text and back with the platform's date pattern letters
// (Unicode TR35: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS", "MM月dd日", "EEEE", ...).
//
// A formatter has a pattern, a time zone and a locale:
//   - time zone: the local zone by default (see TimeZones.h), or any zone name resolveTimeZone
//     accepts ("Asia/Shanghai", "UTC", "CCT");
//   - locale: "en_US_POSIX" by default, so numbers and names do not follow the user's settings;
//     "zh_CN" gives Chinese month and weekday names, "en" or "en-US" English ones.
// Parsing is strict: the whole text must match the pattern (no extra white space, no partial
// literals, no out-of-range fields such as 30 February); anything else gives nullopt. Fields the
// pattern lacks default to 1970-01-01 00:00:00 in the formatter's zone.
// A formatter without a pattern formats every date as "" and parses nothing.
//
// Reuse is cheap: the underlying formatter is built once and rebuilt only after the pattern,
// zone or locale changes (or the local zone is reset, for a formatter on the local zone).
// One formatter may be shared between threads: calls are serialised inside it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

class DateFormatter {
  public:
    DateFormatter();
    explicit DateFormatter(std::string pattern, std::string_view timeZone = {},
                           std::string_view locale = {});
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    void setPattern(std::string pattern);
    std::string pattern() const;

    // The empty name is the local zone. An unknown name returns false and keeps the zone.
    bool setTimeZone(std::string_view name);
    // The zone's identifier as resolved; for a formatter on the local zone, the local zone's.
    std::string timeZone() const;
    bool followsLocalTimeZone() const;

    // Locale identifiers as ICU takes them ("zh_CN", "en_US", "en-US"); empty is en_US_POSIX.
    void setLocale(std::string_view locale);
    std::string locale() const;

    // The pattern of a locale's short date style ("y/M/d" for zh_CN) or short time style
    // ("HH:mm"), as the platform's formatter styles give them; empty when the locale has none.
    enum class ShortStyle { Date, Time };
    static std::string shortStylePattern(ShortStyle style, std::string_view locale);

    std::string format(Date date) const;
    std::optional<Date> parse(std::string_view text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
