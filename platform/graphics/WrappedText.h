#pragma once
// WrappedText: a text wrapped at words in a box of a given width, as a text view shows it, laid
// out a block at a time, so that a text of a megabyte costs no more to show than the part of it
// that shows. Only the blocks asked for are laid out (those in view, the caret's); the others
// stand in with a height estimated from the font's advances of single characters until they
// are. A text of up to kWholeBytes is laid out whole at once.
//
// A block is a run of whole paragraphs of up to a few kilobytes; a longer paragraph is cut into
// blocks at a place a line may break, each wrapped on its own (so a line of such a paragraph
// may end early at a cut). Line breaks between blocks belong to neither. Lines lie a line
// height apart from the top; an empty text, and an empty paragraph, take one line.
//
// A change of the text splits anew only what it changed: the blocks before it and after it keep
// their lines (and guesses) while the font, the width and the alignment stay the same, so an
// edit lays out only the blocks it touched.
// Positions are byte offsets of the UTF-8 text; y runs from the top of the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"

namespace platform::graphics {

class GraphicsContext;

class WrappedText {
  public:
    // Texts up to this size are laid out whole whenever they change.
    static constexpr std::size_t kWholeBytes = 16 * 1024;

    // The text and how it is wrapped. Nothing is laid out again when none of them changed.
    void set(std::string_view text, const Font& font, double width, TextAlignment alignment);

    const std::string& text() const { return text_; }
    double lineHeight() const { return lineHeight_; }
    // The height of all lines, estimated where blocks are not laid out yet.
    double height() const;
    // Whether every block is laid out (the height is exact).
    bool isLaidOut() const;

    // Lays out the blocks that meet the rows [top, bottom). Answers where what stood at row
    // `keep` stands now (blocks above it may have turned out taller or shorter than guessed):
    // a view that keeps what it shows in place moves its offset by the difference.
    double layOut(double top, double bottom, double keep);
    // Lays out the block of the insertion point before `index` and the blocks above it up to
    // `above` points, so that the view scrolled to it shows laid-out lines.
    void layOutBefore(std::size_t index, double above);

    // The insertion point before byte `index`: a zero-wide rectangle one line tall (at a wrap on
    // the next line, after a final line break on the empty line below). Lays its block out.
    Rect caretRect(std::size_t index);
    // Where bytes [start, end) lie on the lines between rows top and bottom: one rectangle per
    // line they reach there.
    std::vector<Rect> rangeRects(std::size_t start, std::size_t end, double top, double bottom);
    // The byte offset of the character drawn at `point`: on the line under it, the last
    // character that starts at or left of it. Lays the block there out.
    std::size_t indexAt(Point point);
    // Draws the lines that meet rows [top, bottom) in the context's fill colour, the text's top
    // left at `origin`, laying out what is not laid out yet.
    void draw(GraphicsContext& gc, Point origin, double top, double bottom);

  private:
    struct Block {
        std::size_t start = 0;
        std::size_t length = 0;
        int lines = -1;     // laid out: its lines; -1 until then
        double guess = -1;  // its lines as estimated; -1 until estimated
        double height(double lineHeight) const { return (lines >= 0 ? lines : guess) * lineHeight; }
    };

    // Splits the text into blocks, keeping those of `old` (the blocks of the text before, which
    // was `oldSize` bytes long) that the change left alone: it changed neither the first
    // `prefix` bytes nor the last `suffix`.
    void split(const std::vector<Block>& old, std::size_t prefix, std::size_t suffix,
               std::size_t oldSize);
    void carryOver(const std::vector<Block>& old, std::size_t prefix);
    std::string_view blockText(const Block& block) const {
        return std::string_view(text_).substr(block.start, block.length);
    }
    double estimate(std::string_view text) const;
    void layOutBlock(Block& block);
    // The block holding byte `index` (an index between blocks goes with the block before).
    std::size_t blockOf(std::size_t index) const;
    double topOf(std::size_t block) const;

    std::string text_;
    Font font_;
    double width_ = -1;
    TextAlignment alignment_ = TextAlignment::Left;
    double lineHeight_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace platform::graphics
