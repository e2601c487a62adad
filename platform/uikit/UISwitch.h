#pragma once
// UISwitch: an on/off control; a tap toggles it and sends ValueChanged.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UISwitch : public UIControl {
  public:
    UISwitch();
    explicit UISwitch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool /*animated*/ = false) { on_ = on; }
    const std::optional<UIColor>& onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<UIColor> c) { onTint_ = std::move(c); }
    const std::optional<UIColor>& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<UIColor> c) { thumbTint_ = std::move(c); }
    const UIImagePtr& onImage() const { return onImage_; }
    void setOnImage(UIImagePtr i) { onImage_ = std::move(i); }
    const UIImagePtr& offImage() const { return offImage_; }
    void setOffImage(UIImagePtr i) { offImage_ = std::move(i); }

    // The style's switch size, whatever is asked.
    Size sizeThatFits(const Size&) const override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  protected:
    void endTrackingWithTouch(UITouch& touch, const UIEvent& event) override;

  private:
    bool on_ = false;
    std::optional<UIColor> onTint_;
    std::optional<UIColor> thumbTint_;
    UIImagePtr onImage_;
    UIImagePtr offImage_;
};

}  // namespace platform::ui
