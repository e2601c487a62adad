#include "platform/uikit/UIMenuController.h"

#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard board;
    return board;
}

UIMenuController& UIMenuController::sharedMenuController() {
    static UIMenuController menu;
    return menu;
}

bool UIMenuController::pressItem(const std::string& title) {
    if (!visible_) return false;
    for (auto& item : items_) {
        if (item.title != title) continue;
        visible_ = false;
        auto action = item.action;
        if (action) action();
        return true;
    }
    return false;
}

void UIMenuController::reset() {
    items_.clear();
    target_ = Rect();
    view_.reset();
    visible_ = false;
}

namespace detail {
void resetMenuAndPasteboard() {
    UIMenuController::sharedMenuController().reset();
    UIPasteboard::generalPasteboard().clear();
}
}  // namespace detail

}  // namespace platform::ui
