// The platform's own texts a member reads (bar buttons, the back button, the picture picker's
// pages, the movie player's button) follow the device's first preferred language: what each
// button draws is what it draws titled with the expected text, and not the other language's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

class UIKitPlatformTextsTest : public UIKitTest {
  public:
    UIKitPlatformTextsTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        screen = UIViewController::create();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        if (screen->presentedViewController()) screen->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
        screen.reset();
        window.reset();
        UIImagePickerController::resetDeviceForTesting();
        UIKitTest::TearDown();
    }

    // The first button under `root` that `accept` takes, depth first.
    static std::shared_ptr<UIButton> findButton(
        const std::shared_ptr<UIView>& root,
        const std::function<bool(const UIButton&)>& accept = [](const UIButton&) { return true; }) {
        if (auto b = std::dynamic_pointer_cast<UIButton>(root); b && accept(*b)) return b;
        for (const auto& sub : root->subviews())
            if (auto found = findButton(sub, accept)) return found;
        return nullptr;
    }

    // A bar holding a screen `below` and a screen on top with the given right item.
    static std::shared_ptr<UINavigationBar> bar(std::shared_ptr<UIBarButtonItem> right) {
        auto bar = std::make_shared<UINavigationBar>();
        bar->setFrame(Rect(0, 0, 320, 44));
        auto below = std::make_shared<UINavigationItem>("");
        auto top = std::make_shared<UINavigationItem>("");
        if (right) top->setRightBarButtonItem(std::move(right));
        bar->setItems({below, top});
        bar->layoutIfNeeded();
        return bar;
    }
    static std::shared_ptr<UINavigationBar> barWith(UIBarButtonSystemItem item) {
        return bar(UIBarButtonItem::withSystemItem(item, {}, nullptr));
    }

    std::shared_ptr<UIImagePickerController> presentPicker(UIImagePickerControllerSourceType source) {
        UIImagePickerController::setCameraAvailable(true);
        UIImagePickerController::setChooser([](const std::shared_ptr<UIImagePickerController>&) {});
        auto picker = UIImagePickerController::create();
        picker->setSourceType(source);
        screen->presentViewController(picker, false);
        RunLoop::main().advance(1);
        return picker;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
};

bool samePixels(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
        }
    return true;
}

TEST_F(UIKitPlatformTextsTest, ButtonsThePlatformTitlesReadInTheDevicesLanguage) {
    using S = UIImagePickerControllerSourceType;
    // Each case sets the platform object up and hands back the button that shows the text.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<UIButton>(UIKitPlatformTextsTest&)> button;
        std::string english;
        std::string chinese;
    };
    std::shared_ptr<UIView> keep;  // what holds the button while it is checked
    std::shared_ptr<MPMoviePlayerController> player;
    const Case cases[] = {
        {"bar Done",
         [&](UIKitPlatformTextsTest&) {
             keep = barWith(UIBarButtonSystemItem::Done);
             return findButton(keep, [](const UIButton& b) { return b.frame().minX() > 160; });
         },
         "Done", "完成"},
        {"bar Cancel",
         [&](UIKitPlatformTextsTest&) {
             keep = barWith(UIBarButtonSystemItem::Cancel);
             return findButton(keep, [](const UIButton& b) { return b.frame().minX() > 160; });
         },
         "Cancel", "取消"},
        {"bar Edit",
         [&](UIKitPlatformTextsTest&) {
             keep = barWith(UIBarButtonSystemItem::Edit);
             return findButton(keep, [](const UIButton& b) { return b.frame().minX() > 160; });
         },
         "Edit", "编辑"},
        {"back",
         [&](UIKitPlatformTextsTest&) {
             keep = bar(nullptr);
             return findButton(keep, [](const UIButton& b) { return b.frame().minX() < 160; });
         },
         "Back", "返回"},
        {"album page choose",
         [&](UIKitPlatformTextsTest& t) {
             auto picker = t.presentPicker(S::PhotoLibrary);
             return std::dynamic_pointer_cast<UIButton>(
                 picker->view()->viewWithTag(UIImagePickerController::kAlbumChooseButtonTag));
         },
         "Choose a picture", "选取照片"},
        {"album page cancel",
         [&](UIKitPlatformTextsTest& t) {
             auto picker = t.presentPicker(S::PhotoLibrary);
             return std::dynamic_pointer_cast<UIButton>(
                 picker->view()->viewWithTag(UIImagePickerController::kAlbumCancelButtonTag));
         },
         "Cancel", "取消"},
        {"camera shutter",
         [&](UIKitPlatformTextsTest& t) {
             auto picker = t.presentPicker(S::Camera);
             return std::dynamic_pointer_cast<UIButton>(
                 picker->view()->viewWithTag(UIImagePickerController::kShutterButtonTag));
         },
         "Take photo", "拍照"},
        {"movie player done",
         [&](UIKitPlatformTextsTest&) {
             player = MPMoviePlayerController::create("file:///nowhere/movie.mp4");
             keep = player->view();
             keep->setNeedsLayout();
             keep->layoutIfNeeded();
             return findButton(keep);
         },
         "Done", "完成"},
    };
    for (const char* language : {"zh-Hans", "zh-Hans-CN", "en", "en-GB"}) {
        const bool chinese = std::string(language).starts_with("zh");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + language);
            Device::setProfile(
                Value::dictionary({{"screenWidth", 320},
                                   {"screenHeight", 480},
                                   {"preferredLanguages", Value::array({language, "zh-Hans"})}}));
            auto button = c.button(*this);
            ASSERT_TRUE(button);
            const std::string& expected = chinese ? c.chinese : c.english;
            const std::string& other = chinese ? c.english : c.chinese;
            auto shown = UIViewRenderer::renderToImage(*button, 1);
            button->setTitle(expected, UIControlStateNormal);
            auto asExpected = UIViewRenderer::renderToImage(*button, 1);
            button->setTitle(other, UIControlStateNormal);
            auto asOther = UIViewRenderer::renderToImage(*button, 1);
            ASSERT_TRUE(shown && asExpected && asOther);
            EXPECT_TRUE(samePixels(*shown, *asExpected));
            EXPECT_FALSE(samePixels(*shown, *asOther));
            if (screen->presentedViewController()) screen->dismissViewControllerAnimated(false);
            RunLoop::main().advance(1);
            keep.reset();
            player.reset();
        }
    }
}

}  // namespace
