#pragma once
// UIGestureRecognizer: turns a view's touch sequences into a gesture. Recognisers of the
// touched view and of its ancestors see the touches before the view does. When one
// recognises its gesture, the others of the same sequence fail (unless a delegate lets them
// recognise together), and with cancelsTouchesInView the view gets touchesCancelled instead
// of the rest of the sequence. A tap recogniser of an ancestor leaves taps on an enabled
// control alone, so buttons keep working on screens that close the keyboard on a tap.
//
// Actions run with the recogniser as sender on Began, Changed, Ended (Recognized) and
// Cancelled; an action whose target has gone away is skipped.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

namespace platform {
class Timer;
}

namespace platform::ui {

class UIEvent;
class UIGestureRecognizer;
class UITouch;
class UIView;

enum class UIGestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
};
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized =
    UIGestureRecognizerState::Ended;

class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&) {
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
  public:
    using Action = std::function<void(UIGestureRecognizer& sender)>;

    UIGestureRecognizer() = default;
    UIGestureRecognizer(std::weak_ptr<const void> target, Action action);
    virtual ~UIGestureRecognizer();

    void addTarget(std::weak_ptr<const void> target, Action action);
    void addAction(Action action);
    // Removes every action of the target (a null target: every action).
    void removeTarget(const std::weak_ptr<const void>& target);

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Disabling a recogniser in the middle of a gesture cancels it.
    void setEnabled(bool enabled);
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    bool delaysTouchesBegan() const { return delaysBegan_; }
    void setDelaysTouchesBegan(bool d) { delaysBegan_ = d; }
    bool delaysTouchesEnded() const { return delaysEnded_; }
    void setDelaysTouchesEnded(bool d) { delaysEnded_ = d; }
    // This recogniser recognises only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

    // The centroid of the touches, in the view's coordinates (null: the window's).
    Point locationInView(const UIView* view) const;
    Point locationOfTouch(std::size_t index, const UIView* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    // The touches of the sequence being recognised (none between sequences).
    const UITouchList& currentTouches() const { return touches_; }

    // Touch handling of the concrete gesture (the window's dispatch calls these).
    virtual void touchesBegan(const UITouchList& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouchList& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouchList& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouchList& touches, const UIEvent& event);
    // Back to Possible after a gesture ended or failed.
    virtual void reset();

    // Whether this recogniser may stop `other` from recognising at the same time.
    bool canRecognizeWith(UIGestureRecognizer& other);
    // A sequence has ended: recognisers in an end state go back to Possible.
    void sequenceEnded();
    // The competitors of the current sequence (set by the dispatch).
    void setParticipants(std::vector<std::weak_ptr<UIGestureRecognizer>> others) {
        participants_ = std::move(others);
        inSequence_ = true;
    }
    bool isWaitingForFailure() const { return pending_.has_value(); }

  protected:
    // Moves the state machine; Began and Recognized ask the delegate first and wait for
    // the recognisers this one requires to fail.
    void setState(UIGestureRecognizerState state);
    double movedDistance() const;
    Point startLocation() const { return start_; }
    // Starts (or restarts) a one-shot timer on the main run loop for the concrete gesture.
    void startTimer(double seconds, std::function<void()> fire);
    void stopTimer();

  private:
    friend class UIView;
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    void fireActions();
    void dependencyResolved(bool failed);

    struct Target {
        std::weak_ptr<const void> target;
        bool hasTarget;
        Action action;
    };
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    bool enabled_ = true;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    bool cancelsTouches_ = true;
    bool delaysBegan_ = false;
    bool delaysEnded_ = true;
    std::vector<Target> targets_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> requiredToFail_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> dependents_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> participants_;
    std::optional<UIGestureRecognizerState> pending_;
    std::shared_ptr<Timer> timer_;
    bool inSequence_ = false;

  protected:
    UITouchList touches_;
    Point start_;
};

}  // namespace platform::ui
