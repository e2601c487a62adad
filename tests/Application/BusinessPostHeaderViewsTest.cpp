// The two post header views, driven by taps and typing: the kind buttons, the tags field, the
// text with its editor delegate, the lifting header going up once per editing start and down
// when its button hides the keyboard, the staying variant, filling the lifting header, and the
// layout above a keyboard.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/UIImageButton.h"
#include "Application/Project/Controller/Business/BizPostHeaderView.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextField.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;

namespace {

// Keeps each reported text in order, so a test can look at the latest one without depending on how
// many reports one round of typing causes.
class EditorSpy : public ECEditorDelegate {
  public:
    void textChanged(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The header under test is placed on the home screen of the base fixture, and the spy is shared
// with it as its editor delegate. A new spy comes with each test, so texts from one test do not
// show up in another.
class BusinessPostHeaderViewsTest : public AppScreenTest {
  protected:
    // A template because the lifting and the staying header are created with the same arguments.
    // The layout pass has to come before the header is returned, since the tests read frames and
    // tap positions straight away.
    template <class Header>
    std::shared_ptr<Header> show() {
        // The header starts 200 points down, which leaves room for the lift of 100 and keeps its
        // top on the screen.
        auto header = Header::create(Rect(0, 200, 320, 250), UIColor::whiteColor(),
                                     UIColor::fromRGB8(230, 230, 230), spy);
        home->view()->addSubview(header);
        ui.layout();
        return header;
    }
    std::shared_ptr<EditorSpy> spy = std::make_shared<EditorSpy>();
};

// Follows the kind through its three values: -1 before any choice, 2 after the supply button and 1
// after the demand button. Choosing one must also put the other button's picture back, since the
// two exclude each other.
TEST_F(BusinessPostHeaderViewsTest, KindButtonsTagsAndTextAreWhatTheOwnerReads) {
    auto header = show<BizPostHeaderView>();
    EXPECT_EQ(header->contentType(), -1);
    EXPECT_EQ(header->tags(), "");
    EXPECT_EQ(header->charCount(), 0u);
    // The button is 145 wide and starts at 165, so it ends at 310 and leaves 10 points at the
    // right edge.
    EXPECT_EQ(header->demandButton->frame(), Rect(320 - 155, 10, 145, 30));

    ASSERT_TRUE(ui.tap(header->supplyButton));
    EXPECT_EQ(header->contentType(), 2);
    EXPECT_EQ(header->supplyButton->imageForState(UIControlStateNormal), imageNamed("selected.png"));
    EXPECT_EQ(header->demandButton->imageForState(UIControlStateNormal),
              imageNamed("unselected.png"));
    ASSERT_TRUE(ui.tap(header->demandButton));
    EXPECT_EQ(header->contentType(), 1);
    EXPECT_EQ(header->demandButton->imageForState(UIControlStateNormal), imageNamed("selected.png"));

    ASSERT_TRUE(ui.typeText(header->tagsField, "steel,coil"));
    EXPECT_EQ(header->tags(), "steel,coil");
    ASSERT_TRUE(ui.typeText(header->textView, "Coil 50t"));
    EXPECT_EQ(header->content(), "Coil 50t");
    // "Coil 50t" has eight characters, the space included.
    EXPECT_EQ(header->charCount(), 8u);
    ASSERT_FALSE(spy->texts.empty());
    EXPECT_EQ(spy->texts.back(), "Coil 50t");
}

// Editing can start in two ways, by a tap on the text or by the keyboard button, and either way
// the header must rise by exactly 100.
TEST_F(BusinessPostHeaderViewsTest, TheLiftingHeaderGoesUpOncePerEditingAndDownWithItsButton) {
    auto header = show<BizPostHeaderView>();
    const double restingY = header->frame().origin.y;
    ASSERT_TRUE(ui.tap(header->textView));
    // The frame is read only after the half second in which the movement runs. Reading it at once
    // could catch the header on its way.
    ui.settle(0.5);
    EXPECT_TRUE(header->textView->isFirstResponder());
    EXPECT_TRUE(header->keyboardShowing);
    // The tap started the editing, so the flag that marks a start by the button must stay down.
    EXPECT_FALSE(header->flipTriggeredByButton);
    EXPECT_EQ(header->frame().origin.y, restingY - 100);
    EXPECT_NE(header->hideKeyboardButton->transform(), platform::graphics::AffineTransform::identity());

    // The same method hides the keyboard when it is up and shows it when it is down, so this first
    // call takes the header back to its resting place.
    header->hideShowKeyboard();  // the keyboard button
    ui.settle(0.5);
    EXPECT_FALSE(header->textView->isFirstResponder());
    EXPECT_FALSE(header->keyboardShowing);
    EXPECT_EQ(header->frame().origin.y, restingY);
    EXPECT_EQ(header->hideKeyboardButton->transform(), platform::graphics::AffineTransform::identity());

    // The button shows the keyboard again: one lift, not two.
    header->hideShowKeyboard();
    // The button makes the text field the first responder, which is itself a start of editing. If
    // both paths lifted the header, it would stand 200 above its resting place instead of 100.
    ui.settle(0.5);
    EXPECT_TRUE(header->keyboardShowing);
    EXPECT_EQ(header->frame().origin.y, restingY - 100);
}

// This variant tracks the keyboard state in the same way but must not move, so its position is
// compared both with the keyboard up and after it has gone.
TEST_F(BusinessPostHeaderViewsTest, TheStayingVariantKeepsItsPlaceAndRoomForTheButton) {
    auto header = show<BizPostHeaderTagView>();
    const double restingY = header->frame().origin.y;
    const Size b = header->backgroundView->frame().size;
    // The lowest 29 points are kept free for the button. It is 24 high and 45 wide and starts 50
    // from the right, which leaves 5 points below it and 5 beside it.
    EXPECT_EQ(header->textView->frame(), Rect(0, 0, b.width, b.height - 29));
    EXPECT_EQ(header->hideKeyboardButton->frame(), Rect(b.width - 50, b.height - 29, 45, 24));
    EXPECT_FALSE(header->tagsField->delegate());
    ASSERT_TRUE(ui.tap(header->textView));
    ui.settle(0.5);
    EXPECT_TRUE(header->keyboardShowing);
    EXPECT_EQ(header->frame().origin.y, restingY);
    header->hideShowKeyboard();
    ui.settle(0.5);
    EXPECT_EQ(header->frame().origin.y, restingY);
    EXPECT_FALSE(header->keyboardShowing);
}

TEST_F(BusinessPostHeaderViewsTest, TheEditingWidgetsAreDrawnAsTheirOwn) {
    // At the top of the screen, so that all of it is in view.
    auto header = BizPostHeaderTagView::create(Rect(0, 0, 320, 250), UIColor::whiteColor(),
                                               UIColor::fromRGB8(230, 230, 230), spy);
    home->view()->addSubview(header);
    ui.layout();
    // At scale 1 a pixel is a point, so positions from the view tree can be used directly as pixel
    // positions.
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    // The tags field's placeholder sits 10 points in from the field's left edge.
    const Rect field = header->tagsField->convertRectToView(header->tagsField->bounds(), nullptr);
    // Looks column by column from the left for the first dark pixel. The scan starts 2 points in
    // and keeps 3 points off the top and bottom so that the field's edge is not taken for text.
    int firstInk = -1;
    for (int x = int(field.minX()) + 2; x < int(field.minX()) + 40 && firstInk < 0; ++x)
        for (int y = int(field.minY()) + 3; y < int(field.maxY()) - 3; ++y)
            if (shot->pixel(x, y).r < 200) {
                firstInk = x;
                break;
            }
    ASSERT_GE(firstInk, 0) << "no placeholder drawn";
    // The text starts at 10, but the first letter may leave a little empty space before its ink,
    // hence the range up to 12.
    EXPECT_GE(firstInk, field.minX() + 10);
    EXPECT_LE(firstInk, field.minX() + 12);

    // The keyboard button is white and goes grey while pressed, white again after it.
    auto button = header->hideKeyboardButton;
    auto window = button->window();
    ASSERT_TRUE(window);
    // Three points in from the left and three up from the bottom of a button 24 high, given in
    // window coordinates because the touches are sent to the window.
    const Point spot = button->convertPointToView(Point{3, 21}, window.get());
    // Renders anew on every call, as the colour is wanted before, during and after the touch. If
    // rendering fails, a default colour is returned in place of a pixel.
    auto colour = [&] {
        auto picture = platform::ui::UIViewRenderer::renderScreen(1.0);
        return picture ? testing::pixelAtPoint(*picture, spot) : platform::graphics::Rgba8{};
    };
    EXPECT_TRUE(testing::near(colour(), {255, 255, 255, 255}, 1));
    // The touch is begun and ended in separate calls so that a picture can be taken while the
    // button is held, which a complete tap would not allow.
    window->touchesBeganAt({spot});
    EXPECT_TRUE(testing::near(colour(), {204, 204, 204, 255}, 2));
    window->touchesEndedAt({spot});
    loop().advance(0.2);
    EXPECT_TRUE(testing::near(colour(), {255, 255, 255, 255}, 1));
}

// Only 1 and 2 are taken as a kind. A 0 leaves the initial -1 alone, and a 7 after a 1 leaves the
// 1, while the text and tags are filled in regardless.
TEST_F(BusinessPostHeaderViewsTest, FillingKeepsAnEarlierKindUnlessOneIsGiven) {
    auto header = show<BizPostHeaderView>();
    header->changeTextValue("Rice wanted", "rice", 0);
    EXPECT_EQ(header->textView->text(), "Rice wanted");
    EXPECT_EQ(header->content(), "Rice wanted");
    EXPECT_EQ(header->tags(), "rice");
    EXPECT_EQ(header->contentType(), -1);
    ASSERT_FALSE(spy->texts.empty());
    // Filling from code reaches the delegate just as typing does.
    EXPECT_EQ(spy->texts.back(), "Rice wanted");

    header->changeTextValue("Rice wanted", "rice", 1);
    EXPECT_EQ(header->contentType(), 1);
    header->changeTextValue("Rice for sale", "rice", 7);
    EXPECT_EQ(header->contentType(), 1);
    header->changeTextValue("Rice for sale", "rice", 2);
    EXPECT_EQ(header->contentType(), 2);
}

// The text area must end above the keyboard, with a gap of 5 points for a height of 200 and 25 for
// a height of 400. Since y is read once, before the loop, the area's top must also stay where it
// was.
TEST_F(BusinessPostHeaderViewsTest, TheTextAreaFitsAboveTheKeyboard) {
    auto header = show<BizPostHeaderView>();
    const double y = header->backgroundView->frame().origin.y;
    struct Case {
        double height;
        double expected;
    } cases[] = {{200, 200 - 5 - y}, {400, 400 - 25 - y}};
    for (const auto& c : cases) {
        // Both heights go to the same header, so the second result must be worked out from the new
        // height alone and not from the size the first call left.
        header->arrangeLayoutForKeyboardChange(c.height);
        ui.settle(0.5);
        const Rect b = header->backgroundView->frame();
        EXPECT_EQ(b.size.height, c.expected) << c.height;
        EXPECT_EQ(b.origin.x, 10);
        EXPECT_EQ(header->textView->frame(), Rect(0, 0, b.size.width, b.size.height - 29));
        EXPECT_EQ(header->hideKeyboardButton->frame().origin.y, b.size.height - 29);
    }
}

}  // namespace
