#pragma once
// CustomizedAlertAnimation: the animations of a popup's card. The dismissal fades the card
// and shrinks it through a key-frame bounce; its delegate hears of it at once, before the
// bounce ends, so that the popup can be let go while the card still animates. The card is
// taken off its superview once the bounce has run to its end. The bounce-in and the two-step
// settle exist for popups that want them. Neither the card nor the delegate is owned.
// Main thread only.

#include <memory>

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIView;
}

namespace application {

class CustomizedAlertAnimationDelegate;

class CustomizedAlertAnimation : public platform::ui::CAAnimationDelegate,
                                 public std::enable_shared_from_this<CustomizedAlertAnimation> {
  public:
    static constexpr const char* kBounceKey = "bounce";
    static constexpr const char* kShowKey = "showAlert";
    static constexpr double kDuration = 0.3;
    static constexpr double kSettleStep = 0.15;

    static std::shared_ptr<CustomizedAlertAnimation> customizedAlertAnimationWithUIview(
        const std::shared_ptr<platform::ui::UIView>& view);

    void showAlertAnimation();
    void dismissAlertAnimation(int type);
    void dismissAlertAnimationDidStoped(int type);
    void firstBouncesDidStop();
    void secondBouncesDidStop();
    // The rotation that matches the status bar's orientation.
    static platform::ui::AffineTransform transformForOrientation();

    void animationDidStop(platform::ui::CAAnimation& animation, bool finished) override;
    void animationFinish(bool /*finished*/) {}

    std::shared_ptr<platform::ui::UIView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<platform::ui::UIView>& view) { view_ = view; }
    std::shared_ptr<CustomizedAlertAnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomizedAlertAnimationDelegate> d) {
        delegate_ = std::move(d);
    }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }

  private:
    std::weak_ptr<platform::ui::UIView> view_;
    std::weak_ptr<CustomizedAlertAnimationDelegate> delegate_;
    int type_ = 0;
};

}  // namespace application
