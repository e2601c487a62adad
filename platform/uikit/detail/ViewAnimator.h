#pragma once
// Internal bookkeeping of view animations shared by UIView and CALayer.

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

// An animatable property of the view changed: inside an animation block the view joins it.
void noteAnimatedChange(UIView* view);
// The view's layer dropped its animations: the view animations moving it end unfinished.
void cancelViewAnimations(UIView* view);
// The view is going away.
void forgetAnimatedView(UIView* view);
// Asks for one layout pass over the visible windows on the main run loop.
void scheduleLayoutPass();

}  // namespace platform::ui::detail
