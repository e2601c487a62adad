#pragma once
// Conversions between Date (seconds since 1970-01-01 00:00:00 UTC) and Unix times, and the
// current date. "Now" is read from platform::Clock, so a test that stops the clock gets stable
// dates and formatted times.

#include <string>

#include "platform/foundation/Value.h"

namespace platform {

// The clock's current time as a Date.
Date dateNow();

inline Date fromUnix(double secondsSince1970) { return Date{secondsSince1970}; }
inline double toUnix(Date date) { return date.secondsSince1970; }

// Seconds from `since` to `date`: positive when `date` is later.
inline double timeIntervalSince(Date date, Date since) {
    return date.secondsSince1970 - since.secondsSince1970;
}

inline Date addingSeconds(Date date, double seconds) {
    return Date{date.secondsSince1970 + seconds};
}

// The platform's default text form of a date: UTC to the second, "2013-12-08 01:41:07 +0000".
std::string dateDescription(Date date);

}  // namespace platform
