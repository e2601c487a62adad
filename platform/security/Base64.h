#pragma once
// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and "=" padding, no line breaks.
//
// decode() is strict: the text must be whole padded groups of four, with padding only at the
// end; any other character, white space included, gives nullopt. decodeIgnoringWhitespace()
// first drops spaces, tabs and line breaks (text wrapped at 64 or 76 columns) and is otherwise
// as strict.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/security/ByteView.h"

namespace platform {

class Base64 {
  public:
    static std::string encode(ByteView data);
    static std::string encode(std::string_view text) { return encode(bytesOf(text)); }
    static std::optional<Bytes> decode(std::string_view text);
    static std::optional<Bytes> decodeIgnoringWhitespace(std::string_view text);
};

}  // namespace platform
