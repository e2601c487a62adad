#pragma once
// Number and decimal-number conveniences. Numbers are platform::Values (integers, doubles,
// bools); amounts that must add up exactly go through platform::DecimalNumber.

#include <string>

#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib {

// The number as a decimal: integers exactly, doubles by their shortest decimal text, numeric
// texts as read; NaN for anything else.
platform::DecimalNumber decimalNumber(const platform::Value& number);

// Through the shared 0-, 2- and 3-digit formatters ("1,234", "2.99", "1.234").
std::string stringValueFormatted0(const platform::Value& number);
std::string stringValueFormatted(const platform::Value& number);
std::string stringValueFormatted3(const platform::Value& number);

// number >= other, compared as decimals.
bool isGTEQ(const platform::Value& number, const platform::Value& other);

platform::DecimalNumber decimalResultOfAdding(const platform::Value& a, const platform::Value& b);
platform::DecimalNumber decimalResultOfSubstracting(const platform::Value& a,
                                                    const platform::Value& b);
platform::DecimalNumber decimalResultOfMultiplying(const platform::Value& a,
                                                   const platform::Value& b);

platform::DecimalNumber decimalNumberByFlooring(const platform::DecimalNumber& number);
platform::DecimalNumber decimalNumberByAddingOne(const platform::DecimalNumber& number);
platform::DecimalNumber decimalNumberByTurningNegative(const platform::DecimalNumber& number);

}  // namespace KexIOSLib
