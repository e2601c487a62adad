#pragma once
// How text that does not fit its width is broken or shortened, and how lines sit horizontally.
// The values are the platform's, so stored or computed modes keep their numbers.

namespace platform::graphics {

enum class LineBreakMode {
    WordWrap = 0,  // break between words; a word longer than the line breaks between characters
    CharWrap = 1,  // break between any two characters
    Clip = 2,      // wrap at words; what does not fit the height is cut off
    HeadTruncation = 3,    // one line, "…" replaces the start
    TailTruncation = 4,    // wrap at words; the last line that fits ends in "…"
    MiddleTruncation = 5,  // one line, "…" replaces the middle
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

}  // namespace platform::graphics
