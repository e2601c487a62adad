#pragma once
// TpvGradientView: a view painted with a two-colour vertical gradient: the top colour over the
// upper half, blending into the bottom colour over the lower half (stops at 0.5 and 1.0). The
// background of the top banner.

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

namespace tpvlib {

class TpvGradientView : public platform::ui::UIView {
  public:
    TpvGradientView(const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
                    const platform::ui::UIColor& bottomColor);
    static std::shared_ptr<TpvGradientView> create(const platform::ui::Rect& frame,
                                                   const platform::ui::UIColor& topColor,
                                                   const platform::ui::UIColor& bottomColor);

    void drawWithTopColor(const platform::ui::UIColor& topColor,
                          const platform::ui::UIColor& bottomColor);

    // The gradient's colours (top first) and their stops.
    const std::vector<platform::ui::UIColor>& colors() const { return colors_; }
    const std::vector<double>& locations() const { return locations_; }
    // The colour painted at height y of the view's bounds.
    platform::ui::UIColor colorAtY(double y) const;

  private:
    std::vector<platform::ui::UIColor> colors_;
    std::vector<double> locations_;
};

}  // namespace tpvlib
