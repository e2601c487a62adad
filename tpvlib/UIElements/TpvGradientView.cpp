#include "tpvlib/UIElements/TpvGradientView.h"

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
    colors_ = {topColor, bottomColor};
    locations_ = {0.5, 1.0};
    setNeedsDisplay();
}

UIColor TpvGradientView::colorAtY(double y) const {
    double height = bounds().size.height;
    if (height <= 0) return colors_.front();
    double at = y / height;
    if (at <= locations_[0]) return colors_[0];
    if (at >= locations_[1]) return colors_[1];
    double t = (at - locations_[0]) / (locations_[1] - locations_[0]);
    const UIColor& a = colors_[0];
    const UIColor& b = colors_[1];
    return UIColor(a.red() + (b.red() - a.red()) * t, a.green() + (b.green() - a.green()) * t,
                   a.blue() + (b.blue() - a.blue()) * t, a.alpha() + (b.alpha() - a.alpha()) * t);
}

}  // namespace tpvlib
