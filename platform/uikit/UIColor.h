#pragma once
// Colours of the view layer are the drawing layer's colours.

#include "platform/graphics/Color.h"

namespace platform::ui {
using UIColor = graphics::Color;
}  // namespace platform::ui
