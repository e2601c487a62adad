#include "Application/Block/FrameworkElements/Widgets/UIImageViewLayer.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"

namespace application::UIImageViewLayer {

void setBorderWidth(platform::ui::UIImageView& view, double width) {
    view.layer().setBorderWidth(width);
    view.setNeedsLayout();
}

void setBorderColor(platform::ui::UIImageView& view, const platform::ui::UIColor& color) {
    view.layer().setBorderColor(color);
    view.setNeedsLayout();
}

void setCornerRadius(platform::ui::UIImageView& view, double radius) {
    view.layer().setCornerRadius(radius);
    view.setNeedsLayout();
}

void setMaskToBounds(platform::ui::UIImageView& view, bool masks) {
    view.layer().setMasksToBounds(masks);
    view.setNeedsLayout();
}

}  // namespace application::UIImageViewLayer
