#pragma once
// Internal to the desktop window: the fonts web pages are drawn with.
//
// The web engine draws a character with the first font of the page's list that has a glyph for
// it, and only looks further (to the colour emoji font) for characters that font lacks. The
// desktop's text fonts (DejaVu Sans) carry black line drawings of many emoji, so a page's 😀
// came out as an outline while the screens' own text (whose layout prefers the colour font for
// characters shown as emoji by default) draws it in colour. The page process is therefore given
// its own font configuration: the system's, with each text font that has glyphs for such
// characters replaced by a copy whose character map leaves them out. Every other character is
// drawn by the same glyphs as before.

#include <string>

namespace platform::window {

// Whether the character is shown as an emoji by default (Unicode's Emoji_Presentation).
bool isEmojiPresentation(char32_t c);

// Writes the font file `source` (a single TrueType or OpenType font) to `target` with the
// emoji-by-default characters left out of its character map; false when it cannot.
bool writeFontWithoutEmoji(const std::string& source, const std::string& target);

// Makes the font configuration of page processes started from now on (the environment they
// inherit) and returns the configuration file ("" when the system's is used as it is).
std::string preparePageFonts();

}  // namespace platform::window
