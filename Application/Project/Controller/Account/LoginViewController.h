#pragma once
// LoginViewController: the member's login screen. The application delegate makes it when the
// splash ends (and after a logout) and asks it to log in by itself with the remembered login
// (autoLogin) or to show itself (bringToFront).
//
// A login is a POST of the envelope to UserService/signIn with the lower-cased user name and
// the MD5 digest of the password; the password as typed goes only to the session state, which
// keeps it in the credential store. After a successful login: the session state takes the
// reply, the update prompt is offered when the reply names an update link, the chat-group login
// mark is sent when the member has none, the member directory is fetched page by page (the
// loading bar blocks the screen meanwhile), and the delegate hears loginSuccessful.
//
// Where the original could hang, this screen goes on: an update link without its mandatory
// flag is an optional update, and a directory page that fails or comes without content closes
// the loading bar and asks whether to retry that page or go on without the rest of the
// directory. An update link is recorded and handed to the platform, never downloaded.
//
// One login at a time: from the send until the login is refused, fails or hands over after the
// last directory page, the login button is disabled and a tap starts nothing; the loading bar
// stays over the screen from the first directory page to the last.
// Main thread only; shared-owned (create()).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class ProgressOverlay;
class UIButton;
}  // namespace platform::ui

namespace application {

class UserLoginViewControllerDelegate;

class LoginViewController : public tpvlib::TpvRootViewController,
                            public platform::ui::UITextFieldDelegate,
                            public platform::ui::UIAlertViewDelegate,
                            public CircleMarkegingApplyWindowDelegate {
  public:
    // The alert of a failed directory page: button 0 goes on, button 1 retries.
    static constexpr const char* kDirectoryFailedGoOn = "继续";
    static constexpr const char* kDirectoryFailedRetry = "重试";
    static constexpr std::int64_t kDirectoryAlertTag = 10;
    static constexpr std::int32_t kMandatoryPromptTag = 1;
    static constexpr std::int32_t kOptionalPromptTag = 2;

    // initWithMOC:parentVC: (the parent is not used).
    static std::shared_ptr<LoginViewController> create(Context moc,
                                                       std::shared_ptr<UIViewController> parent);
    explicit LoginViewController(Context moc);
    ~LoginViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void autoLogin();
    void bringToFront();
    void loginButtonClicked();
    void registerButtonClicked();
    // The tap recognisers on the two buttons run the same operations as their touch-up.
    void loginButtonTapped();
    void registerButtonTapped();
    void startLogin(const std::string& name, const std::string& password);
    void startRegist(const std::string& email);
    void markPswd();
    bool checkFields();
    void forgetPasswordButtonClicked();
    void selfResignFirstResponder();

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // The update prompt.
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;
    // The failed-directory alert.
    void alertViewClickedButtonAtIndex(platform::ui::UIAlertView& alert, int index) override;

    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    std::shared_ptr<UserLoginViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UserLoginViewControllerDelegate> d) { delegate_ = std::move(d); }

    std::int32_t currentUserPageNo() const { return currentUserPageNo_; }
    bool isFirstLoadUserInfo() const { return isFirstLoadUserInfo_; }
    bool isAutoLogin() const { return isAutoLogin_; }
    bool needSavePswd() const { return needSavePswd_; }
    const std::shared_ptr<platform::ui::UITextField>& userName() const { return userName_; }
    const std::shared_ptr<platform::ui::UITextField>& userPassword() const { return userPassword_; }
    const std::shared_ptr<platform::ui::UIButton>& loginButton() const { return loginButton_; }
    const std::shared_ptr<platform::ui::UIButton>& registerButton() const {
        return registerButton_;
    }

  private:
    void initControls(const std::shared_ptr<platform::ui::UIView>& view);
    void initLisentingKeyboard();
    void autoMovekeyBoard(double height, double duration);
    void showAlert(const std::optional<std::string>& title, const std::string& message,
                   const std::string& button);
    void handleLoginReply(const platform::Bytes& data, const std::string& url);
    void handleActivationReply(const platform::Bytes& data, const std::string& url);
    // Whether the page was taken in (then the next page or the end follows).
    bool handleDirectoryPage(const platform::Bytes& data, const std::string& url);
    void showUpdatePrompt();
    void doLoginLogic();
    void doLoadUserMsg();
    void loadDataUserProfile(std::int32_t page);
    void doLoginSuccess();
    void finishDirectory();
    std::string appServerBaseURL() const;
    platform::Value requestCommon() const;

    // Declared for a progress overlay; the screen shows its loading bar instead.
    std::shared_ptr<platform::ui::ProgressOverlay> progressHud_;
    std::int32_t currentUserPageNo_ = 1;
    bool isFirstLoadUserInfo_ = false;
    bool isAutoLogin_ = false;
    bool needSavePswd_ = false;
    // From the send of a login until it is refused, fails or hands over.
    bool loginRunning_ = false;
    std::shared_ptr<platform::ui::UIButton> registerButton_;
    std::shared_ptr<platform::ui::UIButton> loginButton_;
    std::shared_ptr<platform::ui::UITextField> userName_;
    std::shared_ptr<platform::ui::UITextField> userPassword_;
    std::shared_ptr<platform::ui::UIButton> optionButton_;
    std::weak_ptr<UserLoginViewControllerDelegate> delegate_;
    std::shared_ptr<CircleMarkegingApplyWindow> updatePrompt_;
};

}  // namespace application
