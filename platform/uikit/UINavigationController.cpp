#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/ScreenLayout.h"
#include "platform/uikit/detail/Transition.h"

namespace platform::ui {

// The controller's own view: lays out the bar and the top screen when resized.
class UILayoutContainerView : public UIView {
  public:
    using UIView::UIView;
    std::weak_ptr<UINavigationController> owner;
    void layoutSubviews() override {
        if (auto nav = owner.lock()) nav->layoutContent();
    }
    // Where the view lies on the screen decides whether its bar stands below the status bar.
    void setFrame(const Rect& frame) override {
        const bool moved = frame.origin != this->frame().origin;
        UIView::setFrame(frame);
        if (moved) layoutSubviews();
    }
    void didMoveToWindow() override { layoutSubviews(); }
};

// Where the bar's top edge lies in a controller's view: below the status bar where it lies over
// the view's top edge.
static double barTop(UINavigationController& nav) {
    return nav.isViewLoaded() ? detail::statusBarOverlap(*nav.view()) : 0;
}

namespace detail {

void statusBarVisibilityChanged() {
    std::vector<std::shared_ptr<UIView>> pending;
    for (auto& window : UIApplication::sharedApplication().windows()) pending.push_back(window);
    while (!pending.empty()) {
        auto view = std::move(pending.back());
        pending.pop_back();
        if (auto container = std::dynamic_pointer_cast<UILayoutContainerView>(view))
            container->layoutSubviews();
        for (auto& sub : view->subviews()) pending.push_back(sub);
    }
}

}  // namespace detail

UINavigationController::UINavigationController() = default;

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root)
    : pendingRoot_(std::move(root)) {}

UINavigationController::~UINavigationController() {
    if (bar_) bar_->setBackAction(nullptr);
}

std::shared_ptr<UINavigationController> UINavigationController::create(
    std::shared_ptr<UIViewController> root) {
    auto nav = std::make_shared<UINavigationController>();
    if (root) nav->pushViewController(root, false);
    return nav;
}

void UINavigationController::adopt(const std::shared_ptr<UIViewController>& controller) {
    if (pendingRoot_) {
        auto root = std::move(pendingRoot_);
        pendingRoot_.reset();
        if (root != controller) pushViewController(root, false);
    }
    if (controller) addChildViewController(controller);
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    if (stack_.empty()) return pendingRoot_;
    return stack_.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    auto presented = presentedViewController();
    return presented ? presented : top;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
    auto top = topViewController();
    if (!top) return {};
    return {top};
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
    if (!bar_) setNavigationBar(std::make_shared<UINavigationBar>());
    return bar_;
}

void UINavigationController::setNavigationBar(std::shared_ptr<UINavigationBar> bar) {
    if (!bar) return;
    if (bar_) {
        bar_->setBackAction(nullptr);
        bar_->removeFromSuperview();
    }
    bar_ = std::move(bar);
    std::weak_ptr<UINavigationController> weak = sharedAs<UINavigationController>();
    bar_->setBackAction([weak] {
        if (auto nav = weak.lock()) nav->popViewControllerAnimated(true);
    });
    bar_->setHidden(barHidden_);
    syncBar();
    if (isViewLoaded()) {
        view()->addSubview(bar_);
        layoutContent();
    }
}

void UINavigationController::syncBar(bool animated) {
    if (!bar_) return;
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto& vc : stack_) items.push_back(vc->navigationItem());
    bar_->setItems(std::move(items), animated);
}

std::shared_ptr<UIToolbar> UINavigationController::toolbar() {
    if (!toolbar_) {
        toolbar_ = std::make_shared<UIToolbar>();
        toolbar_->setHidden(toolbarHidden_);
        if (isViewLoaded()) view()->addSubview(toolbar_);
    }
    return toolbar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    layoutContent();
}

void UINavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    toolbar()->setHidden(hidden);
    if (auto top = topViewController()) toolbar_->setItems(top->toolbarItems());
    layoutContent();
}

void UINavigationController::loadView() {
    auto container = std::make_shared<UILayoutContainerView>(detail::screenViewFrame());
    container->owner = sharedAs<UINavigationController>();
    setView(container);
    adopt(nullptr);
    auto bar = navigationBar();
    container->addSubview(bar);
    if (toolbar_) container->addSubview(toolbar_);
    if (auto top = topViewController()) {
        container->insertSubview(top->view(), 0);
    }
    layoutContent();
}

// The screen starts under the bar (the bar's face is opaque to what lies under it), or at the
// top edge when the bar is hidden.
Rect UINavigationController::contentFrame() {
    Rect b = isViewLoaded() ? view()->bounds() : detail::screenViewFrame();
    double top = barHidden_ ? 0 : barTop(*this) + UINavigationBar::kHeight;
    double bottom = toolbarHidden_ ? 0 : UIToolbar::kHeight;
    return Rect(0, top, b.size.width, std::max(0.0, b.size.height - top - bottom));
}

void UINavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    if (bar_) bar_->setFrame(Rect(0, barTop(*this), b.size.width, UINavigationBar::kHeight));
    if (toolbar_) {
        toolbar_->setFrame(
            Rect(0, b.size.height - UIToolbar::kHeight, b.size.width, UIToolbar::kHeight));
    }
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        if (top->view()->superview() == view()) top->view()->setFrame(contentFrame());
    }
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
                                        const std::shared_ptr<UIViewController>& to, bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> leaving) {
    auto self = sharedAs<UINavigationController>();
    bool visible = isViewLoaded() && view()->window() &&
                   (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
    // The bar's items move with the screens when they slide, and change at once otherwise.
    syncBar(animated && visible && from && to && from != to);
    if (toolbar_ && to) toolbar_->setItems(to->toolbarItems());
    if (auto tabs = tabBarController()) tabs->layoutContent();
    auto install = [this](const std::shared_ptr<UIViewController>& vc) {
        auto v = vc->view();
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (bar_ && bar_->superview() == view()) {
            view()->insertSubviewBelow(v, bar_);
        } else {
            view()->addSubview(v);
        }
        v->setFrame(contentFrame());
    };
    if (!visible) {
        if (isViewLoaded()) {
            if (from && from != to && from->isViewLoaded()) from->view()->removeFromSuperview();
            if (to) install(to);
        }
        for (auto& vc : leaving) {
            vc->setMovingFromParent(false);
            vc->removeFromParentViewController();
        }
        return;
    }
    // A screen that leaves takes its keyboard along: the input in it stops editing as the pop
    // begins, so the keyboard slides out while the screen goes, not after it has gone.
    for (auto& vc : leaving) {
        if (vc->isViewLoaded()) vc->view()->endEditing(true);
    }
    if (to) {
        if (auto d = delegate())
            d->navigationControllerWillShowViewController(*this, *to, animated);
    }
    if (from && from != to) from->beginAppearanceTransition(false, animated);
    if (to) {
        to->beginAppearanceTransition(true, animated);
        install(to);
    }
    detail::runTransition(animated, kTransitionDuration, [self, from, to, leaving, animated] {
        if (from && from != to && from->isViewLoaded() && self->topViewController() != from &&
            from->view()->superview() == self->view()) {
            from->view()->removeFromSuperview();
        }
        if (from && from != to) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        for (auto& vc : leaving) {
            vc->setMovingFromParent(false);
            vc->removeFromParentViewController();
        }
        if (to) {
            to->setMovingToParent(false);
            to->didMoveToParentViewController(self);
            if (auto d = self->delegate()) {
                d->navigationControllerDidShowViewController(*self, *to, animated);
            }
        }
    });
    if (animated && from && to && from != to && from->isViewLoaded()) {
        // Both screens slide across the width: a push brings the new one in from the right
        // and moves the old one out to the left, a pop the other way round.
        double width = view()->bounds().size.width;
        double side = leaving.empty() ? 1 : -1;
        detail::addScreenSlide(*to->view(), {side * width, 0}, {0, 0}, kTransitionDuration);
        detail::addScreenSlide(*from->view(), {0, 0}, {-side * width, 0}, kTransitionDuration);
    }
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    detail::flushTransitions();
    adopt(controller);
    auto from = topViewController();
    stack_.push_back(controller);
    controller->setMovingToParent(true);
    transition(from, controller, animated, {});
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    adopt(nullptr);
    if (stack_.size() <= 1) return nullptr;
    detail::flushTransitions();
    auto from = stack_.back();
    stack_.pop_back();
    from->setMovingFromParent(true);
    transition(from, stack_.back(), animated, {from});
    return from;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    adopt(nullptr);
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    detail::flushTransitions();
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    for (auto& vc : popped) vc->setMovingFromParent(true);
    transition(from, controller, animated, popped);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated) {
    adopt(nullptr);
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    adopt(nullptr);
    detail::flushTransitions();
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> leaving;
    for (auto& vc : stack_) {
        if (std::find(controllers.begin(), controllers.end(), vc) == controllers.end()) {
            leaving.push_back(vc);
        }
    }
    stack_.clear();
    for (auto& vc : controllers) {
        if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) continue;
        addChildViewController(vc);
        stack_.push_back(vc);
    }
    auto to = topViewController();
    if (from == to) {
        syncBar();
        for (auto& vc : leaving) vc->removeFromParentViewController();
        return;
    }
    transition(from, to, animated, leaving);
}

}  // namespace platform::ui
