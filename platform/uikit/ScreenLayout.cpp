#include "platform/uikit/detail/ScreenLayout.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace platform::ui::detail {

Rect screenViewFrame() {
    if (UIStyle::current().screensFillScreen()) return UIScreen::mainScreen().bounds();
    return UIScreen::mainScreen().applicationFrame();
}

double statusBarOverlap(const UIView& container) {
    if (!UIStyle::current().screensFillScreen()) return 0;
    auto& app = UIApplication::sharedApplication();
    if (app.isStatusBarHidden()) return 0;
    const Rect status = app.statusBarFrame();
    auto window = container.window();
    if (!window) return status.size.height;
    const Point top = container.convertPointToView(container.bounds().origin, nullptr);
    const double y = window->frame().minY() + top.y;
    return std::clamp(status.maxY() - y, 0.0, status.size.height);
}

}  // namespace platform::ui::detail
