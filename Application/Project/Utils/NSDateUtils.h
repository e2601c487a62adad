#pragma once
// Dates read and written with the app's fixed patterns in China time (see
// NSDateFormatterUtils): the date helpers the screens share.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace application {

class NSDateUtils {
  public:
    static platform::Date today();
    // Parsed with the plain date, date-and-time and date-and-time-to-the-minute patterns;
    // nullopt when the text does not match.
    static std::optional<platform::Date> dateFromString(std::string_view text);
    static std::optional<platform::Date> dateTimeFromString(std::string_view text);
    static std::optional<platform::Date> dateTimeByEndMiniuteFromString(std::string_view text);
    // Formatted with the typed pattern of the date, date-without-year and to-the-minute family.
    static std::string defaultDateStringWithType(platform::Date date, int type);
    static std::string defaultDateWipeYearWithType(platform::Date date, int type);
    static std::string defaultDateTimeEndByMiniuteStringWithType(platform::Date date, int type);
};

}  // namespace application
