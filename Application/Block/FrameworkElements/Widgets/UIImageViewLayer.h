#pragma once
// Layer setters for any image view: each sets that property of the view's layer and marks the
// view for layout.

#include "platform/uikit/UIColor.h"

namespace platform::ui {
class UIImageView;
}

namespace application::UIImageViewLayer {

void setBorderWidth(platform::ui::UIImageView& view, double width);
void setBorderColor(platform::ui::UIImageView& view, const platform::ui::UIColor& color);
void setCornerRadius(platform::ui::UIImageView& view, double radius);
void setMaskToBounds(platform::ui::UIImageView& view, bool masks);

}  // namespace application::UIImageViewLayer
