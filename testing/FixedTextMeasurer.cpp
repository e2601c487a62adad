#include "testing/FixedTextMeasurer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/graphics/Font.h"

namespace testing {

using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Size;

namespace {

struct Glyph {
    double width;
    bool space;
    bool newline;
};

std::vector<Glyph> glyphs(std::string_view text, double size) {
    std::vector<Glyph> out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        out.push_back({c < 0x80 ? size / 2 : size, c == ' ', c == '\n'});
        i += std::min(length, text.size() - i);
    }
    return out;
}

}  // namespace

double FixedTextMeasurer::lineHeight(const Font& font) { return font.pointSize() * 1.25; }

Size FixedTextMeasurer::measure(std::string_view text, const Font& font, Size constraint,
                                LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    double limit = constraint.width;
    bool oneLine = mode == LineBreakMode::HeadTruncation || mode == LineBreakMode::MiddleTruncation;
    std::vector<double> lines;
    double current = 0;
    double sinceBreak = 0;  // width of the word being laid out
    bool hasBreak = false;  // a space on this line to break after
    for (const Glyph& g : glyphs(text, font.pointSize())) {
        if (g.newline) {
            lines.push_back(current);
            current = sinceBreak = 0;
            hasBreak = false;
            continue;
        }
        if (!oneLine && current + g.width > limit && current > 0 && !g.space) {
            if (mode != LineBreakMode::CharWrap && hasBreak) {
                // Move the current word to the next line.
                lines.push_back(current - sinceBreak);
                current = sinceBreak;
            } else {
                lines.push_back(current);
                current = sinceBreak = 0;
            }
            hasBreak = false;
        }
        current += g.width;
        if (g.space) {
            hasBreak = true;
            sinceBreak = 0;
        } else {
            sinceBreak += g.width;
        }
    }
    lines.push_back(current);
    double line = lineHeight(font);
    std::size_t maxLines = SIZE_MAX;
    if (constraint.height < 1e6) {
        maxLines = std::max<std::size_t>(1, static_cast<std::size_t>(constraint.height / line));
    }
    std::size_t kept = std::min(lines.size(), maxLines);
    double widest = 0;
    for (std::size_t i = 0; i < kept; ++i) widest = std::max(widest, lines[i]);
    return {std::ceil(std::min(widest, limit)), std::ceil(kept * line)};
}

}  // namespace testing
