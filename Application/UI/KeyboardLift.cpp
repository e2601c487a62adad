#include "Application/UI/KeyboardLift.h"

#include "platform/uikit/UIView.h"

namespace application {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::UIView;

void KeyboardLift::lift(const std::shared_ptr<UIView>& view, double duration) {
    if (from_ || !view) return;
    const Point origin = view->frame().origin;
    from_ = origin;
    const double distance = distance_;
    UIView::animateWithDuration(duration, [view, origin, distance] {
        Rect f = view->frame();
        f.origin.y = origin.y - distance;
        view->setFrame(f);
    });
}

void KeyboardLift::restore(const std::shared_ptr<UIView>& view, double duration) {
    if (!from_ || !view) return;
    const Point origin = *from_;
    from_.reset();
    UIView::animateWithDuration(duration, [view, origin] {
        Rect f = view->frame();
        f.origin = origin;
        view->setFrame(f);
    });
}

}  // namespace application
