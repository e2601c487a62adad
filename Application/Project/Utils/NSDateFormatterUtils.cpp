#include "Application/Project/Utils/NSDateFormatterUtils.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/foundation/DateFormatter.h"

namespace application {
namespace {

enum Family { kDate, kDateWipeYear, kDateTime, kDateTimeEndByMinute };

const char* patternOf(Family family, int type) {
    static const char* const kPatterns[4][2] = {
        {"yyyy-MM-dd", "yyyy年MM月dd日"},
        {"MM-dd", "MM月dd日"},
        {"yyyy/MM/dd HH:mm:ss", "yyyy年MM月dd日 HH:mm:ss"},
        {"yyyy-MM-dd HH:mm", "yyyy年MM月dd日 HH:mm"},
    };
    return type == 0 || type == 1 ? kPatterns[family][type] : nullptr;
}

platform::DateFormatter& formatter(Family family, int type) {
    // Kept for the whole run; each family and type has its own, so using one never changes
    // what another produces.
    static auto* cache =
        new std::map<std::pair<int, int>, std::unique_ptr<platform::DateFormatter>>();
    auto& slot = (*cache)[{family, type}];
    if (!slot) {
        const char* pattern = patternOf(family, type);
        slot = pattern ? std::make_unique<platform::DateFormatter>(pattern, "Asia/Shanghai")
                       : std::make_unique<platform::DateFormatter>();
        slot->setTimeZone("Asia/Shanghai");
    }
    return *slot;
}

}  // namespace

platform::DateFormatter& NSDateFormatterUtils::defaultsDateFormatter() {
    return formatter(kDate, 0);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateWipeYearFormatter() {
    return formatter(kDateWipeYear, 0);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateTimeFormatter() {
    return formatter(kDateTime, 0);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateTimeEndByMiniuteFormatter() {
    return formatter(kDateTimeEndByMinute, 0);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateFormatterWithType(int type) {
    return formatter(kDate, type);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateWipeYearFormatterWithType(int type) {
    return formatter(kDateWipeYear, type);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateTimeFormatterWithType(int type) {
    return formatter(kDateTime, type);
}
platform::DateFormatter& NSDateFormatterUtils::defaultsDateTimeEndByMiniuteFormatterWithType(
    int type) {
    return formatter(kDateTimeEndByMinute, type);
}

}  // namespace application
