#pragma once
// Images of the view layer are the drawing layer's shared, immutable images.

#include "platform/graphics/Image.h"

namespace platform::ui {
using UIImage = graphics::Image;
using UIImagePtr = graphics::ImagePtr;
}  // namespace platform::ui
