/*
 * Builds and paints a button whose look depends on a colour type and on whether it is pressed. The
 * factory sets up title, image, corners and type; each paint then looks up that type's colours for
 * the current state and fills the bounds with them through a clipped gradient. Both gradient ends
 * get the same colour, so the result is a flat fill. Nothing caches the pressed look: touch
 * handlers let the base class run first and then request a repaint, which reads the state afresh.
 */
#include "Application/Project/Controller/Media/ECGradientButton.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

// Hue, saturation and brightness, each 0 to 1, as an opaque RGB colour.
UIColor hsb(double h, double s, double b) {
    // Without saturation the hue has no effect, so the grey types leave here whatever hue they
    // pass.
    if (s <= 0) return UIColor(b, b, b, 1);
    // The fraction of the hue picks one of six sectors, so 1.0 wraps to 0. fmod keeps the sign,
    // hence the correction below: -0.25 gives -1.5, then 4.5.
    double sector = std::fmod(h, 1.0) * 6.0;
    if (sector < 0) sector += 6.0;
    const int i = static_cast<int>(std::floor(sector));
    const double f = sector - i;
    // Type 8 unpressed (0.6, 0.66, 0.48) has sector 3.6, so i = 3 and f = 0.6; p is about 0.163
    // and q about 0.290, and case 3 returns the blue (0.163, 0.290, 0.48).
    const double p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
    // A tiny negative sector can round to exactly 6.0 once 6 is added; the modulo sends it back to
    // sector 0.
    switch (i % 6) {
        case 0: return UIColor(b, t, p, 1);
        case 1: return UIColor(q, b, p, 1);
        case 2: return UIColor(p, b, t, 1);
        case 3: return UIColor(p, q, b, 1);
        case 4: return UIColor(t, p, b, 1);
        default: return UIColor(b, p, q, 1);
    }
}

}  // namespace

std::shared_ptr<ECGradientButton> ECGradientButton::create(
    const Rect& frame, std::weak_ptr<const void> target, Action action, int colorType,
    const std::string& title, platform::ui::UIImagePtr image, std::optional<UIColor> titleColor,
    std::optional<UIColor>, const platform::graphics::Font& titleFont, int roundedType,
    platform::graphics::EdgeInsets imageEdgeInsert, platform::graphics::EdgeInsets titleEdgeInsert,
    std::optional<bool> hideBorder) {
    auto button = std::make_shared<ECGradientButton>();
    button->setFrame(frame);
    button->colorType_ = colorType;
    // Without an action no target is registered at all.
    if (action)
        button->addTarget(std::move(target), std::move(action),
                          platform::ui::UIControlEventTouchUpInside);
    button->setBackgroundColor(UIColor::clear());
    button->setTitle(title, platform::ui::UIControlStateNormal);
    button->titleLabel()->setFont(titleFont);
    if (titleColor) button->titleLabel()->setTextColor(*titleColor);
    button->setTitleColor(titleColor, platform::ui::UIControlStateNormal);
    // The title insets count only when there is an image; for a text-only button both inset
    // arguments are ignored.
    if (image) {
        button->setTitleEdgeInsets(titleEdgeInsert);
        button->setImage(std::move(image), platform::ui::UIControlStateNormal);
        button->setImageEdgeInsets(imageEdgeInsert);
    }
    button->hideBorder_ = true;
    button->layer().setBorderWidth(0);
    button->layer().setMasksToBounds(false);
    // Any other rounding value leaves the layer's corner radius untouched.
    if (roundedType == 2) button->layer().setCornerRadius(9.0);
    else if (roundedType == 1) button->layer().setCornerRadius(4.0);
    // An absent argument keeps the hidden default set above.
    if (hideBorder) button->hideBorder_ = *hideBorder;
    return button;
}

ECGradientButton::Colors ECGradientButton::colorsFor(int type, bool pressed) {
    auto same = [](UIColor c, std::optional<UIColor> border) { return Colors{c, c, border}; };
    // Pressing changes only the brightness, to 0.8 of the normal value (type 2: 0.87 to 0.696),
    // except in type 4, which drops by 0.2. Type 1 and the default ignore it.
    switch (type) {
        case 1: return same(UIColor::clear(), UIColor::clear());
        case 2: return same(hsb(0.0, 0.74, pressed ? 0.696 : 0.87), UIColor::fromRGB8(205, 50, 6));
        case 4: return same(hsb(1.0, 0.0, pressed ? 0.542 : 0.742), UIColor::white(1.0 / 3.0));
        case 5: return same(hsb(0.667, 0.0, pressed ? 0.5848 : 0.731), UIColor::fromRGB8(186, 186, 186));
        case 6: return same(hsb(0.0, 0.0, pressed ? 0.8 : 1.0), UIColor::fromRGB8(186, 186, 186));
        case 7: return same(hsb(0.0, 0.0, pressed ? 0.632 : 0.79), UIColor::fromRGB8(213, 213, 213));
        case 8: return same(hsb(0.6, 0.66, pressed ? 0.384 : 0.48), UIColor::fromRGB8(16, 78, 139));
        case 9: return same(hsb(0.0, 0.0, pressed ? 0.008 : 0.01), UIColor::fromRGB8(116, 116, 116));
        // Same fill as type 6; only the border grey differs.
        case 10: return same(hsb(0.0, 0.0, pressed ? 0.8 : 1.0), UIColor::fromRGB8(214, 214, 214));
        default: return same(UIColor::whiteColor(), std::nullopt);  // 3 and any other value
    }
}

ECGradientButton::Colors ECGradientButton::currentColors() const {
    // Only the plain highlighted state is "pressed"; selected and highlighted is not.
    return colorsFor(colorType_, state() == platform::ui::UIControlStateHighlighted);
}

void ECGradientButton::changeToColor(int type) {
    colorType_ = type;
    setNeedsDisplay();
}

void ECGradientButton::hesitateUpdate() { setNeedsDisplay(); }

void ECGradientButton::drawRect(const Rect&) {
    const Colors colors = currentColors();
    // A type without a border colour keeps whatever the layer had, for example from the type
    // before changeToColor.
    if (!hideBorder_ && colors.border) layer().setBorderColor(*colors.border);
    auto* gc = platform::graphics::GraphicsContext::current();
    if (!gc) return;
    // Uses the full bounds, not the dirty rectangle passed in, so a partial repaint yields the
    // same picture.
    drawGlossAndGradient(*gc, bounds(), colors.start, colors.end);
}

void ECGradientButton::drawLinearGradient(platform::graphics::GraphicsContext& context,
                                          const Rect& rect, const UIColor& startColor,
                                          const UIColor& endColor) {
    // The saved state confines the clip to this fill; without the restore, later drawing in the
    // same context would stay clipped.
    context.saveState();
    context.clipToRect(rect);
    // Both end points share the middle x, so the gradient runs straight down, from (50, 0) to (50,
    // 40) in a 100 by 40 rectangle.
    const double midX = rect.origin.x + rect.size.width / 2;
    context.drawLinearGradient({startColor, endColor}, {0.0, 1.0},
                               platform::graphics::Point{midX, rect.origin.y},
                               platform::graphics::Point{midX, rect.origin.y + rect.size.height});
    context.restoreState();
}

void ECGradientButton::drawGlossAndGradient(platform::graphics::GraphicsContext& context,
                                            const Rect& rect, const UIColor& startColor,
                                            const UIColor& endColor) {
    // Adds no gloss; the fill is the linear gradient alone.
    drawLinearGradient(context, rect, startColor, endColor);
}

void ECGradientButton::redrawLater() {
    // Needs a button owned by a shared_ptr, as create returns. The weak capture keeps the pending
    // timer from prolonging the button's life; if it is gone by then, the callback does nothing.
    std::weak_ptr<ECGradientButton> weak =
        std::static_pointer_cast<ECGradientButton>(shared_from_this());
    platform::Timer::scheduled(0.2, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->hesitateUpdate();
    });
}

void ECGradientButton::touchesBegan(const platform::ui::UITouchList& touches,
                                    const platform::ui::UIEvent& event) {
    UIButton::touchesBegan(touches, event);
    setNeedsDisplay();
}

void ECGradientButton::touchesMoved(const platform::ui::UITouchList& touches,
                                    const platform::ui::UIEvent& event) {
    UIButton::touchesMoved(touches, event);
    setNeedsDisplay();
}

void ECGradientButton::touchesEnded(const platform::ui::UITouchList& touches,
                                    const platform::ui::UIEvent& event) {
    UIButton::touchesEnded(touches, event);
    setNeedsDisplay();
    // Repaints once more with whatever state the button holds after the delay. Quick taps each
    // start their own timer, which costs only extra repaints.
    redrawLater();
}

void ECGradientButton::touchesCancelled(const platform::ui::UITouchList& touches,
                                        const platform::ui::UIEvent& event) {
    UIButton::touchesCancelled(touches, event);
    setNeedsDisplay();
    redrawLater();
}

}  // namespace application
