#include "platform/uikit/UITabBarController.h"

#include <algorithm>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/ScreenLayout.h"
#include "platform/uikit/detail/Transition.h"

namespace platform::ui {

class UITabBarContainerView : public UIView {
  public:
    using UIView::UIView;
    std::weak_ptr<UITabBarController> owner;
    void layoutSubviews() override {
        if (auto tabs = owner.lock()) tabs->layoutContent();
    }
};

UITabBarController::UITabBarController() = default;
UITabBarController::~UITabBarController() = default;

std::shared_ptr<UITabBarController> UITabBarController::create() {
    return std::make_shared<UITabBarController>();
}

std::shared_ptr<UITabBar> UITabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = std::make_shared<UITabBar>();
        tabBar_->setDelegate(sharedAs<UITabBarDelegate>());
        refreshTabBar();
    }
    return tabBar_;
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::appearanceChildren() const {
    auto vc = selectedViewController();
    if (!vc) return {};
    return {vc};
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    return selected_ < controllers_.size() ? controllers_[selected_] : nullptr;
}

void UITabBarController::refreshTabBar() {
    if (!tabBar_) return;
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (auto& vc : controllers_) items.push_back(vc->tabBarItem());
    tabBar_->setItems(items);
    auto selected = selectedViewController();
    tabBar_->setSelectedItem(selected ? selected->tabBarItem() : nullptr);
}

void UITabBarController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
    detail::flushTransitions();
    auto from = selectedViewController();
    for (auto& vc : controllers_) {
        if (std::find(controllers.begin(), controllers.end(), vc) == controllers.end()) {
            vc->removeFromParentViewController();
        }
    }
    controllers_.clear();
    for (auto& vc : controllers) {
        if (!vc) continue;
        addChildViewController(vc);
        controllers_.push_back(vc);
    }
    selected_ = controllers_.empty() ? kNotFound : 0;
    if (from) {
        auto it = std::find(controllers_.begin(), controllers_.end(), from);
        if (it != controllers_.end()) selected_ = std::size_t(it - controllers_.begin());
    }
    refreshTabBar();
    show(from, selectedViewController());
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    if (index >= controllers_.size() || index == selected_) return;
    detail::flushTransitions();
    auto from = selectedViewController();
    selected_ = index;
    refreshTabBar();
    show(from, selectedViewController());
}

void UITabBarController::setSelectedViewController(
    const std::shared_ptr<UIViewController>& controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    if (it != controllers_.end()) setSelectedIndex(std::size_t(it - controllers_.begin()));
}

void UITabBarController::tabBarDidSelectItem(UITabBar&, UITabBarItem& item) {
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        if (controllers_[i]->tabBarItem().get() != &item) continue;
        auto vc = controllers_[i];
        if (auto d = delegate(); d && !d->tabBarControllerShouldSelectViewController(*this, *vc)) {
            refreshTabBar();  // the bar shows the old selection again
            return;
        }
        setSelectedIndex(i);
        if (auto d = delegate()) d->tabBarControllerDidSelectViewController(*this, *vc);
        return;
    }
}

void UITabBarController::show(const std::shared_ptr<UIViewController>& from,
                              const std::shared_ptr<UIViewController>& to) {
    if (from == to) return;
    bool visible = isViewLoaded() && view()->window() &&
                   (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
    if (visible && from) from->beginAppearanceTransition(false, false);
    if (visible && to) to->beginAppearanceTransition(true, false);
    if (isViewLoaded()) {
        if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
        if (to) {
            auto v = to->view();
            v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
            view()->insertSubview(v, 0);
            layoutContent();
        }
    }
    if (visible && from) from->endAppearanceTransition();
    if (visible && to) to->endAppearanceTransition();
}

void UITabBarController::loadView() {
    auto container = std::make_shared<UITabBarContainerView>(detail::screenViewFrame());
    container->owner = sharedAs<UITabBarController>();
    setView(container);
    container->addSubview(tabBar());
    if (auto vc = selectedViewController()) container->insertSubview(vc->view(), 0);
    layoutContent();
}

bool UITabBarController::isTabBarHiddenByPush() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(selectedViewController());
    if (!nav) return false;
    auto& stack = nav->viewControllers();
    // A screen pushed with hidesBottomBarWhenPushed hides the bar while it is in the stack.
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i]->hidesBottomBarWhenPushed()) return true;
    }
    return false;
}

void UITabBarController::layoutContent() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    bool hidden = isTabBarHiddenByPush();
    if (tabBar_) {
        tabBar_->setHidden(hidden);
        tabBar_->setFrame(
            Rect(0, b.size.height - UITabBar::kHeight, b.size.width, UITabBar::kHeight));
    }
    double barHeight = hidden ? 0 : UITabBar::kHeight;
    if (auto vc = selectedViewController(); vc && vc->isViewLoaded()) {
        vc->view()->setFrame(Rect(0, 0, b.size.width, std::max(0.0, b.size.height - barHeight)));
    }
}

}  // namespace platform::ui
