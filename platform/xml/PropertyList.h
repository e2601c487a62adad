#pragma once
// PropertyList: the platform's XML property lists, read into and written from Value:
//   dict <-> Dictionary (key order kept), array <-> Array, string <-> String,
//   integer <-> Integer (64-bit), real <-> Double, true/false <-> Bool,
//   date (ISO 8601, UTC, whole seconds, years 1 to 9999) <-> Date, data (Base64) <-> Bytes.
// Null and absent Values have no property-list form; writing them is an error, as is text
// that XML cannot carry (invalid UTF-8, control characters).
// Files are written atomically: a reader sees the old list or the new one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

class PropertyList {
  public:
    static std::optional<Value> parse(std::string_view xml, std::string* error = nullptr);
    static std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);

    static std::optional<std::string> serialize(const Value& value, std::string* error = nullptr);
    static bool writeFile(const std::string& path, const Value& value,
                          std::string* error = nullptr);

    // The date forms used inside property lists ("2013-12-08T01:41:07Z"): four-digit years,
    // so only dates from year 1 to year 9999 (UTC) have one; others, and dates that are not
    // finite, give nullopt.
    static std::optional<std::string> formatDate(Date date);
    static std::optional<Date> parseDate(std::string_view text);
};

}  // namespace platform
