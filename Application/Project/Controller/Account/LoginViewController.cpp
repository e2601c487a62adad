/*
 * Shows the login form, sends the login and activation-mail requests, and carries a login through
 * to the hand-over to the delegate. Requests go out through the base's connector tagged with a
 * content type, and connectDone uses that tag to pick the handler for the reply. A login runs as a
 * chain: signIn, an optional update prompt, the chat login mark when it is still "0", the member
 * directory page by page, then loginSuccessful on the delegate. loginRunning_ spans the whole
 * chain and keeps a second login from starting, while currentUserPageNo_ remembers the directory
 * page in progress so that a failed one can be asked for again. A login from stored credentials
 * takes the same path with the view off the window until something has to be shown.
 */
#include "Application/Project/Controller/Account/LoginViewController.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Project/Controller/Account/UserLoginViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace application {

namespace {

// Falls back to the key itself, so a text missing from the pool shows up as its key instead of as
// an empty label.
std::string text(const char* key) { return TpvTextPool::localizedStringForKey(key).value_or(key); }

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Present and neither a null value nor the text "<null>".
bool usable(const Value& v) {
    if (v.isNil()) return false;
    // Only that exact text is refused; other strings, and values such as 0 and false, count as
    // usable.
    if (const std::string* s = v.string()) return *s != "<null>";
    return true;
}

// Numbers are written through their integer value; anything that is neither text nor a number
// gives an empty string.
std::string textOf(const Value& v) {
    if (const std::string* s = v.string()) return *s;
    if (v.isNumber()) return std::to_string(v.intValue());
    return std::string();
}

// Yields a dictionary whatever arrives: malformed JSON, or JSON whose top level is an array or a
// plain value, becomes an empty one, so callers can look up keys without checking first.
Value replyOf(const platform::Bytes& data) {
    std::optional<Value> parsed =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return parsed && parsed->isDictionary() ? *parsed : Value::dictionary();
}

bool onSimulator() { return tpvlib::TpvCommonUtils::deviceModel() == "iPhone Simulator"; }

std::shared_ptr<UITextField> makeField(const Rect& frame, const std::string& placeholder) {
    auto field = UITextField::create(frame);
    field->setBorderStyle(UITextBorderStyle::None);
    field->setBackgroundColor(UIColor::clear());
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setTextAlignment(TextAlignment::Left);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setPlaceholder(placeholder);
    // The 8-point left view is there purely as an inset for the text. It is shown in every editing
    // state so the text does not shift, and it takes no touches itself.
    auto padding = UIView::create(Rect(0, 0, 8, frame.size.height));
    padding->setUserInteractionEnabled(false);
    field->setLeftView(padding);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    return field;
}

}  // namespace

// The second parameter is ignored. The screen has to be owned by a shared_ptr, because viewDidLoad
// and initControls take weak references to it through sharedAs.
std::shared_ptr<LoginViewController> LoginViewController::create(
    Context moc, std::shared_ptr<UIViewController> /*parent*/) {
    auto screen = std::make_shared<LoginViewController>(std::move(moc));
    return screen;
}

LoginViewController::LoginViewController(Context moc) : TpvRootViewController(moc) {
    // The form is laid out for the whole window, the status bar over its top, wherever it is
    // shown: lying on the window at start or as the window's root after a logout.
    setWantsFullScreenLayout(true);
    // Directory pages count from 1; finishDirectory puts the same value back for a later login.
    currentUserPageNo_ = 1;
    // CommonMethod is one shared object, so it works with the context of whichever login screen
    // was made last.
    CommonMethod::getInstance().setMOC(moc);
    AppManager& manager = AppManager::instance();
    // Building a login screen turns this flag on, in step with needSavePswd_ being set in
    // viewDidLoad. A choice made through markPswd therefore holds until the next login screen is
    // made.
    if (!manager.isAutoLogout()) manager.setIsAutoLogout(true);
}

LoginViewController::~LoginViewController() {
    // The keyboard observers capture a plain this, so they must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds the form before anything is attached to it: the recognizers below need loginButton_ and
// registerButton_, which initControls creates. The handlers hold the screen weakly, since the
// screen owns the views that own them and a strong reference would keep it alive for good.
void LoginViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    initControls(v);
    std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    auto tapped = std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->selfResignFirstResponder();
    });
    v->addGestureRecognizer(tapped);
    // The button reports through this recognizer and through the touch target set in initControls.
    // Both end in loginButtonClicked, where loginRunning_ turns a repeated call into nothing once
    // a login has been sent.
    loginButton_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->loginButtonTapped();
        }));
    registerButton_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->registerButtonTapped();
        }));
    initLisentingKeyboard();
    needSavePswd_ = true;
    UIApplication::sharedApplication().setStatusBarHidden(false);
}

void LoginViewController::loginButtonTapped() { loginButtonClicked(); }

void LoginViewController::registerButtonTapped() { registerButtonClicked(); }

void LoginViewController::viewDidAppear(bool animated) {
    // Follows the running login instead of simply enabling, so reappearing in the middle of a
    // login does not open the way to a second one.
    loginButton_->setEnabled(!loginRunning_);
    registerButton_->setEnabled(true);
    TpvRootViewController::viewDidAppear(animated);
}

// Places the controls at fixed coordinates meant for a 320-point width, with backings and buttons
// sharing the edges 33 and 277; only the logo is centred from the real screen width. Later
// subviews lie over earlier ones, so the background goes in first and each backing picture before
// its field.
void LoginViewController::initControls(const std::shared_ptr<UIView>& view) {
    const double w = UIScreen::mainScreen().bounds().size.width;
    const bool tall = CommonUtils::screenHeightIs4Inch();
    auto background =
        std::make_shared<UIImageView>(imageNamed(tall ? "login4.png" : "login3.5.png"));
    background->setFrame(Rect(0, 0, 320, tall ? 586 : 480));
    view->addSubview(background);

    auto logo = std::make_shared<UIImageView>(imageNamed("lorvo_logo.png"));
    // Rounding down keeps the logo on a whole point: at a width of 320, (320 - 143) * 0.5 is 88.5
    // and the logo starts at 88.
    logo->setFrame(Rect(std::floor((w - 143) * 0.5), 82, 143, 56));
    view->addSubview(logo);

    auto nameBacking = std::make_shared<UIImageView>(imageNamed("login_text_bg"));
    nameBacking->setFrame(Rect(33, 158, 244, 38));
    view->addSubview(nameBacking);
    std::weak_ptr<LoginViewController> weak = sharedAs<LoginViewController>();
    // The field sits 10 points inside its backing on both sides; with makeField's inset of 8 the
    // text begins at x = 51.
    userName_ = makeField(Rect(43, 158, 224, 38), text("loginUserName"));
    userName_->setTextColor(UIColor::white(0.667));
    userName_->setDelegate(weak);
    view->addSubview(userName_);

    auto passwordBacking = std::make_shared<UIImageView>(imageNamed("login_text_bg.png"));
    // Narrower than the name's backing to make room for the register button: it ends at 207, and
    // the button runs from 211 to 277, level with the right edge of the row above.
    passwordBacking->setFrame(Rect(33, 206, 174, 38));
    view->addSubview(passwordBacking);
    userPassword_ = makeField(Rect(43, 206, 154, 38), text("loginPassword"));
    userPassword_->setSecureTextEntry(true);
    userPassword_->setDelegate(weak);
    view->addSubview(userPassword_);

    auto hint = tpvlib::TpvLabel::create(Rect(33, 247, 254, 15), UIColor::fromHex("0x666666"),
                                         UIColor::clear());
    hint->setText("激活码将发送到您指定邮箱，请使用激活码登录。");
    hint->setFont(UIFont::systemFont(14));
    // Zero lets the label wrap onto as many lines as it needs. Text and font must be set before
    // sizeToFit, which measures with them.
    hint->setNumberOfLines(0);
    hint->sizeToFit();
    view->addSubview(hint);

    loginButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    loginButton_->setFrame(Rect(33, 289, 244, 38));
    loginButton_->setTitle(text("loginLogin"), UIControlStateNormal);
    loginButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // The picture's rounded corners are transparent: the screen's background shows there.
    loginButton_->setBackgroundImage(imageNamed("loginBut.png"), UIControlStateNormal);
    loginButton_->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->loginButtonClicked();
        },
        UIControlEventTouchUpInside);
    view->addSubview(loginButton_);

    registerButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    registerButton_->setFrame(Rect(211, 207, 66, 37));
    registerButton_->setBackgroundImage(imageNamed("loginCode"), UIControlStateNormal);
    registerButton_->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->registerButtonClicked();
        },
        UIControlEventTouchUpInside);
    view->addSubview(registerButton_);
}

// Registers with a plain this, which the destructor's removeObserver pairs with. The show handler
// serves frame changes as well, since both carry the keyboard's end frame and the animation time.
void LoginViewController::initLisentingKeyboard() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto willShow = [this](const platform::Notification& n) {
        const Rect end = rectFromValue(n.userInfo[UIKeyboardFrameEndUserInfoKey]);
        autoMovekeyBoard(end.size.height,
                         n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    };
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, willShow);
    center.addObserver(
        this, UIKeyboardWillHideNotification, nullptr, [this](const platform::Notification& n) {
            autoMovekeyBoard(0, n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
        });
    // The frame-change notification exists from iOS 5 on.
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 5)
        center.addObserver(this, UIKeyboardWillChangeFrameNotification, nullptr, willShow);
}

// A height of 0 means the keyboard is leaving; any other height means it is showing. The height
// itself does not set the distance moved.
void LoginViewController::autoMovekeyBoard(double height, double duration) {
    auto v = view();
    UIView::animateWithDuration(duration, [v, height] {
        Rect frame = v->frame();
        if (height != 0) {
            // Only a view whose top is exactly at 20 moves, to -40. The test fails from then on,
            // so a show followed by several frame changes shifts it once instead of adding up.
            if (frame.origin.y == 20) frame.origin.y -= 60;
        } else {
            frame.origin.y = 0;
        }
        v->setFrame(frame);
    });
}

void LoginViewController::selfResignFirstResponder() {
    // Both fields are told, because the tap does not say which one holds the keyboard.
    userName_->resignFirstResponder();
    userPassword_->resignFirstResponder();
}

bool LoginViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

void LoginViewController::showAlert(const std::optional<std::string>& title,
                                    const std::string& message, const std::string& button) {
    // No delegate is passed, so these alerts report no button back; the directory alert, which
    // needs an answer, is created separately in handleDirectoryPage.
    UIAlertView::create(title, message, {}, button)->show();
}

bool LoginViewController::checkFields() {
    if (!userName_->text().empty() && !userPassword_->text().empty()) return true;
    showAlert(std::nullopt, text("signInInfoMandatoryMsg"), text("iKnowTitle"));
    return false;
}

void LoginViewController::markPswd() {
    needSavePswd_ = !needSavePswd_;
    // initControls makes no option button, so the choice has to work without one.
    if (optionButton_)
        optionButton_->setImage(imageNamed(needSavePswd_ ? "optionButSel.png" : "optionBut.png"),
                                UIControlStateNormal);
    AppManager::instance().setIsAutoLogout(needSavePswd_);
}

void LoginViewController::forgetPasswordButtonClicked() {
    UIApplication::sharedApplication().openURL(
        platform::Settings::instance().string("forgotPasswordSiteURL") +
        "/Mobile/RetrievePasswordList.aspx");
}

// ---- Requests ----

std::string LoginViewController::appServerBaseURL() const {
    // Callers append paths that start with a slash, so the setting is expected without one at its
    // end.
    return platform::Settings::instance().string("appServerBaseURL");
}

// Builds the common block afresh for each request, so a device token that arrives after launch
// goes out with the next one. Until there is a token an empty string is sent; on the simulator the
// field is not added here.
Value LoginViewController::requestCommon() const {
    Value common = AppManager::instance().common();
    if (!common.isDictionary()) common = Value::dictionary();
    if (!onSimulator())
        common.set("deviceToken", AppManager::instance().deviceToken().value_or(""));
    return common;
}

void LoginViewController::loginButtonClicked() {
    if (loginRunning_) return;  // one login at a time
    if (userName_->text().empty()) {
        showAlert(text("commonWarning"), text("loginUserNameEmpty"), text("sureTitle"));
        return;
    }
    if (userPassword_->text().empty()) {
        showAlert(text("commonWarning"), text("loginPasswordEmpty"), text("sureTitle"));
        return;
    }
    // Read once, so the digest that is sent and the password that is kept come from the same text.
    // AppManager gets the typed form because autoLogin hashes what it reads back from there.
    const std::string typed = userPassword_->text();
    startLogin(lower(userName_->text()), CommonMethod::hashStringAsMD5(typed));
    AppManager::instance().setPasswd(typed);
}

// The name parameter is ignored: the login name is read from the field, so a caller must fill
// userName_ first, as autoLogin does. The password is expected already hashed.
void LoginViewController::startLogin(const std::string& /*name*/, const std::string& password) {
    // One login at a time: from the send until the login is refused, fails or has handed over
    // after the last directory page, the button is disabled and nothing starts another.
    if (loginRunning_ || !loginButton_->isEnabled()) return;
    loginRunning_ = true;
    loginButton_->setEnabled(false);
    Value special =
        Value::dictionary({{"loginName", lower(userName_->text())}, {"password", password}});
    Value envelope = Value::dictionary({{"common", requestCommon()}, {"special", special}});
    const std::string body = envelope.toJSON();
    const std::string url = appServerBaseURL() + "/UserService/signIn";
    // The content type passed here comes back with the reply and sends it to handleLoginReply.
    setupAsyncConnectorForUrl(url, datastore::LOGIN_TY)
        ->post(url, platform::Bytes(body.begin(), body.end()));
}

void LoginViewController::registerButtonClicked() {
    if (userName_->text().empty()) {
        showAlert(text("commonWarning"), text("loginUserNameEmpty"), text("sureTitle"));
        return;
    }
    startRegist(userName_->text());
}

// Takes the address from the field, like startLogin, and ignores its parameter. The button stays
// disabled until a reply of any status arrives, so one press sends one mail request; a login in
// progress is not affected.
void LoginViewController::startRegist(const std::string& /*email*/) {
    registerButton_->setEnabled(false);
    Value envelope =
        Value::dictionary({{"common", requestCommon()},
                           {"special", Value::dictionary({{"email", lower(userName_->text())}})}});
    const std::string body = envelope.toJSON();
    const std::string url = appServerBaseURL() + "/CommonService/ActivationEmail";
    setupAsyncConnectorForUrl(url, datastore::ACTIVATE_EMAIL_TY)
        ->post(url, platform::Bytes(body.begin(), body.end()));
}

// Logs in with the stored name and password without showing the form; the form comes up when
// either is missing, or later when the server refuses the login.
void LoginViewController::autoLogin() {
    AppManager& manager = AppManager::instance();
    manager.getUserInfoFromLocal();
    view();  // the fields exist once the view is loaded
    userName_->setText(manager.username().value_or(""));
    // An empty password is left unhashed on purpose: its digest would not be empty, and the check
    // below would let it through to the server.
    std::string password;
    if (manager.passwd() && !manager.passwd()->empty())
        password = CommonMethod::hashStringAsMD5(*manager.passwd());
    if (userName_->text().empty() || password.empty()) {
        bringToFront();
        return;
    }
    startLogin(userName_->text(), password);
    isAutoLogin_ = true;
}

// Puts the form over whatever the window shows. A view kept off the window during an automatic
// login becomes visible here; with no delegate or no window yet, it is merely unhidden.
void LoginViewController::bringToFront() {
    auto v = view();
    v->setHidden(false);
    if (auto delegate = UIApplication::sharedApplication().delegate()) {
        if (auto window = delegate->window()) {
            window->addSubview(v);
            window->bringSubviewToFront(v);
        }
    }
}

// ---- Replies ----

void LoginViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    // Of the login's requests only the directory pages show the loading bar with this text.
    if (contentType == datastore::LOAD_USER_PROFILE_TY)
        showAsyncLoadingView(text("loadingUserDataTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void LoginViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                      std::int32_t contentType) {
    // Cases that break reach the shared line at the end, which sets the login button from
    // loginRunning_; cases that return have dealt with the button and the base's handling
    // themselves.
    switch (contentType) {
        case datastore::ACTIVATE_EMAIL_TY:
            handleActivationReply(data, url);
            break;
        case datastore::LOGIN_TY:
            handleLoginReply(data, url);
            break;
        case datastore::LOAD_USER_PROFILE_TY:
            // True means another page is on its way or the login has been handed over. False
            // leaves the member in front of an alert with loginRunning_ still set, so the button
            // stays disabled until an answer is given.
            if (handleDirectoryPage(data, url)) return;  // the next page, or the base was told
            // A page that failed: the member was asked what to do; the bar closes meanwhile.
            loginButton_->setEnabled(!loginRunning_);
            TpvRootViewController::connectDone(data, url, contentType);
            return;
        case datastore::SET_USER_LOGIN_LICALL_TY:
            // The reply is not examined: whatever the service answered, the login goes on to the
            // directory. Only a failed connection stops it here, through connectFailed.
            doLoadUserMsg();
            break;
        default:
            TpvRootViewController::connectDone(data, url, contentType);
            return;
    }
    // Only the last directory page ends in the base's done-handling; the login's other
    // replies leave their connectors with the screen, which is done with after the login.
    loginButton_->setEnabled(!loginRunning_);
}

// Turns the parser's status into a message and enables the register button again whatever the
// outcome, so the member can ask once more.
void LoginViewController::handleActivationReply(const platform::Bytes& data,
                                                const std::string& url) {
    view()->endEditing(true);
    const std::int32_t status = datastore::JSONParser::parserResponseJsonData(
        data, datastore::ACTIVATE_EMAIL_TY, MOC, this, url);
    std::string message;
    switch (status) {
        case 200:
            message = "登录密码已经发到您的邮箱，请查收！";
            break;
        case 201:
            message = "邮箱输入不正确。";
            break;
        case 202:
            message = "账号不存在！";
            break;
        case 203:
            message = "邮件发送失败。";
            break;
        default:
            // An unlisted status is shown as its bare number, for example "500".
            message = std::to_string(status);
            break;
    }
    showAlert(text("noteTitle"), message, text("sureTitle"));
    registerButton_->setEnabled(true);
}

void LoginViewController::handleLoginReply(const platform::Bytes& data, const std::string& url) {
    view()->endEditing(true);
    const std::int32_t status =
        datastore::JSONParser::parserResponseJsonData(data, datastore::LOGIN_TY, MOC, this, url);
    if (status != 200) {
        // Cleared before returning, so that connectDone enables the login button for another try.
        loginRunning_ = false;
        // An automatic login has its view on no window; without this the refusal would leave no
        // form to type into.
        bringToFront();
        // A status of 302 picks "loginErrorPassword"; one outside the list leaves the key null and
        // the alert shows its title with an empty message.
        const char* key = status == 301   ? "loginErrorUserName"
                          : status == 302 ? "loginErrorPassword"
                          : status == 303 ? "loginErrorIdIllegal"
                          : status == 103 ? "loginErrorDB"
                                          : nullptr;
        showAlert(text("commonError"), key ? text(key) : std::string(), text("sureTitle"));
        return;
    }
    // The parser call above hands back just a status, so the body is parsed again for its fields.
    // content refers into reply, which must stay alive while it is used.
    const Value reply = replyOf(data);
    const Value& content = reply["content"];
    AppManager& manager = AppManager::instance();
    manager.updateLoginSuccess(content);
    // Optional fields get a fallback so that no value from an earlier login remains: 120 here,
    // false for the group flag, and the configured office address for the link.
    manager.setCheckInterval(usable(content["refreshTime"])
                                 ? static_cast<std::int32_t>(content["refreshTime"].intValue())
                                 : 120);
    manager.setGroupVisiable(usable(content["groupViable"]) && content["groupViable"].boolValue());
    manager.setOaUrl(usable(content["oaUrl"])
                         ? textOf(content["oaUrl"])
                         : platform::Settings::instance().string("officeBaseURL"));
    // An update link suspends the chain: loginRunning_ stays set while the prompt is up, and
    // doLoginLogic is reached later, from its cancel callback.
    if (usable(content["updateURL"])) {
        manager.setUpdateURL(textOf(content["updateURL"]));
        // A link without its mandatory flag is an optional update, so the login never stalls.
        manager.setIsMandatory(
            usable(content["isMandatoryUpdate"])
                ? static_cast<std::int32_t>(content["isMandatoryUpdate"].intValue())
                : 0);
        showUpdatePrompt();
        return;
    }
    doLoginLogic();
}

void LoginViewController::showUpdatePrompt() {
    // Exactly 1 makes the update mandatory; any other value is treated as optional. The tag
    // carries this decision to the two callbacks.
    const bool mandatory = AppManager::instance().isMandatory() == 1;
    updatePrompt_ = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kMessageType);
    updatePrompt_->setMessage(
        mandatory ? "有版本更新,您必须更新后才可使用." : "有新版本发布,需要更新吗?", "温馨提示");
    updatePrompt_->setTag(mandatory ? kMandatoryPromptTag : kOptionalPromptTag);
    updatePrompt_->setApplyDelegate(sharedAs<LoginViewController>());
    updatePrompt_->show();
}

void LoginViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>&) {
    // The tag is read before the member reference is dropped, so nothing depends on the prompt
    // still existing afterwards.
    const auto tag = window->tag();
    updatePrompt_.reset();
    if (tag != kMandatoryPromptTag && tag != kOptionalPromptTag) return;
    // The link goes to the platform, which only records it; the app then ends, as it must be
    // reinstalled to go on.
    CommonMethod::update(AppManager::instance().updateURL());
    UIApplication::sharedApplication().terminate();
}

// Declining an optional update resumes the login where handleLoginReply left it; declining a
// mandatory one ends the app.
void LoginViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window) {
    const auto tag = window->tag();
    updatePrompt_.reset();
    if (tag == kOptionalPromptTag)
        doLoginLogic();
    else if (tag == kMandatoryPromptTag)
        UIApplication::sharedApplication().terminate();
}

void LoginViewController::doLoginLogic() {
    // Holds only for a value that is present and equal to "0". An absent value or any other text
    // skips the mark and goes straight to the directory.
    if (AppManager::instance().isLoginLicall() == std::optional<std::string>("0")) {
        Value special = Value::dictionary();
        // The chat login mark belongs to the chat-group service, on its own base.
        special.set(ProjectAPI::kApiURLKey,
                    platform::Settings::instance().string("chatGroupServiceBaseURL"));
        special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
        const std::string url = ProjectAPI::getRequestURL(
            "chatgroupService", "SetUserLoginLicall", AppManager::instance().common(), &special);
        setupAsyncConnectorForUrl(url, datastore::SET_USER_LOGIN_LICALL_TY)->fetchGets(url);
    } else {
        doLoadUserMsg();
    }
}

void LoginViewController::doLoadUserMsg() {
    // Decided once, before page 1, because storing the pages writes timestamps to the same
    // database. Tested per page, a first load could turn into a partial one after its first page.
    isFirstLoadUserInfo_ = datastore::PelmarDBManager::instance().getLatestUserTimestamp() < 1;
    loadDataUserProfile(1);
}

// Asks for one page, counted from 1. After the first load, startTime tells the service how far the
// stored members reach; on a first load it stays empty on every page.
void LoginViewController::loadDataUserProfile(std::int32_t page) {
    std::string startTime;
    if (!isFirstLoadUserInfo_)
        startTime = CommonMethod::convertLongTimeToString(
            datastore::PelmarDBManager::instance().getLatestUserTimestamp() / 1000);
    Value special = Value::dictionary(
        {{"invokeType", 5}, {"pageNo", page}, {"startTime", startTime}, {"endTime", ""}});
    special.set(ProjectAPI::kApiURLKey, appServerBaseURL());
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    const std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::LOAD_USER_PROFILE_TY)->fetchGets(url);
}

// Stores one page of members, then asks for the next or finishes the login. A failed page returns
// before the storing loop, so retrying it does not add its members to the list twice.
bool LoginViewController::handleDirectoryPage(const platform::Bytes& data, const std::string& url) {
    const std::int32_t status = datastore::JSONParser::parserResponseJsonData(
        data, datastore::LOAD_USER_PROFILE_TY, MOC, this, url);
    const Value reply = replyOf(data);
    AppManager& manager = AppManager::instance();
    // A status of 200 without a content entry counts as a failure too.
    if (status != 200 || !reply.contains("content")) {
        // The original left its loading bar up for ever here. The bar closes (the base's done
        // handling) and the member chooses: this page again, or on without the rest.
        TPV_LOG("Member directory page %d failed with status %d", currentUserPageNo_, status);
        // The go-on title is the cancel button, index 0; retry is index 1.
        // alertViewClickedButtonAtIndex relies on this order.
        auto alert = UIAlertView::create(text("commonError"), text("actionFaildMsg"),
                                         sharedAs<LoginViewController>(), kDirectoryFailedGoOn,
                                         {kDirectoryFailedRetry});
        alert->setTag(kDirectoryAlertTag);
        alert->show();
        return false;
    }
    // One timestamp serves the whole page: each member on it is stored with the same value.
    const Value timestamp = CommonUtils::validateResult(reply, "timestamp");
    const Value& list = reply["content"]["userList"];
    if (list.isArray()) {
        // Without a user data manager the in-memory list is skipped and only the database is
        // filled.
        auto profiles = manager.userDM() ? manager.userDM()->userProfiles() : nullptr;
        datastore::PelmarDBManager& db = datastore::PelmarDBManager::instance();
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto profile =
                std::make_shared<UserProfile>(CommonMethod::formatUserProfileWithParam(list[i]));
            if (profiles) profiles->push_back(profile);
            db.upinsertUserIntoDB(CommonMethod::userBaseInfoWithDictUserProfile(*profile),
                                  timestamp.doubleValue());
            db.upinsertUserProfile(*profile);
        }
    }
    // With a count of 3, pages 1 and 2 each ask for the next and page 3 finishes; a count of 0 or
    // 1 ends after the first page.
    if (currentUserPageNo_ < manager.userPageNoCount()) {
        // Advanced before the request, so if the next page fails the number already names the page
        // to retry.
        ++currentUserPageNo_;
        loadDataUserProfile(currentUserPageNo_);
        return true;
    }
    // The delegate is called in here, and the base's handling below still runs on this object, so
    // the screen must outlive the hand-over.
    finishDirectory();
    TpvRootViewController::connectDone(data, url, datastore::LOAD_USER_PROFILE_TY);
    return true;
}

// Reached after the last page, or when the member goes on without the rest. The paging state is
// reset before the delegate is called, so nothing of this login carries over into another.
void LoginViewController::finishDirectory() {
    isFirstLoadUserInfo_ = false;
    currentUserPageNo_ = 1;
    AppManager::instance().setUserPageNoCount(0);
    // The login is over here; the delegate takes over (and the screen is not used any more).
    loginRunning_ = false;
    loginButton_->setEnabled(true);
    doLoginSuccess();
}

void LoginViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, int index) {
    if (alert.tag() != kDirectoryAlertTag) return;
    if (index == 1) {
        // The number still names the failed page, as it advances only after a page has been
        // stored.
        loadDataUserProfile(currentUserPageNo_);
    } else {
        finishDirectory();
    }
}

void LoginViewController::doLoginSuccess() {
    if (auto d = delegate()) d->loginSuccessful(*this);
}

// Ends the login and reports the failure twice: to the delegate, whose closeSplash logs out, and
// through the base's banner. A failed activation request takes the same way but leaves
// loginRunning_ alone.
void LoginViewController::connectFailed(const std::optional<platform::URLError>& error,
                                        const std::string& url, std::int32_t contentType) {
    // Any of the login's requests failing ends the login (an activation request does not).
    if (contentType != datastore::ACTIVATE_EMAIL_TY) {
        loginRunning_ = false;
    }
    // The buttons stay as they are: the delegate answers with a fresh login screen, whose
    // buttons are all enabled, and this one is not used any more.
    if (auto d = delegate()) d->closeSplash();
    // Sets a general text when the error brings none, before the base handles the failure.
    if (connectionMessageIsEmpty(error)) setConnectionErrorMsg(text("actionFaildMsg"));
    // The error banner goes below the navigation bar of the screen that shows it; this screen
    // has none, so it stands right under the status bar, clear of the logo.
    auto& info = tpvlib::TpvSystemInfoManager::instance();
    // This flag is shared by all screens, so the real value is saved, overridden just for the base
    // call, and put back afterwards.
    const bool barHidden = info.navigationBarHidden();
    info.setNavigationBarHidden(true);
    TpvRootViewController::connectFailed(error, url, contentType);
    info.setNavigationBarHidden(barHidden);
}

}  // namespace application
