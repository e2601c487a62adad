#include "KexIOSLib/base/KexIOSLibDate.h"

#include "KexIOSLib/base/KexIOSLibFormatters.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"

namespace KexIOSLib {

namespace {

platform::Calendar& localCalendar() {
    // The empty zone follows the local zone, also when it is changed later.
    static auto* calendar = new platform::Calendar();
    return *calendar;
}

}  // namespace

std::string currentDateTimeString() { return dateTimeString(platform::dateNow()); }
std::string currentDateString() { return dateString(platform::dateNow()); }
std::string currentTimeString() { return timeString(platform::dateNow()); }

std::string dateTimeString(platform::Date date) { return defaultDateTimeFormatter().format(date); }
std::string dateString(platform::Date date) { return defaultDateFormatter().format(date); }
std::string timeString(platform::Date date) { return defaultTimeFormatter().format(date); }
std::string timestampString(platform::Date date) { return timestampFormatter().format(date); }

std::string longDateString(platform::Date date) { return dateString(date) + " 00:00:00.000"; }

std::optional<platform::Date> dateFromDateTimeString(std::string_view text) {
    return defaultDateTimeFormatter().parse(text);
}

std::optional<platform::Date> dateFromDateString(std::string_view text) {
    return defaultDateFormatter().parse(text);
}

std::optional<platform::Date> dateFromTimeString(std::string_view text) {
    return defaultTimeFormatter().parse(text);
}

platform::DateComponents calendarComponents(platform::Date date) {
    platform::DateComponents all = localCalendar().components(date);
    platform::DateComponents out;
    out.year = all.year;
    out.month = all.month;
    out.day = all.day;
    out.weekOfYear = all.weekOfYear;
    out.weekday = all.weekday;
    return out;
}

platform::Date beginingOfDay(platform::Date date) { return localCalendar().startOfDay(date); }

}  // namespace KexIOSLib
