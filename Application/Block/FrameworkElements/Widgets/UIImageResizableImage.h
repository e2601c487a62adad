#pragma once
// A stretchable copy of an image: corners kept, middle stretched. Systems before 6 only know
// a left cap width and a top cap height (whole points), so there the right and bottom caps
// follow from them, leaving one stretchable point in the middle.

#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIImage.h"

namespace application::ResizableImage {

// nullptr for a missing image.
platform::ui::UIImagePtr resizableImage(const platform::ui::UIImagePtr& image,
                                        const platform::ui::EdgeInsets& insets);

}  // namespace application::ResizableImage
