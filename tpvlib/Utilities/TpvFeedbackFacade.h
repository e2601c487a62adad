#pragma once
// TpvFeedbackFacade: the class-method face that the framework's TpvUIUtils and the shell's
// UIUtils share over their own TpvFeedbackViews. Owner derives from TpvFeedbackFacade<Owner>,
// befriends it and provides `static TpvFeedbackViews& feedbackViews()`; what differs between the
// two (colours, timings, placement, the landscape turns) lives in the settings Owner builds its
// views with. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "tpvlib/UIElements/TpvFeedbackViews.h"

namespace tpvlib {

template <class Owner>
class TpvFeedbackFacade {
  public:
    using Message = std::optional<std::string>;

    // ---- Top banner (one at a time: a request while one shows is dropped) ----
    static void showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                             bool belowNavigationBar) {
        banner().showBanner(msg, msgType, belowNavigationBar);
    }
    // The first non-empty of the two texts; nothing when both are empty.
    static void showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                           const Message& alternativeMsg,
                                                           int msgType, bool belowNavigationBar) {
        if (const Message* text = firstNonEmpty(msg, alternativeMsg)) {
            Owner::showNotificationOnTopWithMsg(*text, msgType, belowNavigationBar);
        }
    }
    static bool showingNotification() { return banner().showing(); }
    // Hides the banner view for a modal screen; its cycle goes on unseen.
    static void hideNotification() { banner().hideBannerView(); }
    static void showNotificationDidStop() { banner().startBannerHide(); }
    static void removeNotificationLabel() { banner().removeBanner(); }

    // ---- Centred notice (shares the banner's label and showing flag) ----
    static void showNotificationWithMsg(const Message& msg, int msgType) {
        banner().showNotice(msg, msgType);
    }
    static void addInfoLabelToWindow(int msgType, const Message& detailMsg) {
        (void)msgType;
        banner().addNoticeLabel(detailMsg);
    }
    static void addInfoImgView(int msgType) { banner().addNoticeIcon(msgType); }
    static void fcAnimationDidStop() { banner().startNoticeFade(); }
    static void removeNotification() { banner().removeNotice(); }

    // ---- Activity box ----
    static void showActivityView(const std::shared_ptr<platform::ui::UIView>& owner,
                                 const Message& text) {
        activity().show(owner, text);
    }
    static void setOwnerOfActivityView(const std::shared_ptr<platform::ui::UIView>& owner) {
        activity().setOwner(owner);
    }
    static void drawActivityView(const Message& text) { activity().draw(text); }
    static void closeActivityView() { activity().close(); }
    static void closeActivityViewOwnedBy(const platform::ui::UIView* owner) {
        activity().closeIfOwnedBy(owner);
    }
    static bool activityViewIsAnimating() { return activity().isAnimating(); }
    static void arrangeActivityViewRotation() { activity().followOrientation(); }

    // ---- Bare spinner and page index ----
    static void showNoBackgroundActivityView(const std::shared_ptr<platform::ui::UIView>& view) {
        Owner::feedbackViews().bareSpinner.show(view);
    }
    static void closeNoBackgroundActivityView() { Owner::feedbackViews().bareSpinner.close(); }
    static void showPageIndex(int index, int totalCount) {
        Owner::feedbackViews().pagePill.show(index, totalCount);
    }

    // The module's views, for screens that adjust them and for tests.
    static std::shared_ptr<TpvGradientView> bannerView() { return banner().banner(); }
    static std::shared_ptr<platform::ui::UILabel> messageLabel() { return banner().messageLabel(); }
    static std::shared_ptr<platform::ui::UIView> noticeBox() { return banner().noticeBox(); }
    static std::shared_ptr<platform::ui::UIImageView> noticeIcon() { return banner().noticeIcon(); }
    static std::shared_ptr<platform::ui::UIView> activityBox() { return activity().box(); }
    static std::shared_ptr<platform::ui::UIActivityIndicatorView> activitySpinner() {
        return activity().spinner();
    }
    static std::shared_ptr<platform::ui::UILabel> activityLabel() { return activity().label(); }

  protected:
    static TpvBannerNotice& banner() { return Owner::feedbackViews().bannerNotice; }
    static TpvActivityBox& activity() { return Owner::feedbackViews().activity; }
    static const Message* firstNonEmpty(const Message& first, const Message& second) {
        if (first && !first->empty()) return &first;
        if (second && !second->empty()) return &second;
        return nullptr;
    }
};

}  // namespace tpvlib
