#pragma once
// Swipe: recognised when the finger travels at least kMinimumDistance in one of the allowed
// directions, mostly along that axis.

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform::ui {

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double kMinimumDistance = 30;

    using UIGestureRecognizer::UIGestureRecognizer;

    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;

  private:
    bool check(bool final);
    unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
    int touchesRequired_ = 1;
};

}  // namespace platform::ui
