#pragma once
// Base64Decode: the message contents the portal sends as Base64 text (standard alphabet, "="
// padding). Decoding is strict: white space, characters outside the alphabet, or a text that
// is not whole groups of four give an empty result, never a partial one.

#include <string_view>

#include "platform/foundation/Value.h"

namespace vocen {

platform::Bytes Base64Decode(std::string_view text);

}  // namespace vocen
