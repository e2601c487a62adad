#pragma once
// UIViewController: one screen. Its view is created on first access (loadView, then
// viewDidLoad). Appearance calls come in the platform's order whenever the screen's view
// enters or leaves a visible window through a window's root, a navigation push or pop, a tab
// switch or a modal presentation:
//   push B over A:     A.viewWillDisappear, B.viewWillAppear, A.viewDidDisappear, B.viewDidAppear
//   pop B back to A:   B.viewWillDisappear, A.viewWillAppear, B.viewDidDisappear, A.viewDidAppear
//   present B over A:  as push;  dismiss B:  as pop.
// Without animation all four run inside the call; animated, the "did" calls (and completion
// blocks) run on the main run loop once the transition time has passed. A new transition
// finishes a pending one first.
//
// Delegate-style protocols of the view layer name methods by their selector's keywords:
// the first keyword, plus the next one when the first only names the sender
// (tableView:numberOfRowsInSection: is tableViewNumberOfRowsInSection).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"

namespace platform::ui {

class UIBarButtonItem;
class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIView;

enum class UIModalTransitionStyle { CoverVertical = 0, FlipHorizontal, CrossDissolve, PartialCurl };
enum class UIModalPresentationStyle { FullScreen = 0, PageSheet, FormSheet, CurrentContext };
enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1,
    UIRectEdgeLeft = 2,
    UIRectEdgeBottom = 4,
    UIRectEdgeRight = 8,
    UIRectEdgeAll = 15,
};

class UIViewController : public UIResponder {
  public:
    // Transition time of animated pushes, pops, presentations and dismissals.
    static constexpr double kTransitionDuration = 0.35;

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    UIViewController();
    ~UIViewController() override;
    static std::shared_ptr<UIViewController> create();

    // The view, loaded on first access.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // The view if it was loaded, without loading it (safe in destructors).
    const std::shared_ptr<UIView>& viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<UIView> view);
    // Makes a plain view as large as the screen from system 7 on, as the screen's application
    // frame below.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // Rotation and status bar answers.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
        return orientation == UIInterfaceOrientation::Portrait;
    }
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations() {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
    virtual UIStatusBarStyle preferredStatusBarStyle() { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() { return false; }
    UIInterfaceOrientation interfaceOrientation() const;
    unsigned edgesForExtendedLayout() const { return edges_; }
    void setEdgesForExtendedLayout(unsigned edges) { edges_ = edges; }
    bool wantsFullScreenLayout() const { return wantsFullScreen_; }
    void setWantsFullScreenLayout(bool w) { wantsFullScreen_ = w; }
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool a) { adjustsInsets_ = a; }

    // Title and bar items. Setting the title also titles the navigation item and tab item.
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);
    std::shared_ptr<UINavigationItem> navigationItem();
    std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const {
        return toolbarItems_;
    }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items,
                         bool animated = false);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}
    // The nearest navigation (tab bar) controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // Modal presentation. The presenting screen is the outermost ancestor of the receiver
    // (a screen inside a navigation controller presents from that controller).
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what the receiver presented, or, when it presented nothing, the receiver
    // itself from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    virtual void presentModalViewController(const std::shared_ptr<UIViewController>& controller,
                                            bool animated);
    virtual void dismissModalViewControllerAnimated(bool animated);
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    std::shared_ptr<UIViewController> modalViewController() const {
        return presentedViewController();
    }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle s) { transitionStyle_ = s; }
    UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle s) { presentationStyle_ = s; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingTo_; }
    bool isMovingFromParentViewController() const { return movingFrom_; }

    // Appearance forwarding, for containers: the controller and then its visible children
    // get will-calls; end gives the matching did-calls.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    std::shared_ptr<UIResponder> nextResponder() const override;

    // For container controllers moving children in and out.
    void setMovingToParent(bool v) { movingTo_ = v; }
    void setMovingFromParent(bool v) { movingFrom_ = v; }

  protected:
    // The children that appear and disappear with this controller (containers override).
    virtual std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const;

  private:
    std::shared_ptr<UIViewController> outermost();

    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::vector<std::shared_ptr<UIBarButtonItem>> toolbarItems_;
    bool hidesBottomBar_ = false;
    unsigned edges_ = UIRectEdgeAll;
    bool wantsFullScreen_ = false;
    bool adjustsInsets_ = true;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::weak_ptr<UIView> hostSuperview_;  // where the presenter's view goes back on dismissal
    std::size_t hostIndex_ = 0;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::CoverVertical;
    UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::FullScreen;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingTo_ = false;
    bool movingFrom_ = false;
};

}  // namespace platform::ui
