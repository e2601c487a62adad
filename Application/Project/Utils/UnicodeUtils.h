#pragma once
// UnicodeUtils: the pinyin first letter of one character, and a hexadecimal dump of a text's
// UTF-16 codes. Stateless; any thread.

#include <string>
#include <string_view>

namespace application {

class UnicodeUtils {
  public:
    // For a CJK code 0x4E00..0x9FA6 the lower-case first letter of its reading (0 when it has
    // none); an ASCII letter itself; "$" for anything else.
    static char pinyinFirstLetter(char16_t code);
    // Every UTF-16 code of the text as lower-case hexadecimal without leading zeros, joined
    // ("中a" gives "4e2d61").
    static std::string Chinese_To_Hex(std::string_view text);
};

}  // namespace application
