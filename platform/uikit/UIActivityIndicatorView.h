#pragma once
// UIActivityIndicatorView: a spinner. Hidden while stopped when hidesWhenStopped (the
// default).

#include "platform/uikit/UIView.h"

namespace platform::ui {

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
  public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    const std::optional<UIColor>& color() const { return color_; }
    void setColor(std::optional<UIColor> c) { color_ = std::move(c); }

    Size sizeThatFits(const Size&) const override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  private:
    UIActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    std::optional<UIColor> color_;
};

}  // namespace platform::ui
