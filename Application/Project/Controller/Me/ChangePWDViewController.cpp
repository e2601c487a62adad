#include "Application/Project/Controller/Me/ChangePWDViewController.h"

#include "Application/Block/FrameworkElements/Widgets/ContentView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

constexpr const char* kKeys[3] = {"oldPwd", "newPwd", "renewPwd"};

}  // namespace

ChangePWDViewController::ChangePWDViewController(Context moc)
    : TpvRootViewController(std::move(moc)) {}

void ChangePWDViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(TpvTextPool::textForKey("修改密码"));
    initData();
    initSubViews();
}

void ChangePWDViewController::initData() {
    textFields.clear();
    labelTitles = {"原始密码：", "新密码：", "再次输入密码："};
    passDic.clear();
}

void ChangePWDViewController::initSubViews() {
    const double V = view()->frame().size.width;
    auto box = ContentView::create(Rect(10, 10, V - 20, 150));
    view()->addSubview(box);
    const auto font = TpvCommonUtils::fontWithSize(18);
    std::weak_ptr<ChangePWDViewController> weak = sharedAs<ChangePWDViewController>();
    for (int i = 0; i < 3; ++i) {
        const double h = TpvCommonUtils::sizeForText(labelTitles[i], font).height;
        const double top = 25 + 45.0 * i;
        auto label = std::make_shared<UILabel>(Rect(20, top, 120, h));
        label->setText(labelTitles[i]);
        label->setFont(font);
        label->setTextColor(UIColor::fromHex("0x37332f"));
        label->setBackgroundColor(UIColor::clear());
        label->setTextAlignment(TextAlignment::Right);
        // "再次输入密码：" is wider than the 120-point column at 18 points: it shrinks to fit
        // rather than lose its last characters.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.8);
        view()->addSubview(label);
        if (i < 2) {
            auto line = UIView::create(
                Rect(box->frame().origin.x, top + (h + 45) / 2, box->frame().size.width, 0.5));
            line->setBackgroundColor(UIColor::fromHex("0xcccccc"));
            view()->addSubview(line);
        }
        const Rect lf = label->frame();
        auto field = std::make_shared<UITextField>(
            Rect(lf.origin.x + lf.size.width, top, V - lf.size.width - 40, h));
        field->setBorderStyle(UITextBorderStyle::None);
        field->setSecureTextEntry(true);
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        field->setPlaceholder(TpvTextPool::textForKey("请输入"));
        field->setTag(i);
        field->setDelegate(weak);
        view()->addSubview(field);
        textFields.push_back(field);
    }
    const Rect b = box->frame();
    commitButton = UIButton::buttonWithType(UIButtonType::Custom);
    commitButton->setFrame(Rect((V - 153) / 2, b.origin.y + b.size.height + 25, 153, 48));
    commitButton->setBackgroundImage(imageNamed("button_change_password.png"),
                                     UIControlStateNormal);
    commitButton->setTitle(TpvTextPool::textForKey("确认修改"), UIControlStateNormal);
    commitButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->commitChange();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(commitButton);
}

bool ChangePWDViewController::isNull(const std::optional<std::string>& text) {
    return !text || text->empty();
}

void ChangePWDViewController::showMessage(const std::string& message) {
    auto alert = UIAlertView::create(kAlertTitle, message, sharedAs<ChangePWDViewController>(),
                                     kAlertButton);
    alert->show();
}

void ChangePWDViewController::commitChange() {
    if (auto field = currentTextField.lock()) field->resignFirstResponder();
    const std::string& oldText = textFields[0]->text();
    const std::string& newText = textFields[1]->text();
    const std::string& repeat = textFields[2]->text();
    const bool oldEmpty = isNull(oldText), newEmpty = isNull(newText), repeatEmpty = isNull(repeat);
    if (!newEmpty && !repeatEmpty && newText != repeat) {
        showMessage("您两次输入的密码不一致，请重新输入");
    } else if (oldEmpty) {
        showMessage("请输入您的原始密码");
    } else if (newEmpty) {
        showMessage("请输入您的新密码");
    } else if (oldText == newText && repeatEmpty) {
        showMessage("您输入的新密码和原始密码相同，请重新输入");
    } else if (repeatEmpty) {
        showMessage("请再次输入您的新密码");
    } else {
        commitNewPwd();
    }
}

void ChangePWDViewController::commitNewPwd() {
    Value special =
        Value::dictionary({{"newPassword", CommonMethod::hashStringAsMD5(passDic["newPwd"])},
                           {"oldPassword", CommonMethod::hashStringAsMD5(passDic["oldPwd"])}});
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    const std::string url =
        platform::Settings::instance().string("appServerBaseURL") + "/UserService/password";
    const std::string json = body.toJSON();
    setupAsyncConnectorForUrl(url, datastore::CHANGE_PASSWORD_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void ChangePWDViewController::textFieldDidBeginEditing(UITextField& field) {
    for (const auto& f : textFields)
        if (f.get() == &field) currentTextField = f;
}

void ChangePWDViewController::textFieldDidEndEditing(UITextField& field) {
    const auto tag = field.tag();
    if (tag >= 0 && tag < 3) passDic[kKeys[tag]] = field.text();
}

bool ChangePWDViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

void ChangePWDViewController::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (auto field = currentTextField.lock()) field->resignFirstResponder();
    TpvRootViewController::touchesEnded(touches, event);
}

void ChangePWDViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, type);
}

void ChangePWDViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                          std::int32_t type) {
    if (type == datastore::CHANGE_PASSWORD_TY) {
        const auto status =
            datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url);
        if (status == 425) {
            showMessage("原始密码不正确");
        } else if (status == 200) {
            std::weak_ptr<ChangePWDViewController> weak = sharedAs<ChangePWDViewController>();
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("修改成功！", 1, true, [weak] {
                if (auto self = weak.lock()) self->back();
            });
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("修改失败！", 1, true);
        }
    }
    TpvRootViewController::connectDone(data, url, type);
}

void ChangePWDViewController::connectFailed(const std::optional<platform::URLError>& error,
                                            const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
