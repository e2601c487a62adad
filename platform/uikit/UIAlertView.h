#pragma once
// UIAlertView: a modal message with buttons. Button indices follow the platform: the cancel
// button, when given, is index 0, the other buttons follow in order, and buttons added later
// come after them. show() puts the alert on screen (the view layer keeps it alive while it is
// shown, so a caller may drop its reference right after show()). A press calls the delegate's
// alertViewClickedButtonAtIndex, then the alert goes away: alertViewWillDismissWithButtonIndex,
// alertViewDidDismissWithButtonIndex. Dismissing from code skips the clicked call.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIAlertView;
class UITextField;

enum class UIAlertViewStyle { Default = 0, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class UIAlertViewDelegate {
  public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView&, int /*buttonIndex*/) {}
    virtual void alertViewCancel(UIAlertView&) {}
    virtual void willPresentAlertView(UIAlertView&) {}
    virtual void didPresentAlertView(UIAlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, int /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, int /*buttonIndex*/) {}
    virtual bool alertViewShouldEnableFirstOtherButton(UIAlertView&) { return true; }
};

class UIAlertView : public UIView {
  public:
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
                std::weak_ptr<UIAlertViewDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::vector<std::string> otherButtonTitles = {});
    ~UIAlertView() override;
    static std::shared_ptr<UIAlertView> create(std::optional<std::string> title,
                                               std::optional<std::string> message,
                                               std::weak_ptr<UIAlertViewDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> m) { message_ = std::move(m); }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> d) { delegate_ = std::move(d); }

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    // The first button that is not the cancel button, or -1.
    int firstOtherButtonIndex() const;

    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style);
    // The text fields of the input styles (index 0, and 1 for the password of the login
    // style); null otherwise.
    std::shared_ptr<UITextField> textFieldAtIndex(int index) const;

    bool isVisible() const { return visible_; }
    void show();
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // A tap on a button, as the user would.
    void pressButtonAtIndex(int buttonIndex);

    std::string displayedText() const override;

    // Alerts on screen, oldest first (the last one is in front).
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();

  private:
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    UIAlertViewStyle style_ = UIAlertViewStyle::Default;
    std::vector<std::shared_ptr<UITextField>> fields_;
    bool visible_ = false;
};

}  // namespace platform::ui
