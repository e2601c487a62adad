#include "Application/Block/FrameworkElements/Widgets/BadgeView.h"

#include <cctype>
#include <cstdint>

#include "platform/uikit/CALayer.h"
#include "tpvlib/UIElements/TpvLabel.h"

using namespace platform::ui;

namespace application {

namespace {

// The whole number a text begins with (after blanks, with an optional sign); 0 when it does
// not begin with one. Large values saturate instead of overflowing.
std::int64_t leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < INT64_MAX / 10) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

BadgeView::BadgeView(const Rect& frame, const UIColor& backgroundColor, const UIFont& font)
    : UIView(frame) {
    setBackgroundColor(backgroundColor);
    layer().setCornerRadius(frame.size.height / 2);
    numberLabel_ = tpvlib::TpvLabel::create(Rect(0, 0, frame.size.width, frame.size.height),
                                            UIColor::whiteColor(), UIColor::clear(), font);
    numberLabel_->setTextAlignment(TextAlignment::Center);
    numberLabel_->setNumberOfLines(1);
}

std::shared_ptr<BadgeView> BadgeView::create(const Rect& frame, const UIColor& backgroundColor,
                                             const UIFont& font) {
    auto badge = std::make_shared<BadgeView>(frame, backgroundColor, font);
    badge->addSubview(badge->numberLabel_);
    return badge;
}

BadgeView::~BadgeView() = default;

void BadgeView::setNumberWithTitle(const std::optional<std::string>& title) {
    const std::string text = title.value_or("");
    numberLabel_->setText(leadingInteger(text) > 99 ? kOverflowText : text);
}

void BadgeView::addShadow() {
    CALayer& l = layer();
    l.setShadowColor(UIColor::white(1.0 / 3.0));
    l.setShadowOpacity(0.9);
    l.setShadowOffset({0, 0});
    l.setShadowRadius(2);
    Rect path = bounds();
    path.origin.x += 1;
    path.origin.y += 1;
    l.setShadowPath(path);
    setClipsToBounds(false);
}

}  // namespace application
