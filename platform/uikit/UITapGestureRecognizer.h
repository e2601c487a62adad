#pragma once
// Tap: recognised when the finger lifts within 10 points of where it went down and the
// touch's tap count reaches numberOfTapsRequired. A recogniser that needs more taps fails
// when the next tap does not begin within 0.35 s.

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform::ui {

class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10;

    using UIGestureRecognizer::UIGestureRecognizer;

    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n < 1 ? 1 : n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;

  private:
    int taps_ = 1;
    int touchesRequired_ = 1;
};

}  // namespace platform::ui
