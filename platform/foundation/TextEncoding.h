#pragma once
// Conversion of UTF-8 text to and from the legacy character sets the servers and the name
// index still speak (GB18030 above all), by the ICU converter name ("GB18030", "GBK",
// "ISO-8859-1", "UTF-16LE", ...).

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform::encoding {

// The text's bytes in the charset. nullopt for an unknown charset, invalid UTF-8 input, or a
// character the charset cannot hold.
std::optional<Bytes> fromUTF8(std::string_view text, std::string_view charset);

// The bytes read in the charset as UTF-8. nullopt for an unknown charset or bytes that are not
// valid in it.
std::optional<std::string> toUTF8(const Bytes& bytes, std::string_view charset);

}  // namespace platform::encoding
