#pragma once
// Views painted one colour, and the pixel drawn under a point, for tests of what views draw.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

namespace platform_test {

// The pixel under a point (in points) of an image drawn at its scale.
inline platform::graphics::Rgba8 at(const platform::graphics::ImagePtr& image, double x, double y) {
    double s = image->scale();
    return image->pixel(static_cast<int>(x * s), static_cast<int>(y * s));
}

// A view of the given frame filled with one colour.
inline std::shared_ptr<platform::ui::UIView> box(const platform::ui::Rect& frame,
                                                 const platform::ui::UIColor& color) {
    auto v = platform::ui::UIView::create(frame);
    v->setBackgroundColor(color);
    return v;
}

}  // namespace platform_test
