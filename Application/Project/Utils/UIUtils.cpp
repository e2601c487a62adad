#include "Application/Project/Utils/UIUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {
namespace {

using namespace platform::ui;
using platform::graphics::GraphicsContext;
using tpvlib::TpvCommonUtils;

constexpr double kUnlimited = std::numeric_limits<double>::max();
constexpr const char* kLoadingAnimation = "ASYNC_LOADING_KEY";

// Other message types get no gradient colours and the label's default colours.
tpvlib::TpvBannerNotice::Style bannerStyle(int type) {
    if (type == 0 || type == 1) {
        return {UIColor::white(230 / 255.0), UIColor::white(180 / 255.0), UIColor::white(0.5),
                UIColor::whiteColor()};
    }
    if (type == 2 || type == 3) {
        return {UIColor::white(53 / 255.0), UIColor::white(115 / 255.0), UIColor::whiteColor(),
                UIColor::black()};
    }
    return {UIColor::clear(), UIColor::clear(), std::nullopt, std::nullopt};
}

// Error notices stay 2 s and info ones 3 s; the others keep what the last banner or notice set.
std::optional<double> noticeDelay(int type) {
    if (type == 3) return 2.0;
    if (type == 1) return 3.0;
    return std::nullopt;
}

tpvlib::TpvBannerNotice::Settings bannerSettings() {
    tpvlib::TpvBannerNotice::Settings settings;
    settings.plainStyle = bannerStyle;
    settings.noticeDelay = noticeDelay;
    settings.statusBarHeight = 20;
    // The shell's notice is there at once, text and icon; only the framework's fades in.
    settings.noticeFadesIn = false;
    return settings;
}

struct State {
    // Landscape right is the quarter turn here, landscape left in the framework.
    tpvlib::TpvFeedbackViews views{bannerSettings(), {.left = -M_PI / 2, .right = M_PI / 2}};
    std::shared_ptr<UIView> loadingBar;
    std::shared_ptr<UILabel> loadingLabel;
    std::shared_ptr<UIImageView> maskView;
    std::shared_ptr<UIView> blockedView;
    bool loadingClosed = false;
    unsigned char maskDirection = 0;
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

Size measure(const UIUtils::Message& text, const UIFont& font, Size constraint) {
    return TpvCommonUtils::sizeForText(text, font, constraint, LineBreakMode::WordWrap);
}

void setFrameValue(UIView* view, void (*change)(Rect&, double), double value) {
    if (!view) return;
    Rect f = view->frame();
    change(f, value);
    view->setFrame(f);
}

}  // namespace

// ---- Notice ----

void UIUtils::showNotificationWithMsg(const Message& msg, int msgType) {
    const Message& errDesc = AppManager::instance().errDesc();
    banner().showNotice(errDesc && !errDesc->empty() ? errDesc : msg, msgType);
}

// ---- Alert ----

// The framework's alert: it keeps no alert once shown either.
void UIUtils::alert(const Message& title, const Message& message) {
    tpvlib::TpvUIUtils::alert(title, message);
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
    const int face = std::rand() & 3;
    s.maskView->setImage(platform::ui::imageNamed("beijingOpera" + std::to_string(face) + ".png"));
    s.maskView->setAccessibilityIdentifier("beijingOpera" + std::to_string(face) + ".png");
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

// ---- Pull to refresh and load more (the framework's, with the shell's 4-inch rule) ----

bool UIUtils::shouldLoadNewItems(UIScrollView& scrollView, RefreshHeader& header, bool reloading) {
    return tpvlib::TpvUIUtils::shouldLoadNewItems(scrollView, header, reloading);
}

void UIUtils::animationForScrollViewDidEndDraggingHeader(UIScrollView* scrollView,
                                                         UIScrollView& tableView,
                                                         RefreshHeader& header) {
    tpvlib::TpvUIUtils::animationForScrollViewDidEndDraggingHeader(scrollView, tableView, header);
}

void UIUtils::dataSourceDidFinishLoadingNewData(UIScrollView& tableView, RefreshHeader& header) {
    tpvlib::TpvUIUtils::dataSourceDidFinishLoadingNewData(tableView, header);
}

bool UIUtils::shouldLoadOlderItems(UIScrollView& scrollView, double tableViewHeight,
                                   tpvlib::TpvPullRefreshTableFooterView& footer, bool reloading) {
    double limit = CommonUtils::screenHeightIs4Inch() ? 490 : 390;
    return tpvlib::TpvUIUtils::shouldLoadOlderItemsWithinLimit(scrollView, tableViewHeight, footer,
                                                               reloading, limit);
}

void UIUtils::animationForScrollViewDidEndDraggingFooter(
    UIScrollView* scrollView, UIScrollView& tableView,
    tpvlib::TpvPullRefreshTableFooterView& footer) {
    tpvlib::TpvUIUtils::animationForScrollViewDidEndDraggingFooter(scrollView, tableView, footer);
}

void UIUtils::dataSourceDidFinishLoadingOldData(UIScrollView& tableView,
                                                tpvlib::TpvPullRefreshTableFooterView& footer) {
    tpvlib::TpvUIUtils::dataSourceDidFinishLoadingOldData(tableView, footer);
}

// ---- Text heights ----

double UIUtils::reportTitleHeight(const Message& text) {
    return tpvlib::TpvUIUtils::reportTitleHeight(text);
}

double UIUtils::contentHeight(const Message& text, double width) {
    return tpvlib::TpvUIUtils::contentHeight(text, width);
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
    tpvlib::TpvUIUtils::clearSearchBarBackgroundColor(searchBar);
}

// ---- Drawing ----

void UIUtils::draw1PxStroke(GraphicsContext* context, Point startPoint, Point endPoint,
                            const UIColor& color, Size shadowOffset, const UIColor& shadowColor) {
    tpvlib::TpvUIUtils::draw1PxStroke(context, startPoint, endPoint, color, shadowOffset,
                                      shadowColor);
}

void UIUtils::draw1PxDashLine(GraphicsContext* context, Point startPoint, Point endPoint,
                              const UIColor& color, Size shadowOffset, const UIColor& shadowColor,
                              const double pattern[2]) {
    tpvlib::TpvUIUtils::draw1PxDashLine(context, startPoint, endPoint, color, shadowOffset,
                                        shadowColor, pattern);
}

void UIUtils::drawGradient(const Rect& rect, const UIColor& fromColor, const UIColor& toColor) {
    tpvlib::TpvUIUtils::drawGradient(rect, fromColor, toColor);
}

void UIUtils::drawGradient(const Gradient& gradient, const Rect& rect) {
    tpvlib::TpvUIUtils::drawGradient(gradient, rect);
}

void UIUtils::drawLineAtPosition(int position, const Rect& rect, const UIColor& color) {
    tpvlib::TpvUIUtils::drawLineAtPosition(position, rect, color);
}

void UIUtils::drawLineAtHeight(double y, const Rect& rect, const UIColor& color, double width) {
    tpvlib::TpvUIUtils::drawLineAtHeight(y, rect, color, width);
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

tpvlib::TpvFeedbackViews& UIUtils::feedbackViews() { return state().views; }
std::shared_ptr<UIView> UIUtils::loadingBar() { return state().loadingBar; }
std::shared_ptr<UILabel> UIUtils::loadingLabel() { return state().loadingLabel; }
std::shared_ptr<UIImageView> UIUtils::maskView() { return state().maskView; }
std::shared_ptr<UIView> UIUtils::pageTip() { return state().views.pagePill.container(); }
double UIUtils::displayTime() { return banner().displayDelay(); }

void UIUtils::resetForTesting() { state() = State(); }

}  // namespace application
