#include "platform/xml/HtmlEntities.h"

#include <libxml/HTMLparser.h>

#include "platform/foundation/Strings.h"

namespace platform {

namespace {

bool isCharacter(unsigned long cp) {
    return cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The code point of the reference body between "&" and ";", or 0 when it names nothing.
unsigned long resolve(std::string_view body) {
    if (body.size() >= 2 && body[0] == '#') {
        bool hex = body[1] == 'x' || body[1] == 'X';
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return 0;
        unsigned long cp = 0;
        for (char c : digits) {
            int v;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else
                return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        return isCharacter(cp) ? cp : 0;
    }
    if (body.empty() || body.size() > 32) return 0;
    if (body == "apos") return '\'';  // XML's, missing from HTML 4's list
    std::string name(body);
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    return entity ? entity->value : 0;
}

}  // namespace

std::string HtmlEntities::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            std::size_t semicolon = text.find(';', i + 1);
            if (semicolon != std::string::npos && semicolon - i <= 34) {
                unsigned long cp = resolve(text.substr(i + 1, semicolon - i - 1));
                if (cp != 0) {
                    platform::strings::appendUTF8(out, cp);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

}  // namespace platform
