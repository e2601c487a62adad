#pragma once
// Text lengths and ranges in UTF-16 code units, the way the platform's strings count them
// (text-field ranges, "at most 200 characters" rules). Strings are UTF-8; invalid bytes
// count as one unit each and are kept as they are.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

std::size_t utf16Length(std::string_view text);
// The UTF-8 bytes of the units in the range (clamped to the text; a range that would split a
// character is widened to cover it).
std::string utf16Substring(std::string_view text, NSRange range);
// The first `units` units.
std::string utf16Prefix(std::string_view text, std::size_t units);
// Where unit `units` starts in the UTF-8 bytes (the size of utf16Prefix, without the copy).
std::size_t utf16ByteOffset(std::string_view text, std::size_t units);
// The text with the range replaced; the range is clamped to the text.
std::string utf16Replace(std::string_view text, NSRange range, std::string_view replacement);

}  // namespace platform::ui
