/*
 * Hosts two screens under a switch bar, keeping one of their views attached below it. Loading
 * builds the tab items before the bar; each appearance then attaches the current page, registers
 * it for pushes and, once on screen, forwards the appearance to it. A tap on the bar goes through
 * the same selection method, with currentIndex and onScreen_ deciding whether the new page must be
 * told at once that it appeared.
 */
#include "Application/Project/Controller/Consumer/ConsumerViewController.h"

#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Controller/Consumer/ConsumerTab.h"
#include "Application/Project/Controller/Consumer/OrderListViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "platform/uikit/UIColor.h"

namespace application {

using namespace platform::ui;

ConsumerViewController::ConsumerViewController(Context moc) : TpvRootViewController(moc) {
    MOC = std::move(moc);
}

void ConsumerViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    initTabInfo();
    addSwithBar();
    if (!CommonMethod::is7System()) {
        Rect frame = view()->frame();
        frame.origin.y -= 20;
        view()->setFrame(frame);
    }
}

// The order here must match the titles in addSwithBar(), since the selected index is used directly
// as an index into tabBarItems. Clearing first keeps a second call from doubling the tabs.
void ConsumerViewController::initTabInfo() {
    auto self = sharedAs<tpvlib::TpvRootViewController>();
    tabBarItems.clear();
    tabBarItems.push_back(TabItem{"", OrderListViewController::create(MOC, self)});
    tabBarItems.push_back(TabItem{"", std::make_shared<VipListViewController>(MOC, self)});
}

void ConsumerViewController::addSwithBar() {
    tabBar = SwitchTabBar::create(Rect(0, 0, view()->frame().size.width, kBarHeight),
                                  {"订单", "客服"}, true, sharedAs<ConsumerViewController>());
    view()->addSubview(tabBar);
}

void ConsumerViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    // Reselecting the current index attaches its page but does not count as a switch, so the page
    // hears of its appearance just once, from viewDidAppear().
    tabBarSelectedAtIndex(currentIndex);
    setRegistered(true);
}

void ConsumerViewController::viewDidAppear(bool animated) {
    TpvRootViewController::viewDidAppear(animated);
    onScreen_ = true;
    // The tab screens' views are plain subviews: the shown one hears of its appearance here
    // (the order list then asks for its first page).
    if (auto shown = shownTab()) shown->viewDidAppear(animated);
}

void ConsumerViewController::viewDidDisappear(bool animated) {
    TpvRootViewController::viewDidDisappear(animated);
    onScreen_ = false;
    if (auto shown = shownTab()) shown->viewDidDisappear(animated);
    setRegistered(false);
}

std::shared_ptr<tpvlib::TpvRootViewController> ConsumerViewController::shownTab() const {
    // Null while no tabs are built or the index is out of range; callers test for it.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(tabBarItems.size())) return nullptr;
    return tabBarItems[static_cast<std::size_t>(currentIndex)].viewController;
}

void ConsumerViewController::setRegistered(bool registered) {
    if (registered) {
        // A tab screen that does not implement ConsumerTab casts to null and is passed over.
        if (auto tab = std::dynamic_pointer_cast<ConsumerTab>(shownTab())) tab->registerListener();
        return;
    }
    // Every tab leaves the push listener with the screen, also one registered before a switch.
    for (const auto& item : tabBarItems)
        if (auto tab = std::dynamic_pointer_cast<ConsumerTab>(item.viewController))
            tab->unRegisterListener();
}

void ConsumerViewController::tabBarSelectedAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(tabBarItems.size())) return;
    // Compared before currentIndex is overwritten; afterwards the two would be equal and a switch
    // would go unnoticed.
    const bool switched = index != currentIndex;
    currentIndex = index;
    // The attached page is found by its tag, so it must come off before the next page gets the
    // same tag.
    if (auto shown = view()->viewWithTag(kTabPageTag)) shown->removeFromSuperview();
    auto page = tabBarItems[static_cast<std::size_t>(index)].viewController->view();
    const auto screen = GlobalInfo::getDeviceSize();
    // On a screen 480 points high the page starts at y 40 and is 440 high, ending at the bottom
    // edge.
    page->setFrame(Rect(0, kBarHeight, screen.width, screen.height - kBarHeight));
    page->setTag(kTabPageTag);
    if (tabBar)
        view()->insertSubviewBelow(page, tabBar);
    else
        view()->addSubview(page);
    // Switched to on screen, the tab comes into view now: it asks for its data (and registers
    // itself) as it does when the consumer screen appears.
    if (switched && onScreen_)
        tabBarItems[static_cast<std::size_t>(index)].viewController->viewDidAppear(false);
}

}  // namespace application
