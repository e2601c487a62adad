// The framework's small views: label shadow rules, the gradient's halves, the number badge's
// width, the load-older footer's states and the navigation bar's blue, as drawn.

#include "TpvUITestEnvironment.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/FixedTextMeasurer.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvNavigationBarCategory.h"
#include "tpvlib/UIElements/TpvNumberBadge.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"

using namespace platform::ui;
using namespace tpvlib;

namespace {

class TpvSmallViewsTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
    }
    void TearDown() override {
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        TpvUITest::TearDown();
    }
    static platform::graphics::ImagePtr shot(const std::shared_ptr<UIView>& view) {
        auto image = UIViewRenderer::renderToImage(*view, 1.0);
        EXPECT_TRUE(image);
        return image;
    }
};

TEST_F(TpvSmallViewsTest, LabelKnowsWhetherItWasMadeWithoutShadow) {
    auto gray = TpvLabel::create(Rect(0, 0, 10, 10), UIColor::black(), UIColor::white(0.5));
    EXPECT_FALSE(gray->isNoShadow());
    EXPECT_EQ(gray->shadowColor(), UIColor::white(0.5));
    EXPECT_EQ(gray->shadowOffset(), (Size{0, 1}));
    EXPECT_EQ(gray->backgroundColor(), UIColor::clear());
    auto clear = TpvLabel::create(Rect(), UIColor::black(), UIColor::clear(),
                                  TpvCommonUtils::boldFontWithSize(13));
    EXPECT_TRUE(clear->isNoShadow());
    EXPECT_EQ(clear->font(), TpvCommonUtils::boldFontWithSize(13));
    // iOS 7 keeps the platform's highlight; older systems highlight in white.
    EXPECT_EQ(clear->highlightedTextColor(), std::nullopt);
    useDevice(platform::Value::dictionary({{"systemVersion", "6.1"}}));
    EXPECT_EQ(TpvLabel::create(Rect(), UIColor::black(), UIColor::clear())->highlightedTextColor(),
              UIColor::whiteColor());
}

TEST_F(TpvSmallViewsTest, GradientHoldsTheTopColourOverTheUpperHalf) {
    // Drawn over a white screen, as the banner lies over a screen.
    auto screen = UIView::create(Rect(0, 0, 320, 40));
    screen->setBackgroundColor(UIColor::whiteColor());
    auto view = TpvGradientView::create(Rect(0, 0, 320, 40), UIColor::fromRGB8(194, 15, 15),
                                        UIColor::fromRGB8(145, 14, 14));
    screen->addSubview(view);
    EXPECT_EQ(view->backgroundColor(), UIColor::clear());
    EXPECT_EQ(view->locations(), (std::vector<double>{0.5, 1.0}));
    auto rowColour = [&](double y) { return testing::pixelAtPoint(*shot(screen), {160, y}); };
    const platform::graphics::Rgba8 top{194, 15, 15, 255}, bottom{145, 14, 14, 255};
    for (double y : {0.5, 10.5, 19.5}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(testing::near(rowColour(y), top, 1));
    }
    // Halfway down the lower half: halfway between the colours; the last row: the bottom one.
    EXPECT_TRUE(testing::near(rowColour(30), {168, 15, 15, 255}, 2));
    EXPECT_TRUE(testing::near(rowColour(39.5), bottom, 3));
    // The picture follows the view's size (a banner grows from nothing) and its new colours.
    view->setFrame(Rect(0, 0, 320, 20));
    view->drawWithTopColor(UIColor::whiteColor(), UIColor::black());
    EXPECT_EQ(view->colors(), (std::vector<UIColor>{UIColor::whiteColor(), UIColor::black()}));
    EXPECT_TRUE(testing::near(rowColour(5), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(testing::near(rowColour(19.5), {0, 0, 0, 255}, 16));
    EXPECT_TRUE(testing::near(rowColour(30), {255, 255, 255, 255}, 0));
}

TEST_F(TpvSmallViewsTest, BadgeWidensToItsText) {
    auto badge = TpvNumberBadge::create(Rect(5, 6, 30, 18), UIColor::fromRGB8(255, 0, 0),
                                        TpvCommonUtils::boldFontWithSize(13));
    EXPECT_EQ(badge->layer().cornerRadius(), 4);
    ASSERT_TRUE(badge->numberLabel());
    EXPECT_EQ(badge->numberLabel()->superview(), badge);
    EXPECT_TRUE(badge->numberLabel()->isNoShadow());
    badge->setNumberWithTitle(std::string("7"));
    EXPECT_EQ(badge->frame(), Rect(5, 6, 20, 18));  // 7 points of text: the minimum 20
    EXPECT_EQ(badge->numberLabel()->frame(), Rect(6.5, 0.5, 7, 17));
    badge->setNumberWithTitle(std::string("1024"));  // 26 points of text
    EXPECT_EQ(badge->frame(), Rect(5, 6, 32, 18));
    EXPECT_EQ(badge->numberLabel()->frame(), Rect(3, 0.5, 26, 17));
    badge->setNumberWithTitle(std::nullopt);
    EXPECT_EQ(badge->frame().size.width, 20);
    badge->addShadow();
    EXPECT_EQ(badge->layer().shadowOpacity(), 0.9);
    EXPECT_EQ(badge->layer().shadowPath(), Rect(1, 1, 20, 18));
}

TEST_F(TpvSmallViewsTest, FooterStatesChooseTextAndSpinner) {
    auto footer = TpvPullRefreshTableFooterView::create(Rect(0, 300, 200, 40));
    EXPECT_EQ(footer->state(), 1);
    EXPECT_EQ(footer->statusLabel()->text(), "Load more");
    EXPECT_EQ(footer->frame(), Rect(0, 300, 320, 40));
    EXPECT_EQ(footer->statusLabel()->superview(), footer);
    EXPECT_EQ(footer->activityView()->superview(), footer);
    struct Case {
        int state;
        const char* text;
        bool spinning;
    } cases[] = {{2, "Loading...", true},
                 {3, "No more results", false},
                 {1, "Load more", false},
                 {9, "Load more", false}};
    for (const Case& c : cases) {
        footer->setState(c.state);
        EXPECT_EQ(footer->state(), c.state);
        EXPECT_EQ(footer->statusLabel()->text(), c.text);
        EXPECT_EQ(footer->activityView()->isAnimating(), c.spinning);
    }
    EXPECT_EQ(footer->activityView()->frame(), Rect(95, 10, 20, 20));
    EXPECT_EQ(footer->statusLabel()->frame(), Rect(0, 10, 320, 20));
}

TEST_F(TpvSmallViewsTest, NavigationBarsArePaintedInTheAppsBlue) {
    // Any bar of the program, whatever its own tint: the category paints it.
    auto bar = std::make_shared<UINavigationBar>(Rect(0, 0, 320, 44));
    bar->setTintColor(UIColor::black());
    auto picture = shot(bar);
    const platform::graphics::Rgba8 blue{54, 120, 181, 255};
    for (Point p : {Point{1, 1}, Point{160, 22}, Point{318, 42}}) {
        SCOPED_TRACE(p.x);
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*picture, p), blue, 0));
    }
    EXPECT_EQ(bar->tintColor(), UIColor::fromRGB8(54, 120, 181));
}

}  // namespace
