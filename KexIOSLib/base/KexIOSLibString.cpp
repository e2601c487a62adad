#include "KexIOSLib/base/KexIOSLibString.h"

#include "KexIOSLib/base/KexIOSLibFormatters.h"
#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Strings.h"
#include "platform/security/Digest.h"
#include "platform/security/UUID.h"

namespace KexIOSLib {

std::string UUID() { return platform::strings::toLowerASCII(platform::UUID::randomString()); }

std::string stringFromInt(int value) { return std::to_string(value); }

std::string MD5String(std::string_view text) { return platform::Digest::md5Hex(text); }

bool isNumber(std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string formattedNumberString(std::string_view text) {
    // The longest leading part of the shape [sign] digits [. digits] [e [sign] digits].
    std::size_t i = 0;
    auto digitsFrom = [&](std::size_t at) {
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t end = digitsFrom(i);
    bool any = end > i;
    if (end < text.size() && text[end] == '.') {
        std::size_t f = digitsFrom(end + 1);
        any = any || f > end + 1;
        end = f;
    }
    if (any && end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        std::size_t ed = digitsFrom(e);
        if (ed > e) end = ed;
    }
    auto number = any ? platform::DecimalNumber::fromString(text.substr(0, end)) : std::nullopt;
    return round2NumberFormatter().format(number ? *number : platform::DecimalNumber::notANumber());
}

std::string encodedURLString(std::string_view text) {
    // What a URL may never hold is escaped anyway; these delimiters of a URL's parts as well.
    constexpr std::string_view kDelimiters = "!*'();:@&=+$,/?%#[]";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (kDelimiters.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += platform::strings::percentEscape(std::string_view(&c, 1));
        }
    }
    return out;
}

std::optional<std::string> UTF8String(const platform::Bytes& data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::strings::isValidUTF8(text)) return std::nullopt;
    return std::string(text);
}

}  // namespace KexIOSLib
