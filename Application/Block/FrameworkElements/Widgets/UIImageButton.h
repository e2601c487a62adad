#pragma once
// UIImageButton: a button built in one call from a title, an icon, two stretchable background
// pictures (normal and pressed), a font, colours, insets and a corner style. The title turns
// white while the button is pressed.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"

namespace application {

class UIImageButton : public platform::ui::UIButton {
  public:
    // Corner radius by rounded type; any other type keeps the radius the button had.
    static constexpr int kSquare = 0;
    static constexpr int kRounded = 1;
    static constexpr double kRoundedRadius = 6;

    using UIButton::UIButton;

    // initImageButtonWithFrame:target:action:...: the action runs on touch-up-inside while the
    // target lives.
    static std::shared_ptr<UIImageButton> create(
        const platform::ui::Rect& frame, std::weak_ptr<const void> target,
        platform::ui::UIControl::Action action, const std::string& title,
        platform::ui::UIImagePtr image, const std::string& backImgName,
        const std::string& selBackImgName, const platform::ui::UIFont& titleFont,
        const platform::ui::UIColor& titleColor, const platform::ui::UIColor& titleShadowColor,
        int roundedType, const platform::ui::EdgeInsets& imageEdgeInsert,
        const platform::ui::EdgeInsets& titleEdgeInsert);

    void setButtonPropertiesWithFrame(const platform::ui::Rect& frame, const std::string& title,
                                      platform::ui::UIImagePtr image,
                                      const std::string& backImgName,
                                      const std::string& selBackImgName,
                                      const platform::ui::UIColor& titleColor,
                                      const platform::ui::UIColor& titleShadowColor,
                                      const platform::ui::EdgeInsets& imageEdgeInsert,
                                      const platform::ui::EdgeInsets& titleEdgeInsert);

    // The named picture made stretchable with a left cap of 4 and a top cap of 10 points;
    // nullptr when there is no such picture.
    static platform::ui::UIImagePtr stretchableBackground(const std::string& name);
};

}  // namespace application
