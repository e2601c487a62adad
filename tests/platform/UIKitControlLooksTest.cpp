// What the platform draws for the settings an app makes on its controls, bars, tables and
// layers: each case is rendered and read back by its pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIKit.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Chrome.h"
#include "testing/PicturePixels.h"
#include "testing/UiDriver.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;
using graphics::ImagePtr;
using graphics::Rgba8;

namespace {

Rgba8 at(const ImagePtr& image, double x, double y) {
    return ::testing::pixelAtPoint(*image, Point{x, y});
}

std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

class UIKitControlLooksTest : public UIKitTest {
  protected:
    UIKitControlLooksTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->touchesEndedAt({});
        window.reset();
        UIKitTest::TearDown();
    }
    ImagePtr draw() {
        auto image = UIViewRenderer::renderToImage(*window, 1);
        EXPECT_TRUE(image);
        return image;
    }
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

// --- Buttons ---

TEST_F(UIKitControlLooksTest,
       APictureOnlyForTheNormalStateDarkensWhilePressedAndLightensWhileDisabled) {
    struct Case {
        const char* what;
        bool adjustsHighlighted;
        bool adjustsDisabled;
        bool ownPressedPicture;
    };
    const Case cases[] = {
        {"adjusting (the default)", true, true, false},
        {"not adjusting", false, false, false},
        {"with a picture of its own for the pressed state", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = std::make_shared<UIButton>(Rect(40, 40, 100, 60));
        button->setBackgroundImage(graphics::Image::filled(UIColor(0, 0, 1), 4, 4),
                                   UIControlStateNormal);
        button->setImage(graphics::Image::filled(UIColor(1, 0, 0), 20, 20), UIControlStateNormal);
        if (c.ownPressedPicture) {
            button->setImage(graphics::Image::filled(UIColor(0, 1, 0), 20, 20),
                             UIControlStateHighlighted);
            button->setBackgroundImage(graphics::Image::filled(UIColor(0, 1, 1), 4, 4),
                                       UIControlStateHighlighted);
        }
        button->setAdjustsImageWhenHighlighted(c.adjustsHighlighted);
        button->setAdjustsImageWhenDisabled(c.adjustsDisabled);
        window->addSubview(button);
        const Point picture{90, 70}, background{45, 45};

        auto idle = draw();
        EXPECT_TRUE(::testing::near(at(idle, picture.x, picture.y), Rgba8{255, 0, 0, 255}, 3))
            << show(at(idle, picture.x, picture.y));
        EXPECT_TRUE(
            ::testing::near(at(idle, background.x, background.y), Rgba8{0, 0, 255, 255}, 3));

        window->touchesBeganAt({picture});
        ASSERT_TRUE(button->isHighlighted());
        auto pressed = draw();
        window->touchesEndedAt({});
        Rgba8 p = at(pressed, picture.x, picture.y), bg = at(pressed, background.x, background.y);
        if (c.ownPressedPicture) {
            EXPECT_TRUE(::testing::near(p, Rgba8{0, 255, 0, 255}, 3)) << show(p);
            EXPECT_TRUE(::testing::near(bg, Rgba8{0, 255, 255, 255}, 3)) << show(bg);
        } else if (c.adjustsHighlighted) {
            EXPECT_TRUE(p.r < 180 && p.r > 60 && p.g < 10 && p.b < 10) << show(p);
            EXPECT_TRUE(bg.b < 180 && bg.b > 60 && bg.r < 10) << show(bg);
        } else {
            EXPECT_TRUE(::testing::near(p, Rgba8{255, 0, 0, 255}, 3)) << show(p);
            EXPECT_TRUE(::testing::near(bg, Rgba8{0, 0, 255, 255}, 3)) << show(bg);
        }

        button->setEnabled(false);
        auto disabled = draw();
        p = at(disabled, picture.x, picture.y);
        bg = at(disabled, background.x, background.y);
        if (c.adjustsDisabled) {
            // Both drawn lighter: half way to white.
            EXPECT_TRUE(::testing::near(bg, Rgba8{128, 128, 255, 255}, 6)) << show(bg);
            EXPECT_TRUE(::testing::near(p, Rgba8{255, 128, 128, 255}, 6)) << show(p);
        } else {
            EXPECT_TRUE(::testing::near(p, Rgba8{255, 0, 0, 255}, 3)) << show(p);
        }
        button->removeFromSuperview();
    }
}

TEST_F(UIKitControlLooksTest, AButtonThatShowsTouchesGlowsWhitePressedOnly) {
    window->setBackgroundColor(UIColor(0, 0, 0.5));
    for (bool shows : {true, false}) {
        SCOPED_TRACE(shows ? "shows touches" : "does not show touches");
        auto button = std::make_shared<UIButton>(Rect(100, 100, 60, 44));
        button->setShowsTouchWhenHighlighted(shows);
        window->addSubview(button);
        const Point middle{130, 122}, nearEdge{130 - 8, 122 - 6};

        auto idle = draw();
        EXPECT_TRUE(::testing::near(at(idle, nearEdge.x, nearEdge.y), Rgba8{0, 0, 128, 255}, 3));

        window->touchesBeganAt({middle});
        auto pressed = draw();
        window->touchesEndedAt({});
        Rgba8 p = at(pressed, nearEdge.x, nearEdge.y);
        if (shows) {
            EXPECT_TRUE(p.r > 60 && p.g > 60 && p.b > 160) << show(p);
        } else {
            EXPECT_TRUE(::testing::near(p, Rgba8{0, 0, 128, 255}, 3)) << show(p);
        }
        // The light is round: the button's corners stay dark.
        EXPECT_TRUE(::testing::near(at(pressed, 101, 101), Rgba8{0, 0, 128, 255}, 3));
        button->removeFromSuperview();
    }
}

}  // namespace
