#include "tpvlib/UIElements/TpvGradientView.h"

#include "platform/uikit/CALayer.h"

namespace tpvlib {

using platform::ui::UIColor;

TpvGradientView::TpvGradientView(const platform::ui::Rect& frame, const UIColor& topColor,
                                 const UIColor& bottomColor)
    : UIView(frame) {
    drawWithTopColor(topColor, bottomColor);
    setBackgroundColor(UIColor::clear());
}

std::shared_ptr<TpvGradientView> TpvGradientView::create(const platform::ui::Rect& frame,
                                                         const UIColor& topColor,
                                                         const UIColor& bottomColor) {
    return std::make_shared<TpvGradientView>(frame, topColor, bottomColor);
}

void TpvGradientView::drawWithTopColor(const UIColor& topColor, const UIColor& bottomColor) {
    platform::ui::CAGradient gradient;
    gradient.colors = {topColor, bottomColor};
    gradient.locations = {0.5, 1.0};
    layer().setGradient(std::move(gradient));
    setNeedsDisplay();
}

const std::vector<UIColor>& TpvGradientView::colors() const { return layer().gradient()->colors; }

const std::vector<double>& TpvGradientView::locations() const {
    return layer().gradient()->locations;
}

}  // namespace tpvlib
