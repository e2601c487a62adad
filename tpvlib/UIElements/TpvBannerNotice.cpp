#include "tpvlib/UIElements/TpvBannerNotice.h"

#include <limits>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace tpvlib {
namespace {

using namespace platform::ui;

constexpr double kUnlimited = std::numeric_limits<double>::max();

std::shared_ptr<UIWindow> appWindow() {
    auto delegate = UIApplication::sharedApplication().delegate();
    return delegate ? delegate->window() : nullptr;
}

double textHeight(const TpvBannerNotice::Message& text, const UIFont& font, Size constraint) {
    if (!text) return 0;
    return TpvCommonUtils::sizeForText(text, font, constraint, LineBreakMode::WordWrap).height;
}

}  // namespace

TpvBannerNotice::TpvBannerNotice(Settings settings) : settings_(std::move(settings)) {}

// ---- Banner ----

// Steps both banner forms share: views made or reused, text set and measured, start state.
// Nothing when the request is dropped.
std::optional<TpvBannerNotice::Layout> TpvBannerNotice::prepareBanner(const Message& msg,
                                                                      bool below,
                                                                      const Style& style) {
    if (showing_) return std::nullopt;
    if (settings_.dropWhileSessionExpired && TpvSystemInfoManager::instance().sessionExpired()) {
        return std::nullopt;
    }
    if (banner_ && settings_.unhideBannerView) banner_->setHidden(false);
    if (!banner_) {
        banner_ = TpvGradientView::create(Rect(0, 0, 320, 0), style.top, style.bottom);
        CALayer& layer = banner_->layer();
        layer.setShadowColor(UIColor::black());
        layer.setShadowOpacity(0.9);
        layer.setShadowOffset({0, 2});
        if (auto window = appWindow()) {
            window->addSubview(banner_);
            window->bringSubviewToFront(banner_);
        }
    }
    if (!messageLabel_) {
        messageLabel_ = UILabel::create();
        messageLabel_->setBackgroundColor(UIColor::clear());
        if (style.text) messageLabel_->setTextColor(*style.text);
        if (style.textShadow) messageLabel_->setShadowColor(*style.textShadow);
        messageLabel_->setFont(TpvCommonUtils::boldFontWithSize(15));
        messageLabel_->setShadowOffset({0, 0.5});
        messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
        messageLabel_->setNumberOfLines(5);
        banner_->addSubview(messageLabel_);
    }
    messageLabel_->setText(msg.value_or(""));
    double h = textHeight(msg, messageLabel_->font(), {300, kUnlimited});
    double height = h <= 42 ? 42 : h + 10;

    UIApplication& app = UIApplication::sharedApplication();
    double statusHeight = settings_.statusBarHeight.value_or(app.statusBarFrame().size.height);
    double y = app.isStatusBarHidden() ? 0 - statusHeight : statusHeight;
    bool barHidden = settings_.followHiddenNavigationBar &&
                     TpvSystemInfoManager::instance().navigationBarHidden();
    if (below && !barHidden) y += 44;

    banner_->setFrame(Rect(0, y, 320, 0));
    banner_->setAlpha(0);
    messageLabel_->setFrame(Rect(10, height / 2 - h / 2, 300, 0));
    messageLabel_->setAlpha(0);
    return Layout{y, height, h};
}

void TpvBannerNotice::applyShown(const Layout& layout) {
    banner_->setFrame(Rect(0, layout.y, 320, layout.height));
    banner_->setAlpha(1);
    Rect label = messageLabel_->frame();
    label.size.height = layout.textHeight;
    messageLabel_->setFrame(label);
    messageLabel_->setAlpha(1);
}

void TpvBannerNotice::applyHidden() {
    if (messageLabel_) {
        Rect label = messageLabel_->frame();
        label.origin.y -= label.size.height;
        messageLabel_->setFrame(label);
        messageLabel_->setAlpha(0);
    }
    if (banner_) {
        Rect banner = banner_->frame();
        banner.size.height = 0;
        banner_->setFrame(banner);
        banner_->setAlpha(0);
    }
}

void TpvBannerNotice::showBanner(const Message& msg, int msgType, bool belowNavigationBar) {
    std::optional<Layout> layout =
        prepareBanner(msg, belowNavigationBar, settings_.plainStyle(msgType));
    if (!layout) return;
    displayDelay_ = msgType == 1 ? 3.0 : 2.0;
    UIView::beginAnimations("showNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDidStopSelector(
        [this](const std::string&, bool, void*) { startBannerHide(); });
    applyShown(*layout);
    UIView::commitAnimations();
    showing_ = true;
}

void TpvBannerNotice::startBannerHide() {
    UIView::beginAnimations("hideNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDelay(displayDelay_);
    UIView::setAnimationDidStopSelector(
        [this](const std::string&, bool, void*) { removeBanner(); });
    applyHidden();
    UIView::commitAnimations();
}

void TpvBannerNotice::showBannerThen(const Message& msg, bool belowNavigationBar,
                                     const Style& style, double displayDelay,
                                     std::function<void()> animationEnded) {
    std::optional<Layout> layout = prepareBanner(msg, belowNavigationBar, style);
    if (!layout) return;
    displayDelay_ = displayDelay;
    Layout shown = *layout;
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionBeginFromCurrentState, [this, shown] { applyShown(shown); },
        [this, animationEnded](bool) {
            showing_ = true;
            UIView::animateWithDuration(
                0.3, displayDelay_, UIViewAnimationOptionBeginFromCurrentState,
                [this] { applyHidden(); },
                [this, animationEnded](bool) {
                    removeBanner();
                    if (animationEnded) animationEnded();
                });
        });
}

void TpvBannerNotice::hideBannerView() {
    if (banner_) banner_->setHidden(true);
}

void TpvBannerNotice::removeBanner() {
    if (messageLabel_) messageLabel_->removeFromSuperview();
    if (banner_) banner_->removeFromSuperview();
    messageLabel_.reset();
    banner_.reset();
    showing_ = false;
}

// ---- Notice ----

void TpvBannerNotice::showNotice(const Message& msg, int msgType) {
    if (!messageLabel_) addNoticeLabel(msg);
    if (!noticeIcon_) addNoticeIcon(msgType);
}

void TpvBannerNotice::addNoticeLabel(const Message& detailMsg) {
    auto window = appWindow();
    if (!noticeBox_) {
        Point centre = window ? window->center() : Point{0, 0};
        noticeBox_ = UIView::create(Rect(centre.x - 75, centre.y - 75, 150, 150));
        noticeBox_->layer().setCornerRadius(6);
        noticeBox_->setBackgroundColor(UIColor::black().withAlpha(0.6));
    }
    if (!messageLabel_) {
        messageLabel_ = UILabel::create();
        messageLabel_->setBackgroundColor(UIColor::clear());
        messageLabel_->setTextColor(UIColor::whiteColor());
        messageLabel_->setFont(TpvCommonUtils::boldFontWithSize(15));
        messageLabel_->setShadowColor(UIColor::black());
        messageLabel_->setShadowOffset({1, 1});
        messageLabel_->setTextAlignment(TextAlignment::Center);
        messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
        messageLabel_->setNumberOfLines(5);
        messageLabel_->layer().setCornerRadius(6);
        noticeBox_->addSubview(messageLabel_);
    }
    double h = textHeight(detailMsg, messageLabel_->font(), {150, 150});
    if (h > 75) {
        // Bottom-aligned, 5 points above the box's lower edge.
        messageLabel_->setFrame(Rect(0, 150 - h - 5, 150, h));
    } else {
        messageLabel_->setFrame(Rect(0, 0, 150, h));
        messageLabel_->setCenter(Point{messageLabel_->center().x, 75});
    }
    messageLabel_->setText(detailMsg.value_or(""));
    if (window) {
        window->addSubview(noticeBox_);
        window->bringSubviewToFront(noticeBox_);
    }
}

void TpvBannerNotice::addNoticeIcon(int msgType) {
    if (!noticeIcon_) {
        static const char* const kIcons[] = {"success.png", "info.png", "warning.png", "error.png"};
        noticeIcon_ = UIImageView::create();
        noticeIcon_->setFrame(Rect(0, 0, 40, 40));
        noticeIcon_->setAutoresizingMask(
            UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
            UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        // The type's picture from the bundle; the view also carries the picture's name.
        if (msgType >= 0 && msgType <= 3) {
            noticeIcon_->setImage(platform::ui::imageNamed(kIcons[msgType]));
            noticeIcon_->setAccessibilityIdentifier(kIcons[msgType]);
        }
        if (noticeBox_) {
            Size box = noticeBox_->bounds().size;
            noticeIcon_->setCenter(Point{box.width / 2, box.height / 2 - 50});
            noticeBox_->addSubview(noticeIcon_);
        }
    }
    if (std::optional<double> delay = settings_.noticeDelay(msgType)) displayDelay_ = *delay;
    if (settings_.noticeFadesIn) {
        if (messageLabel_) messageLabel_->setAlpha(0);
        noticeIcon_->setAlpha(0);
    }
    UIView::beginAnimations("showNotice");
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationDidStopSelector(
        [this](const std::string&, bool, void*) { startNoticeFade(); });
    if (messageLabel_) messageLabel_->setAlpha(1);
    noticeIcon_->setAlpha(1);
    UIView::commitAnimations();
    showing_ = true;
}

void TpvBannerNotice::startNoticeFade() {
    UIView::beginAnimations("hideNotice");
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDelay(displayDelay_);
    UIView::setAnimationDidStopSelector(
        [this](const std::string&, bool, void*) { removeNotice(); });
    if (messageLabel_) messageLabel_->setAlpha(0);
    if (noticeIcon_) noticeIcon_->setAlpha(0);
    if (noticeBox_) {
        noticeBox_->setAlpha(0);
        noticeBox_->setTransform(AffineTransform::scale(0.1, 0.1));
    }
    UIView::commitAnimations();
}

void TpvBannerNotice::removeNotice() {
    if (messageLabel_) messageLabel_->removeFromSuperview();
    if (noticeIcon_) noticeIcon_->removeFromSuperview();
    if (noticeBox_) noticeBox_->removeFromSuperview();
    messageLabel_.reset();
    noticeIcon_.reset();
    noticeBox_.reset();
    showing_ = false;
}

void TpvBannerNotice::arrangeMessageViews() {
    if (messageLabel_ && noticeIcon_) {
        UIView::beginAnimations("arrangeMessageViews");
        UIView::setAnimationDuration(0.2);
        UIView::commitAnimations();
    }
}

}  // namespace tpvlib
