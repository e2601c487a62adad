// View trees drawn to bitmaps and checked by their pixels: what the user would see.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ViewPixels.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZones.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIKit.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PureColors.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;
using graphics::ImagePtr;
using graphics::Rgba8;

namespace {

using platform_test::at;
using platform_test::box;
using ::testing::kBlack;
using ::testing::kBlue;
using ::testing::kGreen;
using ::testing::kRed;
using ::testing::kWhite;
const Rgba8 kTransparent{0, 0, 0, 0};

::testing::AssertionResult sameColour(Rgba8 actual, Rgba8 expected, int tolerance = 3) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(actual.r, expected.r) <= tolerance && d(actual.g, expected.g) <= tolerance &&
        d(actual.b, expected.b) <= tolerance && d(actual.a, expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
           << int(actual.a) << ") is not (" << int(expected.r) << "," << int(expected.g) << ","
           << int(expected.b) << "," << int(expected.a) << ")";
}

// Counts pixels that carry ink (alpha above a threshold) inside and outside a rectangle given
// in points, widened by `margin` points for anti-aliasing.
struct Ink {
    int inside = 0;
    int outside = 0;
};
Ink inkAround(const ImagePtr& image, const Rect& rect, double margin = 1) {
    Ink ink;
    double s = image->scale();
    Rect wide = rect.insetBy(-margin, -margin);
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if (image->pixel(x, y).a < 64) continue;
            Point p{(x + 0.5) / s, (y + 0.5) / s};
            (wide.contains(p) ? ink.inside : ink.outside)++;
        }
    }
    return ink;
}

class UIKitRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::setManual(1'000'000.0);
        RunLoop::main().reset();
        UIApplication::resetForTesting();
        // Real font metrics: what is drawn must match what labels measure.
        graphics::TextMeasurer::setCurrent(nullptr);
    }
    void TearDown() override {
        UIApplication::resetForTesting();
        RunLoop::main().reset();
        Clock::setReal();
    }
};

TEST_F(UIKitRenderTest, BackgroundsNestAndTheBitmapHasTheBoundsTimesTheScale) {
    auto root = box(Rect(0, 0, 100, 80), UIColor(1, 0, 0));
    auto child = box(Rect(10, 20, 30, 30), UIColor(0, 0, 1));
    auto grandchild = box(Rect(5, 5, 10, 10), UIColor(0, 1, 0));
    child->addSubview(grandchild);
    root->addSubview(child);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        std::string error;
        auto image = UIViewRenderer::renderToImage(*root, scale, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->pixelWidth(), int(100 * scale));
        EXPECT_EQ(image->pixelHeight(), int(80 * scale));
        EXPECT_TRUE(sameColour(at(image, 2, 2), kRed));
        EXPECT_TRUE(sameColour(at(image, 12, 22), kBlue));
        EXPECT_TRUE(sameColour(at(image, 17, 27), kGreen));  // 10+5+2, 20+5+2
        EXPECT_TRUE(sameColour(at(image, 41, 22), kRed));    // just right of the child
    }
    // A view without a size cannot be drawn, and says so.
    auto empty = UIView::create(Rect(0, 0, 0, 10));
    std::string error;
    EXPECT_FALSE(UIViewRenderer::renderToImage(*empty, 1, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(UIKitRenderTest, CornerRadiusLeavesCornersTransparentAndBordersSitInside) {
    auto v = box(Rect(0, 0, 40, 40), UIColor(0, 1, 0));
    v->layer().setCornerRadius(12);
    v->layer().setBorderWidth(4);
    v->layer().setBorderColor(UIColor(0, 0, 1));
    auto image = UIViewRenderer::renderToImage(*v, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 0.5, 0.5), kTransparent));
    EXPECT_TRUE(sameColour(at(image, 39.5, 39.5), kTransparent));
    EXPECT_TRUE(sameColour(at(image, 20, 1), kBlue));    // the border, top edge
    EXPECT_TRUE(sameColour(at(image, 1, 20), kBlue));    // the border, left edge
    EXPECT_TRUE(sameColour(at(image, 20, 6), kGreen));   // inside the border
    EXPECT_TRUE(sameColour(at(image, 20, 20), kGreen));  // the middle

    // Without a radius the corner is filled.
    v->layer().setCornerRadius(0);
    image = UIViewRenderer::renderToImage(*v, 2);
    EXPECT_TRUE(sameColour(at(image, 0.5, 0.5), kBlue));
}

TEST_F(UIKitRenderTest, HiddenAndFullyTransparentViewsAreNotDrawn) {
    auto root = box(Rect(0, 0, 60, 20), UIColor(1, 1, 1));
    auto hidden = box(Rect(0, 0, 20, 20), UIColor(1, 0, 0));
    hidden->setHidden(true);
    auto clear = box(Rect(20, 0, 20, 20), UIColor(1, 0, 0));
    clear->setAlpha(0);
    auto shown = box(Rect(40, 0, 20, 20), UIColor(1, 0, 0));
    // A hidden parent hides its subviews too.
    auto inner = box(Rect(2, 2, 10, 10), UIColor(0, 0, 1));
    hidden->addSubview(inner);
    root->addSubview(hidden);
    root->addSubview(clear);
    root->addSubview(shown);
    auto image = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 5, 5), kWhite));
    EXPECT_TRUE(sameColour(at(image, 25, 5), kWhite));
    EXPECT_TRUE(sameColour(at(image, 45, 5), kRed));

    // A hidden root draws nothing at all.
    root->setHidden(true);
    image = UIViewRenderer::renderToImage(*root, 1);
    EXPECT_TRUE(sameColour(at(image, 45, 5), kTransparent));
}

TEST_F(UIKitRenderTest, AlphaBlendsTheViewAsOnePieceOverWhatIsBehind) {
    auto root = box(Rect(0, 0, 60, 30), UIColor(1, 1, 1));
    auto half = UIView::create(Rect(0, 0, 60, 30));
    half->setAlpha(0.5);
    // Two opaque subviews overlap in x 20..30: the front one hides the back one before the
    // group's alpha applies, so the overlap shows blue over white, not a mix of all three.
    half->addSubview(box(Rect(0, 0, 30, 30), UIColor(1, 0, 0)));
    half->addSubview(box(Rect(20, 0, 40, 30), UIColor(0, 0, 1)));
    root->addSubview(half);
    auto image = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 10, 10), Rgba8{255, 128, 128, 255}));
    EXPECT_TRUE(sameColour(at(image, 25, 10), Rgba8{128, 128, 255, 255}));
    EXPECT_TRUE(sameColour(at(image, 50, 10), Rgba8{128, 128, 255, 255}));

    // A translucent background colour blends the same way.
    auto tinted = box(Rect(0, 0, 10, 10), UIColor(0, 0, 0, 0.25));
    auto white = box(Rect(0, 0, 10, 10), UIColor(1, 1, 1));
    white->addSubview(tinted);
    image = UIViewRenderer::renderToImage(*white, 1);
    EXPECT_TRUE(sameColour(at(image, 5, 5), Rgba8{191, 191, 191, 255}));
}

TEST_F(UIKitRenderTest, ClippingViewsCutTheirSubviewsAtTheirBounds) {
    struct Case {
        bool clips;
        double radius;
        Rgba8 outside;  // in the child, beyond the parent
        Rgba8 corner;   // in the parent's corner, under the child
    };
    const Case cases[] = {
        {false, 0, kRed, kRed},
        {true, 0, kWhite, kRed},
        {true, 10, kWhite, kWhite},  // the rounded corner clips too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "clips " << c.clips << " radius " << c.radius);
        auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
        auto parent = UIView::create(Rect(20, 20, 40, 40));
        parent->setClipsToBounds(c.clips);
        parent->layer().setCornerRadius(c.radius);
        parent->addSubview(box(Rect(-10, -10, 80, 80), UIColor(1, 0, 0)));
        root->addSubview(parent);
        auto image = UIViewRenderer::renderToImage(*root, 1);
        ASSERT_TRUE(image);
        EXPECT_TRUE(sameColour(at(image, 15, 15), c.outside));
        EXPECT_TRUE(sameColour(at(image, 21, 21), c.corner));
        EXPECT_TRUE(sameColour(at(image, 40, 40), kRed));
    }
}

TEST_F(UIKitRenderTest, TransformsAndScrolledBoundsMoveWhatIsDrawn) {
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    // A 60 x 10 bar turned a quarter turn about its centre (50, 50) stands upright.
    auto bar = box(Rect(20, 45, 60, 10), UIColor(0, 0, 1));
    bar->setTransform(AffineTransform::rotation(M_PI / 2));
    root->addSubview(bar);
    auto image = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 50, 25), kBlue));
    EXPECT_TRUE(sameColour(at(image, 25, 50), kWhite));

    // A view whose bounds origin is moved (a scrolled view) shows its content moved back.
    auto scroller = UIView::create(Rect(0, 0, 100, 100));
    scroller->addSubview(box(Rect(0, 100, 100, 20), UIColor(1, 0, 0)));
    scroller->setBounds(Rect(0, 90, 100, 100));
    image = UIViewRenderer::renderToImage(*scroller, 1);
    EXPECT_TRUE(sameColour(at(image, 50, 5), kTransparent));
    EXPECT_TRUE(sameColour(at(image, 50, 15), kRed));
}

TEST_F(UIKitRenderTest, ImageViewsPlaceTheirImageByContentMode) {
    auto red = graphics::Image::filled(UIColor(1, 0, 0), 10, 10);
    struct Case {
        ContentMode mode;
        bool clips;
        Rgba8 left;    // x 10
        Rgba8 middle;  // x 50
        Rgba8 top;     // x 50, y 2: above a centred 10 x 10 image
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, false, kRed, kRed, kRed},
        {ContentMode::ScaleAspectFit, false, kTransparent, kRed, kRed},  // bars at the sides
        {ContentMode::ScaleAspectFill, true, kRed, kRed, kRed},
        {ContentMode::Center, false, kTransparent, kRed, kTransparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto view = std::make_shared<UIImageView>(Rect(0, 0, 100, 50));
        view->setImage(red);
        view->setContentMode(c.mode);
        view->setClipsToBounds(c.clips);
        auto image = UIViewRenderer::renderToImage(*view, 1);
        ASSERT_TRUE(image);
        EXPECT_TRUE(sameColour(at(image, 10, 25), c.left));
        EXPECT_TRUE(sameColour(at(image, 50, 25), c.middle));
        EXPECT_TRUE(sameColour(at(image, 50, 2), c.top));
    }
    // Aspect fit leaves the bars exactly where the image ends: 25 points each side.
    auto view = std::make_shared<UIImageView>(Rect(0, 0, 100, 50));
    view->setImage(red);
    view->setContentMode(ContentMode::ScaleAspectFit);
    auto image = UIViewRenderer::renderToImage(*view, 1);
    EXPECT_TRUE(sameColour(at(image, 24, 25), kTransparent));
    EXPECT_TRUE(sameColour(at(image, 26, 25), kRed));
    EXPECT_TRUE(sameColour(at(image, 74, 25), kRed));
    EXPECT_TRUE(sameColour(at(image, 76, 25), kTransparent));
}

TEST_F(UIKitRenderTest, LabelTextInksOnlyItsMeasuredRectangle) {
    struct Case {
        std::string text;
        int lines;
        TextAlignment alignment;
    };
    const Case cases[] = {
        {"Hello world", 1, TextAlignment::Left},
        {"Hello world", 1, TextAlignment::Center},
        {"Hello world", 1, TextAlignment::Right},
        {"A longer text that has to wrap over several lines in a narrow label", 0,
         TextAlignment::Left},
        {"中文标签的文字也要画出来并且换行显示在标签里面", 2, TextAlignment::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = UILabel::create(Rect(0, 0, 160, 120));
        label->setText(c.text);
        label->setNumberOfLines(c.lines);
        label->setTextAlignment(c.alignment);
        label->setFont(UIFont::systemFont(15));
        auto image = UIViewRenderer::renderToImage(*label, 2);
        ASSERT_TRUE(image);
        Rect expected = label->textRectForBounds(label->bounds(), c.lines);
        ASSERT_GT(expected.size.height, 0);
        Ink ink = inkAround(image, expected);
        EXPECT_GT(ink.inside, 50);
        EXPECT_EQ(ink.outside, 0);
        if (c.lines != 1) {
            // More than one line: ink in the top and bottom lines alike.
            double lh = graphics::TextMeasurer::current()->lineHeight(label->font());
            EXPECT_GE(expected.size.height, 2 * lh - 1);
            Rect firstLine(expected.minX(), expected.minY(), expected.size.width, lh);
            Rect lastLine(expected.minX(), expected.maxY() - lh, expected.size.width, lh);
            EXPECT_GT(inkAround(image, firstLine, 0).inside, 20);
            EXPECT_GT(inkAround(image, lastLine, 0).inside, 20);
        }
    }
}

TEST_F(UIKitRenderTest, LabelsDrawInTheirColourAndSubclassesCanMoveTheText) {
    auto label = UILabel::create(Rect(0, 0, 200, 30));
    label->setText("MMMMMMMM");
    label->setFont(UIFont::boldSystemFont(24));
    label->setTextColor(UIColor(0, 0, 1));
    auto image = UIViewRenderer::renderToImage(*label, 2);
    ASSERT_TRUE(image);
    int blue = 0, other = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            Rgba8 p = image->pixel(x, y);
            if (p.a < 250) continue;
            (p.b > 200 && p.r < 40 && p.g < 40 ? blue : other)++;
        }
    }
    EXPECT_GT(blue, 100);
    EXPECT_EQ(other, 0);

    // Coloured runs: the red run ("红色", two UTF-16 units after "MM") shows red, the rest
    // stays blue; nothing else appears.
    label->setAttributedText("MM红色MM", {{NSRange{2, 2}, UIColor(1, 0, 0), std::nullopt}});
    image = UIViewRenderer::renderToImage(*label, 2);
    int red = 0;
    blue = 0;
    other = 0;
    double redMin = 1e9, redMax = -1, blueMin = 1e9, blueMax = -1;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            Rgba8 p = image->pixel(x, y);
            if (p.a < 250) continue;
            if (p.r > 200 && p.g < 40 && p.b < 40) {
                ++red;
                redMin = std::min(redMin, double(x));
                redMax = std::max(redMax, double(x));
            } else if (p.b > 200 && p.r < 40 && p.g < 40) {
                ++blue;
                blueMin = std::min(blueMin, double(x));
                blueMax = std::max(blueMax, double(x));
            } else {
                ++other;
            }
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_EQ(other, 0);
    // The red characters sit between the blue ones.
    EXPECT_LT(blueMin, redMin);
    EXPECT_GT(blueMax, redMax);

    // A label that insets its text, as the app's padded labels do.
    class InsetLabel : public UILabel {
      public:
        using UILabel::UILabel;
        void drawTextInRect(const Rect& rect) override {
            UILabel::drawTextInRect(
                Rect(rect.minX() + 100, rect.minY(), rect.size.width - 100, rect.size.height));
        }
    };
    auto inset = std::make_shared<InsetLabel>(Rect(0, 0, 200, 30));
    inset->setText("MMMM");
    image = UIViewRenderer::renderToImage(*inset, 1);
    Ink ink = inkAround(image, Rect(100, 0, 100, 30), 0);
    EXPECT_GT(ink.inside, 20);
    EXPECT_EQ(ink.outside, 0);
}

TEST_F(UIKitRenderTest, CustomViewsDrawInTheirOwnCoordinatesBetweenBackgroundAndSubviews) {
    class Diagonal : public UIView {
      public:
        using UIView::UIView;
        std::vector<Rect> asked;
        bool hadContext = false;
        void drawRect(const Rect& rect) override {
            asked.push_back(rect);
            auto* gc = graphics::GraphicsContext::current();
            hadContext = gc != nullptr;
            if (!gc) return;
            gc->setFillColor(UIColor(1, 0, 0));
            gc->fillRect(Rect(0, 0, 20, 20));
            // Leaves a colour and a clip behind: neither may reach the subviews.
            gc->setFillColor(UIColor(0, 1, 0));
            gc->clipToRect(Rect(0, 0, 1, 1));
        }
    };
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    auto custom = std::make_shared<Diagonal>(Rect(30, 30, 50, 50));
    custom->setBackgroundColor(UIColor(0, 0, 1));
    custom->addSubview(box(Rect(10, 10, 5, 5), UIColor(0, 0, 0)));
    root->addSubview(custom);
    auto image = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(custom->hadContext);
    ASSERT_EQ(custom->asked.size(), 1u);
    EXPECT_EQ(custom->asked[0], Rect(0, 0, 50, 50));
    EXPECT_EQ(graphics::GraphicsContext::current(), nullptr);
    EXPECT_TRUE(sameColour(at(image, 35, 35), kRed));    // drawn over the background
    EXPECT_TRUE(sameColour(at(image, 60, 60), kBlue));   // background where it did not draw
    EXPECT_TRUE(sameColour(at(image, 42, 42), kBlack));  // the subview over the drawing
    EXPECT_TRUE(sameColour(at(image, 10, 10), kWhite));  // nothing outside the view
}

TEST_F(UIKitRenderTest, AnOverriddenBarDrawingReplacesThePlatformLook) {
    // The older system's face: system 7's flat light bar has tests of its own.
    Device::setProfile(
        Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    class PlainBar : public UINavigationBar {
      public:
        using UINavigationBar::UINavigationBar;
        void drawRect(const Rect& rect) override {
            auto* gc = graphics::GraphicsContext::current();
            gc->setFillColor(UIColor(0, 1, 0));
            gc->fillRect(rect);
        }
    };
    auto standard = std::make_shared<UINavigationBar>(Rect(0, 0, 320, 44));
    auto plain = std::make_shared<PlainBar>(Rect(0, 0, 320, 44));
    auto a = UIViewRenderer::renderToImage(*standard, 1);
    auto b = UIViewRenderer::renderToImage(*plain, 1);
    ASSERT_TRUE(a && b);
    Rgba8 bar = at(a, 10, 30);
    EXPECT_EQ(bar.a, 255);
    EXPECT_GT(bar.b, bar.r);  // the platform's blue-grey
    EXPECT_TRUE(sameColour(at(b, 10, 30), kGreen));
}

TEST_F(UIKitRenderTest, ButtonsShowTheBackgroundAndTitleOfTheirState) {
    auto button = std::make_shared<UIButton>(Rect(0, 0, 120, 40));
    button->setBackgroundImage(graphics::Image::filled(UIColor(0, 0, 1)), UIControlStateNormal);
    button->setBackgroundImage(graphics::Image::filled(UIColor(1, 0, 0)),
                               UIControlStateHighlighted);
    button->setTitle("OK", UIControlStateNormal);
    button->setTitleColor(UIColor(1, 1, 1), UIControlStateNormal);
    auto image = UIViewRenderer::renderToImage(*button, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 3, 3), kBlue));
    Rect title = button->titleLabel()->frame();
    int white = 0;
    for (double y = title.minY(); y < title.maxY(); y += 0.5) {
        for (double x = title.minX(); x < title.maxX(); x += 0.5) {
            Rgba8 p = at(image, x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    }
    EXPECT_GT(white, 20);

    button->setHighlighted(true);
    image = UIViewRenderer::renderToImage(*button, 2);
    EXPECT_TRUE(sameColour(at(image, 3, 3), kRed));
}

TEST_F(UIKitRenderTest, TextFieldsShowTheirTextOrAGreyPlaceholder) {
    auto field = UITextField::create(Rect(0, 0, 200, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setPlaceholder("Phone number");
    auto darkest = [](const ImagePtr& image) {
        int best = 255;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                Rgba8 p = image->pixel(x, y);
                if (p.a == 255) best = std::min(best, int(p.r));
            }
        }
        return best;
    };
    auto image = UIViewRenderer::renderToImage(*field, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 0.2, 0.2), kTransparent));  // rounded corner
    EXPECT_TRUE(sameColour(at(image, 100, 3), kWhite));          // the field's face
    int placeholderInk = darkest(image);
    EXPECT_GT(placeholderInk, 100);  // grey, not black

    field->setText("13800138000");
    image = UIViewRenderer::renderToImage(*field, 2);
    EXPECT_LT(darkest(image), 40);  // the text itself is black
    Rect textRect = field->textRectForBounds(field->bounds());
    Ink ink = inkAround(image, textRect, 1);
    EXPECT_GT(ink.inside, 50);
}

TEST_F(UIKitRenderTest, LayerShadowsFallUnderTheViewByTheirOffset) {
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    auto card = box(Rect(20, 20, 40, 40), UIColor(1, 1, 1));
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset(Size{0, 10});
    card->layer().setShadowRadius(0);
    root->addSubview(card);
    auto image = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameColour(at(image, 40, 40), kWhite));  // the card covers its own shadow
    EXPECT_TRUE(sameColour(at(image, 40, 65), kBlack));  // below the card, within the offset
    EXPECT_TRUE(sameColour(at(image, 40, 75), kWhite));  // beyond the offset
    EXPECT_TRUE(sameColour(at(image, 40, 15), kWhite));  // nothing above
}

TEST_F(UIKitRenderTest, LayerGradientsPaintTheirColoursAtTheirStops) {
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    auto card = UIView::create(Rect(0, 0, 100, 40));
    CAGradient gradient;
    gradient.colors = {UIColor(1, 0, 0), UIColor(0, 0, 1)};
    gradient.locations = {0.5, 1.0};
    card->layer().setGradient(gradient);
    root->addSubview(card);
    // Sideways, over a standalone layer whose corners are rounded.
    auto side = CALayer::create();
    side->setFrame(Rect(0, 50, 100, 50));
    side->setCornerRadius(10);
    gradient.locations = {};
    gradient.startPoint = {0, 0.5};
    gradient.endPoint = {1, 0.5};
    side->setGradient(gradient);
    root->layer().addSublayer(side);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto image = UIViewRenderer::renderToImage(*root, scale);
        ASSERT_TRUE(image);
        EXPECT_TRUE(sameColour(at(image, 50, 1), kRed));
        EXPECT_TRUE(sameColour(at(image, 50, 19.5), kRed));  // the top colour down to the stop
        EXPECT_TRUE(
            sameColour(at(image, 50, 30), {124, 0, 131, 255}, 5));  // about halfway, blending
        EXPECT_TRUE(sameColour(at(image, 50, 39.9), kBlue, 8));
        EXPECT_TRUE(sameColour(at(image, 50, 45), kWhite));  // below the view
        EXPECT_TRUE(sameColour(at(image, 1, 75), kRed, 4));
        EXPECT_TRUE(sameColour(at(image, 98.9, 75), kBlue, 4));
        EXPECT_TRUE(sameColour(at(image, 0.5, 50.5), kWhite));  // a rounded corner
    }
}

TEST_F(UIKitRenderTest, AnAppWideBarDrawingTakesThePlatformsPlaceUnderTheBackgroundPicture) {
    // The older system's face: system 7's flat light bar has tests of its own.
    Device::setProfile(
        Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    auto bar = std::make_shared<UINavigationBar>(Rect(0, 0, 320, 44));
    UINavigationBar::setDrawing([](UINavigationBar&, const Rect& rect) {
        auto* gc = graphics::GraphicsContext::current();
        gc->setFillColor(UIColor(0, 1, 0));
        gc->fillRect(rect);
    });
    auto painted = UIViewRenderer::renderToImage(*bar, 1);
    bar->setBackgroundImage(graphics::Image::filled(UIColor(1, 0, 0), 4, 4));
    auto pictured = UIViewRenderer::renderToImage(*bar, 1);
    UINavigationBar::setDrawing({});
    bar->setBackgroundImage(nullptr);
    auto standard = UIViewRenderer::renderToImage(*bar, 1);
    ASSERT_TRUE(painted && pictured && standard);
    EXPECT_TRUE(sameColour(at(painted, 10, 30), kGreen));
    EXPECT_TRUE(sameColour(at(pictured, 10, 30), kRed));
    EXPECT_GT(at(standard, 10, 30).b, at(standard, 10, 30).r);
}

TEST_F(UIKitRenderTest, AShadowPathCanHaveCornersOfItsOwn) {
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    auto card = UIView::create(Rect(20, 20, 60, 60));
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset(Size{0, 0});
    card->layer().setShadowRadius(0);
    root->addSubview(card);
    card->layer().setShadowPath(Rect(0, 0, 60, 60));
    auto square = UIViewRenderer::renderToImage(*root, 1);
    card->layer().setShadowPath(Rect(0, 0, 60, 60), 20);
    auto rounded = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(square && rounded);
    EXPECT_TRUE(sameColour(at(square, 21, 21), kBlack));
    EXPECT_TRUE(sameColour(at(rounded, 21, 21), kWhite));
    EXPECT_TRUE(sameColour(at(rounded, 50, 21), kBlack));
}

TEST_F(UIKitRenderTest, ADelayedAnimationShowsItsStartValuesUntilItBegins) {
    auto root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
    auto card = box(Rect(10, 10, 20, 20), UIColor(1, 0, 0));
    root->addSubview(card);
    bool ended = false;
    UIView::animateWithDuration(0.5, 2.0, 0, [&] {
        card->setFrame(Rect(60, 60, 20, 20));
        card->setAlpha(0.5);
    }, [&](bool) { ended = true; });
    // The model holds the end values at once; the screen keeps the old ones for the delay.
    EXPECT_EQ(card->frame(), Rect(60, 60, 20, 20));
    auto waiting = UIViewRenderer::renderToImage(*root, 1);
    RunLoop::main().advance(2.0);
    auto begun = UIViewRenderer::renderToImage(*root, 1);
    // Half way (eased in and out: half the way too) the card stands between, half faded.
    RunLoop::main().advance(0.25);
    auto halfWay = UIViewRenderer::renderToImage(*root, 1);
    RunLoop::main().advance(0.25);
    EXPECT_TRUE(ended);
    auto end = UIViewRenderer::renderToImage(*root, 1);
    ASSERT_TRUE(waiting && begun && halfWay && end);
    EXPECT_TRUE(sameColour(at(waiting, 20, 20), kRed));
    EXPECT_TRUE(sameColour(at(waiting, 70, 70), kWhite));
    // Just begun: still where it was.
    EXPECT_TRUE(sameColour(at(begun, 20, 20), kRed));
    EXPECT_TRUE(sameColour(at(begun, 70, 70), kWhite));
    EXPECT_TRUE(sameColour(at(halfWay, 20, 20), kWhite));
    EXPECT_TRUE(sameColour(at(halfWay, 45, 45), {255, 64, 64, 255}, 4));
    EXPECT_TRUE(sameColour(at(halfWay, 70, 70), kWhite));
    EXPECT_TRUE(sameColour(at(end, 45, 45), kWhite));
    EXPECT_TRUE(sameColour(at(end, 70, 70), {255, 128, 128, 255}, 2));
    // A view that leaves the animation (its layer's animations removed) shows its own values.
    UIView::animateWithDuration(0.5, 2.0, 0, [&] { card->setAlpha(1); }, nullptr);
    card->layer().removeAllAnimations();
    EXPECT_TRUE(sameColour(at(UIViewRenderer::renderToImage(*root, 1), 70, 70), kRed));
}

// --- A whole screen ---

class ContactsScreen : public UIViewController,
                       public UITableViewDataSource,
                       public UITableViewDelegate {
  public:
    std::vector<std::string> names{"张三", "李四", "Wang Wu", "Zhao Liu"};
    std::shared_ptr<UITableView> table;

    void viewDidLoad() override {
        setTitle("Contacts");
        table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
        table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
        table->setDataSource(weakAs<UITableViewDataSource>());
        table->setDelegate(weakAs<UITableViewDelegate>());
        view()->addSubview(table);
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override {
        return static_cast<int>(names.size());
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& tv, const NSIndexPath& ip) override {
        auto cell = tv.dequeueReusableCellWithIdentifier("contact");
        if (!cell) cell = UITableViewCell::create(UITableViewCellStyle::Default, "contact");
        cell->textLabel()->setText(names[std::size_t(ip.row)]);
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

class UIKitRenderScreenTest : public UIKitRenderTest {
  protected:
    void SetUp() override {
        UIKitRenderTest::SetUp();
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
        screen = std::make_shared<ContactsScreen>();
        nav = UINavigationController::create(screen);
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.layout();
    }
    void TearDown() override {
        window.reset();
        nav.reset();
        screen.reset();
        Device::setProfile(Value());
        UIKitRenderTest::TearDown();
    }
    std::shared_ptr<ContactsScreen> screen;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitRenderScreenTest, ANavigationScreenWithATableIsWrittenToAPngThatShowsIt) {
    // The older system's face: system 7's flat light bar has tests of its own.
    Device::setProfile(
        Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    testing_support::TemporaryFolder folder;
    std::string path = folder / "contacts.png";
    std::string error;
    ASSERT_TRUE(UIViewRenderer::writeScreenPNG(path, 2, &error)) << error;
    auto image = graphics::ImageIO::decodeFile(path, 2, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 960);

    // The status bar, black, with white text in it.
    EXPECT_TRUE(sameColour(at(image, 100, 2), kBlack));
    // The navigation bar below it, blue-grey, with the white title in the middle.
    auto bar = nav->navigationBar();
    Rect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(barFrame.minY(), 20);
    Rgba8 barColour = at(image, 5, barFrame.midY());
    EXPECT_GT(barColour.b, barColour.r);
    auto title = driver.findByText("Contacts");
    ASSERT_TRUE(title);
    Rect titleFrame = title->convertRectToView(title->bounds(), nullptr);
    int whiteInTitle = 0;
    for (double x = titleFrame.minX(); x < titleFrame.maxX(); x += 0.5) {
        Rgba8 p = at(image, x, titleFrame.midY());
        if (p.r > 230 && p.g > 230 && p.b > 230) ++whiteInTitle;
    }
    EXPECT_GT(whiteInTitle, 3);

    // The rows: white, with their names in dark ink, a separator and a grey chevron.
    auto cell = screen->table->cellForRowAtIndexPath(NSIndexPath{0, 1});
    ASSERT_TRUE(cell);
    Rect row = cell->convertRectToView(cell->bounds(), nullptr);
    EXPECT_TRUE(sameColour(at(image, row.maxX() - 60, row.minY() + 3), kWhite));
    Rect name = cell->textLabel()->convertRectToView(cell->textLabel()->bounds(), nullptr);
    int dark = 0;
    for (double x = name.minX(); x < name.maxX(); x += 0.5) {
        for (double y = name.minY(); y < name.maxY(); y += 0.5) {
            if (at(image, x, y).r < 80) ++dark;
        }
    }
    EXPECT_GT(dark, 20);
    Rgba8 separator = at(image, 160, row.maxY() - 0.5);
    EXPECT_TRUE(sameColour(separator, Rgba8{224, 224, 224, 255}, 4));
    Rgba8 chevron = at(image, row.maxX() - 15, row.midY());
    EXPECT_LT(chevron.r, 200);

    // Below the last row the table stays white; nothing is left black.
    EXPECT_TRUE(sameColour(at(image, 160, 470), kWhite));
    ::testing::ScreenShots::captureIfRequested("UIKitRender_ContactsScreen");
}

// The status bar tells the machine's local time: the same instant reads differently in another
// zone, and the same again back in the first.
TEST_F(UIKitRenderScreenTest, TheStatusBarClockShowsTheLocalZonesTime) {
    platform::Clock::setManual(1'700'000'000.0);  // 22:13 UTC, 06:13 in Shanghai
    auto clockPixels = [](std::string_view zone) {
        EXPECT_TRUE(platform::setLocalTimeZone(zone));
        auto image = UIViewRenderer::renderScreen(1);
        std::vector<std::uint32_t> out;
        for (int x = 130; x < 190; ++x) {
            for (int y = 2; y < 18; ++y) {
                Rgba8 p = image->pixel(x, y);
                out.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        }
        return out;
    };
    auto utc = clockPixels("UTC");
    auto shanghai = clockPixels("Asia/Shanghai");
    auto utcAgain = clockPixels("UTC");
    platform::setLocalTimeZone("");
    EXPECT_NE(utc, shanghai);
    EXPECT_EQ(utc, utcAgain);
    // White digits on black.
    EXPECT_NE(std::count_if(utc.begin(), utc.end(), [](std::uint32_t p) { return (p >> 16) > 200; }),
              0);
}

// A focused text field brings the keyboard up: once it has slid in it is drawn as a grey panel
// of white keys over the lower 216 points, and goes again with the focus.
TEST_F(UIKitRenderScreenTest, TheKeyboardIsDrawnWhereItStandsWhileATextFieldHasTheFocus) {
    auto field = UITextField::create(Rect(10, 80, 300, 30));
    screen->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    platform::RunLoop::main().advance(UIKeyboard::kAnimationDuration);
    driver.layout();
    ::testing::ScreenShots::captureIfRequested("UIKitRender_Keyboard");
    auto up = UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(up);
    const Rect keys = UIKeyboard::shownFrame();
    EXPECT_DOUBLE_EQ(keys.minY(), 480 - 216);
    int panel = 0, white = 0, black = 0;
    for (double y = keys.minY() + 1; y < keys.maxY(); y += 2) {
        for (double x = 1; x < keys.maxX(); x += 2) {
            Rgba8 p = at(up, x, y);
            if (sameColour(p, Rgba8{0xD1, 0xD5, 0xDB, 255}, 3)) ++panel;
            if (sameColour(p, kWhite)) ++white;
            if (sameColour(p, kBlack, 10)) ++black;
        }
    }
    EXPECT_GT(panel, 1000);
    EXPECT_GT(white, 1000);  // the keys
    EXPECT_LT(black, 2000);  // only their letters, nothing undrawn

    field->resignFirstResponder();
    platform::RunLoop::main().advance(UIKeyboard::kAnimationDuration);
    auto down = UIViewRenderer::renderScreen(1);
    EXPECT_TRUE(sameColour(at(down, 160, 470), kWhite));  // the table again
}

TEST_F(UIKitRenderScreenTest, SelectionAlertsAndTheScreenshotHelperShowUp) {
    screen->table->selectRowAtIndexPath(NSIndexPath{0, 0}, false, UITableViewScrollPosition::None);
    auto cell = screen->table->cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(cell);
    Rect row = cell->convertRectToView(cell->bounds(), nullptr);
    auto image = UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(image);
    Rgba8 selected = at(image, row.maxX() - 60, row.midY());
    EXPECT_GT(selected.b, 200);
    EXPECT_LT(selected.r, 40);  // the platform's selection blue
    Rect name = cell->textLabel()->convertRectToView(cell->textLabel()->bounds(), nullptr);
    int white = 0;
    for (double x = name.minX(); x < name.maxX(); x += 1) {
        for (double y = name.minY(); y < name.maxY(); y += 1) {
            Rgba8 p = at(image, x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    }
    EXPECT_GT(white, 5);  // the selected row's text turns white

    // An alert dims the screen and shows its box in the middle.
    auto alert = UIAlertView::create("Notice", "Saved.", {}, "OK");
    alert->show();
    // It fades in: at first neither the dimming nor the box shows.
    auto coming = UIViewRenderer::renderScreen(1);
    EXPECT_GT(at(coming, 160, 470).r, 240);
    EXPECT_FALSE(at(coming, 26, 240).b > at(coming, 26, 240).r);
    RunLoop::main().advance(0.3);
    ::testing::ScreenShots::captureIfRequested("UIKitRender_SelectedRowAndAlert");
    auto dimmed = UIViewRenderer::renderScreen(1);
    Rgba8 corner = at(dimmed, 160, 470);
    EXPECT_LT(corner.r, 200);  // the white table under the dimming
    Rgba8 middle = at(dimmed, 30, 240);
    EXPECT_GT(middle.r, 230);  // the alert's light box, brighter than the dimmed screen
    EXPECT_GT(middle.r, corner.r + 40);

    // The helper writes only when asked for through the environment.
    testing_support::TemporaryFolder folder;
    std::string dir = folder / "shots";
    const char* previous = std::getenv(::testing::ScreenShots::kDirectoryVariable);
    std::string saved = previous ? previous : "";
    unsetenv(::testing::ScreenShots::kDirectoryVariable);
    EXPECT_EQ(::testing::ScreenShots::captureIfRequested("Contacts/selected"), "");
    EXPECT_FALSE(testing_support::TemporaryFolder::exists(dir));
    setenv(::testing::ScreenShots::kDirectoryVariable, dir.c_str(), 1);
    std::string error;
    std::string written = ::testing::ScreenShots::captureIfRequested("Contacts/selected", &error);
    if (previous) {
        setenv(::testing::ScreenShots::kDirectoryVariable, saved.c_str(), 1);
    } else {
        unsetenv(::testing::ScreenShots::kDirectoryVariable);
    }
    ASSERT_EQ(written, dir + "/Contacts_selected.png") << error;
    auto decoded = graphics::ImageIO::decodeFile(written, UIScreen::mainScreen().scale());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), UIScreen::mainScreen().bounds().size);
    EXPECT_EQ(::testing::ScreenShots::fileNameFor("../../etc/passwd"), "_.._etc_passwd.png");
    EXPECT_EQ(::testing::ScreenShots::fileNameFor(".."), "screen.png");
}

// A settings-like screen that uses every standard control.
class ControlsScreen : public UIViewController {
  public:
    std::shared_ptr<UISwitch> toggle;
    std::shared_ptr<UIProgressView> progress;
    std::shared_ptr<UISlider> slider;
    std::shared_ptr<UISegmentedControl> segments;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UIToolbar> toolbar;

    void viewDidLoad() override {
        setTitle("Settings");
        view()->setBackgroundColor(UIColor::white(0.95));
        auto search = std::make_shared<UISearchBar>(Rect(0, 0, 320, 44));
        search->setPlaceholder("Search");
        view()->addSubview(search);
        segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"Day", "Week"});
        segments->setFrame(Rect(20, 54, 200, 30));
        segments->setSelectedSegmentIndex(1);
        view()->addSubview(segments);
        toggle = std::make_shared<UISwitch>(Rect(220, 94, 79, 27));
        toggle->setOn(true);
        view()->addSubview(toggle);
        field = UITextField::create(Rect(20, 94, 180, 31));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setPlaceholder("Name");
        view()->addSubview(field);
        progress = std::make_shared<UIProgressView>();
        progress->setFrame(Rect(20, 140, 280, 9));
        progress->setProgress(0.25);
        view()->addSubview(progress);
        slider = std::make_shared<UISlider>(Rect(20, 160, 280, 23));
        slider->setValue(1.0);
        view()->addSubview(slider);
        button = UIButton::buttonWithType(UIButtonType::RoundedRect);
        button->setFrame(Rect(20, 195, 280, 44));
        button->setTitle("Save", UIControlStateNormal);
        view()->addSubview(button);
        auto pages = std::make_shared<UIPageControl>(Rect(0, 245, 320, 36));
        pages->setNumberOfPages(3);
        pages->setBackgroundColor(UIColor::white(0.3));
        view()->addSubview(pages);
        auto spinner =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
        spinner->setFrame(Rect(150, 290, 20, 20));
        spinner->startAnimating();
        view()->addSubview(spinner);
        toolbar = std::make_shared<UIToolbar>(Rect(0, 320, 320, 44));
        toolbar->setItems(
            {UIBarButtonItem::withTitle("Edit", UIBarButtonItemStyle::Bordered, {}, nullptr)});
        view()->addSubview(toolbar);
        navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::withTitle("Done", UIBarButtonItemStyle::Done, {}, nullptr));
    }
};

TEST_F(UIKitRenderTest, TabbedScreensWithEveryStandardControlShowTheirState) {
    // The older face's controls (system 7's flat ones: UIKitSystemFaceTest).
    Device::setProfile(Value::dictionary(
        {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    auto controls = std::make_shared<ControlsScreen>();
    auto first = UINavigationController::create(controls);
    first->tabBarItem()->setTitle("Settings");
    first->tabBarItem()->setBadgeValue("3");
    auto second = UIViewController::create();
    second->tabBarItem()->setTitle("More");
    auto tabs = UITabBarController::create();
    tabs->setViewControllers({first, second});
    auto window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    ::testing::UiDriver driver;
    driver.layout();

    auto image = UIViewRenderer::renderScreen(2);
    ASSERT_TRUE(image);
    ::testing::ScreenShots::captureIfRequested("UIKitRender_TabbedControls");
    auto inWindow = [](const UIView& v, Point p) { return v.convertPointToView(p, nullptr); };
    // The switch is on: its track shows blue on the left, under the ON text's margin.
    Point on = inWindow(*controls->toggle, Point{4, 13.5});
    Rgba8 track = at(image, on.x, on.y);
    EXPECT_GT(track.b, 180);
    EXPECT_LT(track.r, 60);
    // A quarter of the progress bar is filled.
    Point filled = inWindow(*controls->progress, Point{60, 4.5});
    Point empty = inWindow(*controls->progress, Point{200, 4.5});
    EXPECT_GT(at(image, filled.x, filled.y).b, 180);
    EXPECT_LT(at(image, filled.x, filled.y).r, 80);
    EXPECT_GT(at(image, empty.x, empty.y).r, 180);
    // The slider at its maximum: the track is blue up to the right end, the knob is there.
    Point trackRight = inWindow(*controls->slider, Point{240, 11.5});
    EXPECT_LT(at(image, trackRight.x, trackRight.y).r, 80);
    // The selected segment is the second one.
    Rect second1 = controls->segments->rectForSegment(1);
    Rect first1 = controls->segments->rectForSegment(0);
    Point sel = inWindow(*controls->segments, Point{second1.minX() + 5, 5});
    Point unsel = inWindow(*controls->segments, Point{first1.minX() + 5, 5});
    EXPECT_GT(at(image, sel.x, sel.y).b, at(image, sel.x, sel.y).r + 60);
    EXPECT_GT(at(image, unsel.x, unsel.y).r, 200);
    int whiteTitle = 0;
    for (double x = second1.minX(); x < second1.maxX(); x += 0.5) {
        Point p = inWindow(*controls->segments, Point{x, second1.midY()});
        Rgba8 px = at(image, p.x, p.y);
        if (px.r > 220 && px.g > 220 && px.b > 220) ++whiteTitle;
    }
    EXPECT_GT(whiteTitle, 3);  // the selected title reads white on the blue
    // The rounded button's white face and the tab bar's dark face at the bottom.
    Point face = inWindow(*controls->button, Point{10, 22});
    EXPECT_TRUE(sameColour(at(image, face.x, face.y), kWhite, 6));
    Rgba8 tabBar = at(image, 300, 478);
    EXPECT_LT(tabBar.r, 40);
    // The badge: white text on red over the first tab.
    auto badge = driver.findByText("3");
    ASSERT_TRUE(badge);
    Rect badgeRect = badge->convertRectToView(badge->bounds(), nullptr);
    Rgba8 pill = at(image, badgeRect.minX() + 3, badgeRect.midY());
    EXPECT_GT(pill.r, 180);
    EXPECT_LT(pill.g, 60);
    // The navigation bar's bordered Done button sits on the bar's right.
    auto done = driver.findByText("Done");
    ASSERT_TRUE(done);
    Device::setProfile(Value());
}

}  // namespace
