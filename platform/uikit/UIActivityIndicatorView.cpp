#include "platform/uikit/UIActivityIndicatorView.h"

namespace platform::ui {

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(Rect(Point{0, 0}, sizeForStyle(style))), style_(style) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::create(
    UIActivityIndicatorViewStyle style) {
    return std::make_shared<UIActivityIndicatorView>(style);
}

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::create(
    const Rect& frame, UIActivityIndicatorViewStyle style) {
    auto view = std::make_shared<UIActivityIndicatorView>(style);
    view->setFrame(frame);
    return view;
}

Size UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    Rect f = frame();
    f.size = sizeForStyle(style);
    setFrame(f);
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    setHidden(hides && !animating_);
}

}  // namespace platform::ui
