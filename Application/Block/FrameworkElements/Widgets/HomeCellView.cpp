#include "Application/Block/FrameworkElements/Widgets/HomeCellView.h"

#include "Application/Block/FrameworkElements/Widgets/InsertLabel.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"

using namespace platform::ui;

namespace application {

std::shared_ptr<HomeCellView> HomeCellView::create(
    const Rect& frame, std::weak_ptr<const void> target, Action action,
    const std::string& backColor, const Rect& logoFrame, const std::string& logoImg,
    const Rect& labelFrame, const EdgeInsets& labelEdge, const std::string& labelText,
    const std::string& labelColor) {
    auto tile = std::make_shared<HomeCellView>(frame);
    tile->setBackgroundColor(UIColor::fromHex(backColor));
    tile->hasTarget_ = !target.expired();
    tile->target_ = std::move(target);
    tile->action_ = std::move(action);

    tile->logo_ = std::make_shared<UIImageView>(logoFrame);
    tile->logo_->setAccessibilityIdentifier(logoImg);
    tile->logo_->setImage(imageNamed(logoImg));
    tile->addSubview(tile->logo_);

    tile->label_ = std::make_shared<InsertLabel>(labelFrame, labelEdge);
    tile->label_->setText(labelText);
    tile->label_->setTextColor(UIColor::fromHex(labelColor));
    tile->label_->setFont(UIFont::systemFont(15));
    tile->label_->setBackgroundColor(UIColor::clear());
    tile->addSubview(tile->label_);
    return tile;
}

void HomeCellView::touchesEnded(const UITouchList&, const UIEvent&) {
    if (!hasTarget_ || !action_) return;
    if (target_.lock()) action_();
}

}  // namespace application
