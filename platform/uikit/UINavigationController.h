#pragma once
// UINavigationController: a stack of screens with a navigation bar. push shows a screen over
// the top one, pop goes back; the bar follows with the screens' navigation items and a back
// button that calls popViewControllerAnimated (so an override sees every pop). Appearance
// calls follow UIViewController's rules, and only while the controller itself is visible.
//
// The bar's title and items move with the screens on an animated push or pop (see
// UINavigationBar), and change at once otherwise.
//
// Layout: the bar at the top of the controller's view (unless hidden), the top screen's view
// below it, and the toolbar at the bottom when shown. From system 7 on, where the status bar
// lies over the view's top edge, the bar stands below the status bar (its face reaching up
// under it) and the screen below the bar; with the bar hidden the screen starts at the top
// edge, under the status bar.

#include <memory>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform::ui {

class UINavigationBar;
class UINavigationController;
class UIToolbar;

class UINavigationControllerDelegate {
  public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(UINavigationController&,
                                                            UIViewController&, bool /*animated*/) {}
    virtual void navigationControllerDidShowViewController(UINavigationController&,
                                                           UIViewController&, bool /*animated*/) {}
};

class UINavigationController : public UIViewController {
  public:
    UINavigationController();
    explicit UINavigationController(std::shared_ptr<UIViewController> root);
    ~UINavigationController() override;
    static std::shared_ptr<UINavigationController> create(std::shared_ptr<UIViewController> root);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const;
    // The top screen, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller,
                                    bool animated);
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(
        bool animated);

    std::shared_ptr<UINavigationBar> navigationBar();
    // Installs another bar (a custom bar class), keeping the items.
    void setNavigationBar(std::shared_ptr<UINavigationBar> bar);
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::shared_ptr<UIToolbar> toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> d) { delegate_ = std::move(d); }

    void loadView() override;
    // Where the top screen's view goes.
    Rect contentFrame();
    void layoutContent();

  protected:
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

  private:
    // Replaces the shown top screen by `to`, with appearance calls when visible.
    void transition(const std::shared_ptr<UIViewController>& from,
                    const std::shared_ptr<UIViewController>& to, bool animated,
                    std::vector<std::shared_ptr<UIViewController>> leaving);
    void adopt(const std::shared_ptr<UIViewController>& controller);
    // The bar shows the stack's items; moving with the screens when animated.
    void syncBar(bool animated = false);

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIToolbar> toolbar_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    std::shared_ptr<UIViewController> pendingRoot_;
};

}  // namespace platform::ui
