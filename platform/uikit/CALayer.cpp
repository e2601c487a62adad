#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui {

double CACurrentMediaTime() { return Clock::now(); }

double CAAnimation::activeDuration() const {
    if (std::isinf(repeatCount_) || repeatCount_ >= 1e30) return -1;
    double repeats = repeatCount_ > 1 ? repeatCount_ : 1;
    return duration_ * repeats * (autoreverses_ ? 2 : 1);
}

struct CALayer::Running {
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    std::shared_ptr<Timer> startTimer;
    std::shared_ptr<Timer> endTimer;
    bool done = false;
};

CALayer::CALayer() = default;
CALayer::CALayer(UIView* view) : view_(view) {}

CALayer::~CALayer() {
    for (auto& r : animations_) {
        if (r->startTimer) r->startTimer->invalidate();
        if (r->endTimer) r->endTimer->invalidate();
    }
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
}

Rect CALayer::frame() const {
    if (view_) return view_->frame();
    Rect b = ownBounds_;
    return Rect(ownPosition_.x - anchorPoint_.x * b.size.width,
                ownPosition_.y - anchorPoint_.y * b.size.height, b.size.width, b.size.height);
}

void CALayer::setFrame(const Rect& frame) {
    if (view_) {
        view_->setFrame(frame);
        return;
    }
    Rect f = frame.standardized();
    ownBounds_.size = f.size;
    ownPosition_ = {f.origin.x + anchorPoint_.x * f.size.width,
                    f.origin.y + anchorPoint_.y * f.size.height};
}

Rect CALayer::bounds() const { return view_ ? view_->bounds() : ownBounds_; }

void CALayer::setBounds(const Rect& bounds) {
    if (view_) {
        view_->setBounds(bounds);
    } else {
        ownBounds_ = bounds;
    }
}

Point CALayer::position() const { return view_ ? view_->center() : ownPosition_; }

void CALayer::setPosition(const Point& position) {
    if (view_) {
        view_->setCenter(position);
    } else {
        ownPosition_ = position;
    }
}

double CALayer::opacity() const { return view_ ? view_->alpha() : ownOpacity_; }

void CALayer::setOpacity(double opacity) {
    if (view_) {
        view_->setAlpha(opacity);
    } else {
        ownOpacity_ = opacity;
    }
}

bool CALayer::isHidden() const { return view_ ? view_->isHidden() : ownHidden_; }

void CALayer::setHidden(bool hidden) {
    if (view_) {
        view_->setHidden(hidden);
    } else {
        ownHidden_ = hidden;
    }
}

bool CALayer::masksToBounds() const { return view_ ? view_->clipsToBounds() : ownMasksToBounds_; }

void CALayer::setMasksToBounds(bool masks) {
    if (view_) {
        view_->setClipsToBounds(masks);
    } else {
        ownMasksToBounds_ = masks;
    }
}

AffineTransform CALayer::affineTransform() const {
    return view_ ? view_->transform() : ownTransform_;
}

void CALayer::setAffineTransform(const AffineTransform& t) {
    if (view_) {
        view_->setTransform(t);
    } else {
        ownTransform_ = t;
    }
}

const std::optional<UIColor>& CALayer::backgroundColor() const {
    return view_ ? view_->backgroundColor() : ownBackground_;
}

void CALayer::setBackgroundColor(std::optional<UIColor> c) {
    if (view_) {
        view_->setBackgroundColor(std::move(c));
    } else {
        ownBackground_ = std::move(c);
    }
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    sublayers_.insert(sublayers_.begin() + std::min(index, sublayers_.size()), layer);
    layer->superlayer_ = this;
}

void CALayer::removeFromSuperlayer() {
    if (!superlayer_) return;
    auto& siblings = superlayer_->sublayers_;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(),
                       [&](const std::shared_ptr<CALayer>& l) { return l.get() == this; }),
        siblings.end());
    superlayer_ = nullptr;
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    if (!key.empty()) removeAnimationForKey(key);
    auto running = std::make_shared<Running>();
    running->key = key;
    running->animation = animation;
    animations_.push_back(running);
    double now = Clock::now();
    double delay = animation->beginTime() > 0 ? std::max(0.0, animation->beginTime() - now) : 0;
    running->startTimer = Timer::scheduled(delay, false, [running](Timer&) {
        running->startTimer.reset();
        if (running->done) return;
        if (auto d = running->animation->delegate()) d->animationDidStart(*running->animation);
    });
    double active = animation->activeDuration();
    if (active >= 0) {
        running->endTimer = Timer::scheduled(delay + active, false, [this, running](Timer&) {
            running->endTimer.reset();
            finish(running, true);
        });
    }
}

void CALayer::finish(const std::shared_ptr<Running>& running, bool finished) {
    if (running->done) return;
    running->done = true;
    if (running->startTimer) running->startTimer->invalidate();
    if (running->endTimer) running->endTimer->invalidate();
    running->startTimer.reset();
    running->endTimer.reset();
    auto animation = running->animation;
    if (!finished || animation->isRemovedOnCompletion()) {
        animations_.erase(std::remove(animations_.begin(), animations_.end(), running),
                          animations_.end());
    }
    // The delegate is held until now; let it go so a view that is its own animation's
    // delegate does not keep itself alive.
    auto delegate = animation->delegate();
    animation->setDelegate(nullptr);
    if (delegate) delegate->animationDidStop(*animation, finished);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (auto& r : animations_) {
        if (r->key == key && !key.empty()) return r->animation;
    }
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    if (key.empty()) return;
    auto copy = animations_;
    for (auto& r : copy) {
        if (r->key == key) {
            if (r->done) {
                animations_.erase(std::remove(animations_.begin(), animations_.end(), r),
                                  animations_.end());
            } else {
                finish(r, false);
            }
        }
    }
}

void CALayer::removeAllAnimations() {
    auto copy = animations_;
    for (auto& r : copy) {
        if (r->done) {
            animations_.erase(std::remove(animations_.begin(), animations_.end(), r),
                              animations_.end());
        } else {
            finish(r, false);
        }
    }
    if (view_) detail::cancelViewAnimations(view_);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : animations_) {
        if (!r->key.empty()) keys.push_back(r->key);
    }
    return keys;
}

}  // namespace platform::ui
