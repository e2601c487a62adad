#include "Application/Block/FrameworkElements/Widgets/UnderlinedButton.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UILabel.h"

using namespace platform::ui;

namespace application {

std::shared_ptr<UnderlinedButton> UnderlinedButton::create(const Rect& frame) {
    auto button = std::make_shared<UnderlinedButton>();
    button->setFrame(frame);
    return button;
}

namespace {
double underlineY(UILabel& label) {
    Rect f = label.frame();
    return f.origin.y + f.size.height + label.font().descender() + 3;
}
}  // namespace

Point UnderlinedButton::underlineStart() {
    auto label = titleLabel();
    if (!label) return {};
    return Point{label->frame().origin.x, underlineY(*label)};
}

Point UnderlinedButton::underlineEnd() {
    auto label = titleLabel();
    if (!label) return {};
    return Point{label->frame().maxX(), underlineY(*label)};
}

void UnderlinedButton::drawRect(const Rect& rect) {
    UIButton::drawRect(rect);
    auto* gc = platform::graphics::GraphicsContext::current();
    auto label = titleLabel();
    if (!gc || !label) return;
    layoutIfNeeded();
    gc->saveState();
    gc->setStrokeColor(currentTitleColor().value_or(label->textColor()));
    gc->setLineWidth(1);
    gc->strokeLine(underlineStart(), underlineEnd());
    gc->restoreState();
}

}  // namespace application
