#include "Application/Project/Utils/PYMethod.h"

#include "Application/Project/Utils/PinyinTables.h"
#include "platform/foundation/TextEncoding.h"

namespace application {

std::string PYMethod::getPinYin(std::string_view text) {
    std::optional<platform::Bytes> converted = platform::encoding::fromUTF8(text, "GB18030");
    if (!converted || converted->empty()) return std::string();
    const platform::Bytes& b = *converted;
    const std::size_t n = b.size();

    std::string result;
    std::size_t i = 0;
    while (i < n) {
        unsigned lead = b[i];
        if (lead < 0x80 && lead != 0x20 && lead != 0x2A) {
            char c = static_cast<char>(lead);
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            result += c;
            ++i;
            continue;
        }
        // Space, "*" and bytes that cannot begin a two-byte code are dropped; so is a lead
        // byte followed by a byte below 0x41, which is then read on its own.
        if (i + 1 >= n || lead < 0x81 || b[i + 1] < 0x41) {
            ++i;
            continue;
        }
        unsigned trail = b[i + 1];
        if (lead == 0xA2) {
            result +=
                trail < 0xA1 ? std::string(" ") : std::string(pinyin::kSyllables[trail + 245]);
        } else if (lead == 0xA3) {
            result += static_cast<char>(trail - 0x80);
        } else if (lead == 0xB7 && trail == 0xF0) {
            result += 'F';
        } else if (lead == 0xB3 && trail == 0xA4) {
            result += 'C';
        } else {
            std::int32_t entry = 0;
            if (trail <= 0xFE)
                entry = pinyin::kReadings[(lead - 0x81) * pinyin::kTrailCount + (trail - 0x40)];
            if (entry == 0) {
                result += ' ';
            } else {
                result += pinyin::kSyllables[entry][0];
            }
        }
        i += 2;
    }

    // Place names whose first character reads otherwise in them.
    if (n >= 4 && b[0] == 0xD6 && b[1] == 0xD8 && b[2] == 0xC7 && b[3] == 0xEC) {  // 重庆
        result = "C" + (result.empty() ? std::string() : result.substr(1));
    } else if (n >= 4 && b[0] == 0xCE && b[1] == 0xF7 && b[2] == 0xB2 && b[3] == 0xD8) {  // 西藏
        result = "XZ" + (result.size() < 2 ? std::string() : result.substr(2));
    }
    return result;
}

std::optional<std::string> PYMethod::firstCharOfNamePinyin(std::string_view name) {
    std::string pinyin = getPinYin(name);
    if (pinyin.empty()) return std::nullopt;
    return pinyin.substr(0, 1);
}

}  // namespace application
