// The editing widgets: the placeholder text view, the inset text field and the self-painting
// gradient button, drawn by the real renderer and driven by touches.
#include <cmath>
#include <memory>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextField.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"

using application::ECGradientButton;
using application::ECTextField;
using application::ECTextView;
using platform::ui::Rect;

namespace {

class EditingWidgetsTest : public AppScreenTest {
  protected:
    // The colour drawn at the middle of the view, as 0-255 components.
    static platform::graphics::Rgba8 middlePixel(platform::ui::UIView& view) {
        auto image = platform::ui::UIViewRenderer::renderToImage(view, 1);
        return image ? image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2)
                     : platform::graphics::Rgba8{};
    }
};

struct Expected {
    int r, g, b;
};

void expectNear(const platform::graphics::Rgba8& p, Expected e) {
    EXPECT_NEAR(p.r, e.r, 1);
    EXPECT_NEAR(p.g, e.g, 1);
    EXPECT_NEAR(p.b, e.b, 1);
    EXPECT_EQ(p.a, 255);
}

TEST_F(EditingWidgetsTest, TheButtonPaintsItsTypeDarkerOnlyWhilePlainlyPressed) {
    struct Case {
        int type;
        Expected normal, pressed;
    };
    // Hue, saturation and brightness of the types, turned into RGB by hand.
    const Case cases[] = {
        {2, {222, 58, 58}, {177, 46, 46}},   // H 0, S 0.74, B 0.87 / 0.696
        {4, {189, 189, 189}, {138, 138, 138}},
        {6, {255, 255, 255}, {204, 204, 204}},
        {7, {201, 201, 201}, {161, 161, 161}},
        {8, {42, 74, 122}, {33, 59, 98}},    // H 0.6, S 0.66, B 0.48 / 0.384
        {3, {255, 255, 255}, {255, 255, 255}},
        {0, {255, 255, 255}, {255, 255, 255}},
        {11, {255, 255, 255}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto button = ECGradientButton::create(Rect(0, 0, 80, 30), {}, nullptr, c.type, "OK",
                                               nullptr, std::nullopt, std::nullopt,
                                               platform::graphics::Font::systemFont(14), 1, {}, {});
        button->setTitle(std::string(), platform::ui::UIControlStateNormal);
        expectNear(middlePixel(*button), c.normal);
        button->setHighlighted(true);
        expectNear(middlePixel(*button), c.pressed);
        // Selected and highlighted is not "pressed".
        button->setSelected(true);
        expectNear(middlePixel(*button), c.normal);
    }
}

TEST_F(EditingWidgetsTest, BorderCornersImageAndTitleFollowTheArguments) {
    auto withBorder = ECGradientButton::create(Rect(0, 0, 80, 30), {}, nullptr, 2, "发布", nullptr,
                                               platform::ui::UIColor::whiteColor(), std::nullopt,
                                               platform::graphics::Font::systemFont(14), 2, {},
                                               {0, 5, 0, 0}, false);
    EXPECT_FALSE(withBorder->hideBorder());
    EXPECT_EQ(withBorder->layer().cornerRadius(), 9.0);
    middlePixel(*withBorder);
    EXPECT_EQ(withBorder->layer().borderColor(), platform::ui::UIColor::fromRGB8(205, 50, 6));
    // Without an image the title insets passed are not used.
    EXPECT_EQ(withBorder->titleEdgeInsets().left, 0);
    EXPECT_EQ(withBorder->titleLabel()->textColor(), platform::ui::UIColor::whiteColor());

    auto hidden = ECGradientButton::create(Rect(0, 0, 80, 30), {}, nullptr, 2, "发布",
                                           platform::graphics::Image::filled(platform::ui::UIColor::black(), 4, 4),
                                           std::nullopt, std::nullopt,
                                           platform::graphics::Font::systemFont(14), 1, {1, 2, 3, 4},
                                           {0, 5, 0, 0});
    EXPECT_TRUE(hidden->hideBorder());
    EXPECT_EQ(hidden->layer().cornerRadius(), 4.0);
    middlePixel(*hidden);
    EXPECT_FALSE(hidden->layer().borderColor().has_value());
    EXPECT_EQ(hidden->titleEdgeInsets().left, 5);
    EXPECT_EQ(hidden->imageEdgeInsets().right, 4);

    hidden->changeToColor(6);
    EXPECT_EQ(hidden->colorType(), 6);
}

TEST_F(EditingWidgetsTest, ATapRunsTheActionAndThePressedColourShowsOnlyDuringIt) {
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    auto button = ECGradientButton::create(Rect(20, 100, 120, 40), owner,
                                           [&](platform::ui::UIControl&) { ++taps; }, 2, "OK",
                                           nullptr, std::nullopt, std::nullopt,
                                           platform::graphics::Font::systemFont(14), 0, {}, {});
    home->view()->addSubview(button);
    ui.tap(button);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button->isHighlighted());
    ui.settle(0.3);
    button->setTitle(std::string(), platform::ui::UIControlStateNormal);
    expectNear(middlePixel(*button), {222, 58, 58});
}

TEST_F(EditingWidgetsTest, ThePlaceholderShowsWhileTheTextIsEmptyOrASpace) {
    auto plain = std::make_shared<ECTextView>(Rect(0, 0, 200, 100));
    platform::ui::UIViewRenderer::renderToImage(*plain, 1);
    EXPECT_FALSE(plain->label());
    EXPECT_FALSE(plain->viewWithTag(ECTextView::kPlaceholderTag));

    auto view = std::make_shared<ECTextView>(Rect(0, 0, 200, 100));
    view->setPlaceholder("说点什么吧");
    platform::ui::UIViewRenderer::renderToImage(*view, 1);
    ASSERT_TRUE(view->label());
    EXPECT_EQ(view->label()->text(), "说点什么吧");
    EXPECT_EQ(view->label()->alpha(), 1);
    EXPECT_EQ(view->label()->frame().origin.x, 10);
    EXPECT_EQ(view->label()->frame().origin.y, 10);
    EXPECT_GT(view->label()->frame().size.width, 0);

    // Any text view's change makes the view look at its own text.
    auto other = std::make_shared<platform::ui::UITextView>(Rect(0, 0, 10, 10));
    view->setText("有内容");
    platform::NotificationCenter::defaultCenter().post(
        platform::ui::UITextViewTextDidChangeNotification, other.get());
    EXPECT_EQ(view->label()->alpha(), 0);
    view->setText("");
    platform::NotificationCenter::defaultCenter().post(
        platform::ui::UITextViewTextDidChangeNotification, other.get());
    EXPECT_EQ(view->label()->alpha(), 1);

    // A lone space: the notice hides the placeholder, the next drawing shows it again.
    view->setText(" ");
    platform::NotificationCenter::defaultCenter().post(
        platform::ui::UITextViewTextDidChangeNotification, view.get());
    EXPECT_EQ(view->label()->alpha(), 0);
    platform::ui::UIViewRenderer::renderToImage(*view, 1);
    EXPECT_EQ(view->label()->alpha(), 1);
}

TEST_F(EditingWidgetsTest, TheFieldsTextSitsInsetFromItsBorder) {
    ECTextField field(Rect(0, 0, 200, 40));
    EXPECT_EQ(field.textRectForBounds(Rect(0, 0, 200, 40)), Rect(10, 5, 180, 30));
    EXPECT_EQ(field.editingRectForBounds(Rect(4, 4, 100, 30)), Rect(14, 9, 80, 20));
}

}  // namespace
