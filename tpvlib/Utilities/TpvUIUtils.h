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
// into the application's first window. The views and their behaviour are shared with the
// shell's UIUtils (TpvFeedbackFacade); this class keeps its own instances and numbers.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tpvlib/Utilities/TpvFeedbackFacade.h"

namespace tpvlib {

class TpvUIUtils : public TpvFeedbackFacade<TpvUIUtils> {
  public:
    // ---- Top banner ----
    using TpvFeedbackFacade::showNotificationOnTopWithMsg;
    using TpvFeedbackFacade::showNotificationOnTopWithMsgAlternativeMsg;
    static void showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                             bool belowNavigationBar,
                                             std::function<void()> animationEnded);
    static void showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                           const Message& alternativeMsg,
                                                           int msgType, bool belowNavigationBar,
                                                           std::function<void()> animationEnded);

    // ---- Centred notice ----
    static void arrangeMessageViews();

    // ---- Alert ----
    static void alert(const Message& title, const Message& message);

    static std::shared_ptr<platform::ui::UIView> pageIndexContainer();
    static double displayDelay();

    // Forgets every view and flag (between tests).
    static void resetForTesting();

  private:
    friend class TpvFeedbackFacade<TpvUIUtils>;
    static TpvFeedbackViews& feedbackViews();
};

}  // namespace tpvlib
