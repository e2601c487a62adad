#pragma once
// StringsFile: the platform's ".strings" tables (Localizable.strings in each language folder):
//
//     /* comment */
//     "key" = "value";      // comment
//     plainKey = "value with \"quotes\", \\, \n, \t and \U4E2D";
//     "keyOnly";            // the value is the key itself
//
// Files are UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark; UTF-16
// without one is recognised by its zero bytes. A later entry for the same key wins.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

using StringsTable = std::unordered_map<std::string, std::string>;

class StringsFile {
  public:
    // nullopt and a reason with the line number when the text is not a strings table.
    static std::optional<StringsTable> parse(std::string_view bytes, std::string* error = nullptr);
    static std::optional<StringsTable> readFile(const std::string& path,
                                                std::string* error = nullptr);
};

}  // namespace platform
