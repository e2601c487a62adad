#pragma once
// PYMethod: the pinyin initials of a text, to sort and index member names ("张三" -> "ZS").
// Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace application {

class PYMethod {
  public:
    // The initials: the text in GB18030, walked byte by byte. ASCII other than space and "*"
    // is kept (letters in upper case); a Chinese character gives the first letter of its
    // reading (a space when it has none); full-width ASCII its half-width letter; a numeral of
    // the number-form row its decimal value. "重庆..." and "西藏..." read CQ... and XZ....
    static std::string getPinYin(std::string_view text);
    // The first character of getPinYin; nullopt when that is empty.
    static std::optional<std::string> firstCharOfNamePinyin(std::string_view name);
};

}  // namespace application
