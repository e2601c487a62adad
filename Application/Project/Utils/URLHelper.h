#pragma once
// URLHelper: form-style percent-encoding of texts for URLs (a space becomes "+") and the
// building and splitting of query strings. Safe on any thread.

#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

namespace application {

class URLHelper {
  public:
    // UTF-8 bytes: letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX"
    // (upper-case hex). An absent text encodes as the empty text.
    static std::string StringEncode(const std::optional<std::string>& text);
    // "+" becomes a space, then escapes are decoded; nullopt when an escape is malformed or the
    // bytes are not UTF-8.
    static std::optional<std::string> StringDecode(const std::string& text);
    // The base, "?" when the base is not empty, then "key=value" pairs (both encoded) of the
    // dictionary in its order, joined with "&". Numbers stand as their decimal text.
    static std::string URLEncode(const std::string& base, const platform::Value& data);
    // The base before the first "?" and the query as a dictionary; without "?" the text and
    // null (no query). A piece without "=" reads as the key with an empty value; a later pair
    // replaces an earlier one of the same key; a piece whose key or value does not decode is
    // left out. An absent text gives the empty base and null.
    static std::pair<std::string, platform::Value> URLDecode(const std::optional<std::string>& url);
};

}  // namespace application
