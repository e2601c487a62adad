#include "Application/Block/FrameworkElements/Widgets/PlainTabButton.h"

#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using namespace platform::ui;

namespace application {

PlainTabButton::PlainTabButton(const Rect& frame, bool needLeftBorder, const std::string& title,
                               std::weak_ptr<const void> parent, SelectionAction selectionAction,
                               int buttonIndex)
    : UIView(frame),
      needLeftBorder_(needLeftBorder),
      buttonIndex_(buttonIndex),
      parent_(std::move(parent)),
      selectinAction_(std::move(selectionAction)) {
    hasParent_ = !parent_.expired();
    UIFont font = UIFont::systemFont(14);
    titleLabel_ = tpvlib::TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(), font);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setLineBreakMode(LineBreakMode::TailTruncation);
    titleLabel_->setText(title);
    Size fit = tpvlib::TpvCommonUtils::sizeForText(
        title, font, Size{frame.size.width - 10, frame.size.height - 5}, LineBreakMode::WordWrap);
    if (fit.height > frame.size.height - 5) fit.height = frame.size.height - 5;
    titleLabel_->setFrame(Rect(0, 0, fit.width, fit.height));
    titleLabel_->setCenter(Point{frame.size.width / 2, frame.size.height / 2});
}

std::shared_ptr<PlainTabButton> PlainTabButton::create(const Rect& frame, bool needLeftBorder,
                                                       const std::string& title,
                                                       std::weak_ptr<const void> parent,
                                                       SelectionAction selectionAction,
                                                       int buttonIndex) {
    auto tab = std::make_shared<PlainTabButton>(frame, needLeftBorder, title, std::move(parent),
                                                std::move(selectionAction), buttonIndex);
    tab->addSubview(tab->titleLabel_);
    return tab;
}

PlainTabButton::~PlainTabButton() = default;

void PlainTabButton::select() {
    selected_ = true;
    titleLabel_->setTextColor(UIColor::whiteColor());
    changeBackgroundColor();
    setNeedsDisplay();
}

void PlainTabButton::deselect() {
    selected_ = false;
    titleLabel_->setTextColor(UIColor::fromHex(kSelectedColor));
    changeBackgroundColor();
    setNeedsDisplay();
}

void PlainTabButton::changeBackgroundColor() {
    setBackgroundColor(selected_ ? UIColor::fromHex(kSelectedColor) : UIColor::whiteColor());
}

void PlainTabButton::touchesEnded(const UITouchList&, const UIEvent&) {
    if (!hasParent_ || !selectinAction_ || !parent_.lock()) return;
    selectinAction_(platform::Value(buttonIndex_));
}

}  // namespace application
