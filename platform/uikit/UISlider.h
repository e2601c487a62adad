#pragma once
// UISlider: a value between minimum and maximum set by dragging the thumb along the track.
// A continuous slider sends ValueChanged while the finger moves, otherwise when it lifts.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UISlider : public UIControl {
  public:
    UISlider();
    explicit UISlider(const Rect& frame);

    double value() const { return value_; }
    void setValue(double v, bool animated = false);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }
    const std::optional<UIColor>& minimumTrackTintColor() const { return minTint_; }
    void setMinimumTrackTintColor(std::optional<UIColor> c) { minTint_ = std::move(c); }
    const std::optional<UIColor>& maximumTrackTintColor() const { return maxTint_; }
    void setMaximumTrackTintColor(std::optional<UIColor> c) { maxTint_ = std::move(c); }
    // Drawn in place of the standard knob when set.
    const UIImagePtr& thumbImage() const { return thumb_; }
    void setThumbImage(UIImagePtr i) { thumb_ = std::move(i); }

    // The value at a point of the track (x in the slider's coordinates).
    double valueAtX(double x) const;
    Size sizeThatFits(const Size& size) const override { return {size.width, 23}; }
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  protected:
    bool beginTrackingWithTouch(UITouch& touch, const UIEvent& event) override;
    bool continueTrackingWithTouch(UITouch& touch, const UIEvent& event) override;
    void endTrackingWithTouch(UITouch& touch, const UIEvent& event) override;

  private:
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
    bool continuous_ = true;
    bool moved_ = false;
    std::optional<UIColor> minTint_;
    std::optional<UIColor> maxTint_;
    UIImagePtr thumb_;
};

}  // namespace platform::ui
