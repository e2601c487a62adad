#pragma once
// Long press: begins once the finger has stayed down (within allowableMovement) for
// minimumPressDuration, measured on the run loop's clock; moves are Changed, lifting Ends.

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform::ui {

class UILongPressGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    double minimumPressDuration() const { return minimum_; }
    void setMinimumPressDuration(double d) { minimum_ = d; }
    double allowableMovement() const { return allowable_; }
    void setAllowableMovement(double m) { allowable_ = m; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;

  private:
    double minimum_ = 0.5;
    double allowable_ = 10;
    int touchesRequired_ = 1;
};

}  // namespace platform::ui
