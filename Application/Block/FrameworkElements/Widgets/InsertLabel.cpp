#include "Application/Block/FrameworkElements/Widgets/InsertLabel.h"

using namespace platform::ui;

namespace application {

InsertLabel::InsertLabel(const Rect& frame, const EdgeInsets& insets) : UILabel(frame) {
    insets_ = insets;
}

InsertLabel::InsertLabel(const EdgeInsets& insets) : UILabel() { insets_ = insets; }

Rect InsertLabel::insetRect(const Rect& rect) const {
    return Rect(rect.origin.x + insets_.left, rect.origin.y + insets_.top,
                rect.size.width - insets_.left - insets_.right,
                rect.size.height - insets_.top - insets_.bottom);
}

void InsertLabel::drawTextInRect(const Rect& rect) { UILabel::drawTextInRect(insetRect(rect)); }

}  // namespace application
