#pragma once
// OALoginViewController: the office tab's login form (office user name and password). A login
// that the office system answers with a session key remembers the credentials (the user name in
// the user defaults, lower-cased; the password only in the credential store) and asks the home
// container (an OfficeHost) to show the portal. A refusal shows the server's "error" text; a
// reply that is not JSON is the office system's own page, shown over the form. Create it with
// create(): its controls exist as soon as it does. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIButton;
class UIImageView;
class UIWebView;
}  // namespace platform::ui

namespace application {

class OfficeHost;

class OALoginViewController : public tpvlib::TpvRootViewController,
                              public platform::ui::UITextFieldDelegate {
  public:
    static constexpr double kFieldWidth = 245, kFieldHeight = 41;
    // While the keyboard shows, a form whose view's top is at kLiftFromY slides up by
    // kKeyboardLift; when it hides, the view's top goes to y 0.
    static constexpr double kKeyboardLift = 60;
    static constexpr double kLiftFromY = 20;

    // initWithMOC:parentVC:
    static std::shared_ptr<OALoginViewController> create(Context moc,
                                                         std::weak_ptr<OfficeHost> parentVC);
    OALoginViewController(Context moc, std::weak_ptr<OfficeHost> parentVC);
    ~OALoginViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loginButtonClicked();
    void startLogin(const std::string& user, const std::string& password);
    void bringToFront();
    void hideKeyboard();

    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<platform::ui::UITextField> userNameField;
    std::shared_ptr<platform::ui::UITextField> passwordField;
    std::shared_ptr<platform::ui::UIButton> loginButton;
    // The office system's page when it answered with one instead of JSON.
    std::shared_ptr<platform::ui::UIWebView> htmlView;
    bool needSavePswd = false;
    std::optional<std::string> sessionKey;

  private:
    void buildControls();
    void keyboardWillShow(double duration);
    void keyboardWillHide(double duration);

    std::weak_ptr<OfficeHost> parentVC_;
};

// The office system's page shown over a screen: a covering web view loaded with the reply's
// text and the "officeHTMLBaseURL" setting as its base. Used by both office screens.
std::shared_ptr<platform::ui::UIWebView> showOfficePage(platform::ui::UIView& over,
                                                        const platform::Bytes& data);

}  // namespace application
