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

// Writes the page processes' font configuration, `system` (the configuration file this process
// reads, "" for the default) without the text fonts that draw emoji and with their copies
// (made once per version of a font: later runs find them), and returns its file ("" when the system's is used
// as it is). It reads and writes files only, and may take seconds on a busy machine the first
// time, so it may run on any thread; the environment is left as it is.
std::string writePageFonts(const std::string& system);

// Makes `configuration` (writePageFonts' answer) the font configuration of page processes
// started from now on (the environment they inherit). On the main thread only.
void usePageFonts(const std::string& configuration);

}  // namespace platform::window
