#include "Application/Project/Utils/NSDateUtils.h"

#include "Application/Project/Utils/NSDateFormatterUtils.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"

namespace application {

platform::Date NSDateUtils::today() { return platform::dateNow(); }

std::optional<platform::Date> NSDateUtils::dateFromString(std::string_view text) {
    return NSDateFormatterUtils::defaultsDateFormatter().parse(text);
}

std::optional<platform::Date> NSDateUtils::dateTimeFromString(std::string_view text) {
    return NSDateFormatterUtils::defaultsDateTimeFormatter().parse(text);
}

std::optional<platform::Date> NSDateUtils::dateTimeByEndMiniuteFromString(std::string_view text) {
    return NSDateFormatterUtils::defaultsDateTimeEndByMiniuteFormatter().parse(text);
}

std::string NSDateUtils::defaultDateStringWithType(platform::Date date, int type) {
    return NSDateFormatterUtils::defaultsDateFormatterWithType(type).format(date);
}

std::string NSDateUtils::defaultDateWipeYearWithType(platform::Date date, int type) {
    return NSDateFormatterUtils::defaultsDateWipeYearFormatterWithType(type).format(date);
}

std::string NSDateUtils::defaultDateTimeEndByMiniuteStringWithType(platform::Date date, int type) {
    return NSDateFormatterUtils::defaultsDateTimeEndByMiniuteFormatterWithType(type).format(date);
}

}  // namespace application
