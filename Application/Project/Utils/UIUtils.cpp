#include "Application/Project/Utils/UIUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Application/Project/Utils/AppManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {
namespace {

using namespace platform::ui;
using platform::graphics::GraphicsContext;
using tpvlib::TpvCommonUtils;

constexpr double kUnlimited = std::numeric_limits<double>::max();
constexpr const char* kLoadingKey = "LOADING_NOTIFY_LOCAL_KEY";
constexpr const char* kLoadingAnimation = "ASYNC_LOADING_KEY";

struct State {
    bool showing = false;
    double displayTime = 0;
    std::shared_ptr<tpvlib::TpvGradientView> banner;
    std::shared_ptr<UILabel> messageLabel;
    std::shared_ptr<UIView> noticeBox;
    std::shared_ptr<UIImageView> noticeIcon;
    std::shared_ptr<UIAlertView> alert;
    std::shared_ptr<UIView> loadingBar;
    std::shared_ptr<UILabel> loadingLabel;
    std::shared_ptr<UIImageView> maskView;
    std::shared_ptr<UIView> blockedView;
    bool loadingClosed = false;
    unsigned char maskDirection = 0;
    std::shared_ptr<UIView> activityBox;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::shared_ptr<UILabel> activityLabel;
    std::shared_ptr<UIView> activityOwner;
    std::weak_ptr<UIActivityIndicatorView> plainSpinner;
    std::weak_ptr<UILabel> pageLabel;
    std::weak_ptr<UIView> pageBackground;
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

bool nonEmpty(const UIUtils::Message& m) { return m && !m->empty(); }

Size measure(const UIUtils::Message& text, const UIFont& font, Size constraint) {
    return TpvCommonUtils::sizeForText(text, font, constraint, LineBreakMode::WordWrap);
}

Rect centredOn(const std::shared_ptr<UIWindow>& window, double width, double height) {
    Point centre = window ? window->center() : Point{0, 0};
    return Rect(centre.x - width / 2, centre.y - height / 2, width, height);
}

// Windows of other heights than 1.5 times their width are the 4-inch screens.
bool windowIs4Inch() {
    auto window = appWindow();
    if (!window) return false;
    Size size = window->frame().size;
    return size.width > 0 && size.height / size.width != 1.5;
}

AffineTransform orientationTurn() {
    switch (UIApplication::sharedApplication().statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return AffineTransform::rotation(M_PI);
        case UIInterfaceOrientation::LandscapeRight:
            return AffineTransform::rotation(M_PI / 2);
        case UIInterfaceOrientation::LandscapeLeft:
            return AffineTransform::rotation(-M_PI / 2);
        default:
            return AffineTransform::identity();
    }
}

void setFrameValue(UIView* view, void (*change)(Rect&, double), double value) {
    if (!view) return;
    Rect f = view->frame();
    change(f, value);
    view->setFrame(f);
}

GraphicsContext* contextOr(GraphicsContext* context) {
    return context ? context : GraphicsContext::current();
}

}  // namespace

// ---- Banner ----

void UIUtils::showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                           bool belowNavigationBar) {
    State& s = state();
    if (s.showing) return;
    bool light = msgType == 0 || msgType == 1;
    bool dark = msgType == 2 || msgType == 3;
    if (!s.banner) {
        UIColor top = light ? UIColor::white(230 / 255.0) : UIColor::white(53 / 255.0);
        UIColor bottom = light ? UIColor::white(180 / 255.0) : UIColor::white(115 / 255.0);
        s.banner = tpvlib::TpvGradientView::create(Rect(0, 0, 320, 0), top, bottom);
        // Types outside 0 to 3 get no gradient colours at all.
        if (!light && !dark) s.banner->drawWithTopColor(UIColor::clear(), UIColor::clear());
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
        if (light) {
            s.messageLabel->setTextColor(UIColor::white(0.5));
            s.messageLabel->setShadowColor(UIColor::whiteColor());
        } else if (dark) {
            s.messageLabel->setTextColor(UIColor::whiteColor());
            s.messageLabel->setShadowColor(UIColor::black());
        }
        s.messageLabel->setFont(TpvCommonUtils::boldFontWithSize(15));
        s.messageLabel->setShadowOffset({0, 0.5});
        s.messageLabel->setLineBreakMode(LineBreakMode::WordWrap);
        s.messageLabel->setNumberOfLines(5);
        s.banner->addSubview(s.messageLabel);
    }
    s.messageLabel->setText(msg.value_or(""));
    double h = msg ? measure(msg, s.messageLabel->font(), {300, kUnlimited}).height : 0;
    double height = h <= 42 ? 42 : h + 10;
    double y = UIApplication::sharedApplication().isStatusBarHidden() ? -20 : 20;
    if (belowNavigationBar) y += 44;
    s.banner->setFrame(Rect(0, y, 320, 0));
    s.banner->setAlpha(0);
    s.messageLabel->setFrame(Rect(10, height / 2 - h / 2, 300, 0));
    s.messageLabel->setAlpha(0);
    s.displayTime = msgType == 1 ? 3.0 : 2.0;

    UIView::beginAnimations("showNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { showNotificationDidStop(); });
    s.banner->setFrame(Rect(0, y, 320, height));
    s.banner->setAlpha(1);
    s.messageLabel->setFrame(Rect(10, height / 2 - h / 2, 300, h));
    s.messageLabel->setAlpha(1);
    UIView::commitAnimations();
    s.showing = true;
}

void UIUtils::showNotificationDidStop() {
    State& s = state();
    UIView::beginAnimations("hideNotification");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDelay(s.displayTime);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { removeNotificationLabel(); });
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
    UIView::commitAnimations();
}

void UIUtils::showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                         const Message& alternativeMsg, int msgType,
                                                         bool belowNavigationBar) {
    if (nonEmpty(msg)) {
        showNotificationOnTopWithMsg(msg, msgType, belowNavigationBar);
    } else if (nonEmpty(alternativeMsg)) {
        showNotificationOnTopWithMsg(alternativeMsg, msgType, belowNavigationBar);
    }
}

bool UIUtils::showingNotification() { return state().showing; }

void UIUtils::hideNotification() {
    if (auto& banner = state().banner) banner->setHidden(true);
}

void UIUtils::removeNotificationLabel() {
    State& s = state();
    if (s.messageLabel) s.messageLabel->removeFromSuperview();
    if (s.banner) s.banner->removeFromSuperview();
    s.messageLabel.reset();
    s.banner.reset();
    s.showing = false;
}

// ---- Notice ----

void UIUtils::showNotificationWithMsg(const Message& msg, int msgType) {
    State& s = state();
    if (!s.messageLabel) {
        const auto& errDesc = AppManager::instance().errDesc();
        addInfoLabelToWindow(msgType, nonEmpty(errDesc) ? errDesc : msg);
    }
    if (!s.noticeIcon) addInfoImgView(msgType);
}

void UIUtils::addInfoLabelToWindow(int msgType, const Message& detailMsg) {
    (void)msgType;
    State& s = state();
    auto window = appWindow();
    if (!s.noticeBox) {
        s.noticeBox = UIView::create(centredOn(window, 150, 150));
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
    double h = measure(detailMsg, s.messageLabel->font(), {150, 150}).height;
    if (h > 75) {
        s.messageLabel->setFrame(Rect(0, 145 - h, 150, h));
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

void UIUtils::addInfoImgView(int msgType) {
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
    // Success and warning keep whatever time the last banner or notice left.
    if (msgType == 3) s.displayTime = 2.0;
    if (msgType == 1) s.displayTime = 3.0;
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

void UIUtils::fcAnimationDidStop() {
    State& s = state();
    UIView::beginAnimations("hideNotice");
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDelay(s.displayTime);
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

void UIUtils::removeNotification() {
    State& s = state();
    if (s.messageLabel) s.messageLabel->removeFromSuperview();
    if (s.noticeIcon) s.noticeIcon->removeFromSuperview();
    if (s.noticeBox) s.noticeBox->removeFromSuperview();
    s.messageLabel.reset();
    s.noticeIcon.reset();
    s.noticeBox.reset();
    s.showing = false;
}

// ---- Alert ----

void UIUtils::alert(const Message& title, const Message& message) {
    State& s = state();
    s.alert = UIAlertView::create(title, message, {},
                                  tpvlib::TpvTextPool::localizedStringForKey("closeTitle", ""));
    s.alert->show();
    s.alert.reset();
}

// ---- Loading bar ----

void UIUtils::showAsyncLoadingView(const Message& text,
                                   const std::shared_ptr<UIView>& toBeBlockedView) {
    State& s = state();
    if (s.loadingBar) return;
    if (toBeBlockedView) {
        s.blockedView = toBeBlockedView;
        toBeBlockedView->setUserInteractionEnabled(false);
    }
    s.loadingClosed = false;
    auto window = appWindow();
    Size size = window ? window->frame().size : Size{};
    s.loadingBar = UIView::create(Rect(0, size.height, size.width, 40));
    s.loadingBar->setBackgroundColor(UIColor::black().withAlpha(0.7));
    if (window) window->addSubview(s.loadingBar);
    if (!s.loadingLabel) {
        s.loadingLabel = UILabel::create();
        s.loadingLabel->setBackgroundColor(UIColor::clear());
        s.loadingLabel->setTextAlignment(TextAlignment::Center);
        s.loadingLabel->setTextColor(UIColor::whiteColor());
        s.loadingLabel->setFont(TpvCommonUtils::boldFontWithSize(13));
        s.loadingBar->addSubview(s.loadingLabel);
    }
    s.loadingLabel->setText(text.value_or(""));
    Size textSize = measure(text, s.loadingLabel->font(), {200, kUnlimited});
    s.loadingLabel->setFrame(Rect(size.width - 10 - textSize.width, 20 - textSize.height / 2,
                                  textSize.width, textSize.height));
    if (!s.maskView) {
        s.maskView = UIImageView::create();
        s.maskView->setFrame(Rect(0, 1, 38, 38));
        s.maskView->setBackgroundColor(UIColor::clear());
        s.loadingBar->addSubview(s.maskView);
    }
    s.maskView->setAlpha(0);
    s.maskDirection = 1;
    auto bar = s.loadingBar;
    UIView::beginAnimations(kLoadingAnimation);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDidStopSelector(
        [](const std::string&, bool, void*) { showMoveOperaFacebooksToMediaPosition(); });
    bar->setFrame(Rect(0, size.height - 40, size.width, 40));
    UIView::commitAnimations();
}

void UIUtils::closeAsyncLoadingView() {
    State& s = state();
    if (s.blockedView) {
        s.blockedView->setUserInteractionEnabled(true);
        s.blockedView.reset();
    }
    s.loadingClosed = true;
    if (s.loadingBar && s.loadingLabel && s.maskView) {
        auto window = appWindow();
        Size size = window ? window->frame().size : Size{};
        UIView::beginAnimations(kLoadingAnimation);
        UIView::setAnimationDuration(0.5);
        UIView::setAnimationDidStopSelector(
            [](const std::string&, bool, void*) { clearAsyncLoadingViews(); });
        s.loadingBar->setFrame(Rect(0, size.height, size.width, 40));
        UIView::commitAnimations();
    }
}

void UIUtils::clearAsyncLoadingViews() {
    State& s = state();
    if (s.loadingLabel) s.loadingLabel->removeFromSuperview();
    if (s.maskView) s.maskView->removeFromSuperview();
    if (s.loadingBar) s.loadingBar->removeFromSuperview();
    s.loadingLabel.reset();
    s.maskView.reset();
    s.loadingBar.reset();
}

void UIUtils::reverseFacebook() {
    State& s = state();
    if (!s.maskView) return;
    bool fromRight = s.maskDirection == 1;
    UIView::beginAnimations("reverseFacebook");
    UIView::setAnimationDelay(1.0);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationTransition(fromRight ? UIViewAnimationTransition::FlipFromRight
                                             : UIViewAnimationTransition::FlipFromLeft,
                                   s.maskView, true);
    UIView::setAnimationDidStopSelector([fromRight](const std::string&, bool, void*) {
        if (fromRight) {
            showSecondRightToLeftOperaFacebooks();
        } else {
            showSecondLeftToRightOperaFacebooks();
        }
    });
    UIView::commitAnimations();
    // The picture is one of four, by a random number masked to 0 ... 3.
    s.maskView->setAccessibilityIdentifier("beijingOpera" + std::to_string(std::rand() & 3) +
                                           ".png");
}

void UIUtils::showSecondLeftToRightOperaFacebooks() {
    State& s = state();
    if (s.loadingClosed || !s.maskView) return;
    auto mask = s.maskView;
    UIView::animateWithDuration(1.0, [mask] { mask->setAlpha(0); });
    double x = s.loadingLabel ? s.loadingLabel->frame().origin.x - 10 : 0;
    addXMoveAnimationForOperaFacebookImageView(x);
}

void UIUtils::showSecondRightToLeftOperaFacebooks() {
    State& s = state();
    if (s.loadingClosed || !s.maskView) return;
    auto mask = s.maskView;
    UIView::animateWithDuration(1.0, [mask] { mask->setAlpha(0); });
    addXMoveAnimationForOperaFacebookImageView(0);
}

void UIUtils::addXMoveAnimationForOperaFacebookImageView(double x) {
    State& s = state();
    if (!s.maskView) return;
    auto move = CABasicAnimation::animationWithKeyPath("transform.translation.x");
    move->toValue = platform::Value(x);
    move->setDuration(1.0);
    move->setRepeatCount(1);
    move->setFillMode(kCAFillModeForwards);
    move->setRemovedOnCompletion(false);
    s.maskView->layer().addAnimation(move, "");
}

// ---- Activity box ----

void UIUtils::showActivityView(const std::shared_ptr<UIView>& owner, const Message& text) {
    setOwnerOfActivityView(owner);
    drawActivityView(text);
}

void UIUtils::setOwnerOfActivityView(const std::shared_ptr<UIView>& owner) {
    state().activityOwner = owner;
    if (owner) owner->setUserInteractionEnabled(false);
}

void UIUtils::drawActivityView(const Message& text) {
    State& s = state();
    auto window = appWindow();
    if (!s.activityBox) {
        s.activityBox = UIView::create(centredOn(window, 120, 120));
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
        Size size = measure(text, s.activityLabel->font(), {box.width - 10, below});
        s.activityLabel->setFrame(Rect((box.width - size.width) / 2,
                                       spin.origin.y + spin.size.height + (below - size.height) / 2,
                                       size.width, size.height));
    }
    s.spinner->startAnimating();
    s.activityBox->addSubview(s.spinner);
    if (nonEmpty(text)) s.activityBox->addSubview(s.activityLabel);
    s.activityBox->setAlpha(0);
    s.activityBox->setTransform(orientationTurn());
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

void UIUtils::closeActivityView() {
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

bool UIUtils::activityViewIsAnimating() {
    return state().spinner && state().spinner->isAnimating();
}

void UIUtils::arrangeActivityViewRotation() {
    if (!activityViewIsAnimating() || !state().activityBox) return;
    auto box = state().activityBox;
    AffineTransform turn = orientationTurn();
    UIView::animateWithDuration(0.2, [box, turn] { box->setTransform(turn); });
}

// ---- Plain spinner and page tip ----

void UIUtils::showNoBackgroundActivityView(const std::shared_ptr<UIView>& view) {
    auto spinner =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    if (view) {
        spinner->setCenter(view->center());
        view->addSubview(spinner);
    }
    spinner->startAnimating();
    state().plainSpinner = spinner;
}

void UIUtils::closeNoBackgroundActivityView() {
    auto spinner = state().plainSpinner.lock();
    if (!spinner) return;
    if (spinner->isAnimating()) spinner->stopAnimating();
    spinner->removeFromSuperview();
    state().plainSpinner.reset();
}

void UIUtils::showPageIndex(int index, int totalCount) {
    State& s = state();
    std::string text = std::to_string(index) + "/" + std::to_string(totalCount);
    auto window = firstWindow();
    double width = window ? window->frame().size.width : 0;
    auto label = s.pageLabel.lock();
    auto background = s.pageBackground.lock();
    UIFont font = TpvCommonUtils::boldFontWithSize(12);
    Size size = TpvCommonUtils::sizeForText(text, label ? label->font() : font);
    Rect labelFrame(10, 0, size.width, size.height);
    Rect backgroundFrame((width - (size.width + 20)) / 2, 450, size.width + 20, size.height);
    if (label || background) {
        if (label) {
            label->setText(text);
            label->setFrame(labelFrame);
        }
        if (background) background->setFrame(backgroundFrame);
        return;
    }
    label = UILabel::create(labelFrame);
    label->setBackgroundColor(UIColor::clear());
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setText(text);
    background = UIView::create(backgroundFrame);
    background->setBackgroundColor(UIColor::black());
    background->layer().setCornerRadius(size.height / 2);
    background->setAlpha(0);
    background->addSubview(label);
    if (window) window->addSubview(background);
    s.pageLabel = label;
    s.pageBackground = background;
    UIView::animateWithDuration(
        0.5, [background] { background->setAlpha(0.7); },
        [background, label](bool) {
            UIView::animateWithDuration(
                0.5, 2.0, 0, [background] { background->setAlpha(0); },
                [background, label](bool) {
                    label->removeFromSuperview();
                    background->removeFromSuperview();
                    state().pageLabel.reset();
                    state().pageBackground.reset();
                });
        });
}

// ---- Pull to refresh and load more ----

bool UIUtils::shouldLoadNewItems(UIScrollView& scrollView, RefreshHeader& header, bool reloading) {
    if (!scrollView.isDragging()) return false;
    double y = scrollView.contentOffset().y;
    if (header.refreshState() == RefreshHeader::kArmed && y > -65 && y < 0 && !reloading) {
        header.setRefreshState(RefreshHeader::kNormal);
        return false;
    }
    if (header.refreshState() == RefreshHeader::kNormal && y < -65 && !reloading) {
        header.setRefreshState(RefreshHeader::kArmed);
        return true;
    }
    return false;
}

void UIUtils::animationForScrollViewDidEndDraggingHeader(UIScrollView* scrollView,
                                                         UIScrollView& tableView,
                                                         RefreshHeader& header) {
    (void)scrollView;
    header.setRefreshState(RefreshHeader::kLoading);
    UIView::animateWithDuration(0.2, [&tableView] { tableView.setContentInset({60, 0, 0, 0}); });
}

void UIUtils::dataSourceDidFinishLoadingNewData(UIScrollView& tableView, RefreshHeader& header) {
    UIView::animateWithDuration(0.3, [&tableView] { tableView.setContentInset({0, 0, 0, 0}); });
    header.setRefreshState(RefreshHeader::kNormal);
    header.refreshLastUpdatedDate();
}

bool UIUtils::shouldLoadOlderItems(UIScrollView& scrollView, double tableViewHeight,
                                   tpvlib::TpvPullRefreshTableFooterView& footer, bool reloading) {
    using Footer = tpvlib::TpvPullRefreshTableFooterView;
    if (!scrollView.isDragging() || footer.state() != Footer::kNormal) return false;
    double limit = windowIs4Inch() ? 490 : 390;
    double y = scrollView.contentOffset().y;
    if (tableViewHeight - y <= limit && y > 0 && !reloading) {
        footer.setState(Footer::kLoading);
        return true;
    }
    return false;
}

void UIUtils::animationForScrollViewDidEndDraggingFooter(
    UIScrollView* scrollView, UIScrollView& tableView,
    tpvlib::TpvPullRefreshTableFooterView& footer) {
    (void)scrollView;
    footer.setState(tpvlib::TpvPullRefreshTableFooterView::kLoading);
    UIView::animateWithDuration(0.2, [&tableView] { tableView.setContentInset({60, 0, 0, 0}); });
}

void UIUtils::dataSourceDidFinishLoadingOldData(UIScrollView& tableView,
                                                tpvlib::TpvPullRefreshTableFooterView& footer) {
    UIView::animateWithDuration(0.3, [&tableView] { tableView.setContentInset({0, 0, 0, 0}); });
    footer.setState(tpvlib::TpvPullRefreshTableFooterView::kNormal);
}

// ---- Text heights ----

double UIUtils::reportTitleHeight(const Message& text) {
    double h = measure(text, TpvCommonUtils::fontWithSize(17), {300, kUnlimited}).height;
    return h > 0 ? h + 10 : 0;
}

double UIUtils::contentHeight(const Message& text, double width) {
    double h = measure(text, TpvCommonUtils::fontWithSize(15), {width, kUnlimited}).height;
    return h > 0 ? h + 10 : 0;
}

// ---- Input ----

std::shared_ptr<UIToolbar> UIUtils::createKeyboardToolbarWithTarget(
    std::weak_ptr<const void> target, std::function<void()> nextItemAction,
    std::function<void()> hideKeyboardAction) {
    if (!nextItemAction && !hideKeyboardAction) return nullptr;
    auto window = firstWindow();
    double width = window ? window->frame().size.width : 0;
    auto toolbar = std::make_shared<UIToolbar>(Rect(0, 0, width, 40));
    toolbar->setBarStyle(UIBarStyle::Black);
    auto flexible = [] {
        return UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FlexibleSpace, {}, nullptr);
    };
    auto button = [&](const char* key, std::function<void()> action) {
        return UIBarButtonItem::withTitle(tpvlib::TpvTextPool::textForKey(key),
                                          UIBarButtonItemStyle::Done, target,
                                          [action](UIBarButtonItem&) {
                                              if (action) action();
                                          });
    };
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    items.push_back(nextItemAction ? button("nextItemTitle", nextItemAction) : flexible());
    items.push_back(flexible());
    items.push_back(button("hideKeyboardTitle", hideKeyboardAction));
    toolbar->setItems(items);
    return toolbar;
}

void UIUtils::clearSearchBarBackgroundColor(UISearchBar& searchBar) {
    searchBar.setBackgroundColor(UIColor::clear());
    if (!searchBar.subviews().empty()) searchBar.subviews().front()->removeFromSuperview();
    for (const auto& view : searchBar.subviews()) {
        if (view->className() == "UISearchBarBackground") {
            view->removeFromSuperview();
            break;
        }
    }
}

// ---- Drawing ----

void UIUtils::draw1PxStroke(GraphicsContext* context, Point startPoint, Point endPoint,
                            const UIColor& color, Size shadowOffset, const UIColor& shadowColor) {
    GraphicsContext* c = contextOr(context);
    if (!c) return;
    c->saveState();
    c->setLineCap(platform::graphics::LineCap::Square);
    c->setStrokeColor(color);
    c->setLineWidth(1);
    c->setShadow(shadowOffset, 2, shadowColor);
    c->beginPath();
    c->moveTo(startPoint.x + 0.5, startPoint.y + 0.5);
    c->addLineTo(endPoint.x + 0.5, endPoint.y + 0.5);
    c->strokePath();
    c->restoreState();
}

void UIUtils::draw1PxDashLine(GraphicsContext* context, Point startPoint, Point endPoint,
                              const UIColor& color, Size shadowOffset, const UIColor& shadowColor,
                              const double pattern[2]) {
    GraphicsContext* c = contextOr(context);
    if (!c) return;
    c->saveState();
    c->setStrokeColor(color);
    c->setLineDash(0, {pattern[0], pattern[1]});
    c->beginPath();
    c->moveTo(startPoint.x, startPoint.y);
    c->addLineTo(endPoint.x, endPoint.y);
    c->setLineWidth(1);
    c->setShadow(shadowOffset, 1, shadowColor);
    c->strokePath();
    c->restoreState();
}

void UIUtils::drawGradient(const Rect& rect, const UIColor& fromColor, const UIColor& toColor) {
    drawGradient(Gradient{{fromColor, toColor}, {0, 1}}, rect);
}

void UIUtils::drawGradient(const Gradient& gradient, const Rect& rect) {
    GraphicsContext* c = GraphicsContext::current();
    if (!c) return;
    c->saveState();
    c->clipToRect(rect);
    double midX = rect.origin.x + rect.size.width / 2;
    c->drawLinearGradient(gradient.colors, gradient.locations, Point{midX, rect.origin.y},
                          Point{midX, rect.origin.y + rect.size.height});
    c->restoreState();
}

void UIUtils::drawLineAtPosition(int position, const Rect& rect, const UIColor& color) {
    double y = 0;
    if (position == 0) y = rect.origin.y + 0.5;
    if (position == 1) y = rect.origin.y + rect.size.height - 0.5;
    drawLineAtHeight(y, rect, color, 1.5);
}

void UIUtils::drawLineAtHeight(double y, const Rect& rect, const UIColor& color, double width) {
    GraphicsContext* c = GraphicsContext::current();
    if (!c) return;
    c->saveState();
    c->setStrokeColor(color);
    c->setLineWidth(width);
    c->beginPath();
    c->moveTo(rect.origin.x, y);
    c->addLineTo(rect.origin.x + rect.size.width, y);
    c->strokePath();
    c->restoreState();
}

// ---- Frame adjusters ----

void UIUtils::adjustFrameForViewNewHeight(UIView* view, double height) {
    setFrameValue(
        view, [](Rect& f, double v) { f.size.height = v; }, height);
}
void UIUtils::adjustFrameForViewNewWidth(UIView* view, double width) {
    setFrameValue(
        view, [](Rect& f, double v) { f.size.width = v; }, width);
}
void UIUtils::adjustFrameForViewNewX(UIView* view, double x) {
    setFrameValue(
        view, [](Rect& f, double v) { f.origin.x = v; }, x);
}
void UIUtils::adjustFrameForViewNewY(UIView* view, double y) {
    setFrameValue(
        view, [](Rect& f, double v) { f.origin.y = v; }, y);
}

// ---- Views for tests ----

std::shared_ptr<tpvlib::TpvGradientView> UIUtils::bannerView() { return state().banner; }
std::shared_ptr<UILabel> UIUtils::messageLabel() { return state().messageLabel; }
std::shared_ptr<UIView> UIUtils::noticeBox() { return state().noticeBox; }
std::shared_ptr<UIImageView> UIUtils::noticeIcon() { return state().noticeIcon; }
std::shared_ptr<UIView> UIUtils::loadingBar() { return state().loadingBar; }
std::shared_ptr<UILabel> UIUtils::loadingLabel() { return state().loadingLabel; }
std::shared_ptr<UIImageView> UIUtils::maskView() { return state().maskView; }
std::shared_ptr<UIView> UIUtils::activityBox() { return state().activityBox; }
std::shared_ptr<UIActivityIndicatorView> UIUtils::activitySpinner() { return state().spinner; }
std::shared_ptr<UILabel> UIUtils::activityLabel() { return state().activityLabel; }
std::shared_ptr<UIView> UIUtils::pageTip() { return state().pageBackground.lock(); }
double UIUtils::displayTime() { return state().displayTime; }

void UIUtils::resetForTesting() { state() = State(); }

}  // namespace application
