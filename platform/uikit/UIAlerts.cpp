// UIAlertView and UIActionSheet: the modal choices and the list of those on screen.

#include <algorithm>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

namespace {
constexpr double kLeaveDuration() { return detail::kPopupLeaveDuration; }
std::vector<std::shared_ptr<UIAlertView>> g_alerts;
std::vector<std::shared_ptr<UIActionSheet>> g_sheets;

template <class T>
void forget(std::vector<std::shared_ptr<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<T>& p) { return p.get() == item; }),
               list.end());
}

template <class T>
struct Leaving {
    std::shared_ptr<T> item;
    std::optional<double> since;  // none yet: the turn that dismissed it has not ended
};
std::vector<Leaving<UIAlertView>> g_leavingAlerts;
std::vector<Leaving<UIActionSheet>> g_leavingSheets;

template <class T>
void startLeaving(std::vector<Leaving<T>>& list, std::shared_ptr<T> item) {
    if (!item) return;
    std::weak_ptr<T> weak = item;
    list.push_back({std::move(item), std::nullopt});
    // It goes with the rest of the turn's motion, when the turn ends.
    detail::atCommit([&list, weak](double time) {
        auto item = weak.lock();
        for (auto& l : list)
            if (item && l.item == item && !l.since) l.since = time;
    });
}

template <class T>
void stopLeaving(std::vector<Leaving<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Leaving<T>& l) { return l.item.get() == item; }),
               list.end());
}

template <class T>
std::vector<std::pair<std::shared_ptr<T>, double>> stillLeaving(std::vector<Leaving<T>>& list) {
    const double now = detail::presentationTime();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Leaving<T>& l) {
                                  return l.since && now - *l.since >= kLeaveDuration();
                              }),
               list.end());
    std::vector<std::pair<std::shared_ptr<T>, double>> out;
    for (auto& l : list)
        out.emplace_back(l.item, l.since ? std::max(0.0, (now - *l.since) / kLeaveDuration()) : 0);
    return out;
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
    g_leavingAlerts.clear();
    g_leavingSheets.clear();
}

std::vector<std::pair<std::shared_ptr<UIAlertView>, double>> leavingAlerts() {
    return stillLeaving(g_leavingAlerts);
}

std::vector<std::pair<std::shared_ptr<UIActionSheet>, double>> leavingSheets() {
    return stillLeaving(g_leavingSheets);
}

bool popupsLeaving() { return !leavingAlerts().empty() || !leavingSheets().empty(); }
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
    stopLeaving(g_leavingAlerts, this);
    g_alerts.push_back(self);
    detail::notePopupShown(this);
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    auto self = sharedAs<UIAlertView>();
    if (!visible_) return;
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    forget(g_alerts, this);
    detail::notePopupGone(this);
    if (animated) startLeaving(g_leavingAlerts, self);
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
    stopLeaving(g_leavingSheets, this);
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

void UIActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    auto self = sharedAs<UIActionSheet>();
    if (!visible_) return;
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    forget(g_sheets, this);
    detail::notePopupGone(this);
    if (animated) startLeaving(g_leavingSheets, self);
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
