#pragma once
// Text conveniences: identifiers, digests, digit checks, amounts and URL escaping; and the
// UTF-8 reading of data.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace KexIOSLib {

// A new random UUID: 36 characters, lower-case hexadecimal with dashes.
std::string UUID();
std::string stringFromInt(int value);
// MD5 of the text's UTF-8 bytes (all of them) as 32 lower-case hexadecimal digits.
std::string MD5String(std::string_view text);
// Only the characters "0123456789" (an empty text qualifies).
bool isNumber(std::string_view text);
// The text's leading decimal number written with two fraction digits, cut towards zero
// ("1234.567" gives "1,234.56"); "NaN" when the text does not start with a number.
std::string formattedNumberString(std::string_view text);
// Percent-escaped UTF-8 for use as a URL part: everything except letters, digits and "-._~".
std::string encodedURLString(std::string_view text);

// The data as UTF-8 text; nullopt when it is not valid UTF-8.
std::optional<std::string> UTF8String(const platform::Bytes& data);

}  // namespace KexIOSLib
