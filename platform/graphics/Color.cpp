#include "platform/graphics/Color.h"

#include <cmath>

namespace platform::graphics {

Color Color::fromRGB8(int r, int g, int b, double alpha) {
    return Color(r / 255.0, g / 255.0, b / 255.0, alpha);
}

Color Color::fromHex(std::uint32_t rgb) {
    return fromRGB8(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                    static_cast<int>(rgb & 0xff));
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Color> Color::parseHex(std::string_view text) {
    std::string_view s = trimmed(text);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == '#') {
        s.remove_prefix(1);
    }
    if (s.size() != 6 && s.size() != 3) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    if (s.size() == 3) {
        std::uint32_t r = (value >> 8) & 0xf, g = (value >> 4) & 0xf, b = value & 0xf;
        value = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    return fromHex(value);
}

Color Color::fromHex(std::string_view text) { return parseHex(text).value_or(black()); }

Color Color::pattern(std::shared_ptr<const Image> image) {
    Color c;
    c.alpha_ = image ? 1.0 : 0.0;
    c.pattern_ = std::move(image);
    return c;
}

Color Color::withAlpha(double alpha) const {
    Color c = *this;
    c.alpha_ = clamp(alpha);
    return c;
}

std::uint32_t Color::argb8() const {
    auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
    return q(alpha_) << 24 | q(red_) << 16 | q(green_) << 8 | q(blue_);
}

}  // namespace platform::graphics
