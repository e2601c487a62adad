#include "Application/Project/Controller/Me/EditViewController.h"

#include "Application/Project/Controller/Me/FeedEdit.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;

EditViewController::EditViewController() : TpvRootViewController(nullptr) {}

void EditViewController::viewDidLoad() {
    setTitleString(isPhone ? "电话编辑" : "邮箱编辑");
    TpvRootViewController::viewDidLoad();
    setTitle(titleString);
    view()->setBackgroundColor(UIColor::fromHex("0xe5ddd1"));
    initEditView();
    std::weak_ptr<EditViewController> weak = sharedAs<EditViewController>();
    addRightBarButtonWithTitle(tpvlib::TpvTextPool::textForKey("okTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->leftNavButtonClicked();
    });
}

void EditViewController::initEditView() {
    auto background = std::make_shared<UIImageView>(Rect(6, 10, 308, 55));
    background->setImage(imageNamed("bg_2.png"));
    background->setUserInteractionEnabled(true);
    view()->addSubview(background);
    tf = std::make_shared<UITextField>(Rect(10, 5, 300, 45));
    tf->setBackgroundColor(UIColor::clear());
    tf->setPlaceholder("请输入");
    tf->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    tf->setDelegate(sharedAs<EditViewController>());
    background->addSubview(tf);
}

void EditViewController::leftNavButtonClicked() {
    if (isPhone) {
        FeedEdit::shared().setPhone(tf->text());
    } else {
        FeedEdit::shared().setEmail(tf->text());
    }
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void EditViewController::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (tf) tf->resignFirstResponder();
    TpvRootViewController::touchesEnded(touches, event);
}

}  // namespace application
