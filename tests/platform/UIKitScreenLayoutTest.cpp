// Where screens lie on the screen, by system: from 7 on the window's root, a presented screen
// and a navigation controller fill the screen whether or not the status bar shows, with the
// status bar drawn over them and a navigation bar standing below it; below 7 they start under
// a shown status bar, as before. Read from frames and from what is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/PicturePixels.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;
using graphics::ImagePtr;
using graphics::Rgba8;

// Named, so that its helpers stay its own in a batch of test sources.
namespace screen_layout {

const Rgba8 kGreen{0, 200, 0, 255};
const Rgba8 kBlue{0, 0, 220, 255};
const Rgba8 kBlack{0, 0, 0, 255};

std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// A screen of one colour that notes the frame its view had when it loaded.
class Plain : public UIViewController {
  public:
    explicit Plain(Rgba8 colour = kGreen) : colour_(colour) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(UIColor::fromRGB8(colour_.r, colour_.g, colour_.b));
        loadedIn = view()->frame();
    }
    Rect loadedIn;

  private:
    Rgba8 colour_;
};

class UIKitScreenLayoutTest : public UIKitTest {
  protected:
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    // A fresh view layer on a 320 x 480 screen of that system, the status bar shown.
    void useSystem(const std::string& version) {
        window.reset();
        UIApplication::resetForTesting();
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    static ImagePtr screen() {
        RunLoop::main().advance(1.0);  // transitions ended
        auto shot = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(shot);
        return shot;
    }
    // The colours along the status bar's top row, clear of its texts.
    static bool topRowIs(const ImagePtr& shot, Rgba8 colour) {
        for (double x : {70.0, 110.0, 200.0, 260.0}) {
            for (double y : {0.5, 1.5}) {
                Rgba8 p = ::testing::pixelAtPoint(*shot, Point{x, y});
                if (!::testing::near(p, colour, 8)) {
                    ADD_FAILURE() << x << "," << y << " " << show(p) << " not " << show(colour);
                    return false;
                }
            }
        }
        return true;
    }
    std::shared_ptr<UIWindow> window;
};

TEST_F(UIKitScreenLayoutTest, ScreensFillTheScreenFrom7AndStartBelowAShownStatusBarBefore) {
    struct Case {
        const char* version;
        bool statusBarHidden;
        Rect loaded;     // a screen's view as it loads
        Rect root;       // the window's root screen
        Rect nav;        // a navigation controller at the root
        Rect bar;        // its bar
        Rect top;        // its top screen
        Rect presented;  // a screen presented over it
    } cases[] = {
        {"7.0", false, Rect(0, 0, 320, 480), Rect(0, 0, 320, 480), Rect(0, 0, 320, 480),
         Rect(0, 20, 320, 44), Rect(0, 64, 320, 416), Rect(0, 0, 320, 480)},
        {"7.0", true, Rect(0, 0, 320, 480), Rect(0, 0, 320, 480), Rect(0, 0, 320, 480),
         Rect(0, 0, 320, 44), Rect(0, 44, 320, 436), Rect(0, 0, 320, 480)},
        {"6.1", false, Rect(0, 20, 320, 460), Rect(0, 20, 320, 460), Rect(0, 20, 320, 460),
         Rect(0, 0, 320, 44), Rect(0, 44, 320, 416), Rect(0, 20, 320, 460)},
        {"6.1", true, Rect(0, 0, 320, 480), Rect(0, 0, 320, 480), Rect(0, 0, 320, 480),
         Rect(0, 0, 320, 44), Rect(0, 44, 320, 436), Rect(0, 0, 320, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.statusBarHidden ? " hidden" : " shown"));
        useSystem(c.version);
        UIApplication::sharedApplication().setStatusBarHidden(c.statusBarHidden);
        auto plain = std::make_shared<Plain>();
        window->setRootViewController(plain);
        EXPECT_EQ(plain->loadedIn, c.loaded);
        EXPECT_EQ(plain->view()->frame(), c.root);

        auto top = std::make_shared<Plain>();
        auto nav = UINavigationController::create(top);
        window->setRootViewController(nav);
        EXPECT_EQ(nav->view()->frame(), c.nav);
        EXPECT_EQ(nav->navigationBar()->frame(), c.bar);
        EXPECT_EQ(top->view()->frame(), c.top);
        // A screen pushed later lies where the first did.
        auto pushed = std::make_shared<Plain>();
        nav->pushViewController(pushed, false);
        EXPECT_EQ(pushed->loadedIn, c.loaded);
        EXPECT_EQ(pushed->view()->frame(), c.top);

        auto presented = std::make_shared<Plain>(kBlue);
        nav->presentViewController(presented, false);
        EXPECT_EQ(presented->view()->frame(), c.presented);
        nav->dismissViewControllerAnimated(false);
    }
}

// The delegate's order at launch: the splash becomes the root while the status bar shows, and
// the status bar is hidden after. From 7 on the screen shows over the whole screen; below 7 the
// root stays where it was made, under a black strip.
TEST_F(UIKitScreenLayoutTest, ARootMadeBeforeTheStatusBarIsHiddenFillsTheScreenFrom7) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        useSystem(version);
        auto& app = UIApplication::sharedApplication();
        window->setRootViewController(std::make_shared<Plain>());
        app.setStatusBarHidden(true);
        auto shot = screen();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(topRowIs(shot, seven ? kGreen : kBlack));
        EXPECT_TRUE(::testing::near(::testing::pixelAtPoint(*shot, Point{160, 470}), kGreen, 8));
        // Shown again, the status bar lies over the screen from 7 on, without a background of
        // its own; below 7 it is black.
        app.setStatusBarHidden(false);
        shot = screen();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(topRowIs(shot, seven ? kGreen : kBlack));
    }
}

TEST_F(UIKitScreenLayoutTest, APresentedScreenShowsUnderTheStatusBarFrom7) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        useSystem(version);
        UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
        auto nav = UINavigationController::create(std::make_shared<Plain>());
        window->setRootViewController(nav);
        nav->presentViewController(std::make_shared<Plain>(kBlue), true);
        auto shot = screen();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(topRowIs(shot, seven ? kBlue : kBlack));
        // The status bar's text is still drawn over it.
        int white = 0;
        for (double y = 0.5; y < 20; y += 1)
            for (double x = 0.5; x < 320; x += 1)
                if (::testing::pixelAtPoint(*shot, Point{x, y}).g > 200) ++white;
        EXPECT_GT(white, 30);
        EXPECT_TRUE(::testing::near(::testing::pixelAtPoint(*shot, Point{160, 470}), kBlue, 8));
    }
}

// A navigation bar at the screen's top edge stands below the status bar while it shows and
// moves up to the edge while it is hidden, its screen with it; below 7 nothing moves.
TEST_F(UIKitScreenLayoutTest, TheNavigationBarFollowsTheStatusBarFrom7) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        useSystem(version);
        auto& app = UIApplication::sharedApplication();
        auto top = std::make_shared<Plain>();
        auto nav = UINavigationController::create(top);
        nav->navigationBar()->setBarTintColor(UIColor::fromRGB8(kBlue.r, kBlue.g, kBlue.b));
        window->setRootViewController(nav);
        app.setStatusBarHidden(true);
        auto barOnScreen = [&] {
            auto bar = nav->navigationBar();
            return bar->convertRectToView(bar->bounds(), nullptr);
        };
        auto topOnScreen = [&] {
            return top->view()->convertRectToView(top->view()->bounds(), nullptr);
        };
        EXPECT_EQ(barOnScreen(), seven ? Rect(0, 0, 320, 44) : Rect(0, 20, 320, 44));
        EXPECT_EQ(topOnScreen(), seven ? Rect(0, 44, 320, 436) : Rect(0, 64, 320, 416));
        auto shot = screen();
        ASSERT_TRUE(shot);
        // The bar's face at the very top from 7 on (the bar's own colour there); below 7 the
        // strip the status bar left.
        const Rgba8 atTop = ::testing::pixelAtPoint(*shot, Point{160, 5});
        if (seven) {
            EXPECT_GT(int(atTop.b), 150) << show(atTop);
        } else {
            EXPECT_TRUE(::testing::near(atTop, kBlack, 8)) << show(atTop);
        }
        EXPECT_TRUE(::testing::near(::testing::pixelAtPoint(*shot, Point{160, 70}), kGreen, 8));
        app.setStatusBarHidden(false);
        EXPECT_EQ(barOnScreen(), Rect(0, 20, 320, 44));
        EXPECT_EQ(topOnScreen(), Rect(0, 64, 320, 416));
    }
}

// While a chooser of the desktop stands in for the album, the picker shows the screen it was
// opened over, dimmed: from 7 on that includes the top edge under the status bar.
TEST_F(UIKitScreenLayoutTest, ThePickersAlbumPageShowsTheAppUnderTheStatusBarFrom7) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        useSystem(version);
        UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
        UIImagePickerController::setChooser([](const std::shared_ptr<UIImagePickerController>&) {});
        auto nav = UINavigationController::create(std::make_shared<Plain>());
        window->setRootViewController(nav);
        auto picker = std::make_shared<UIImagePickerController>();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        nav->presentViewController(picker, true);
        auto shot = screen();
        UIImagePickerController::setChooser(nullptr);
        ASSERT_TRUE(shot);
        const Rgba8 p = ::testing::pixelAtPoint(*shot, Point{110, 1});
        if (seven) {
            EXPECT_GT(int(p.r) + p.g + p.b, 60) << show(p);  // the dimmed bar, not black
        } else {
            EXPECT_TRUE(::testing::near(p, kBlack, 8)) << show(p);
        }
        picker->dismissViewControllerAnimated(false);
    }
}

}  // namespace screen_layout
