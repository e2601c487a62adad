#pragma once
// What a popup hears from the animation that plays on its card: the end of the bounce-in
// settle and the start of the dismissal (the card may already be gone, hence the pointer).

namespace platform::ui {
class UIView;
}

namespace application {

class CustomizedAlertAnimationDelegate {
  public:
    virtual ~CustomizedAlertAnimationDelegate() = default;
    virtual void showCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView& view) = 0;
    virtual void dismissCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView* view,
                                                                 int type) = 0;
};

}  // namespace application
