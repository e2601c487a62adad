#pragma once
// Pinch: two fingers; scale is their distance over the distance when they went down. Begins
// once the scale has moved 5 % away from 1.

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform::ui {

class UIPinchGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    double velocity() const { return velocity_; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;
    void reset() override;

  private:
    double distance() const;
    double initial_ = 0;
    double scale_ = 1;
    double velocity_ = 0;
};

}  // namespace platform::ui
