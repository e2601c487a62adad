#include "Application/Project/Utils/UnicodeUtils.h"

#include <cstdio>

#include "Application/Project/Utils/PinyinTables.h"
#include "platform/foundation/Strings.h"

namespace application {

char UnicodeUtils::pinyinFirstLetter(char16_t code) {
    if (code >= pinyin::kFirstLetterStart &&
        code < pinyin::kFirstLetterStart + pinyin::kFirstLetterCount)
        return static_cast<char>(pinyin::kFirstLetters[code - pinyin::kFirstLetterStart]);
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
        return static_cast<char>(code);
    return '$';
}

std::string UnicodeUtils::Chinese_To_Hex(std::string_view text) {
    std::string out;
    for (char16_t unit : platform::strings::toUTF16(text)) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

}  // namespace application
