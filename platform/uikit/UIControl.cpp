#include "platform/uikit/UIControl.h"

#include <algorithm>

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/Target.h"

namespace platform::ui {

void UIControl::addTarget(std::weak_ptr<const void> target, Action action, unsigned events) {
    bool hasTarget = !detail::isNullTarget(target);
    if (action && events) {
        actions_.push_back(Entry{std::move(target), hasTarget, std::move(action), events});
    }
}

void UIControl::addAction(Action action, unsigned events) {
    if (action && events) actions_.push_back(Entry{{}, false, std::move(action), events});
}

void UIControl::removeTarget(const std::weak_ptr<const void>& target, unsigned events) {
    bool all = detail::isNullTarget(target);
    for (auto& e : actions_) {
        bool same = all || (e.hasTarget && !e.target.owner_before(target) &&
                            !target.owner_before(e.target));
        if (same) e.events &= ~events;
    }
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [](const Entry& e) { return e.events == 0; }),
                   actions_.end());
}

unsigned UIControl::allControlEvents() const {
    unsigned all = 0;
    for (auto& e : actions_) all |= e.events;
    return all;
}

std::size_t UIControl::actionCount(unsigned events) const {
    return std::size_t(std::count_if(actions_.begin(), actions_.end(),
                                     [&](const Entry& e) { return (e.events & events) != 0; }));
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    auto self = weak_from_this().lock();  // an action may drop the control
    auto entries = actions_;
    for (auto& e : entries) {
        if (!(e.events & events)) continue;
        if (e.hasTarget && e.target.expired()) continue;
        auto keep = e.target.lock();
        e.action(*this);
    }
}

void UIControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    stateDidChange();
}

void UIControl::setSelected(bool selected) {
    selected_ = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

bool UIControl::inside(UITouch& touch) const {
    Point p = touch.locationInView(this);
    Rect area = bounds().insetBy(-kTouchSlop, -kTouchSlop);
    return area.contains(p);
}

void UIControl::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    if (touches.empty() || !enabled_) return;
    auto self = weak_from_this().lock();
    UITouch& touch = *touches.front();
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(touch, event);
    setHighlighted(true);
    unsigned events = UIControlEventTouchDown;
    if (touch.tapCount() > 1) events |= UIControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void UIControl::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    if (touches.empty() || !enabled_) return;
    auto self = weak_from_this().lock();
    UITouch& touch = *touches.front();
    bool wasInside = touchInside_;
    touchInside_ = inside(touch);
    if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
    setHighlighted(touchInside_);
    unsigned events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (wasInside && !touchInside_) events |= UIControlEventTouchDragExit;
    if (!wasInside && touchInside_) events |= UIControlEventTouchDragEnter;
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (touches.empty() || !enabled_) return;
    auto self = weak_from_this().lock();
    UITouch& touch = *touches.front();
    touchInside_ = inside(touch);
    if (tracking_) endTrackingWithTouch(touch, event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside
                                             : UIControlEventTouchUpOutside);
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchList&, const UIEvent& event) {
    auto self = weak_from_this().lock();
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

}  // namespace platform::ui
