// Screens written the way the app writes them, driven as a user would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIKit.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;

namespace {

class PopupDelegate {
  public:
    virtual ~PopupDelegate() = default;
    virtual void popupDismissed(int type) = 0;
};

// A popup window at alert level, as the shared apply window is: a dimming backdrop, a card
// with a title bar, a message and two buttons; a touch that ends on the window itself
// cancels.
class PopupWindow : public UIWindow {
  public:
    std::weak_ptr<PopupDelegate> delegate;
    std::shared_ptr<UIView> card;
    std::shared_ptr<UILabel> message;
    std::shared_ptr<UIButton> cancel;
    std::shared_ptr<UIButton> ok;

    PopupWindow() : UIWindow(UIScreen::mainScreen().bounds()) {
        setWindowLevel(UIWindowLevelAlert);
    }

    void build(const std::string& title, const std::string& text) {
        double W = bounds().size.width, H = bounds().size.height;
        auto backdrop = UIView::create(Rect(0, 0, W, H + 40));
        backdrop->setBackgroundColor(UIColor::black().withAlpha(0.45));
        backdrop->setUserInteractionEnabled(false);
        addSubview(backdrop);
        card = UIView::create(Rect(0.1 * W, 0.15 * H, 0.8 * W, 0.4 * H));
        card->layer().setCornerRadius(4);
        card->setClipsToBounds(true);
        addSubview(card);
        auto titleLabel = UILabel::create(Rect(0, 0, 256, 40));
        titleLabel->setText(title);
        titleLabel->setTextAlignment(TextAlignment::Center);
        card->addSubview(titleLabel);
        message = UILabel::create(Rect(10, 40, 236, 0.4 * H - 90));
        message->setNumberOfLines(0);
        message->setText(text);
        card->addSubview(message);
        std::weak_ptr<PopupWindow> weak = sharedAs<PopupWindow>();
        cancel = std::make_shared<UIButton>(Rect(10, 61, 113, 35));
        cancel->setTitle("取消", UIControlStateNormal);
        cancel->addTarget(
            weak, [weak](UIControl&) { weak.lock()->dismiss(1); }, UIControlEventTouchUpInside);
        ok = std::make_shared<UIButton>(Rect(133, 61, 113, 35));
        ok->setTitle("确定", UIControlStateNormal);
        ok->addTarget(
            weak, [weak](UIControl&) { weak.lock()->dismiss(2); }, UIControlEventTouchUpInside);
        card->addSubview(cancel);
        card->addSubview(ok);
        // Message sized to its text; buttons below it; card around them.
        Size s = message->sizeThatFits(Size{236, 0});
        message->setFrame(Rect(10, 55, 236, std::min(s.height, 0.4 * H - 70)));
        double by = message->frame().maxY() + 20;
        cancel->setFrame(Rect(10, by, 113, 35));
        ok->setFrame(Rect(133, by, 113, 35));
        double h = ok->frame().maxY() + 10;
        card->setFrame(Rect(card->frame().origin.x, (H - h) / 2, card->frame().size.width, h));
    }

    void show() {
        makeKeyAndVisible();
        auto pop = CAKeyframeAnimation::animationWithKeyPath("transform");
        pop->values = {1.2, 1.05, 1.0};
        pop->keyTimes = {0, 0.5, 1};
        pop->setDuration(0.3);
        card->layer().addAnimation(pop, "showAlert");
    }

    void dismiss(int type) {
        resignKeyWindow();
        UIView::animateWithDuration(0.3, [this] { setAlpha(0); });
        if (auto d = delegate.lock()) d->popupDismissed(type);
    }

    void touchesEnded(const UITouchList& touches, const UIEvent&) override {
        if (!touches.empty() && touches.front()->view().get() == this) dismiss(1);
    }
};

// A login screen: two fields, a button that validates and shows an alert, and the popup.
class LoginScreen : public UIViewController,
                    public UITextFieldDelegate,
                    public UIAlertViewDelegate,
                    public PopupDelegate {
  public:
    std::shared_ptr<UITextField> user;
    std::shared_ptr<UITextField> password;
    std::shared_ptr<UIButton> login;
    std::shared_ptr<PopupWindow> popup;
    std::vector<std::string> events;

    void viewDidLoad() override {
        setTitle("登录");
        user = UITextField::create(Rect(20, 40, 280, 30));
        user->setPlaceholder("用户名");
        user->setDelegate(weakAs<UITextFieldDelegate>());
        password = UITextField::create(Rect(20, 80, 280, 30));
        password->setPlaceholder("密码");
        password->setSecureTextEntry(true);
        password->setDelegate(weakAs<UITextFieldDelegate>());
        login = UIButton::buttonWithType(UIButtonType::Custom);
        login->setFrame(Rect(20, 130, 280, 40));
        login->setTitle("登录", UIControlStateNormal);
        login->addTarget(
            weak_from_this(), [this](UIControl&) { tappedLogin(); }, UIControlEventTouchUpInside);
        view()->addSubview(user);
        view()->addSubview(password);
        view()->addSubview(login);
    }

    bool textFieldShouldReturn(UITextField& field) override {
        if (&field == user.get()) {
            password->becomeFirstResponder();
        } else {
            field.resignFirstResponder();
            tappedLogin();
        }
        return true;
    }

    void tappedLogin() {
        view()->endEditing(true);
        if (user->text().empty() || password->text().empty()) {
            UIAlertView::create("提示", "请输入用户名和密码", weakAs<UIAlertViewDelegate>(), "确定")
                ->show();
            return;
        }
        popup = std::make_shared<PopupWindow>();
        popup->delegate = weakAs<PopupDelegate>();
        popup->build("提示", "确定以 " + user->text() + " 登录吗？");
        popup->show();
    }

    void alertViewClickedButtonAtIndex(UIAlertView&, int index) override {
        events.push_back("alert " + std::to_string(index));
    }

    void popupDismissed(int type) override {
        events.push_back("popup " + std::to_string(type));
        if (type == 2) {
            auto home = std::make_shared<UIViewController>();
            home->setTitle("首页");
            navigationController()->pushViewController(home, true);
        }
        popup.reset();  // released in its own callback, as the app does
    }
};

class UIKitScreenTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        screen = std::make_shared<LoginScreen>();
        nav = UINavigationController::create(screen);
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        screen.reset();
        nav.reset();
        window.reset();
        UIKitTest::TearDown();
    }
    std::shared_ptr<LoginScreen> screen;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitScreenTest, EmptyFieldsGiveAnAlertAndFilledOnesAPopupThatCancelsOnTheBackdrop) {
    EXPECT_TRUE(driver.isTextVisible("用户名"));
    EXPECT_TRUE(driver.isTextVisible("密码"));
    driver.tapText("登录");  // the button (the bar title is not a control)
    ASSERT_TRUE(driver.topAlert());
    EXPECT_TRUE(driver.isTextVisible("请输入用户名和密码"));
    EXPECT_TRUE(driver.pressAlertButton("确定"));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"alert 0"}));

    ASSERT_TRUE(driver.typeText(screen->user, "alice\n"));  // return moves to the password
    EXPECT_TRUE(screen->password->isFirstResponder());
    ASSERT_TRUE(driver.typeText(screen->password, "secret"));
    EXPECT_EQ(screen->password->displayedText(), "••••••");
    EXPECT_FALSE(driver.isTextVisible("secret"));
    EXPECT_TRUE(driver.pressReturn());  // logs in from the keyboard
    EXPECT_FALSE(UIKeyboard::isVisible());
    ASSERT_TRUE(screen->popup);
    EXPECT_TRUE(screen->popup->isKeyWindow());
    EXPECT_TRUE(driver.isTextVisible("确定以 alice 登录吗？"));
    // One line of 17-point text (1.25 times the size, rounded up to whole points).
    EXPECT_EQ(screen->popup->message->frame().size.height, 22);

    // The popup covers everything: a tap beside its card lands on the popup window itself
    // (the backdrop takes no touches), which cancels.
    std::shared_ptr<UIView> popupWindow = screen->popup;
    EXPECT_EQ(driver.tapAt(Point{160, 100}), popupWindow);
    EXPECT_EQ(screen->events, (std::vector<std::string>{"alert 0", "popup 1"}));
    EXPECT_FALSE(screen->popup);
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(UIKitScreenTest, ConfirmingThePopupPushesTheNextScreen) {
    driver.typeText(screen->user, "bob");
    driver.typeText(screen->password, "pw");
    driver.tap(screen->login);
    ASSERT_TRUE(screen->popup);
    std::weak_ptr<PopupWindow> popup = screen->popup;
    EXPECT_TRUE(driver.tapText("确定"));
    EXPECT_EQ(screen->events.back(), "popup 2");
    // Released by its delegate inside the callback, the popup goes away once the action
    // that called it has returned.
    driver.settle(1);
    EXPECT_TRUE(popup.expired());
    EXPECT_EQ(nav->topViewController()->title(), "首页");
    EXPECT_TRUE(driver.isTextVisible("首页"));
    std::string tree = driver.dumpTree();
    // Below the status bar, in a navigation controller that fills the window.
    EXPECT_NE(tree.find("UINavigationBar (0, 20, 320, 44)"), std::string::npos) << tree;
    EXPECT_NE(tree.find("UINavigationButton"), std::string::npos) << tree;
}

}  // namespace
