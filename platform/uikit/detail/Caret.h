#pragma once
// The text inputs' caret, shared by the text field and the text view: a bar two points wide in
// the input's tint (the nearest one above it, the system's blue when there is none) that
// blinks while the input edits. There is one caret, the first responder's: it stands steady
// for a moment each time it moves or an input starts editing, then is hidden and shown by
// turns.

#include "platform/graphics/Color.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

inline constexpr double kCaretWidth = 2;
// How long the caret stands steady after it moves, and how long each of its later hidings and
// showings lasts.
inline constexpr double kCaretBlinkPhase = 0.5;

// The caret moved, or an input started editing: it shows steadily anew from now.
void restartCaretBlink();
// Whether the caret shows at the clock's present time. Asks the renderer for a frame at its
// next change.
bool caretShownNow();

graphics::Color caretColor(const UIView& input);

// Draws the caret of `input` in its colour over `rect` (the caret's own rectangle, in the
// caller's user space) when the blink shows it now.
void drawCaret(graphics::GraphicsContext& gc, const UIView& input, const Rect& rect);

}  // namespace platform::ui::detail
