#pragma once
// CustomeAlertView: the app's one-button notice. A window of its own at alert level dims the
// whole screen and shows a card with a black title bar, a tip (plain, or in coloured pieces)
// and an OK button. Pressing OK closes it: the card fades and shrinks, and the delegate hears
// CustomeAlertViewDismiss at the start of that animation. Touches anywhere else leave it open.
//
// Ownership: while shown, the notice keeps itself alive; it lets go of itself right after
// telling its delegate, or when its window is hidden, so once the delegate drops its own
// reference the window is gone. The view tag is free for the creator to tell its notices
// apart. A notice is used once. Main thread only.

#include <memory>

#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimationDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIWindow.h"

namespace platform::ui {
class UIActivityIndicatorView;
class UIButton;
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CustomeAlertViewDelegate;
class CustomizedAlertAnimation;

class CustomeAlertView : public platform::ui::UIWindow, public CustomizedAlertAnimationDelegate {
  public:
    static constexpr const char* kTitleKey = "title";
    static constexpr const char* kTipKey = "tip";
    static constexpr const char* kTipArrayKey = "tipArray";
    static constexpr const char* kColorKey = "color";
    static constexpr const char* kTipColor = "0x797979";
    static constexpr const char* kOkImage = "communication_alert_ok.png";

    // Builds the notice, not yet shown.
    static std::shared_ptr<CustomeAlertView> create();
    explicit CustomeAlertView(const platform::ui::Rect& frame);
    ~CustomeAlertView() override;

    // {"title": text, "tip": text}
    void updateInfo(const platform::Value& info);
    // {"title": text, "tipArray": [{"tip": text, "color": "0xRRGGBB"}, ...]}
    void updateInfoWithColor(const platform::Value& info);
    void adjustHeight();
    void show();
    void dismiss(int type);
    void pressoKButton();
    // Hidden, the notice no longer keeps itself alive.
    void setHidden(bool hidden) override;

    void showCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView& view) override;
    void dismissCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView* view,
                                                         int type) override;

    int marginX() const { return marginX_; }
    int marginY() const { return marginY_; }
    const std::shared_ptr<platform::ui::UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<platform::ui::UIButton>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::UIView>& myView() const { return myView_; }
    const std::shared_ptr<platform::ui::UIActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<CustomizedAlertAnimation>& animation() const { return animation_; }
    std::shared_ptr<CustomeAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomeAlertViewDelegate> d) { delegate_ = std::move(d); }

  private:
    void build();
    void setTitleText(const platform::Value& info);

    int marginX_ = 10;
    int marginY_ = 10;
    double width_ = 0;
    double height_ = 0;
    std::shared_ptr<platform::ui::UILabel> messageLabel_;
    std::shared_ptr<platform::ui::UILabel> tipLabel_;
    std::shared_ptr<platform::ui::UIButton> okButton_;
    std::shared_ptr<platform::ui::UIView> myView_;
    std::shared_ptr<platform::ui::UIImageView> cardBackdrop_;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> activityIndicator_;
    std::shared_ptr<CustomizedAlertAnimation> animation_;
    std::weak_ptr<CustomeAlertViewDelegate> delegate_;
    std::shared_ptr<CustomeAlertView> selfWhileShown_;
};

}  // namespace application
