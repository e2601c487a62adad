#include "platform/uikit/UIMenuController.h"

#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard board;
    return board;
}

void UIPasteboard::setTextStore(TextStore store) { store_ = std::move(store); }

std::optional<std::string> UIPasteboard::string() const {
    const auto& all = strings();
    return all.empty() ? std::nullopt : std::optional<std::string>(all.front());
}

void UIPasteboard::setString(std::string s) { setStrings({std::move(s)}); }

const std::vector<std::string>& UIPasteboard::strings() const {
    if (store_.read) {
        // Another program may have copied since: the store's text is the one that counts.
        auto text = store_.read();
        if (!text) {
            strings_.clear();
        } else if (strings_.empty() || strings_.front() != *text) {
            strings_ = {*text};
        }
    }
    return strings_;
}

void UIPasteboard::setStrings(std::vector<std::string> s) {
    strings_ = std::move(s);
    if (store_.write)
        store_.write(strings_.empty() ? std::nullopt
                                      : std::optional<std::string>(strings_.front()));
}

void UIPasteboard::clear() {
    strings_.clear();
    image_.reset();
    url_.reset();
    if (store_.write) store_.write(std::nullopt);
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
