#pragma once
// The library's shared formatters and rounding handlers, each made on first use and kept for
// the life of the process. Dates are written in China's time (Asia/Shanghai, UTC+8, no daylight
// saving) whatever the device's zone; numbers follow the current locale's separators and cut
// digits off towards zero (2.999 with two digits is 2.99).

#include "platform/foundation/DecimalNumber.h"

namespace platform {
class DateFormatter;
class NumberFormatter;
}  // namespace platform

namespace KexIOSLib {

platform::DateFormatter& defaultDateTimeFormatter();  // "yyyy-MM-dd HH:mm:ss.SSS"
platform::DateFormatter& defaultDateFormatter();      // "yyyy-MM-dd"
platform::DateFormatter& defaultTimeFormatter();      // "HH:mm"
platform::DateFormatter& timestampFormatter();        // "yyyyMMddHHmmssSSS"

platform::NumberFormatter& round0NumberFormatter();  // grouped, no fraction digits
platform::NumberFormatter& round2NumberFormatter();  // grouped, exactly two fraction digits
platform::NumberFormatter& round3NumberFormatter();  // grouped, up to three fraction digits

// How a decimal number is rounded: to `scale` digits after the point, in `mode`.
struct DecimalHandler {
    int scale = 0;
    platform::DecimalNumber::RoundingMode mode = platform::DecimalNumber::RoundingMode::Plain;
};
const DecimalHandler& decFloorHandler();     // scale 0, towards minus infinity
const DecimalHandler& scale4RoundHandler();  // scale 4, halves away from zero

platform::DecimalNumber roundingAccordingToBehavior(const platform::DecimalNumber& number,
                                                    const DecimalHandler& handler);

}  // namespace KexIOSLib
