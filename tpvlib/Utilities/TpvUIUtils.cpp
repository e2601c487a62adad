#include "tpvlib/Utilities/TpvUIUtils.h"

#include <cmath>
#include <limits>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace tpvlib {
namespace {

using namespace platform::ui;

constexpr double kUnlimited = std::numeric_limits<double>::max();
constexpr const char* kLoadingKey = "LOADING_NOTIFY_LOCAL_KEY";

struct State {
    bool showing = false;
    std::shared_ptr<TpvGradientView> banner;
    std::shared_ptr<UILabel> messageLabel;
    double displayDelay = 0;
    std::shared_ptr<UIView> noticeBox;
    std::shared_ptr<UIImageView> noticeIcon;
    std::shared_ptr<UIAlertView> alert;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::shared_ptr<UIView> activityOwner;
    std::shared_ptr<UIView> activityBox;
    std::shared_ptr<UILabel> activityLabel;
    std::weak_ptr<UIActivityIndicatorView> bareSpinner;
    std::weak_ptr<UILabel> pageLabel;
    std::weak_ptr<UIView> pageContainer;
};

State& state() {
    static State s;
    return s;
}

std::shared_ptr<UIWindow> appWindow() {
    auto delegate = UIApplication::sharedApplication().delegate();
    return delegate ? delegate->window() : nullptr;
}

std::shared_ptr<UIWindow> firstWindow() {
    auto windows = UIApplication::sharedApplication().windows();
    return windows.empty() ? nullptr : windows.front();
}

bool nonEmpty(const TpvUIUtils::Message& m) { return m && !m->empty(); }

double textHeight(const TpvUIUtils::Message& text, const UIFont& font, Size constraint) {
    if (!text) return 0;
    return TpvCommonUtils::sizeForText(text, font, constraint, LineBreakMode::WordWrap).height;
}

struct BannerColors {
    UIColor top, bottom, text, shadow;
};

BannerColors plainColors(int) {
    UIColor orange = UIColor::fromRGB8(245, 93, 34);
    return {UIColor::whiteColor(), UIColor::whiteColor(), orange, UIColor::whiteColor()};
}

BannerColors blockColors(int type) {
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

// The banner's geometry for one show: its top edge, full height and the text's height.
struct BannerLayout {
    double y, height, textHeight;
};

// Steps shared by both banner forms: views made or reused, text set and measured, start state.
// nullopt when the request is dropped.
std::optional<BannerLayout> prepareBanner(const TpvUIUtils::Message& msg, bool below,
                                          const BannerColors& colors) {
    State& s = state();
    if (s.showing || TpvSystemInfoManager::instance().sessionExpired()) return std::nullopt;
    if (s.banner) s.banner->setHidden(false);
    if (!s.banner) {
        s.banner = TpvGradientView::create(Rect(0, 0, 320, 0), colors.top, colors.bottom);
        CALayer& layer = s.banner->layer();
        layer.setShadowColor(UIColor::black());
        layer.setShadowOpacity(0.9);
        layer.setShadowOffset({0, 2});
        if (auto window = appWindow()) {
            window->addSubview(s.banner);
            window->bringSubviewToFront(s.banner);
        }
    }
    if (!s.messageLabel) {
        s.messageLabel = UILabel::create();
        s.messageLabel->setBackgroundColor(UIColor::clear());
        s.messageLabel->setTextColor(colors.text);
        s.messageLabel->setShadowColor(colors.shadow);
        s.messageLabel->setFont(TpvCommonUtils::boldFontWithSize(15));
        s.messageLabel->setShadowOffset({0, 0.5});
        s.messageLabel->setLineBreakMode(LineBreakMode::WordWrap);
        s.messageLabel->setNumberOfLines(5);
        s.banner->addSubview(s.messageLabel);
    }
    s.messageLabel->setText(msg.value_or(""));
    double h = textHeight(msg, s.messageLabel->font(), {300, kUnlimited});
    double height = h <= 42 ? 42 : h + 10;

    UIApplication& app = UIApplication::sharedApplication();
    double statusHeight = app.statusBarFrame().size.height;
    double y = app.isStatusBarHidden() ? 0 - statusHeight : statusHeight;
    if (below && !TpvSystemInfoManager::instance().navigationBarHidden()) y += 44;

    s.banner->setFrame(Rect(0, y, 320, 0));
    s.banner->setAlpha(0);
    s.messageLabel->setFrame(Rect(10, height / 2 - h / 2, 300, 0));
    s.messageLabel->setAlpha(0);
    return BannerLayout{y, height, h};
}

void applyShown(const BannerLayout& layout) {
    State& s = state();
    s.banner->setFrame(Rect(0, layout.y, 320, layout.height));
    s.banner->setAlpha(1);
    Rect label = s.messageLabel->frame();
    label.size.height = layout.textHeight;
    s.messageLabel->setFrame(label);
    s.messageLabel->setAlpha(1);
}

void applyHidden() {
    State& s = state();
    if (s.messageLabel) {
        Rect label = s.messageLabel->frame();
        label.origin.y -= label.size.height;
        s.messageLabel->setFrame(label);
        s.messageLabel->setAlpha(0);
    }
    if (s.banner) {
        Rect banner = s.banner->frame();
        banner.size.height = 0;
        s.banner->setFrame(banner);
        s.banner->setAlpha(0);
    }
}

AffineTransform rotationForOrientation() {
    switch (UIApplication::sharedApplication().statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return AffineTransform::rotation(M_PI);
        case UIInterfaceOrientation::LandscapeLeft:
            return AffineTransform::rotation(M_PI / 2);
        case UIInterfaceOrientation::LandscapeRight:
            return AffineTransform::rotation(-M_PI / 2);
        default:
            return AffineTransform::identity();
    }
}

Rect centredRect(const std::shared_ptr<UIWindow>& window, double width, double height) {
    Point centre = window ? window->center() : Point{0, 0};
    return Rect(centre.x - width / 2, centre.y - height / 2, width, height);
}

}  // namespace

// ---- Top banner ----

void TpvUIUtils::showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                              bool belowNavigationBar) {
    std::optional<BannerLayout> layout =
        prepareBanner(msg, belowNavigationBar, plainColors(msgType));
    if (!layout) return;
    State& s = state();
    s.displayDelay = msgType == 1 ? 3.0 : 2.0;
    UIView::beginAnimations("showNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { showNotificationDidStop(); });
    applyShown(*layout);
    UIView::commitAnimations();
    s.showing = true;
}

void TpvUIUtils::showNotificationDidStop() {
    UIView::beginAnimations("hideNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDelay(state().displayDelay);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { removeNotificationLabel(); });
    applyHidden();
    UIView::commitAnimations();
}

void TpvUIUtils::showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                              bool belowNavigationBar,
                                              std::function<void()> animationEnded) {
    std::optional<BannerLayout> layout =
        prepareBanner(msg, belowNavigationBar, blockColors(msgType));
    if (!layout) return;
    state().displayDelay = 1.0;
    BannerLayout shown = *layout;
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionBeginFromCurrentState, [shown] { applyShown(shown); },
        [animationEnded](bool) {
            state().showing = true;
            UIView::animateWithDuration(
                0.3, state().displayDelay, UIViewAnimationOptionBeginFromCurrentState,
                [] { applyHidden(); },
                [animationEnded](bool) {
                    removeNotificationLabel();
                    if (animationEnded) animationEnded();
                });
        });
}

void TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                            const Message& alternativeMsg,
                                                            int msgType, bool belowNavigationBar) {
    if (nonEmpty(msg)) {
        showNotificationOnTopWithMsg(msg, msgType, belowNavigationBar);
    } else if (nonEmpty(alternativeMsg)) {
        showNotificationOnTopWithMsg(alternativeMsg, msgType, belowNavigationBar);
    }
}

void TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                            const Message& alternativeMsg,
                                                            int msgType, bool belowNavigationBar,
                                                            std::function<void()> animationEnded) {
    if (nonEmpty(msg)) {
        showNotificationOnTopWithMsg(msg, msgType, belowNavigationBar, std::move(animationEnded));
    } else if (nonEmpty(alternativeMsg)) {
        showNotificationOnTopWithMsg(alternativeMsg, msgType, belowNavigationBar,
                                     std::move(animationEnded));
    }
}

bool TpvUIUtils::showingNotification() { return state().showing; }

void TpvUIUtils::hideNotification() {
    if (auto& banner = state().banner) banner->setHidden(true);
}

void TpvUIUtils::removeNotificationLabel() {
    State& s = state();
    if (s.messageLabel) s.messageLabel->removeFromSuperview();
    if (s.banner) s.banner->removeFromSuperview();
    s.messageLabel.reset();
    s.banner.reset();
    s.showing = false;
}

// ---- Centred notice ----

void TpvUIUtils::showNotificationWithMsg(const Message& msg, int msgType) {
    State& s = state();
    if (!s.messageLabel) addInfoLabelToWindow(msgType, msg);
    if (!s.noticeIcon) addInfoImgView(msgType);
}

void TpvUIUtils::addInfoLabelToWindow(int msgType, const Message& detailMsg) {
    (void)msgType;
    State& s = state();
    auto window = appWindow();
    if (!s.noticeBox) {
        s.noticeBox = UIView::create(centredRect(window, 150, 150));
        s.noticeBox->layer().setCornerRadius(6);
        s.noticeBox->setBackgroundColor(UIColor::black().withAlpha(0.6));
    }
    if (!s.messageLabel) {
        s.messageLabel = UILabel::create();
        s.messageLabel->setBackgroundColor(UIColor::clear());
        s.messageLabel->setTextColor(UIColor::whiteColor());
        s.messageLabel->setFont(TpvCommonUtils::boldFontWithSize(15));
        s.messageLabel->setShadowColor(UIColor::black());
        s.messageLabel->setShadowOffset({1, 1});
        s.messageLabel->setTextAlignment(TextAlignment::Center);
        s.messageLabel->setLineBreakMode(LineBreakMode::WordWrap);
        s.messageLabel->setNumberOfLines(5);
        s.messageLabel->layer().setCornerRadius(6);
        s.noticeBox->addSubview(s.messageLabel);
    }
    double h = textHeight(detailMsg, s.messageLabel->font(), {150, 150});
    if (h > 75) {
        s.messageLabel->setFrame(Rect(0, 150 - h - 5, 150, h));
    } else {
        s.messageLabel->setFrame(Rect(0, 0, 150, h));
        s.messageLabel->setCenter(Point{s.messageLabel->center().x, 75});
    }
    s.messageLabel->setText(detailMsg.value_or(""));
    if (window) {
        window->addSubview(s.noticeBox);
        window->bringSubviewToFront(s.noticeBox);
    }
}

void TpvUIUtils::addInfoImgView(int msgType) {
    State& s = state();
    if (!s.noticeIcon) {
        static const char* const kIcons[] = {"success.png", "info.png", "warning.png", "error.png"};
        s.noticeIcon = UIImageView::create();
        s.noticeIcon->setFrame(Rect(0, 0, 40, 40));
        s.noticeIcon->setAutoresizingMask(
            UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
            UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        // The pictures are bundle resources; the view carries the name it shows.
        if (msgType >= 0 && msgType <= 3) s.noticeIcon->setAccessibilityIdentifier(kIcons[msgType]);
        if (s.noticeBox) {
            Size box = s.noticeBox->bounds().size;
            s.noticeIcon->setCenter(Point{box.width / 2, box.height / 2 - 50});
            s.noticeBox->addSubview(s.noticeIcon);
        }
    }
    s.displayDelay = msgType == 1 ? 3.0 : 2.0;
    if (s.messageLabel) s.messageLabel->setAlpha(0);
    s.noticeIcon->setAlpha(0);
    UIView::beginAnimations("showNotice");
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { fcAnimationDidStop(); });
    if (s.messageLabel) s.messageLabel->setAlpha(1);
    s.noticeIcon->setAlpha(1);
    UIView::commitAnimations();
    s.showing = true;
}

void TpvUIUtils::fcAnimationDidStop() {
    State& s = state();
    UIView::beginAnimations("hideNotice");
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDelay(s.displayDelay);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { removeNotification(); });
    if (s.messageLabel) s.messageLabel->setAlpha(0);
    if (s.noticeIcon) s.noticeIcon->setAlpha(0);
    if (s.noticeBox) {
        s.noticeBox->setAlpha(0);
        s.noticeBox->setTransform(AffineTransform::scale(0.1, 0.1));
    }
    UIView::commitAnimations();
}

void TpvUIUtils::removeNotification() {
    State& s = state();
    if (s.messageLabel) s.messageLabel->removeFromSuperview();
    if (s.noticeIcon) s.noticeIcon->removeFromSuperview();
    if (s.noticeBox) s.noticeBox->removeFromSuperview();
    s.messageLabel.reset();
    s.noticeIcon.reset();
    s.noticeBox.reset();
    s.showing = false;
}

void TpvUIUtils::arrangeMessageViews() {
    State& s = state();
    if (s.messageLabel && s.noticeIcon) {
        UIView::beginAnimations("arrangeMessageViews");
        UIView::setAnimationDuration(0.2);
        UIView::commitAnimations();
    }
}

// ---- Alert ----

void TpvUIUtils::alert(const Message& title, const Message& message) {
    State& s = state();
    if (s.alert) return;
    s.alert = UIAlertView::create(title, message, {},
                                  TpvTextPool::localizedStringForKey("closeTitle", ""));
    s.alert->show();
    s.alert.reset();
}

// ---- Activity box ----

void TpvUIUtils::showActivityView(const std::shared_ptr<UIView>& owner, const Message& text) {
    setOwnerOfActivityView(owner);
    drawActivityView(text);
}

void TpvUIUtils::setOwnerOfActivityView(const std::shared_ptr<UIView>& owner) {
    state().activityOwner = owner;
    if (owner) owner->setUserInteractionEnabled(false);
}

void TpvUIUtils::drawActivityView(const Message& text) {
    State& s = state();
    auto window = appWindow();
    if (!s.activityBox) {
        s.activityBox = UIView::create(centredRect(window, 120, 120));
        s.activityBox->layer().setCornerRadius(6);
        s.activityBox->setBackgroundColor(UIColor::black().withAlpha(0.6));
    }
    Size box = s.activityBox->bounds().size;
    if (!s.spinner) {
        s.spinner =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
        Rect f = s.spinner->frame();
        f.origin = Point{box.width / 2 - 18, box.height / 2 - (nonEmpty(text) ? 30 : 20)};
        s.spinner->setFrame(f);
    }
    if (nonEmpty(text)) {
        if (!s.activityLabel) {
            s.activityLabel = UILabel::create(Rect(0, 0, 100, 40));
            s.activityLabel->setTextAlignment(TextAlignment::Center);
            s.activityLabel->setBackgroundColor(UIColor::clear());
            s.activityLabel->setFont(TpvCommonUtils::boldFontWithSize(13));
            s.activityLabel->setTextColor(UIColor::whiteColor());
            s.activityLabel->setNumberOfLines(2);
            s.activityLabel->setLineBreakMode(LineBreakMode::WordWrap);
        }
        s.activityLabel->setText(*text);
        Rect spin = s.spinner->frame();
        double below = box.height - spin.origin.y - spin.size.height;
        Size size = TpvCommonUtils::sizeForText(text, s.activityLabel->font(),
                                                {box.width - 10, below}, LineBreakMode::WordWrap);
        s.activityLabel->setFrame(Rect((box.width - size.width) / 2,
                                       spin.origin.y + spin.size.height + (below - size.height) / 2,
                                       size.width, size.height));
    }
    s.spinner->startAnimating();
    s.activityBox->addSubview(s.spinner);
    if (nonEmpty(text)) s.activityBox->addSubview(s.activityLabel);
    s.activityBox->setAlpha(0);
    s.activityBox->setTransform(rotationForOrientation());
    if (window) {
        window->addSubview(s.activityBox);
        window->bringSubviewToFront(s.activityBox);
    }
    UIView::beginAnimations("showBusyBeeAnimation");
    UIView::setAnimationDuration(0.5);
    s.activityBox->setAlpha(1);
    UIView::commitAnimations();
    TpvCommonUtils::saveBoolValueToLocal(true, kLoadingKey);
}

void TpvUIUtils::closeActivityView() {
    State& s = state();
    if (s.spinner) {
        if (s.spinner->isAnimating()) {
            s.spinner->stopAnimating();
            s.spinner.reset();
        }
        if (s.activityOwner) {
            s.activityOwner->setUserInteractionEnabled(true);
            s.activityOwner.reset();
        }
        if (s.activityBox) {
            s.activityBox->setAlpha(1);
            auto box = s.activityBox;
            UIView::animateWithDuration(0.5, [box] { box->setAlpha(0); });
        }
    }
    if (s.activityLabel) {
        s.activityLabel->setText("");
        s.activityLabel.reset();
    }
    TpvCommonUtils::saveBoolValueToLocal(false, kLoadingKey);
}

bool TpvUIUtils::activityViewIsAnimating() {
    return state().spinner && state().spinner->isAnimating();
}

void TpvUIUtils::arrangeActivityViewRotation() {
    if (!activityViewIsAnimating()) return;
    auto box = state().activityBox;
    if (!box) return;
    AffineTransform turn = rotationForOrientation();
    UIView::animateWithDuration(0.2, [box, turn] { box->setTransform(turn); });
}

// ---- Bare spinner and page pill ----

void TpvUIUtils::showNoBackgroundActivityView(const std::shared_ptr<UIView>& view) {
    auto spinner =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    if (view) {
        spinner->setCenter(view->center());
        view->addSubview(spinner);
    }
    spinner->startAnimating();
    state().bareSpinner = spinner;
}

void TpvUIUtils::closeNoBackgroundActivityView() {
    auto spinner = state().bareSpinner.lock();
    if (!spinner) return;
    if (spinner->isAnimating()) spinner->stopAnimating();
    spinner->removeFromSuperview();
    state().bareSpinner.reset();
}

void TpvUIUtils::showPageIndex(int index, int totalCount) {
    State& s = state();
    std::string text = std::to_string(index) + "/" + std::to_string(totalCount);
    auto window = firstWindow();
    double windowWidth = window ? window->frame().size.width : 0;
    auto label = s.pageLabel.lock();
    auto container = s.pageContainer.lock();
    if (label || container) {
        if (label) {
            label->setText(text);
            Size size = TpvCommonUtils::sizeForText(text, label->font());
            label->setFrame(Rect(10, 0, size.width, size.height));
            if (container) {
                container->setFrame(
                    Rect((windowWidth - (size.width + 20)) / 2, 450, size.width + 20, size.height));
            }
        }
        return;
    }
    label = UILabel::create();
    label->setBackgroundColor(UIColor::clear());
    label->setFont(TpvCommonUtils::boldFontWithSize(12));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setText(text);
    Size size = TpvCommonUtils::sizeForText(text, label->font());
    container = UIView::create(
        Rect((windowWidth - (size.width + 20)) / 2, 450, size.width + 20, size.height));
    container->setBackgroundColor(UIColor::black());
    container->layer().setCornerRadius(size.height / 2);
    container->setAlpha(0);
    label->setFrame(Rect(10, 0, size.width, size.height));
    container->addSubview(label);
    if (window) window->addSubview(container);
    s.pageLabel = label;
    s.pageContainer = container;
    UIView::animateWithDuration(
        0.5, [container] { container->setAlpha(0.7); },
        [container, label](bool) {
            UIView::animateWithDuration(
                0.5, 2.0, 0, [container] { container->setAlpha(0); },
                [container, label](bool) {
                    label->removeFromSuperview();
                    container->removeFromSuperview();
                    state().pageLabel.reset();
                    state().pageContainer.reset();
                });
        });
}

// ---- Views for screens and tests ----

std::shared_ptr<TpvGradientView> TpvUIUtils::bannerView() { return state().banner; }
std::shared_ptr<UILabel> TpvUIUtils::messageLabel() { return state().messageLabel; }
std::shared_ptr<UIView> TpvUIUtils::noticeBox() { return state().noticeBox; }
std::shared_ptr<UIImageView> TpvUIUtils::noticeIcon() { return state().noticeIcon; }
std::shared_ptr<UIView> TpvUIUtils::activityBox() { return state().activityBox; }
std::shared_ptr<UIActivityIndicatorView> TpvUIUtils::activitySpinner() { return state().spinner; }
std::shared_ptr<UILabel> TpvUIUtils::activityLabel() { return state().activityLabel; }
std::shared_ptr<UIView> TpvUIUtils::pageIndexContainer() { return state().pageContainer.lock(); }
double TpvUIUtils::displayDelay() { return state().displayDelay; }

void TpvUIUtils::resetForTesting() { state() = State(); }

}  // namespace tpvlib
