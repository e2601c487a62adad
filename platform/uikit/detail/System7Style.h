#pragma once
// System 7's face of the standard controls: flat bars whose background reaches up under the
// status bar where a bar meets it, bar items as tinted text without a bezel, translucent bars
// that let what is under them show even through a picture. What it does not draw its own way
// it draws as the older face does.

#include "platform/uikit/detail/OlderStyle.h"

namespace platform::ui::detail {

class System7Style : public OlderStyle {
  public:
    void drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect& rect,
                           bool appDrawn) const override;
    double navigationBarReach(const UINavigationBar& bar) const override;
    void drawBarButton(GraphicsContext& gc, BarButton& button, const Rect& rect) const override;
    std::optional<graphics::Font> barButtonFont(UIBarButtonItemStyle style) const override;
    std::optional<graphics::Color> barButtonTitleColour(const BarButton& button) const override;
    // A tint colours a button's title (an item's tint its button's title, not a bezel).
    bool tintColoursTitles() const override;
    void drawButtonOverlay(GraphicsContext& gc, UIButton& button) const override;

  protected:
    // Light content is see-through with white text (over a bar that reaches under it, the
    // bar's face); the other styles stay black and opaque.
    bool statusBarIsSeeThrough(UIStatusBarStyle style) const override;
};

}  // namespace platform::ui::detail
