#pragma once
// Internal bookkeeping of view animations shared by UIView and CALayer.

#include <optional>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

// An animatable property of the view is about to change: inside an animation block the view
// joins it, and the animation keeps the values the view had before.
void noteAnimatedChange(UIView* view);

// A view's values from before an animation: the screen shows them while the animation waits
// out its delay and moves from them to the view's own values over its duration (see
// detail/Presentation.h, applyViewAnimations).
struct PresentedState {
    Point center;
    Rect bounds;
    AffineTransform transform;
    double alpha = 1;
    std::optional<UIColor> background;
    // The view's own values when it joined; once the block has run, the properties it changed
    // (kChanged... bits). A later animation takes over the properties it changes: they move
    // from where the screen showed them to the view's values, whatever runs before it.
    Point modelCenter;
    Rect modelBounds;
    AffineTransform modelTransform;
    double modelAlpha = 1;
    std::optional<UIColor> modelBackground;
    unsigned changed = ~0u;
};
inline constexpr unsigned kChangedCenter = 1, kChangedBounds = 2, kChangedTransform = 4,
                          kChangedAlpha = 8, kChangedBackground = 16;
// The view's layer dropped its animations: the view animations moving it end unfinished.
void cancelViewAnimations(UIView* view);
// The view is going away.
void forgetAnimatedView(UIView* view);
// Asks for one layout pass over the visible windows on the main run loop.
void scheduleLayoutPass();

}  // namespace platform::ui::detail
