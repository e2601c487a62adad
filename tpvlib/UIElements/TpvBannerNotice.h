#pragma once
// TpvBannerNotice: the top banner and the centred notice of one feedback module (the framework's
// TpvUIUtils and the shell's UIUtils each keep their own). The two share the message label, the
// showing flag and the display delay, so only one of them is up at a time; a banner request while
// either shows is dropped, not queued. Views go into the application delegate's window; main
// thread only.
//
// Banner: created at (0, y, 320, 0) under the status bar (and the navigation bar when asked),
// 42 high or the text's height + 10, shown over 0.3 s, kept for the display delay, hidden over
// 0.3 s and then removed. Colours come from the caller's style and are fixed when the views are
// made: a banner or label that already exists keeps its colours.
// Notice: a dim 150 x 150 box with the text and the message type's icon (faded in over 1 s where
// the module asks), kept for the display delay, then faded and shrunk over 0.5 s and removed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIColor.h"

namespace platform::ui {
class UIView;
class UILabel;
class UIImageView;
}  // namespace platform::ui

namespace tpvlib {

class TpvGradientView;

class TpvBannerNotice {
  public:
    using Message = std::optional<std::string>;

    // A banner's look. A missing text or shadow colour leaves the label's default.
    struct Style {
        platform::ui::UIColor top, bottom;
        std::optional<platform::ui::UIColor> text, textShadow;
    };

    // What one module does differently from another.
    struct Settings {
        // The look of a plain banner for a message type.
        std::function<Style(int msgType)> plainStyle;
        // The display delay a notice of a message type sets; none keeps the current one.
        std::function<std::optional<double>(int msgType)> noticeDelay;
        // The status bar height the banner clears; none reads the status bar's frame.
        std::optional<double> statusBarHeight;
        // Refuse banners while the session is marked expired.
        bool dropWhileSessionExpired = false;
        // An accepted banner shows the banner view again after hideBannerView().
        bool unhideBannerView = false;
        // "Below the navigation bar" counts only while the current screen shows its bar.
        bool followHiddenNavigationBar = false;
        // A new notice fades its text and icon in from transparent; without it they show at
        // once and the 1-s animation only leads on to the fade-out.
        bool noticeFadesIn = true;
    };

    explicit TpvBannerNotice(Settings settings);

    // ---- Banner ----
    // Begin/commit form: shown from the start of its show animation; info (type 1) stays 3 s,
    // every other type 2 s; its show ends in startBannerHide(), its hide in removeBanner().
    void showBanner(const Message& msg, int msgType, bool belowNavigationBar);
    // Block form: marked as showing only once its show animation has completed, so a request
    // within those 0.3 s reuses the views and replaces the text; animationEnded runs once the
    // banner is removed.
    void showBannerThen(const Message& msg, bool belowNavigationBar, const Style& style,
                        double displayDelay, std::function<void()> animationEnded);
    // The hide animation, after the display delay.
    void startBannerHide();
    void removeBanner();
    // Hides the banner view only (for a modal screen): its cycle goes on unseen.
    void hideBannerView();
    bool showing() const { return showing_; }

    // ---- Notice ----
    // Builds what is missing of the label and the icon; it does not look at the showing flag.
    void showNotice(const Message& msg, int msgType);
    void addNoticeLabel(const Message& detailMsg);
    void addNoticeIcon(int msgType);
    // The fade-out, after the display delay.
    void startNoticeFade();
    void removeNotice();
    // An empty 0.2-s animation when both the label and the icon exist.
    void arrangeMessageViews();

    const std::shared_ptr<TpvGradientView>& banner() const { return banner_; }
    const std::shared_ptr<platform::ui::UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::ui::UIView>& noticeBox() const { return noticeBox_; }
    const std::shared_ptr<platform::ui::UIImageView>& noticeIcon() const { return noticeIcon_; }
    double displayDelay() const { return displayDelay_; }

  private:
    struct Layout {
        double y, height, textHeight;
    };
    std::optional<Layout> prepareBanner(const Message& msg, bool below, const Style& style);
    void applyShown(const Layout& layout);
    void applyHidden();

    Settings settings_;
    bool showing_ = false;
    double displayDelay_ = 0;
    std::shared_ptr<TpvGradientView> banner_;
    std::shared_ptr<platform::ui::UILabel> messageLabel_;
    std::shared_ptr<platform::ui::UIView> noticeBox_;
    std::shared_ptr<platform::ui::UIImageView> noticeIcon_;
};

}  // namespace tpvlib
