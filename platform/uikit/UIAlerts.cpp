// UIAlertView and UIActionSheet: the modal choices and the list of those on screen.

#include <algorithm>

#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

namespace {
std::vector<std::shared_ptr<UIAlertView>> g_alerts;
std::vector<std::shared_ptr<UIActionSheet>> g_sheets;

template <class T>
void forget(std::vector<std::shared_ptr<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<T>& p) { return p.get() == item; }),
               list.end());
}

std::string titleAt(const std::vector<std::string>& buttons, int index) {
    if (index < 0 || index >= static_cast<int>(buttons.size())) return {};
    return buttons[std::size_t(index)];
}
}  // namespace

namespace detail {
void resetAlerts() {
    for (auto& a : g_alerts) notePopupGone(a.get());
    for (auto& s : g_sheets) notePopupGone(s.get());
    g_alerts.clear();
    g_sheets.clear();
}
}  // namespace detail

// --- Alert view ---

UIAlertView::UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
                         std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : UIView(Rect(0, 0, 284, 141)),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

UIAlertView::~UIAlertView() = default;

std::shared_ptr<UIAlertView> UIAlertView::create(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 std::weak_ptr<UIAlertViewDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
    return std::make_shared<UIAlertView>(std::move(title), std::move(message), std::move(delegate),
                                         std::move(cancelButtonTitle),
                                         std::move(otherButtonTitles));
}

int UIAlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const { return titleAt(buttons_, index); }

int UIAlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) return i;
    }
    return -1;
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
    style_ = style;
    fields_.clear();
    if (style == UIAlertViewStyle::Default) return;
    auto first = std::make_shared<UITextField>(Rect(12, 50, 260, 29));
    first->setSecureTextEntry(style == UIAlertViewStyle::SecureTextInput);
    fields_.push_back(first);
    if (style == UIAlertViewStyle::LoginAndPasswordInput) {
        auto second = std::make_shared<UITextField>(Rect(12, 80, 260, 29));
        second->setSecureTextEntry(true);
        fields_.push_back(second);
    }
    for (auto& f : fields_) addSubview(f);
}

std::shared_ptr<UITextField> UIAlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[std::size_t(index)];
}

void UIAlertView::show() {
    auto self = sharedAs<UIAlertView>();
    if (visible_ || !self) return;
    if (auto d = delegate()) d->willPresentAlertView(*this);
    visible_ = true;
    g_alerts.push_back(self);
    detail::notePopupShown(this);
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    auto self = sharedAs<UIAlertView>();
    if (!visible_) return;
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    forget(g_alerts, this);
    detail::notePopupGone(this);
    for (auto& f : fields_) f->resignFirstResponder();
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

void UIAlertView::pressButtonAtIndex(int buttonIndex) {
    auto self = sharedAs<UIAlertView>();
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

std::string UIAlertView::displayedText() const {
    std::string out = title_.value_or("");
    if (message_ && !message_->empty()) out += (out.empty() ? "" : "\n") + *message_;
    return out;
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() { return g_alerts; }

// --- Action sheet ---

UIActionSheet::UIActionSheet(std::optional<std::string> title,
                             std::weak_ptr<UIActionSheetDelegate> delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(*destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
}

UIActionSheet::~UIActionSheet() = default;

std::shared_ptr<UIActionSheet> UIActionSheet::create(
    std::optional<std::string> title, std::weak_ptr<UIActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    std::vector<std::string> otherButtonTitles) {
    return std::make_shared<UIActionSheet>(
        std::move(title), std::move(delegate), std::move(cancelButtonTitle),
        std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

int UIActionSheet::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(int index) const { return titleAt(buttons_, index); }

int UIActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    }
    return -1;
}

void UIActionSheet::present(const std::shared_ptr<UIView>& where) {
    auto self = sharedAs<UIActionSheet>();
    if (visible_ || !self) return;
    shownIn_ = where;
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    visible_ = true;
    g_sheets.push_back(self);
    detail::notePopupShown(this);
    if (auto d = delegate()) d->didPresentActionSheet(*this);
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& view) { present(view); }
void UIActionSheet::showFromTabBar(const std::shared_ptr<UIView>& tabBar) { present(tabBar); }
void UIActionSheet::showFromToolbar(const std::shared_ptr<UIView>& toolbar) { present(toolbar); }
void UIActionSheet::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>&, bool) {
    present(nullptr);
}
void UIActionSheet::showFromRect(const Rect&, const std::shared_ptr<UIView>& view, bool) {
    present(view);
}

void UIActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    auto self = sharedAs<UIActionSheet>();
    if (!visible_) return;
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    forget(g_sheets, this);
    detail::notePopupGone(this);
    if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, buttonIndex);
}

void UIActionSheet::pressButtonAtIndex(int buttonIndex) {
    auto self = sharedAs<UIActionSheet>();
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

std::string UIActionSheet::displayedText() const { return title_.value_or(""); }

std::vector<std::shared_ptr<UIActionSheet>> UIActionSheet::visibleSheets() { return g_sheets; }

}  // namespace platform::ui
