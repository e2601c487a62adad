#include "tpvlib/Controllers/TpvBarItemButton.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

using namespace platform::ui;

namespace {
constexpr double kTitleFontSize = 13;
constexpr double kTitlePadding = 20;
constexpr double kEdgeInset = 10;
}  // namespace

TpvBarItemButton::TpvBarItemButton(const Rect& frame) : UIButton(frame) {}

std::shared_ptr<TpvBarItemButton> TpvBarItemButton::initBackStyleButtonWithFrame(
    const Rect& frame) {
    auto button = std::make_shared<TpvBarItemButton>(frame);
    button->forBackStyle_ = true;
    button->setShowsTouchWhenHighlighted(false);
    button->setImage(imageNamed("but_back.png"), UIControlStateNormal);
    // The picture sits towards the left of a wider touch area.
    button->setImageEdgeInsets({10, 10, 10, 25});
    return button;
}

std::shared_ptr<TpvBarItemButton> TpvBarItemButton::initRightButtonWithFrame(
    const Rect& frame, const std::optional<std::string>& title, std::weak_ptr<const void> target,
    Action action) {
    auto button = std::make_shared<TpvBarItemButton>(frame);
    button->onRight_ = true;
    button->setBasicPropertiesWithTitle(title, std::move(target), std::move(action));
    return button;
}

std::shared_ptr<TpvBarItemButton> TpvBarItemButton::initLeftButtonWithFrame(
    const Rect& frame, const std::optional<std::string>& title, std::weak_ptr<const void> target,
    Action action) {
    auto button = std::make_shared<TpvBarItemButton>(frame);
    button->onRight_ = false;
    button->setBasicPropertiesWithTitle(title, std::move(target), std::move(action));
    return button;
}

void TpvBarItemButton::setBasicPropertiesWithTitle(const std::optional<std::string>& title,
                                                   std::weak_ptr<const void> target,
                                                   Action action) {
    forBackStyle_ = false;
    setShowsTouchWhenHighlighted(true);
    title_ = title;
    if (action) addTarget(std::move(target), std::move(action), UIControlEventTouchUpInside);

    const UIFont font = TpvCommonUtils::boldFontWithSize(kTitleFontSize);
    auto label = titleLabel();
    label->setFont(font);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    setTitleColor(UIColor::black(), UIControlStateNormal);
    setTitleColor(UIColor(0.5, 0.5, 0.5, 1), UIControlStateHighlighted);

    Rect f = frame();
    const double textWidth = title ? TpvCommonUtils::sizeForText(title, font).width : 0;
    setFrame(Rect(0, 0, textWidth + kTitlePadding, f.size.height));
    setTitle(title, UIControlStateNormal);
    setTitleEdgeInsets(onRight_ ? EdgeInsets{0, kEdgeInset, 0, 0}
                                : EdgeInsets{0, 0, 0, kEdgeInset});
}

}  // namespace tpvlib
