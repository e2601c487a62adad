#include "Vocen/Audio/VocenCAX4CCString.h"

#include <cctype>
#include <cstdio>

namespace vocen {

VocenCAX4CCString::VocenCAX4CCString(std::int32_t status) {
    auto bits = static_cast<std::uint32_t>(status);
    char code[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        code[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
        if (!std::isprint(static_cast<unsigned char>(code[i]))) printable = false;
    }
    if (printable) {
        text_ = "'" + std::string(code, 4) + "'";
        return;
    }
    char buffer[16];
    if (status > -200000 && status < 200000) {
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(status));
    } else {
        std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(bits));
    }
    text_ = buffer;
}

}  // namespace vocen
