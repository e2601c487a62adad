#include "KexIOSLib/base/KexIOSLibFormatters.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"

namespace KexIOSLib {

namespace {

constexpr const char* kChinaTime = "Asia/Shanghai";

platform::NumberFormatter* makeNumberFormatter(int minFraction, int maxFraction) {
    auto* f = new platform::NumberFormatter();
    f->setNumberStyle(platform::NumberFormatter::Style::Decimal);
    f->setMinimumFractionDigits(minFraction);
    f->setMaximumFractionDigits(maxFraction);
    f->setRoundingMode(platform::NumberFormatter::RoundingMode::Down);
    return f;
}

}  // namespace

// Kept for the life of the process (never destroyed, so late users at exit still find them).
platform::DateFormatter& defaultDateTimeFormatter() {
    static auto* f = new platform::DateFormatter("yyyy-MM-dd HH:mm:ss.SSS", kChinaTime);
    return *f;
}

platform::DateFormatter& defaultDateFormatter() {
    static auto* f = new platform::DateFormatter("yyyy-MM-dd", kChinaTime);
    return *f;
}

platform::DateFormatter& defaultTimeFormatter() {
    static auto* f = new platform::DateFormatter("HH:mm", kChinaTime);
    return *f;
}

platform::DateFormatter& timestampFormatter() {
    static auto* f = new platform::DateFormatter("yyyyMMddHHmmssSSS", kChinaTime);
    return *f;
}

platform::NumberFormatter& round0NumberFormatter() {
    static auto* f = makeNumberFormatter(0, 0);
    return *f;
}

platform::NumberFormatter& round2NumberFormatter() {
    static auto* f = makeNumberFormatter(2, 2);
    return *f;
}

platform::NumberFormatter& round3NumberFormatter() {
    static auto* f = makeNumberFormatter(0, 3);
    return *f;
}

const DecimalHandler& decFloorHandler() {
    static const DecimalHandler h{0, platform::DecimalNumber::RoundingMode::Down};
    return h;
}

const DecimalHandler& scale4RoundHandler() {
    static const DecimalHandler h{4, platform::DecimalNumber::RoundingMode::Plain};
    return h;
}

platform::DecimalNumber roundingAccordingToBehavior(const platform::DecimalNumber& number,
                                                    const DecimalHandler& handler) {
    return number.rounding(handler.scale, handler.mode);
}

}  // namespace KexIOSLib
