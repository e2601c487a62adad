#include "KexIOSLib/base/KexIOSLibNumber.h"

#include "KexIOSLib/base/KexIOSLibFormatters.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Strings.h"

namespace KexIOSLib {

using platform::DecimalNumber;

DecimalNumber decimalNumber(const platform::Value& number) {
    if (number.isInteger() || number.isBool()) return DecimalNumber::fromInteger(number.intValue());
    if (number.isDouble()) return DecimalNumber::fromDouble(number.doubleValue());
    if (const std::string* text = number.string()) {
        auto parsed = DecimalNumber::fromString(platform::strings::trim(*text));
        return parsed ? *parsed : DecimalNumber::notANumber();
    }
    return DecimalNumber::notANumber();
}

std::string stringValueFormatted0(const platform::Value& number) {
    return round0NumberFormatter().format(number);
}

std::string stringValueFormatted(const platform::Value& number) {
    return round2NumberFormatter().format(number);
}

std::string stringValueFormatted3(const platform::Value& number) {
    return round3NumberFormatter().format(number);
}

bool isGTEQ(const platform::Value& number, const platform::Value& other) {
    return decimalNumber(number).compare(decimalNumber(other)) >= 0;
}

DecimalNumber decimalResultOfAdding(const platform::Value& a, const platform::Value& b) {
    return decimalNumber(a).adding(decimalNumber(b));
}

DecimalNumber decimalResultOfSubstracting(const platform::Value& a, const platform::Value& b) {
    return decimalNumber(a).subtracting(decimalNumber(b));
}

DecimalNumber decimalResultOfMultiplying(const platform::Value& a, const platform::Value& b) {
    return decimalNumber(a).multiplying(decimalNumber(b));
}

DecimalNumber decimalNumberByFlooring(const DecimalNumber& number) {
    return roundingAccordingToBehavior(number, decFloorHandler());
}

DecimalNumber decimalNumberByAddingOne(const DecimalNumber& number) {
    return number.adding(DecimalNumber::one());
}

DecimalNumber decimalNumberByTurningNegative(const DecimalNumber& number) {
    return number.multiplying(DecimalNumber::fromInteger(-1));
}

}  // namespace KexIOSLib
