#pragma once
// Fonts of the view layer are the drawing layer's fonts; text sizes come from the drawing
// layer's TextMeasurer, which tests may replace with a deterministic one.

#include "platform/graphics/Font.h"

namespace platform::ui {
using UIFont = graphics::Font;
}  // namespace platform::ui
