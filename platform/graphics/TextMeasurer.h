#pragma once
// Measures text for layout: label sizes, sizeThatFits, banner and row heights. Sizes are in
// points (one point is one unit; the screen's scale is applied when drawing).
//
// measure() lays the text out within `constraint` (kUnlimited for no limit) and answers:
//   width  = the widest laid-out line, never more than the constraint width;
//   height = the number of lines times the font's line height, keeping only the whole lines
//            that fit the constraint height (at least one line for non-empty text).
// Empty text measures (0, 0). Both are rounded up to whole points, as the platform's
// measurement did. Word wrap and character wrap break lines at the width; clip and tail
// truncation wrap at words and stop at the height (tail truncation ends the last kept line
// with "…"); head and middle truncation keep one line.
//
// A long text is laid out only as far as it can show: in a limited number of lines, up to a
// little past them; a long text of many paragraphs a few paragraphs at a time (Pango's work for
// one layout of many paragraphs grows with their number times the text's length).
//
// The process-wide measurer is real font metrics (Pango over Cairo) unless a test installs a
// deterministic one with setCurrent() to assert layout rules; setCurrent(nullptr) restores it.
// Measuring is thread-safe.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"

namespace platform::graphics {

class Font;

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;

    virtual Size measure(std::string_view text, const Font& font, Size constraint,
                         LineBreakMode mode) = 0;
    virtual double lineHeight(const Font& font) = 0;

    // One line, no width limit (line breaks in the text are honoured).
    Size measureLine(std::string_view text, const Font& font) {
        return measure(text, font, Size{kUnlimited, kUnlimited}, LineBreakMode::Clip);
    }

    static std::shared_ptr<TextMeasurer> current();
    static void setCurrent(std::shared_ptr<TextMeasurer> measurer);
    // The real measurer, whatever is installed.
    static std::shared_ptr<TextMeasurer> pango();
    // Where bytes [start, end) of the text lie, drawn wrapped (at words unless `mode` says
    // otherwise) in a box `width` wide with the real fonts: one rectangle per line they reach
    // (a line of mixed directions may show them in pieces, one each), relative to the box's
    // top left.
    static std::vector<Rect> rangeRects(std::string_view text, const Font& font, double width,
                                        TextAlignment alignment, std::size_t start,
                                        std::size_t end,
                                        LineBreakMode mode = LineBreakMode::WordWrap);
    // Where the insertion point before byte `index` stands in that box: a zero-wide rectangle
    // one line tall, relative to the box's top left (on the next line at a wrap, on the empty
    // line after a final line break).
    static Rect caretRect(std::string_view text, const Font& font, double width,
                          TextAlignment alignment, std::size_t index);

    // How much text the real fonts have laid out in this process so far: each pass lays out
    // one text (or the part of it that shows) with Pango; bytes are that text's. Laid-out text
    // is kept, so what is measured, drawn again or asked for its caret is not laid out again
    // until it changes.
    struct LayoutWork {
        std::uint64_t passes = 0;
        std::uint64_t bytes = 0;
    };
    static LayoutWork layoutWork();

    // While on, and while an installed measurer is not the real one, drawn text is scaled to
    // that measurer's size for it (its one-line width and its line height), so that a screen laid
    // out by that measurer is drawn filling the boxes it laid out rather than cut short by the
    // real fonts' other widths. Pictures made for people to look at turn it on while they are
    // drawn; pictures that tests read are drawn unscaled. Off by default.
    static void setDrawsToInstalledMeasurer(bool on);
    static bool drawsToInstalledMeasurer();
};

}  // namespace platform::graphics
