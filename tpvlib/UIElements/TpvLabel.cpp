#include "tpvlib/UIElements/TpvLabel.h"

#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

using platform::ui::UIColor;

TpvLabel::TpvLabel(const platform::ui::Rect& frame, const UIColor& textColor,
                   const UIColor& shadowColor)
    : UILabel(frame), noShadow_(shadowColor == UIColor::clear()) {
    setTextColor(textColor);
    setShadowColor(shadowColor);
    setShadowOffset({0, 1});
    setBackgroundColor(UIColor::clear());
    if (TpvCommonUtils::currentOSVersion() < 7.0f) setHighlightedTextColor(UIColor::whiteColor());
}

std::shared_ptr<TpvLabel> TpvLabel::create(const platform::ui::Rect& frame,
                                           const UIColor& textColor, const UIColor& shadowColor) {
    return std::make_shared<TpvLabel>(frame, textColor, shadowColor);
}

std::shared_ptr<TpvLabel> TpvLabel::create(const platform::ui::Rect& frame,
                                           const UIColor& textColor, const UIColor& shadowColor,
                                           const platform::ui::UIFont& font) {
    auto label = create(frame, textColor, shadowColor);
    label->setFont(font);
    return label;
}

}  // namespace tpvlib
