#include "tpvlib/UIElements/TpvNumberBadge.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

using platform::ui::Rect;
using platform::ui::UIColor;

TpvNumberBadge::TpvNumberBadge(const Rect& frame, const UIColor& backgroundColor,
                               const platform::ui::UIFont& font)
    : UIView(frame), font_(font) {
    setBackgroundColor(backgroundColor);
    layer().setCornerRadius(4);
}

std::shared_ptr<TpvNumberBadge> TpvNumberBadge::create(const Rect& frame,
                                                       const UIColor& backgroundColor,
                                                       const platform::ui::UIFont& font) {
    auto badge = std::make_shared<TpvNumberBadge>(frame, backgroundColor, font);
    badge->addNumberLabel();
    return badge;
}

void TpvNumberBadge::addNumberLabel() {
    auto label = TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(), font_);
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setNumberOfLines(1);
    addSubview(label);
    numberLabel_ = label;
}

void TpvNumberBadge::setNumberWithTitle(const std::optional<std::string>& title) {
    auto label = numberLabel();
    if (!label) return;
    label->setText(title.value_or(""));
    platform::ui::Size size = TpvCommonUtils::sizeForText(title, label->font());
    Rect f = frame();
    f.size.width = std::max(size.width + 6, 20.0);
    setFrame(f);
    label->setFrame(Rect((f.size.width - size.width) / 2, (f.size.height - size.height) / 2,
                         size.width, size.height));
}

void TpvNumberBadge::addShadow() {
    platform::ui::CALayer& l = layer();
    l.setShadowColor(UIColor::white(1.0 / 3.0));
    l.setShadowOpacity(0.9);
    l.setShadowOffset({0, 0});
    l.setShadowRadius(2);
    Rect path = bounds();
    path.origin.x += 1;
    path.origin.y += 1;
    l.setShadowPath(path);
    l.setMasksToBounds(false);
}

}  // namespace tpvlib
