#pragma once
// UIActivityIndicatorView: the spinning wheel. It keeps its style's size (37 x 37 for the large
// white style, 20 x 20 for the others) and whether it spins; while stopped it hides itself
// unless hidesWhenStopped is turned off.

#include <memory>

#include "platform/uikit/UIView.h"

namespace platform::ui {

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);
    static std::shared_ptr<UIActivityIndicatorView> create(UIActivityIndicatorViewStyle style);
    // A spinner of the style's size stretched or shrunk to the frame, as the platform allows.
    static std::shared_ptr<UIActivityIndicatorView> create(const Rect& frame,
                                                           UIActivityIndicatorViewStyle style);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    static Size sizeForStyle(UIActivityIndicatorViewStyle style);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    Size sizeThatFits(const Size&) const override { return sizeForStyle(style_); }

private:
    UIActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform::ui
