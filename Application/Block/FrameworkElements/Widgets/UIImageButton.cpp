#include "Application/Block/FrameworkElements/Widgets/UIImageButton.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"

using namespace platform::ui;

namespace application {

namespace {
constexpr double kLeftCap = 4;
constexpr double kTopCap = 10;
}  // namespace

UIImagePtr UIImageButton::stretchableBackground(const std::string& name) {
    UIImagePtr image = imageNamed(name);
    if (!image) return nullptr;
    // The platform's caps: the column after the left cap and the row under the top cap stretch.
    Size size = image->size();
    EdgeInsets caps;
    caps.left = kLeftCap;
    caps.top = kTopCap;
    caps.right = std::max(0.0, size.width - kLeftCap - 1);
    caps.bottom = std::max(0.0, size.height - kTopCap - 1);
    return image->withCapInsets(caps);
}

std::shared_ptr<UIImageButton> UIImageButton::create(
    const Rect& frame, std::weak_ptr<const void> target, UIControl::Action action,
    const std::string& title, UIImagePtr image, const std::string& backImgName,
    const std::string& selBackImgName, const UIFont& titleFont, const UIColor& titleColor,
    const UIColor& titleShadowColor, int roundedType, const EdgeInsets& imageEdgeInsert,
    const EdgeInsets& titleEdgeInsert) {
    auto button = std::make_shared<UIImageButton>();
    button->setButtonPropertiesWithFrame(frame, title, std::move(image), backImgName,
                                         selBackImgName, titleColor, titleShadowColor,
                                         imageEdgeInsert, titleEdgeInsert);
    button->titleLabel()->setFont(titleFont);
    if (action)
        button->addTarget(std::move(target), std::move(action), UIControlEventTouchUpInside);
    if (roundedType == kSquare) {
        button->layer().setCornerRadius(0);
    } else if (roundedType == kRounded) {
        button->layer().setCornerRadius(kRoundedRadius);
    }
    return button;
}

void UIImageButton::setButtonPropertiesWithFrame(
    const Rect& frame, const std::string& title, UIImagePtr image, const std::string& backImgName,
    const std::string& selBackImgName, const UIColor& titleColor, const UIColor& titleShadowColor,
    const EdgeInsets& imageEdgeInsert, const EdgeInsets& titleEdgeInsert) {
    setFrame(frame);
    setBackgroundImage(stretchableBackground(backImgName), UIControlStateNormal);
    setBackgroundImage(stretchableBackground(selBackImgName), UIControlStateHighlighted);
    setTitle(title, UIControlStateNormal);
    setTitleColor(titleColor, UIControlStateNormal);
    setTitleShadowColor(titleShadowColor, UIControlStateNormal);
    setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    setTitleEdgeInsets(titleEdgeInsert);
    if (image) {
        setImage(std::move(image), UIControlStateNormal);
        setImageEdgeInsets(imageEdgeInsert);
    }
}

}  // namespace application
