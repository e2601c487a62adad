#pragma once
// The thin bars a scroll view shows along its right and bottom edges while it is dragged or
// decelerating (each where its content may scroll and its flag allows), held a moment after
// and then faded; flashScrollIndicators shows them briefly.

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {
class UIScrollView;
}

namespace platform::ui::detail {

inline constexpr double kScrollIndicatorFade = 0.3;
inline constexpr double kScrollIndicatorFlash = 0.6;

// The view scrolled by a finger (a move, a release, a deceleration's end): the bars show now.
void noteScrollIndicators(const UIScrollView& view);
void forgetScrollIndicators(const UIScrollView& view);
// Draws the bars in the view's bounds coordinates (after its subviews).
void drawScrollIndicators(const UIScrollView& view, graphics::GraphicsContext& gc);

}  // namespace platform::ui::detail
