#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/ScreenLayout.h"
#include "platform/uikit/detail/Transition.h"

namespace platform::ui {

namespace {

// A plain view as large as the screen from system 7 on, as the screen's application frame
// below. As the phone's, it follows whatever holds it (flexible width and height), so a screen
// whose view joins a container before the container takes its final size fits it once it has.
std::shared_ptr<UIView> defaultView() {
    auto view = UIView::create(detail::screenViewFrame());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

}  // namespace

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    if (view_ && view_->controller_.expired()) view_->controller_.reset();
}

std::shared_ptr<UIViewController> UIViewController::create() {
    return std::make_shared<UIViewController>();
}

std::shared_ptr<UIView> UIViewController::view() {
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) setView(defaultView());
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view_ && view_->controller_.lock().get() == this) view_->controller_.reset();
    view_ = std::move(view);
    if (view_) view_->setController(sharedAs<UIViewController>());
}

void UIViewController::loadView() { setView(defaultView()); }

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    return UIApplication::sharedApplication().statusBarOrientation();
}

void UIViewController::setTitle(std::string title) {
    title_ = std::move(title);
    navigationItem()->setTitle(title_);
    if (tabBarItem_) tabBarItem_->setTitle(title_);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<UITabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(std::shared_ptr<UITabBarItem> item) {
    tabBarItem_ = std::move(item);
    if (auto tabs = tabBarController()) tabs->refreshTabBar();
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    toolbarItems_ = std::move(items);
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) return;
    auto self = sharedAs<UIViewController>();
    if (child->parentViewController() == self) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    auto self = sharedAs<UIViewController>();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(p)) return tabs;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::outermost() {
    auto vc = sharedAs<UIViewController>();
    while (vc && vc->parentViewController()) vc = vc->parentViewController();
    return vc;
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::appearanceChildren() const {
    return {};
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto self = sharedAs<UIViewController>();  // keep alive through the callbacks
    if (isAppearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        view();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) {
            return;
        }
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (auto& child : appearanceChildren())
        child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    auto self = sharedAs<UIViewController>();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    for (auto vc = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>()); vc;
         vc = vc->parentViewController()) {
        if (vc->presented_) return vc->presented_;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    for (auto vc = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>()); vc;
         vc = vc->parentViewController()) {
        if (auto p = vc->presenting_.lock()) return p;
    }
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, std::function<void()> completion) {
    auto presenter = outermost();
    if (!controller || !presenter || presenter->presented_ || controller->presenting_.lock()) {
        return;  // the platform refuses a second presentation from the same screen
    }
    detail::flushTransitions();
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    auto presenterView = presenter->isViewLoaded() ? presenter->view_ : nullptr;
    auto window = presenterView ? presenterView->window() : nullptr;
    if (!window) {
        // Not on screen: kept as presented, shown when the presenter's window shows it.
        if (completion) completion();
        return;
    }
    auto view = controller->view();
    view->setFrame(detail::screenViewFrame());
    controller->beingPresented_ = true;
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    if (auto host = presenterView->superview()) {
        auto& subs = host->subviews();
        presenter->hostSuperview_ = host;
        presenter->hostIndex_ =
            std::size_t(std::find(subs.begin(), subs.end(), presenterView) - subs.begin());
    }
    window->addSubview(view);
    std::weak_ptr<UIView> weakPresenterView = presenterView;
    detail::runTransition(animated, kTransitionDuration,
                          [presenter, controller, weakPresenterView, completion] {
                              // The presenter's view leaves the window once covered.
                              if (auto v = weakPresenterView.lock()) {
                                  if (presenter->presented_ == controller) v->removeFromSuperview();
                              }
                              controller->beingPresented_ = false;
                              presenter->endAppearanceTransition();
                              controller->endAppearanceTransition();
                              if (completion) completion();
                          });
    // The presented screen rises from the bottom edge over the presenter's.
    if (animated) {
        double height = UIScreen::mainScreen().bounds().size.height;
        detail::addScreenSlide(*view, {0, height}, {0, 0}, kTransitionDuration);
    }
}

void UIViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
    auto self = sharedAs<UIViewController>();
    std::shared_ptr<UIViewController> presenter;
    for (auto vc = self; vc && !presenter; vc = vc->parentViewController()) {
        if (vc->presented_) presenter = vc;
    }
    if (!presenter) {
        for (auto vc = self; vc && !presenter; vc = vc->parentViewController()) {
            presenter = vc->presenting_.lock();
        }
    }
    if (!presenter || !presenter->presented_) {
        if (completion) completion();
        return;
    }
    detail::flushTransitions();
    // Everything presented above the presenter goes; the topmost one is what is seen.
    std::vector<std::shared_ptr<UIViewController>> chain;
    for (auto vc = presenter->presented_; vc; vc = vc->presented_) chain.push_back(vc);
    auto top = chain.back();
    auto window = top->isViewLoaded() ? top->view_->window() : nullptr;
    for (auto& vc : chain) vc->beingDismissed_ = true;
    if (window) {
        top->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
        auto host = presenter->hostSuperview_.lock();
        if (!host) host = window;
        auto presenterView = presenter->view();
        if (!presenterView->superview()) {
            host->insertSubview(presenterView,
                                std::min(presenter->hostIndex_, host->subviews().size()));
        }
    }
    presenter->presented_.reset();
    for (auto& vc : chain) {
        vc->presenting_.reset();
        vc->presented_.reset();
    }
    detail::runTransition(animated, kTransitionDuration,
                          [presenter, chain, top, window, completion] {
                              for (auto& vc : chain) {
                                  if (vc->isViewLoaded()) vc->view_->removeFromSuperview();
                                  vc->beingDismissed_ = false;
                              }
                              if (window) {
                                  top->endAppearanceTransition();
                                  presenter->endAppearanceTransition();
                              }
                              if (completion) completion();
                          });
    // The dismissed screen goes down over the bottom edge, the presenter's under it.
    if (animated && window && top->isViewLoaded()) {
        double height = UIScreen::mainScreen().bounds().size.height;
        detail::addScreenSlide(*top->view_, {0, 0}, {0, height}, kTransitionDuration);
    }
}

void UIViewController::presentModalViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    presentViewController(controller, animated);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
    dismissViewControllerAnimated(animated);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_) {
        if (auto s = view_->superview()) return s;
    }
    return parentViewController();
}

}  // namespace platform::ui
