#include "platform/uikit/UIScreen.h"

#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"

namespace platform::ui {

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

Rect UIScreen::bounds() const {
    auto size = Device::screenSize();
    return Rect(0, 0, size.width, size.height);
}

double UIScreen::scale() const { return Device::screenScale(); }

Rect UIScreen::applicationFrame() const {
    Rect b = bounds();
    if (UIApplication::sharedApplication().isStatusBarHidden()) return b;
    double bar = UIApplication::kStatusBarHeight;
    return Rect(0, bar, b.size.width, b.size.height - bar);
}

}  // namespace platform::ui
