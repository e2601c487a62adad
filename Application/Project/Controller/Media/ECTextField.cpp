/*
 * Gives shown and edited text the same inset rectangle, so text keeps its place when editing
 * begins.
 */
#include "Application/Project/Controller/Media/ECTextField.h"

namespace application {

using platform::ui::Rect;

namespace {
// Bounds of 100 by 30 at the origin give (10, 5, 80, 20).
Rect inset(const Rect& r) {
    return Rect(r.origin.x + 10, r.origin.y + 5, r.size.width - 20, r.size.height - 10);
}
}  // namespace

Rect ECTextField::textRectForBounds(const Rect& bounds) const { return inset(bounds); }

Rect ECTextField::editingRectForBounds(const Rect& bounds) const { return inset(bounds); }

}  // namespace application
