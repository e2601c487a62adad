/*
 * Draws a banner tile and runs a stored action when a touch on it ends. One create makes a bare
 * coloured view; the other stores a target and an action, then adds the picture and the label bar.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingView.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

CircleMarketingView::CircleMarketingView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::fromHex("0x747ae8"));
}

// bottomLabel stays null on a tile made this way, so check it before setting a text.
std::shared_ptr<CircleMarketingView> CircleMarketingView::create(const Rect& frame) {
    return std::make_shared<CircleMarketingView>(frame);
}

std::shared_ptr<CircleMarketingView> CircleMarketingView::create(const Rect& frame,
                                                                 std::weak_ptr<const void> target,
                                                                 std::function<void()> action) {
    auto tile = create(frame);
    tile->target = std::move(target);
    tile->action = std::move(action);
    tile->hasTarget_ = true;
    // Subviews added later are drawn on top, so the background must go in before the bar.
    tile->addBG();
    tile->addBottomView();
    return tile;
}

void CircleMarketingView::addBG() {
    auto background = std::make_shared<UIImageView>(imageNamed("circleMarketing_bg.jpg"));
    background->setFrame(bounds());
    addSubview(background);
}

void CircleMarketingView::addBottomView() {
    auto bar = std::make_shared<UIImageView>(imageNamed("information_circleMarketing_bottom_bg"));
    // The bar takes the lowest 32 points: in a 100-point tile it starts at y = 68.
    bar->setFrame(Rect(0, frame().size.height - 32, 146, 32));
    bottomLabel = UILabel::create(bar->bounds());
    bottomLabel->setTextColor(UIColor::whiteColor());
    bottomLabel->setFont(UIFont::systemFont(17));
    bottomLabel->setBackgroundColor(UIColor::clear());
    bottomLabel->setTextAlignment(TextAlignment::Center);
    bar->addSubview(bottomLabel);
    addSubview(bar);
}

void CircleMarketingView::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIView::touchesEnded(touches, event);
    // The target is held weakly and is just a sign of life: once it is gone the action is skipped.
    if (hasTarget_ && action && !target.expired()) action();
}

}  // namespace application
