#pragma once
// Pan: begins when the finger has moved kHysteresis points, reports Changed on every move and
// Ends when it lifts. The translation counts from where the finger went down.

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform::ui {

class UIPanGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double kHysteresis = 10;

    using UIGestureRecognizer::UIGestureRecognizer;

    Point translationInView(const UIView* view) const;
    void setTranslation(Point translation, const UIView* view);
    // Points per second between the last two moves (zero when no time passed).
    Point velocityInView(const UIView* view) const;
    std::size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(std::size_t n) { minTouches_ = n; }
    std::size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(std::size_t n) { maxTouches_ = n; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;
    void reset() override;

  private:
    Point origin_;  // window point the translation counts from
    Point last_;
    Point previous_;
    double lastTime_ = 0;
    double previousTime_ = 0;
    std::size_t minTouches_ = 1;
    std::size_t maxTouches_ = 1000;
};

}  // namespace platform::ui
