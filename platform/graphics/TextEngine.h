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

// A block of a longer text wrapped at words in a box `width` wide (no height limit), as
// WrappedText lays a text out a block at a time. Each is laid out once and kept with the other
// recent layouts, so drawing it, placing its caret and finding a point in it reuse that layout.
// Lines of the block (at least one, also for empty text).
int lineCount(std::string_view text, const Font& font, double width, TextAlignment alignment);
// Draws the lines [first, end) of the block in the current source of `cr`, line i with its
// top at origin.y + i × the font's line height.
void drawLines(cairo_t* cr, std::string_view text, const Font& font, double width,
               TextAlignment alignment, Point origin, int first, int end);
// The byte index of the character drawn at `point` (relative to the block's top left): on the
// line under it, the last character that starts at or left of it (the line's first when the
// point is left of the line, its last when right of it).
std::size_t indexAt(std::string_view text, const Font& font, double width, TextAlignment alignment,
                    Point point);
// How wide the text would be on one line, estimated from the font's advances of single
// characters without laying it out: for guessing the height of text not laid out yet.
double estimatedWidth(std::string_view text, const Font& font);

}  // namespace TextEngine
}  // namespace platform::graphics
