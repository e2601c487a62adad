#pragma once
// Base64Decode: the message contents the portal sends as Base64 text (standard alphabet, "="
// padding). The text is read four characters at a time up to its end (or a NUL where a group
// would start). In a group the first two characters must be of the alphabet and the last two
// of the alphabet or "="; a third "=" makes the group one byte whatever the fourth is, a fourth
// "=" makes it two, and decoding goes on with the next group after a padded one. Any other
// character (white space, bytes of 128 or more) or a text that ends inside a group gives an
// empty result, never a partial one.

#include <string_view>

#include "platform/foundation/Value.h"

namespace vocen {

platform::Bytes Base64Decode(std::string_view text);

}  // namespace vocen
