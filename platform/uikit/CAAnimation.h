#pragma once
// Layer animations: basic, key-frame, group and transition animations that a screen adds to a
// view's layer under a key. The layer's model values do not change (as on the platform, a
// layer animation changes only what is shown): the renderer draws the layer with the animated
// values at the clock's present time (opacity, position, bounds, transform by its parts,
// transitions of the content). The callbacks: animationDidStart when the animation begins
// (after its begin delay) and animationDidStop(finished = true) on the main run loop once its
// delay, duration and repeats have passed, or (finished = false) at once when it is removed
// or replaced first, or when the main run loop that would have ended it is reset. The delegate
// is held strongly until the animation has stopped, as the platform does.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::ui {

class CAAnimation;

// The layer clock: the same clock timers run on (seconds; tests advance it).
double CACurrentMediaTime();

class CAAnimationDelegate {
  public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation& /*animation*/) {}
    virtual void animationDidStop(CAAnimation& /*animation*/, bool /*finished*/) {}
};

inline constexpr const char* kCAFillModeRemoved = "removed";
inline constexpr const char* kCAFillModeForwards = "forwards";
inline constexpr const char* kCAFillModeBackwards = "backwards";
inline constexpr const char* kCAFillModeBoth = "both";

class CAAnimation {
  public:
    virtual ~CAAnimation() = default;

    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Absolute layer time at which the animation begins (0: when added); screens write
    // CACurrentMediaTime() + delay.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool a) { autoreverses_ = a; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
    const std::string& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::string name) { timingFunction_ = std::move(name); }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }
    // Free-form values a screen attaches to the animation (setValue:forKey:).
    Value& values() { return values_; }
    const Value& values() const { return values_; }

    // Seconds from the start until the end, repeats and reversal included; a negative
    // number for an animation that repeats for ever.
    double activeDuration() const;

  private:
    double duration_ = 0.25;
    double beginTime_ = 0;
    double repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    std::string fillMode_ = kCAFillModeRemoved;
    std::string timingFunction_;
    std::shared_ptr<CAAnimationDelegate> delegate_;
    Value values_;
};

// An animation of one key path ("opacity", "transform.scale", "position.x", ...).
class CAPropertyAnimation : public CAAnimation {
  public:
    explicit CAPropertyAnimation(std::string keyPath = {}) : keyPath_(std::move(keyPath)) {}
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string k) { keyPath_ = std::move(k); }
    bool isAdditive() const { return additive_; }
    void setAdditive(bool a) { additive_ = a; }
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool c) { cumulative_ = c; }

  private:
    std::string keyPath_;
    bool additive_ = false;
    bool cumulative_ = false;
};

class CABasicAnimation : public CAPropertyAnimation {
  public:
    using CAPropertyAnimation::CAPropertyAnimation;
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath) {
        return std::make_shared<CABasicAnimation>(std::move(keyPath));
    }
    Value fromValue;
    Value toValue;
    Value byValue;
};

class CAKeyframeAnimation : public CAPropertyAnimation {
  public:
    using CAPropertyAnimation::CAPropertyAnimation;
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(std::string keyPath) {
        return std::make_shared<CAKeyframeAnimation>(std::move(keyPath));
    }
    std::vector<Value> values;
    std::vector<double> keyTimes;
    std::string calculationMode;
};

class CAAnimationGroup : public CAAnimation {
  public:
    std::vector<std::shared_ptr<CAAnimation>> animations;
};

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";

class CATransition : public CAAnimation {
  public:
    std::string type = kCATransitionFade;
    std::string subtype;
};

}  // namespace platform::ui
