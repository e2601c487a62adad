#include "tpvlib/Controllers/TpvNavigationController.h"

#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace tpvlib {

using platform::ui::UIViewController;

TpvNavigationController::TpvNavigationController(std::shared_ptr<UIViewController> root)
    : UINavigationController(std::move(root)) {}

std::shared_ptr<TpvNavigationController> TpvNavigationController::initWithRootViewController(
    std::shared_ptr<UIViewController> root) {
    return std::make_shared<TpvNavigationController>(std::move(root));
}

std::shared_ptr<UIViewController> TpvNavigationController::popViewControllerAnimated(
    bool animated) {
    auto popped = UINavigationController::popViewControllerAnimated(animated);
    if (auto screen = std::dynamic_pointer_cast<TpvRootViewController>(popped)) {
        screen->cancelConnectionAndImageLoading();
    }
    return popped;
}

void TpvNavigationController::back() { popViewControllerAnimated(true); }

bool TpvNavigationController::playerOnTop() const {
    return std::dynamic_pointer_cast<DirectionMPMoviePlayerViewController>(topViewController()) !=
           nullptr;
}

bool TpvNavigationController::shouldAutorotate() { return playerOnTop(); }

bool TpvNavigationController::shouldAutorotateToInterfaceOrientation(
    platform::ui::UIInterfaceOrientation) {
    return playerOnTop();
}

unsigned TpvNavigationController::supportedInterfaceOrientations() {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations()
               : UINavigationController::supportedInterfaceOrientations();
}

}  // namespace tpvlib
