#pragma once
// Where screens lie on the screen, by the system the device profile names (UIStyle decides):
// from system 7 on a screen's view starts as large as the screen, the window's root and a
// presented screen fill it whether or not the status bar shows, and a navigation bar at the
// screen's top edge stands below the status bar, which lies over the screen. Below 7 they start
// below a shown status bar (the application frame).

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

// The frame a screen's view is made with, and that a presented screen is given.
Rect screenViewFrame();

// How far the status bar lies over the top edge of `container` (a container controller's
// view), which a navigation bar at that edge stands below: 0 unless screens lie under the
// status bar and it shows. A view on no window yet counts as lying at the screen's top edge
// (it is laid out again when it joins one).
double statusBarOverlap(const UIView& container);

// The status bar was shown or hidden: the navigation bars at the screen's top edge move
// below it, or up to the edge, with the screens under them.
void statusBarVisibilityChanged();

}  // namespace platform::ui::detail
