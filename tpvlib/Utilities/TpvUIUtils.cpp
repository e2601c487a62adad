#include "tpvlib/Utilities/TpvUIUtils.h"

#include <cmath>

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace tpvlib {
namespace {

using platform::ui::UIAlertView;
using platform::ui::UIColor;
using Style = TpvBannerNotice::Style;

// The plain form is white with orange text whatever the type.
Style plainStyle(int) {
    UIColor orange = UIColor::fromRGB8(245, 93, 34);
    return {UIColor::whiteColor(), UIColor::whiteColor(), orange, UIColor::whiteColor()};
}

Style blockStyle(int type) {
    UIColor orange = UIColor::fromRGB8(245, 93, 34);
    UIColor white = UIColor::whiteColor();
    switch (type) {
        case 0:
            return {orange, white, orange, white};
        case 2:
        case 3:
            return {UIColor::fromRGB8(194, 15, 15), UIColor::fromRGB8(145, 14, 14), white,
                    UIColor::black()};
        default:
            return {white, white, orange, white};
    }
}

TpvBannerNotice::Settings bannerSettings() {
    TpvBannerNotice::Settings settings;
    settings.plainStyle = plainStyle;
    settings.noticeDelay = [](int type) -> std::optional<double> { return type == 1 ? 3.0 : 2.0; };
    settings.dropWhileSessionExpired = true;
    settings.unhideBannerView = true;
    settings.followHiddenNavigationBar = true;
    return settings;
}

struct State {
    TpvFeedbackViews views{bannerSettings(), {.left = M_PI / 2, .right = -M_PI / 2}};
    std::shared_ptr<UIAlertView> alert;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

TpvFeedbackViews& TpvUIUtils::feedbackViews() { return state().views; }

void TpvUIUtils::showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                              bool belowNavigationBar,
                                              std::function<void()> animationEnded) {
    banner().showBannerThen(msg, belowNavigationBar, blockStyle(msgType), 1.0,
                            std::move(animationEnded));
}

void TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                            const Message& alternativeMsg,
                                                            int msgType, bool belowNavigationBar,
                                                            std::function<void()> animationEnded) {
    if (const Message* text = firstNonEmpty(msg, alternativeMsg)) {
        showNotificationOnTopWithMsg(*text, msgType, belowNavigationBar, std::move(animationEnded));
    }
}

void TpvUIUtils::arrangeMessageViews() { banner().arrangeMessageViews(); }

void TpvUIUtils::alert(const Message& title, const Message& message) {
    State& s = state();
    if (s.alert) return;
    s.alert = UIAlertView::create(title, message, {},
                                  TpvTextPool::localizedStringForKey("closeTitle", ""));
    s.alert->show();
    s.alert.reset();
}

std::shared_ptr<platform::ui::UIView> TpvUIUtils::pageIndexContainer() {
    return state().views.pagePill.container();
}

double TpvUIUtils::displayDelay() { return banner().displayDelay(); }

void TpvUIUtils::resetForTesting() { state() = State(); }

}  // namespace tpvlib
