#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Target.h"

namespace platform::ui {

namespace {

Point centroid(const UITouchList& touches) {
    if (touches.empty()) return {};
    Point sum;
    for (auto& t : touches) {
        sum.x += t->windowLocation().x;
        sum.y += t->windowLocation().y;
    }
    return {sum.x / touches.size(), sum.y / touches.size()};
}

double distanceBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool isActive(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::Began || s == UIGestureRecognizerState::Changed;
}

bool isEnd(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::Ended || s == UIGestureRecognizerState::Cancelled ||
           s == UIGestureRecognizerState::Failed;
}

}  // namespace

UIGestureRecognizer::UIGestureRecognizer(std::weak_ptr<const void> target, Action action) {
    addTarget(std::move(target), std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() { stopTimer(); }

void UIGestureRecognizer::addTarget(std::weak_ptr<const void> target, Action action) {
    bool hasTarget = !detail::isNullTarget(target);
    if (action) targets_.push_back(Target{std::move(target), hasTarget, std::move(action)});
}

void UIGestureRecognizer::addAction(Action action) {
    if (action) targets_.push_back(Target{{}, false, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const std::weak_ptr<const void>& target) {
    bool all = detail::isNullTarget(target);
    auto same = [&](const Target& t) {
        if (all) return true;
        return t.hasTarget && !t.target.owner_before(target) && !target.owner_before(t.target);
    };
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), same), targets_.end());
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        if (isActive(state_)) {
            setState(UIGestureRecognizerState::Cancelled);
        } else if (state_ == UIGestureRecognizerState::Possible && (pending_ || timer_)) {
            setState(UIGestureRecognizerState::Failed);
        }
    }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<UIGestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    requiredToFail_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

Point UIGestureRecognizer::locationInView(const UIView* view) const {
    Point p = centroid(touches_);
    if (!view || touches_.empty()) return p;
    auto w = touches_.front()->window();
    return view->convertPointFromView(p, w.get());
}

Point UIGestureRecognizer::locationOfTouch(std::size_t index, const UIView* view) const {
    if (index >= touches_.size()) return {};
    return touches_[index]->locationInView(view);
}

double UIGestureRecognizer::movedDistance() const {
    return distanceBetween(centroid(touches_), start_);
}

void UIGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent&) {
    touches_ = touches;
    start_ = centroid(touches);
}
void UIGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent&) {
    touches_ = touches;
}
void UIGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent&) {
    touches_ = touches;
}
void UIGestureRecognizer::touchesCancelled(const UITouchList& touches, const UIEvent&) {
    touches_ = touches;
}

void UIGestureRecognizer::reset() {
    stopTimer();
    pending_.reset();
    touches_.clear();  // a finished gesture keeps no touches of its sequence
    state_ = UIGestureRecognizerState::Possible;
}

bool UIGestureRecognizer::canRecognizeWith(UIGestureRecognizer& other) {
    if (auto d = delegate()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) {
            return true;
        }
    }
    if (auto d = other.delegate()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this)) {
            return true;
        }
    }
    return false;
}

void UIGestureRecognizer::sequenceEnded() {
    inSequence_ = false;
    if (isEnd(state_)) reset();
}

void UIGestureRecognizer::fireActions() {
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.hasTarget && t.target.expired()) continue;
        auto keep = t.target.lock();
        t.action(*this);
    }
}

void UIGestureRecognizer::setState(UIGestureRecognizerState next) {
    auto self = weak_from_this().lock();  // the actions may drop the last reference
    using S = UIGestureRecognizerState;
    if ((next == S::Began || next == S::Ended) && state_ == S::Possible) {
        for (auto& weak : requiredToFail_) {
            auto other = weak.lock();
            if (!other || !other->enabled_ || other->state_ == S::Failed) continue;
            if (other->state_ == S::Possible) {
                pending_ = next;  // decided when the other one fails or recognises
                return;
            }
            setState(S::Failed);
            return;
        }
        pending_.reset();
        if (auto v = view(); v && !v->gestureRecognizerShouldBegin(*this)) {
            setState(S::Failed);
            return;
        }
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            setState(S::Failed);
            return;
        }
        stopTimer();
        state_ = next;
        for (auto& weak : participants_) {
            auto other = weak.lock();
            if (!other || other.get() == this) continue;
            if ((other->state_ == S::Possible) && !canRecognizeWith(*other)) {
                other->setState(S::Failed);
            }
        }
        fireActions();
        auto dependents = dependents_;
        for (auto& weak : dependents) {
            if (auto d = weak.lock()) d->dependencyResolved(false);
        }
    } else if (next == S::Changed || next == S::Ended) {
        if (!isActive(state_)) return;
        state_ = next;
        fireActions();
    } else if (next == S::Cancelled) {
        if (isActive(state_)) {
            state_ = S::Cancelled;
            fireActions();
        } else if (state_ == S::Possible) {
            setState(S::Failed);
            return;
        }
    } else if (next == S::Failed) {
        if (state_ != S::Possible) return;
        state_ = S::Failed;
        pending_.reset();
        stopTimer();
        auto dependents = dependents_;
        for (auto& weak : dependents) {
            if (auto d = weak.lock()) d->dependencyResolved(true);
        }
    }
    if (!inSequence_ && isEnd(state_)) reset();
}

void UIGestureRecognizer::dependencyResolved(bool failed) {
    if (!pending_) return;
    if (!failed) {
        pending_.reset();
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    for (auto& weak : requiredToFail_) {
        auto other = weak.lock();
        if (other && other->enabled_ && other->state_ == UIGestureRecognizerState::Possible) {
            return;  // still waiting for another one
        }
    }
    auto next = *pending_;
    pending_.reset();
    setState(next);
}

void UIGestureRecognizer::startTimer(double seconds, std::function<void()> fire) {
    stopTimer();
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    timer_ = Timer::scheduled(seconds, false, [weak, fire = std::move(fire)](Timer&) {
        auto self = weak.lock();
        if (!self) return;
        self->timer_.reset();
        fire();
    });
}

void UIGestureRecognizer::stopTimer() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

// --- Tap ---

void UITapGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    stopTimer();  // the next tap of a multi-tap arrived in time
}

void UITapGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (state() == UIGestureRecognizerState::Possible && movedDistance() > kAllowableMovement) {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (state() != UIGestureRecognizerState::Possible || isWaitingForFailure()) return;
    if (static_cast<int>(touches.size()) < touchesRequired_) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (movedDistance() > kAllowableMovement) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    int count = touches.empty() ? 0 : touches.front()->tapCount();
    if (count >= taps_) {
        setState(UIGestureRecognizerState::Ended);
    } else {
        startTimer(kMultiTapInterval, [this] { setState(UIGestureRecognizerState::Failed); });
    }
}

void UITapGestureRecognizer::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::Failed);
}

// --- Long press ---

void UILongPressGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (static_cast<int>(touches.size()) < touchesRequired_) return;
    startTimer(minimum_, [this] {
        if (state() == UIGestureRecognizerState::Possible) {
            setState(UIGestureRecognizerState::Began);
        }
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (state() == UIGestureRecognizerState::Possible) {
        if (movedDistance() > allowable_) setState(UIGestureRecognizerState::Failed);
    } else if (isActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (isActive(state())) {
        setState(UIGestureRecognizerState::Ended);
    } else {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchList& touches,
                                                    const UIEvent& event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::Cancelled);
}

// --- Swipe ---

bool UISwipeGestureRecognizer::check(bool final) {
    if (state() != UIGestureRecognizerState::Possible || isWaitingForFailure()) return false;
    Point now = centroid(touches_);
    double dx = now.x - start_.x, dy = now.y - start_.y;
    unsigned dir = 0;
    double along = 0, across = 0;
    if (std::fabs(dx) >= std::fabs(dy)) {
        dir =
            dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft;
        along = std::fabs(dx);
        across = std::fabs(dy);
    } else {
        dir = dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp;
        along = std::fabs(dy);
        across = std::fabs(dx);
    }
    bool enoughTouches = static_cast<int>(touches_.size()) >= touchesRequired_;
    if (enoughTouches && (dir & direction_) && along >= kMinimumDistance && across <= along / 2) {
        setState(UIGestureRecognizerState::Ended);
        return true;
    }
    if (final) setState(UIGestureRecognizerState::Failed);
    return false;
}

void UISwipeGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    check(false);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    check(true);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::Failed);
}

// --- Pan ---

Point UIPanGestureRecognizer::translationInView(const UIView*) const {
    return {last_.x - origin_.x, last_.y - origin_.y};
}

void UIPanGestureRecognizer::setTranslation(Point translation, const UIView*) {
    origin_ = {last_.x - translation.x, last_.y - translation.y};
}

Point UIPanGestureRecognizer::velocityInView(const UIView*) const {
    double dt = lastTime_ - previousTime_;
    if (dt <= 0) return {};
    return {(last_.x - previous_.x) / dt, (last_.y - previous_.y) / dt};
}

void UIPanGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    origin_ = last_ = previous_ = centroid(touches);
    lastTime_ = previousTime_ = event.timestamp();
}

void UIPanGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    previous_ = last_;
    previousTime_ = lastTime_;
    last_ = centroid(touches);
    lastTime_ = event.timestamp();
    if (state() == UIGestureRecognizerState::Possible) {
        if (touches.size() >= minTouches_ && touches.size() <= maxTouches_ &&
            distanceBetween(last_, origin_) >= kHysteresis) {
            setState(UIGestureRecognizerState::Began);
        }
    } else if (isActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (isActive(state())) {
        setState(UIGestureRecognizerState::Ended);
    } else {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::Cancelled);
}

void UIPanGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    origin_ = last_ = previous_ = {};
}

// --- Pinch ---

double UIPinchGestureRecognizer::distance() const {
    if (touches_.size() < 2) return 0;
    return distanceBetween(touches_[0]->windowLocation(), touches_[1]->windowLocation());
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    initial_ = distance();
    scale_ = 1;
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    if (initial_ <= 0) return;
    double previous = scale_;
    scale_ = distance() / initial_;
    velocity_ = scale_ - previous;
    if (state() == UIGestureRecognizerState::Possible) {
        if (std::fabs(scale_ - 1) > 0.05) setState(UIGestureRecognizerState::Began);
    } else if (isActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (isActive(state())) {
        setState(UIGestureRecognizerState::Ended);
    } else {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::Cancelled);
}

void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    initial_ = 0;
    scale_ = 1;
    velocity_ = 0;
}

}  // namespace platform::ui
