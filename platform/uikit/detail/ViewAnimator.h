#pragma once
// Internal bookkeeping of view animations shared by UIView and CALayer.

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

// An animatable property of the view is about to change: inside an animation block the view
// joins it, and the animation keeps the values the view had before.
void noteAnimatedChange(UIView* view);

// What the screen shows of a view while an animation that moves it waits out its delay: the
// values from before the animation (its end values are the view's own from the start, as on
// the phone, where the delayed animation holds its start values on screen until it begins).
struct PresentedState {
    Point center;
    Rect bounds;
    AffineTransform transform;
    double alpha = 1;
};
// Null when the view shows its own values.
const PresentedState* presentedState(const UIView* view);
// The view's layer dropped its animations: the view animations moving it end unfinished.
void cancelViewAnimations(UIView* view);
// The view is going away.
void forgetAnimatedView(UIView* view);
// Asks for one layout pass over the visible windows on the main run loop.
void scheduleLayoutPass();

}  // namespace platform::ui::detail
