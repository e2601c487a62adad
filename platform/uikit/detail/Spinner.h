#pragma once
// The phone's spinner: twelve spokes, the brightest one stepping round clockwise about twelve
// times a second while it turns. Shared by the activity indicator view and the status bar's
// network activity indicator.

#include "platform/graphics/Color.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui::detail {

inline constexpr double kSpinnerStepsPerSecond = 12;

// Draws the spinner inside `rect` in `color`. A turning spinner shows the step of the clock's
// present time and asks the renderer for a frame at its next step.
void drawSpinner(graphics::GraphicsContext& gc, const Rect& rect, const graphics::Color& color,
                 bool turning);

}  // namespace platform::ui::detail
