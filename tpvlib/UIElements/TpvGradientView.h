#pragma once
// TpvGradientView: a view painted with a two-colour vertical gradient: the top colour over the
// upper half, blending into the bottom colour over the lower half (stops at 0.5 and 1.0). The
// background of the top banner. The gradient is the view's layer's (CALayer::gradient), so the
// screen paints it at whatever size the view has, also while its frame animates.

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
    const std::vector<platform::ui::UIColor>& colors() const;
    const std::vector<double>& locations() const;
};

}  // namespace tpvlib
