/*
 * Answers where a touch lies in a view and which touches of an event belong to a view. Locations
 * are stored in window coordinates and converted at each call, so the answer follows a view that
 * has moved since the touch was updated.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace platform::ui {

namespace {
Point fromWindow(const UITouch& t, Point p, const UIView* view) {
    if (!view) return p;
    auto w = t.window();
    return view->convertPointFromView(p, w.get());
}
}  // namespace

Point UITouch::locationInView(const UIView* view) const {
    return fromWindow(*this, location_, view);
}

Point UITouch::previousLocationInView(const UIView* view) const {
    return fromWindow(*this, previous_, view);
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (auto& weak : recognizers_) {
        if (auto r = weak.lock()) out.push_back(std::move(r));
    }
    return out;
}

UITouchList UIEvent::touchesForView(const UIView* view) const {
    UITouchList out;
    for (auto& t : touches_) {
        auto v = t->view();
        // Touches that began in a subview count too; one whose view is gone is left out.
        if (v && (v.get() == view || v->isDescendantOfView(view))) out.push_back(t);
    }
    return out;
}

}  // namespace platform::ui
