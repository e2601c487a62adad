#pragma once
// UITabBarController: screens side by side behind a tab bar. The selected screen's view
// fills the space above the bar; switching tabs gives the old screen disappear calls and
// the new one appear calls (while the controller is visible). A tap on the bar asks the
// delegate first; selecting from code does not.

#include <memory>
#include <vector>

#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIViewController.h"

namespace platform::ui {

class UITabBarController;

class UITabBarControllerDelegate {
  public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController&,
                                                            UIViewController&) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController&, UIViewController&) {}
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
  public:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    UITabBarController();
    ~UITabBarController() override;
    static std::shared_ptr<UITabBarController> create();

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return controllers_;
    }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated = false);
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);
    std::shared_ptr<UITabBar> tabBar();
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> d) { delegate_ = std::move(d); }

    // The screens' tab items changed.
    void refreshTabBar();

    void loadView() override;
    void tabBarDidSelectItem(UITabBar& bar, UITabBarItem& item) override;
    void layoutContent();
    // Whether a screen pushed with hidesBottomBarWhenPushed hides the bar now.
    bool isTabBarHiddenByPush() const;

  protected:
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

  private:
    void show(const std::shared_ptr<UIViewController>& from,
              const std::shared_ptr<UIViewController>& to);

    std::vector<std::shared_ptr<UIViewController>> controllers_;
    std::size_t selected_ = kNotFound;
    std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};

}  // namespace platform::ui
