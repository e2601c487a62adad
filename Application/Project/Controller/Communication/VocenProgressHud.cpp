/*
 * Builds the overlay as a dimmed view with a spinner inside and keeps both in one process-wide
 * pair of slots, which showLoading() fills last, hideLoading() empties and isShowing() reads.
 */
#include "Application/Project/Controller/Communication/VocenProgressHud.h"

#include <memory>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace application {

namespace {

struct Slots {
    std::shared_ptr<platform::ui::UIView> view;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> indicator;
};

Slots& slots() {
    static Slots s;
    return s;
}

}  // namespace

void VocenProgressHud::showLoading() {
    using namespace platform::ui;
    // The slots hold one overlay; an earlier one must not stay on screen unreachable.
    hideLoading();
    auto view = UIView::create(UIScreen::mainScreen().applicationFrame());
    view->setBackgroundColor(UIColor(0, 0, 0, 0.6));
    auto indicator =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    const Size size = indicator->sizeThatFits({});
    // Bounds, not the frame: a subview is placed in its parent's own coordinates, so the screen
    // offset of the application frame must not be added. A spinner 40 wide in a view 320 wide gets
    // x = (320 - 40) / 2 = 140.
    const Rect bounds = view->bounds();
    indicator->setFrame(Rect((bounds.size.width - size.width) / 2,
                             (bounds.size.height - size.height) / 2, size.width, size.height));
    view->addSubview(indicator);
    indicator->startAnimating();
    if (auto window = UIApplication::sharedApplication().keyWindow()) window->addSubview(view);
    // Moved only now, since the local pointers are empty afterwards.
    slots().view = std::move(view);
    slots().indicator = std::move(indicator);
}

void VocenProgressHud::hideLoading() {
    Slots& s = slots();
    // Both slots are still empty when the first showLoading() calls this.
    if (s.indicator) s.indicator->stopAnimating();
    if (s.view) s.view->removeFromSuperview();
    s.view.reset();
    s.indicator.reset();
}

// Tells that the slot is filled, which it also is when no key window took the view.
bool VocenProgressHud::isShowing() { return slots().view != nullptr; }

}  // namespace application
