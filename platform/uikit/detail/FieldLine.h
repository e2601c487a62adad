#pragma once
// What a text field shows on its one line, shared by its drawing and its edit menu: the part of
// its text (dots for a password, the placeholder while empty) that reaches across the line, and
// where that part stands. Line breaks in the text show as spaces. A long text is measured only
// as far as it shows: from its start, cut off with "…" at the line's end, or while the field
// edits from its end, which then stands at the line's right edge where the caret is.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class Font;
}

namespace platform::ui {
class UITextField;
}

namespace platform::ui::detail {

// What a secure field shows for each character of its text.
inline constexpr std::string_view kSecureDot = "\u2022";

struct FieldLine {
    Rect line;              // where text is drawn: the text rectangle's width, one line high
    std::string shown;      // the part of the displayed text that is laid out, breaks as spaces
    std::size_t from = 0;   // bytes of the displayed text before it
    bool whole = true;      // it is the whole displayed text
    bool endShown = false;  // wider than the line while editing: its end shows
    double x = 0;           // where it starts, in the field's coordinates
    double width = 0;       // how wide it is (whole points, as measured)
};

FieldLine fieldLine(const UITextField& field);
// Where the insertion point before byte `index` of the displayed text stands, in the field's
// coordinates: within the part shown; an index outside it stands at that part's edge.
double fieldLineX(const FieldLine& line, const graphics::Font& font, std::size_t index);
// The text with its line breaks as spaces, byte for byte ("\r\n" as two).
std::string lineBreaksAsSpaces(std::string_view text);

}  // namespace platform::ui::detail
