#pragma once
// ECGradientButton: a button that paints its own background in one of ten colour types, a
// darker variant while it is pressed (only the plain highlighted state counts as pressed), with
// optional rounded corners (rounding 1: radius 4, 2: radius 9), an image and insets. With the
// border shown (hideBorder false) painting also sets the layer's border colour of the type.
//
// A touch that begins or moves redraws at once; one that ends or is cancelled redraws at once
// and again 0.2 s later, on the main run loop. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/uikit/UIButton.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace application {

class ECGradientButton : public platform::ui::UIButton {
  public:
    struct Colors {
        platform::ui::UIColor start;
        platform::ui::UIColor end;
        std::optional<platform::ui::UIColor> border;  // none: the border colour is left alone
    };

    // initWithFrame:target:action:colorType:title:image:titleColor:titleShadowColor:titleFont:
    // roundedType:imageEdgeInsert:titleEdgeInsert:[hideBorder:]. The shadow colour is not used.
    static std::shared_ptr<ECGradientButton> create(
        const platform::ui::Rect& frame, std::weak_ptr<const void> target, Action action,
        int colorType, const std::string& title, platform::ui::UIImagePtr image,
        std::optional<platform::ui::UIColor> titleColor,
        std::optional<platform::ui::UIColor> titleShadowColor,
        const platform::graphics::Font& titleFont, int roundedType,
        platform::graphics::EdgeInsets imageEdgeInsert,
        platform::graphics::EdgeInsets titleEdgeInsert, std::optional<bool> hideBorder = {});

    ECGradientButton() = default;

    int colorType() const { return colorType_; }
    bool hideBorder() const { return hideBorder_; }
    void setHideBorder(bool hide) { hideBorder_ = hide; }

    // The colours of a type, pressed or not.
    static Colors colorsFor(int colorType, bool pressed);
    // Those of the button's type in its current state.
    Colors currentColors() const;

    void changeToColor(int colorType);
    void hesitateUpdate();
    void drawRect(const platform::ui::Rect& rect) override;
    static void drawLinearGradient(platform::graphics::GraphicsContext& context,
                                   const platform::ui::Rect& rect,
                                   const platform::ui::UIColor& startColor,
                                   const platform::ui::UIColor& endColor);
    static void drawGlossAndGradient(platform::graphics::GraphicsContext& context,
                                     const platform::ui::Rect& rect,
                                     const platform::ui::UIColor& startColor,
                                     const platform::ui::UIColor& endColor);

    void touchesBegan(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesMoved(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesCancelled(const platform::ui::UITouchList& touches,
                          const platform::ui::UIEvent& event) override;

  private:
    void redrawLater();

    int colorType_ = 0;
    bool hideBorder_ = true;
};

}  // namespace application
