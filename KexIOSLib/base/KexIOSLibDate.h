#pragma once
// Date texts in the library's fixed formats (China's time, see KexIOSLibFormatters.h) and the
// calendar questions the screens ask in the device's own calendar and zone.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib {

// Now, as the texts below.
std::string currentDateTimeString();
std::string currentDateString();
std::string currentTimeString();

std::string dateTimeString(platform::Date date);   // "2014-03-01 08:05:09.120"
std::string dateString(platform::Date date);       // "2014-03-01"
std::string timeString(platform::Date date);       // "08:05"
std::string timestampString(platform::Date date);  // "20140301080509120"
// The day's text followed by " 00:00:00.000".
std::string longDateString(platform::Date date);

// nullopt when the text does not have the formatter's shape.
std::optional<platform::Date> dateFromDateTimeString(std::string_view text);
std::optional<platform::Date> dateFromDateString(std::string_view text);
std::optional<platform::Date> dateFromTimeString(std::string_view text);

// Year, month, day, week of year and weekday in the local calendar.
platform::DateComponents calendarComponents(platform::Date date);
// Midnight at the start of the date's day in the local calendar.
platform::Date beginingOfDay(platform::Date date);

}  // namespace KexIOSLib
