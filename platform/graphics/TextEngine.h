#pragma once
// Internal to the graphics folder: the one place text is laid out with Pango, shared by the
// real TextMeasurer and by GraphicsContext, so that what is measured is what is drawn.

#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"

typedef struct _cairo cairo_t;

namespace platform::graphics {

class Font;
struct TextColorRun;

namespace TextEngine {

Size measure(std::string_view text, const Font& font, Size constraint, LineBreakMode mode);
double lineHeight(const Font& font);
// How far the primary face reaches below the baseline, as a negative number of points.
double descender(const Font& font);
// Draws the text laid out as measure() would within rect.size, lines `lineHeight` apart from
// the rectangle's top, in the current source of `cr`. Returns the size measure() gives.
// Runs colour parts of the text; the rest takes the source.
Size draw(cairo_t* cr, std::string_view text, const Font& font, const Rect& rect,
          LineBreakMode mode, TextAlignment alignment,
          const std::vector<TextColorRun>& colorRuns);
// draw() at the real fonts' own size, whatever TextMeasurer::drawsToInstalledMeasurer() says.
Size drawUnscaled(cairo_t* cr, std::string_view text, const Font& font, const Rect& rect,
                  LineBreakMode mode, TextAlignment alignment,
                  const std::vector<TextColorRun>& colorRuns);

// Where bytes [start, end) of the text lie as draw() places it in a box `width` wide (no
// height limit): one rectangle per line they reach, relative to the box's top left.
std::vector<Rect> rangeRects(std::string_view text, const Font& font, double width,
                             LineBreakMode mode, TextAlignment alignment, std::size_t start,
                             std::size_t end);
// Where the insertion point before byte `index` stands as draw() places the text in a box
// `width` wide (no height limit): a zero-wide rectangle one line tall, relative to the box's
// top left. Empty text has its insertion point where its first line would start.
Rect caretRect(std::string_view text, const Font& font, double width, LineBreakMode mode,
               TextAlignment alignment, std::size_t index);

}  // namespace TextEngine
}  // namespace platform::graphics
