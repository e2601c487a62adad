#pragma once
// UITouch: one finger on the screen during one touch sequence. The window's event dispatch
// creates touches and keeps them up to date; handlers read them.

#include <memory>
#include <vector>

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

class UIGestureRecognizer;
class UIView;
class UIWindow;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UITouch {
  public:
    UITouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    // The view the touch began in (the hit-test result) and its window.
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    // Location in the view's coordinates (null: the window's).
    Point locationInView(const UIView* view) const;
    Point previousLocationInView(const UIView* view) const;
    // The recognisers that receive this touch and are still alive. The touch holds them
    // weakly: recognisers keep their touches, and a strong link back would keep both alive
    // for ever once the view has let its recogniser go.
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // Set by the dispatch.
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    void setTimestamp(double t) { timestamp_ = t; }
    void setTapCount(int n) { tapCount_ = n; }
    void setView(const std::shared_ptr<UIView>& v) { view_ = v; }
    void setWindow(const std::shared_ptr<UIWindow>& w) { window_ = w; }
    void moveTo(Point windowLocation) {
        previous_ = location_;
        location_ = windowLocation;
    }
    void setRecognizers(const std::vector<std::shared_ptr<UIGestureRecognizer>>& r) {
        recognizers_.assign(r.begin(), r.end());
    }
    Point windowLocation() const { return location_; }

  private:
    UITouchPhase phase_ = UITouchPhase::Began;
    double timestamp_ = 0;
    int tapCount_ = 1;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    Point location_;
    Point previous_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
};

}  // namespace platform::ui
