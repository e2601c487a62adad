#include "Application/Project/Controller/OA/OALoginViewController.h"

#include <cmath>

#include "Application/Project/Controller/OA/OfficeHost.h"
#include "Application/Project/Controller/OA/OfficeLogin.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/HardwareInfo.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

double keyboardDuration(const platform::Notification& note) {
    const Value& d = note.userInfo[UIKeyboardAnimationDurationUserInfoKey];
    return d.isNumber() ? d.doubleValue() : UIKeyboard::kAnimationDuration;
}

std::string lowerCased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::shared_ptr<UIWebView> showOfficePage(UIView& over, const platform::Bytes& data) {
    auto page = UIWebView::create(over.bounds());
    page->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    page->setAutoresizesSubviews(false);
    over.addSubview(page);
    page->loadHTMLString(std::string(data.begin(), data.end()),
                         platform::Settings::instance().string("officeHTMLBaseURL"));
    return page;
}

std::shared_ptr<OALoginViewController> OALoginViewController::create(
    Context moc, std::weak_ptr<OfficeHost> parentVC) {
    auto screen = std::make_shared<OALoginViewController>(std::move(moc), std::move(parentVC));
    screen->view();  // the controls exist from the start
    return screen;
}

OALoginViewController::OALoginViewController(Context moc, std::weak_ptr<OfficeHost> parentVC)
    : TpvRootViewController(moc), parentVC_(std::move(parentVC)) {
    CommonMethod::getInstance().setMOC(moc);
}

OALoginViewController::~OALoginViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void OALoginViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    needSavePswd = true;
    buildControls();
    std::weak_ptr<OALoginViewController> weak = sharedAs<OALoginViewController>();
    CommonMethod::viewAddGuestureRecognizer(view(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->hideKeyboard();
    });
    auto& center = platform::NotificationCenter::defaultCenter();
    auto shown = [weak](const platform::Notification& note) {
        if (auto self = weak.lock()) self->keyboardWillShow(keyboardDuration(note));
    };
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, shown);
    center.addObserver(this, UIKeyboardWillChangeFrameNotification, nullptr, shown);
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr,
                       [weak](const platform::Notification& note) {
                           if (auto self = weak.lock())
                               self->keyboardWillHide(keyboardDuration(note));
                       });
}

void OALoginViewController::buildControls() {
    auto& app = UIApplication::sharedApplication();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    app.setStatusBarHidden(false);
    const Rect bounds = view()->bounds();
    const double statusBar = app.statusBarFrame().size.height;
    auto background = std::make_shared<UIImageView>(
        Rect(0, 0, bounds.size.width, bounds.size.height - 48 - 44 - statusBar));
    background->setImage(imageNamed("login3.5.png"));
    view()->addSubview(background);

    const double screenWidth = HardwareInfo::getInstance().getScreenSize().width;
    const double x = std::floor((screenWidth - kFieldWidth) / 2);
    const double tops[2] = {77, 77 + kFieldHeight + 10};
    std::weak_ptr<OALoginViewController> weak = sharedAs<OALoginViewController>();
    AppManager& manager = AppManager::instance();
    for (int i = 0; i < 2; ++i) {
        auto frame = std::make_shared<UIImageView>(Rect(x, tops[i], kFieldWidth, kFieldHeight));
        frame->setImage(imageNamed("oa_text.png"));
        view()->addSubview(frame);
        auto field = std::make_shared<UITextField>(Rect(x + 5, tops[i], 235, 47));
        field->setBorderStyle(UITextBorderStyle::None);
        auto blank = UIView::create(Rect(0, 0, 8, 47));
        blank->setUserInteractionEnabled(false);
        field->setLeftView(blank);
        field->setLeftViewMode(UITextFieldViewMode::Always);
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        field->setTextAlignment(TextAlignment::Left);
        field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
        field->setDelegate(weak);
        view()->addSubview(field);
        (i == 0 ? userNameField : passwordField) = field;
    }
    userNameField->setPlaceholder(TpvTextPool::textForKey("loginUserName"));
    const auto& officeUser = manager.OAUser();
    if (officeUser && !officeUser->empty()) {
        userNameField->setText(*officeUser);
    } else {
        userNameField->setText(manager.username().value_or(""));
    }
    passwordField->setPlaceholder("办公系统密码");
    passwordField->setSecureTextEntry(true);
    passwordField->setText(manager.OAPswd().value_or(""));

    loginButton = UIButton::buttonWithType(UIButtonType::Custom);
    loginButton->setFrame(Rect(x, tops[1] + kFieldHeight + 40, kFieldWidth, kFieldHeight));
    loginButton->setTitle(TpvTextPool::textForKey("loginLogin"), UIControlStateNormal);
    loginButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    loginButton->setBackgroundImage(imageNamed("oa_login.png"), UIControlStateNormal);
    loginButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->loginButtonClicked();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(loginButton);
}

void OALoginViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    loginButton->setEnabled(true);
}

void OALoginViewController::hideKeyboard() {
    userNameField->resignFirstResponder();
    passwordField->resignFirstResponder();
}

bool OALoginViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

namespace {

void slideTopTo(const std::shared_ptr<UIView>& view, double y, double duration) {
    UIView::animateWithDuration(duration, 0, UIViewAnimationOptionBeginFromCurrentState, [view, y] {
        Rect f = view->frame();
        f.origin.y = y;
        view->setFrame(f);
    });
}

}  // namespace

// The form slides up only from its place under the status bar; a view placed elsewhere stays.
void OALoginViewController::keyboardWillShow(double duration) {
    auto form = view();
    if (form->frame().origin.y != kLiftFromY) return;
    slideTopTo(form, kLiftFromY - kKeyboardLift, duration);
}

void OALoginViewController::keyboardWillHide(double duration) { slideTopTo(view(), 0, duration); }

void OALoginViewController::loginButtonClicked() {
    const std::string user = userNameField->text();
    const std::string password = passwordField->text();
    const char* missing = user.empty()       ? "loginUserNameEmpty"
                          : password.empty() ? "loginPasswordEmpty"
                                             : nullptr;
    if (missing) {
        UIAlertView::create(TpvTextPool::textForKey("commonWarning"),
                            TpvTextPool::textForKey(missing), {},
                            TpvTextPool::textForKey("sureTitle"))
            ->show();
        return;
    }
    loginButton->setEnabled(false);
    startLogin(lowerCased(user), password);
}

void OALoginViewController::startLogin(const std::string& user, const std::string& password) {
    OfficeLogin::send(*this, user, password);
}

void OALoginViewController::bringToFront() {
    if (needSavePswd) {
        AppManager& manager = AppManager::instance();
        manager.setOAUser(lowerCased(userNameField->text()));
        manager.setOAPswd(passwordField->text());
        manager.saveOAUserInfoIntoLocal();
    }
    if (auto parent = parentVC_.lock()) parent->selectOADetail();
}

void OALoginViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                        std::int32_t type) {
    if (type == datastore::OA_LOGIN_TY) {
        hideKeyboard();
        if (auto reply = OfficeLogin::jsonReply(data)) {
            sessionKey = OfficeLogin::sessionKey(*reply);
            if (sessionKey && !sessionKey->empty()) {
                bringToFront();
            } else {
                const Value& error = (*reply)["error"];
                UIAlertView::create(
                    TpvTextPool::textForKey("noteTitle"),
                    error.isString() ? std::optional(error.stringValue()) : std::nullopt, {},
                    TpvTextPool::textForKey("sureTitle"))
                    ->show();
            }
        } else {
            htmlView = showOfficePage(*view(), data);
        }
        loginButton->setEnabled(true);
    }
    TpvRootViewController::connectDone(data, url, type);
}

void OALoginViewController::connectFailed(const std::optional<platform::URLError>& error,
                                          const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    loginButton->setEnabled(true);
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
