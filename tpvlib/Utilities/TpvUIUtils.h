#pragma once
// TpvUIUtils: how the framework tells the user something without a dialog. Class of static
// functions over process-wide views, main thread only:
//   - the top banner (one at a time: a request while one shows, or while the session is marked
//     expired, is dropped, not queued), coloured by message type 0 success, 1 info, 2 warning,
//     3 error; the plain form keeps info banners 3 s and the others 2 s, the block form 1 s and
//     runs the caller's block once the banner is gone;
//   - a centred notice with the type's icon (shares the banner's label and showing flag);
//   - a one-button alert;
//   - the activity box: a dim rounded box with a spinner and an optional text over the app
//     window, blocking one owner view until it is closed; the box is made once and reused;
//   - a bare spinner inside a given view, and the transient "index/total" page pill.
// Banners, notice and activity box go into the application delegate's window; the page pill
// into the application's first window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class UIView;
class UILabel;
class UIImageView;
class UIActivityIndicatorView;
}  // namespace platform::ui

namespace tpvlib {

class TpvGradientView;

class TpvUIUtils {
  public:
    using Message = std::optional<std::string>;

    // ---- Top banner ----
    static void showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                             bool belowNavigationBar);
    static void showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                             bool belowNavigationBar,
                                             std::function<void()> animationEnded);
    // The first non-empty of the two texts; nothing when both are empty.
    static void showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                           const Message& alternativeMsg,
                                                           int msgType, bool belowNavigationBar);
    static void showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                           const Message& alternativeMsg,
                                                           int msgType, bool belowNavigationBar,
                                                           std::function<void()> animationEnded);
    static bool showingNotification();
    // Hides the banner view for a modal screen; its cycle goes on unseen.
    static void hideNotification();
    static void showNotificationDidStop();
    static void removeNotificationLabel();

    // ---- Centred notice ----
    static void showNotificationWithMsg(const Message& msg, int msgType);
    static void addInfoLabelToWindow(int msgType, const Message& detailMsg);
    static void addInfoImgView(int msgType);
    static void fcAnimationDidStop();
    static void removeNotification();
    static void arrangeMessageViews();

    // ---- Alert ----
    static void alert(const Message& title, const Message& message);

    // ---- Activity box ----
    static void showActivityView(const std::shared_ptr<platform::ui::UIView>& owner,
                                 const Message& text);
    static void setOwnerOfActivityView(const std::shared_ptr<platform::ui::UIView>& owner);
    static void drawActivityView(const Message& text);
    static void closeActivityView();
    static bool activityViewIsAnimating();
    static void arrangeActivityViewRotation();

    // ---- Bare spinner and page pill ----
    static void showNoBackgroundActivityView(const std::shared_ptr<platform::ui::UIView>& view);
    static void closeNoBackgroundActivityView();
    static void showPageIndex(int index, int totalCount);

    // The module's views, for screens that adjust them and for tests.
    static std::shared_ptr<TpvGradientView> bannerView();
    static std::shared_ptr<platform::ui::UILabel> messageLabel();
    static std::shared_ptr<platform::ui::UIView> noticeBox();
    static std::shared_ptr<platform::ui::UIImageView> noticeIcon();
    static std::shared_ptr<platform::ui::UIView> activityBox();
    static std::shared_ptr<platform::ui::UIActivityIndicatorView> activitySpinner();
    static std::shared_ptr<platform::ui::UILabel> activityLabel();
    static std::shared_ptr<platform::ui::UIView> pageIndexContainer();
    static double displayDelay();

    // Forgets every view and flag (between tests).
    static void resetForTesting();
};

}  // namespace tpvlib
