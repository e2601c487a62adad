#include "tpvlib/UIElements/TpvBareSpinner.h"

#include "platform/uikit/UIActivityIndicatorView.h"

namespace tpvlib {

using namespace platform::ui;

void TpvBareSpinner::show(const std::shared_ptr<UIView>& view) {
    auto spinner =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    if (view) {
        spinner->setCenter(view->center());
        view->addSubview(spinner);
    }
    spinner->startAnimating();
    spinner_ = spinner;
}

void TpvBareSpinner::close() {
    auto spinner = spinner_.lock();
    if (!spinner) return;
    if (spinner->isAnimating()) spinner->stopAnimating();
    spinner->removeFromSuperview();
    spinner_.reset();
}

}  // namespace tpvlib
