#include "platform/uikit/UIScreen.h"

#include "platform/uikit/UIApplication.h"

namespace platform::ui {

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

Rect UIScreen::applicationFrame() const {
    if (UIApplication::sharedApplication().isStatusBarHidden()) return bounds();
    double bar = UIApplication::kStatusBarHeight;
    return Rect(0, bar, size_.width, size_.height - bar);
}

}  // namespace platform::ui
