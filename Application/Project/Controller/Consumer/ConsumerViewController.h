#pragma once
// ConsumerViewController: two tabs under a switch bar, "订单" (the order list) and "客服" (the
// customer-service list). A tab switch shows that tab's screen below the bar; the shown tab's
// screen is registered with the push listener while the consumer screen is on screen (a tab
// switch does not take the registration away from the tab left) and hears the consumer
// screen's appearance and disappearance; a tab switched to while the consumer screen is on
// screen hears its appearance then, so that it asks for its data. Every tab leaves the push
// listener when the consumer screen goes. Main thread only; create with make_shared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace application {

class ConsumerViewController : public tpvlib::TpvRootViewController, public SwitchTabBarDelegate {
  public:
    static constexpr std::int64_t kTabPageTag = 98456345;
    static constexpr double kBarHeight = 40;

    struct TabItem {
        std::string name;
        std::shared_ptr<tpvlib::TpvRootViewController> viewController;
    };
    // initWithMOC:
    explicit ConsumerViewController(Context moc);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void initTabInfo();
    void addSwithBar();
    void tabBarSelectedAtIndex(int index) override;

    std::vector<TabItem> tabBarItems;
    std::shared_ptr<SwitchTabBar> tabBar;
    std::int32_t currentIndex = 0;

  private:
    std::shared_ptr<tpvlib::TpvRootViewController> shownTab() const;
    void setRegistered(bool registered);

    bool onScreen_ = false;
};

}  // namespace application
