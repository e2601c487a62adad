#pragma once
// TpvNavigationController: the app's navigation controller. Popping a screen of the framework
// (a TpvRootViewController) cancels its requests and pending image loads before the pop
// returns; pop-to-root does not (the screens that want it cancel their own first). The device
// may rotate only while the chapter-video player is on top.

#include <memory>

#include "platform/uikit/UINavigationController.h"

namespace tpvlib {

class TpvNavigationController : public platform::ui::UINavigationController {
  public:
    explicit TpvNavigationController(std::shared_ptr<platform::ui::UIViewController> root);
    static std::shared_ptr<TpvNavigationController> initWithRootViewController(
        std::shared_ptr<platform::ui::UIViewController> root);

    std::shared_ptr<platform::ui::UIViewController> popViewControllerAnimated(
        bool animated) override;
    // The bar's back action: an animated pop.
    void back();

    bool shouldAutorotate() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;
    unsigned supportedInterfaceOrientations() override;

  private:
    bool playerOnTop() const;
};

}  // namespace tpvlib
