#include "platform/foundation/Dates.h"

#include <cmath>
#include <ctime>

#include "platform/foundation/Clock.h"

namespace platform {

Date dateNow() { return Date{Clock::now()}; }

std::string dateDescription(Date date) {
    // Far beyond any calendar a date of ours can hold: no text rather than a wrapped time.
    if (!std::isfinite(date.secondsSince1970) || std::fabs(date.secondsSince1970) > 1e15) return {};
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm utc{};
    char text[64] = "";
    if (gmtime_r(&seconds, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

}  // namespace platform
