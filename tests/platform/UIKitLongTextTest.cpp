// Long texts in the text inputs and labels as a member meets them: a megabyte pasted into a text
// field or a text view shows at once and leaves the input answering the next key, because text
// is laid out once per change and only as far as it shows. A field holds one line (the pasted
// lines as one, as the phone's field takes them) and lays out the part of it that shows: its end
// while it edits, its start once it stops. A text view lays out the lines in view and the
// caret's, guessing the height of the rest until it shows. A label lays out the lines it has
// room for, once for measuring and drawing. What is counted is the layout work of the real fonts
// (TextMeasurer::layoutWork); how quickly it goes is a benchmark's (bench/DrawingBench).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UIKitTestFixture.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/graphics/WrappedText.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::ImagePtr;
using platform::graphics::TextMeasurer;
using platform::graphics::WrappedText;

namespace {

constexpr std::size_t kLongTextMegabyte = 1 << 20;
// Far less than any of the texts below: what laying out only what shows stays within.
constexpr std::uint64_t kLongTextShowsOnly = 64 * 1024;

// About `bytes` bytes of numbered lines of Chinese and Latin words, as a pasted document has
// them: each line ending in a line break, or all of it one paragraph. Each test writes its own
// (`line` names its lines), so that none finds another's text laid out already.
std::string longDocument(std::size_t bytes, bool lineBreaks, const std::string& line = "行") {
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        out += "第" + std::to_string(i) + line + "：会员群的消息，member notes and words ";
        if (lineBreaks) out += "\n";
    }
    return out;
}

std::string withBreaksAsSpaces(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Bytes the real fonts laid out while `work` ran.
std::uint64_t bytesLaidOutBy(const std::function<void()>& work) {
    const std::uint64_t before = TextMeasurer::layoutWork().bytes;
    work();
    return TextMeasurer::layoutWork().bytes - before;
}

// Dark pixels (text) within a rectangle of the screen.
int darkPixelsIn(const Image& shot, const Rect& r) {
    int n = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            auto p = shot.pixel(x, y);
            n += (p.r + p.g + p.b) / 3 < 110;
        }
    return n;
}

class UIKitLongTextTest : public UIKitTest {
  protected:
    UIKitLongTextTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        UIPasteboard::generalPasteboard().clear();
        window.reset();
        UIKitTest::TearDown();
    }
    ImagePtr drawn() {
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(shot);
        return shot;
    }
    // Pastes as a member does: a held finger, then the menu's paste.
    void pasteInto(const std::shared_ptr<UIView>& input) {
        driver.longPress(input, 0.6);
        auto& menu = UIMenuController::sharedMenuController();
        const Rect item = menu.itemFrame("粘贴");
        ASSERT_FALSE(item.isEmpty());
        driver.tapAt(item.center());
    }

    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitLongTextTest, AMegabytePastedIntoAFieldShowsAsOneLineLaidOutOnlyWhereItShows) {
    auto field = std::make_shared<UITextField>(Rect(20, 100, 280, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setFont(UIFont::systemFont(17));
    window->addSubview(field);
    const std::string text = longDocument(kLongTextMegabyte, true, "件");
    UIPasteboard::generalPasteboard().setString(text);
    const Rect leftHalf(30, 106, 130, 19), rightHalf(160, 106, 130, 19);

    // Pasted and drawn: the whole text is there, its lines as one (the breaks as spaces), and
    // the line shows its end, where the caret is, across the whole field.
    ImagePtr shot;
    EXPECT_LT(bytesLaidOutBy([&] {
                  pasteInto(field);
                  shot = drawn();
              }),
              kLongTextShowsOnly);
    EXPECT_EQ(field->text().size(), text.size());
    EXPECT_TRUE(field->text() == withBreaksAsSpaces(text));
    EXPECT_GT(darkPixelsIn(*shot, leftHalf), 40);
    EXPECT_GT(darkPixelsIn(*shot, rightHalf), 40);

    // The next key answers as quickly: it lands at the end, and the line is laid out anew only
    // where it shows.
    EXPECT_LT(bytesLaidOutBy([&] {
                  ASSERT_TRUE(driver.typeText(field, "好"));
                  shot = drawn();
              }),
              kLongTextShowsOnly);
    EXPECT_EQ(field->text().substr(field->text().size() - 3), "好");
    // Unchanged, it is drawn again without laying anything out.
    EXPECT_EQ(bytesLaidOutBy([&] { drawn(); }), 0u);

    // No longer editing, the line shows the text's start, cut off at the field's end.
    EXPECT_LT(bytesLaidOutBy([&] {
                  field->resignFirstResponder();
                  shot = drawn();
              }),
              kLongTextShowsOnly);
    EXPECT_GT(darkPixelsIn(*shot, leftHalf), 40);
    EXPECT_GT(darkPixelsIn(*shot, rightHalf), 40);
}

// A password field holding five megabytes shows what one holding a short password shows: dots
// across the field up to the caret at its right end while it edits (the next key landing at the
// end), dots from its left edge on once it stops.
TEST_F(UIKitLongTextTest, FiveMegabytesInAPasswordFieldShowTheDotsAndCaretOfAShortOne) {
    auto makeField = [&](double y) {
        auto field = std::make_shared<UITextField>(Rect(20, y, 280, 31));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setFont(UIFont::systemFont(17));
        field->setSecureTextEntry(true);
        window->addSubview(field);
        return field;
    };
    auto longField = makeField(100);
    auto shortField = makeField(200);
    std::string text;
    while (text.size() < 5u << 20) text += "密码passw0rd";
    // Each field drawn alone, right after its last change (so at the same moment of the caret's
    // blink).
    auto picture = [&](UITextField& field) {
        driver.layout();
        auto image = UIViewRenderer::renderToImage(field, 2);
        EXPECT_TRUE(image);
        return image;
    };
    auto differing = [](const ImagePtr& a, const ImagePtr& b) {
        if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
            return -1;
        int n = 0;
        for (int y = 0; y < a->pixelHeight(); ++y)
            for (int x = 0; x < a->pixelWidth(); ++x) {
                const auto p = a->pixel(x, y), q = b->pixel(x, y);
                n += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
            }
        return n;
    };

    ASSERT_TRUE(driver.tap(longField));
    UIPasteboard::generalPasteboard().setString(text);
    ASSERT_TRUE(longField->paste());
    ASSERT_TRUE(driver.typeText(longField, "好"));
    EXPECT_EQ(longField->text().size(), text.size() + 3);
    EXPECT_EQ(longField->text().substr(text.size()), "好");
    auto shot = drawn();
    EXPECT_GT(darkPixelsIn(*shot, Rect(30, 106, 130, 19)), 40);
    EXPECT_GT(darkPixelsIn(*shot, Rect(160, 106, 130, 19)), 40);
    const ImagePtr longEditing = picture(*longField);

    ASSERT_TRUE(driver.tap(shortField));
    ASSERT_TRUE(driver.typeText(shortField, std::string(199, 'a')));
    ASSERT_TRUE(driver.typeText(shortField, "好"));
    const ImagePtr shortEditing = picture(*shortField);
    EXPECT_EQ(differing(longEditing, shortEditing), 0) << "the dots and the caret, editing";

    shortField->resignFirstResponder();
    EXPECT_EQ(differing(picture(*longField), picture(*shortField)), 0) << "the dots, not editing";
}

TEST_F(UIKitLongTextTest, AMegabytePastedIntoATextViewIsLaidOutOnlyWhereItShows) {
    struct Case {
        const char* what;
        bool lineBreaks;
    } cases[] = {{"lines", true}, {"one paragraph", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<UITextView>(Rect(20, 40, 280, 200));
        view->setFont(UIFont::systemFont(17));
        window->addSubview(view);
        const double lineHeight = TextMeasurer::pango()->lineHeight(view->font());
        const std::string text =
            longDocument(kLongTextMegabyte, c.lineBreaks, c.lineBreaks ? "行" : "节");
        ASSERT_TRUE(driver.typeText(view, ""));
        UIPasteboard::generalPasteboard().setString(text);

        // Pasted and drawn: all of it is there, scrolled to its end, where the caret is, and
        // text shows in the view.
        ImagePtr shot;
        EXPECT_LT(bytesLaidOutBy([&] {
                      pasteInto(view);
                      shot = drawn();
                  }),
                  2 * kLongTextShowsOnly);
        EXPECT_TRUE(view->text() == text);
        EXPECT_GT(view->contentSize().height, 1000 * lineHeight);
        EXPECT_NEAR(view->contentOffset().y + view->bounds().size.height,
                    view->contentSize().height, lineHeight + 1);
        EXPECT_GT(darkPixelsIn(*shot, Rect(28, 48, 264, 184)), 400);

        // Scrolled back to its top, the first lines are laid out as they come into view.
        EXPECT_LT(bytesLaidOutBy([&] {
                      view->setContentOffset(Point{0, 0});
                      shot = drawn();
                  }),
                  2 * kLongTextShowsOnly);
        EXPECT_GT(darkPixelsIn(*shot, Rect(28, 48, 264, 3 * lineHeight)), 100);

        // A key typed at the end: back at the end, only its lines laid out anew.
        EXPECT_LT(bytesLaidOutBy([&] {
                      ASSERT_TRUE(driver.typeText(view, "好"));
                      shot = drawn();
                  }),
                  2 * kLongTextShowsOnly);
        EXPECT_TRUE(view->text() == text + "好");
        EXPECT_NEAR(view->contentOffset().y + view->bounds().size.height,
                    view->contentSize().height, lineHeight + 1);
        // Unchanged, it is drawn again without laying anything out.
        EXPECT_EQ(bytesLaidOutBy([&] { drawn(); }), 0u);
        view->resignFirstResponder();
        view->removeFromSuperview();
    }
}

TEST_F(UIKitLongTextTest, AWrappedTextGuessesWhatItHasNotLaidOutAndLaysOutOnlyWhatIsAsked) {
    const platform::graphics::Font font = platform::graphics::Font::systemFont(17);
    const double width = 264;
    const std::string text = longDocument(100 * 1024, true, "段");
    WrappedText wrapped;
    // Set, nothing is laid out yet: the height is a guess.
    EXPECT_EQ(bytesLaidOutBy([&] { wrapped.set(text, font, width, TextAlignment::Left); }), 0u);
    EXPECT_FALSE(wrapped.isLaidOut());
    const double guess = wrapped.height();
    // A screen's worth asked for: a few blocks.
    const std::uint64_t screen = bytesLaidOutBy([&] { wrapped.layOut(0, 480, 0); });
    EXPECT_GT(screen, 0u);
    EXPECT_LT(screen, 8 * 1024u);
    // All of it: the height as the whole text laid out at once has it, and the guess was near.
    wrapped.layOut(0, platform::graphics::kUnlimited, 0);
    EXPECT_TRUE(wrapped.isLaidOut());
    const double whole =
        TextMeasurer::pango()
            ->measure(text, font, platform::graphics::Size{width, platform::graphics::kUnlimited},
                      LineBreakMode::WordWrap)
            .height;
    EXPECT_NEAR(wrapped.height(), whole, 1.0);
    EXPECT_NEAR(guess, whole, whole * 0.15);
    // A character added at the end lays out only the last block again.
    EXPECT_LT(bytesLaidOutBy([&] {
                  wrapped.set(text + "好", font, width, TextAlignment::Left);
                  wrapped.caretRect(text.size() + 3);
              }),
              4 * 1024u);
    EXPECT_TRUE(wrapped.isLaidOut());
    const Rect caret = wrapped.caretRect(text.size() + 3);
    EXPECT_NEAR(caret.maxY(), wrapped.height(), 0.5);
}

TEST_F(UIKitLongTextTest, ALabelLaysOutItsTextOnceAndOnlyTheLinesItHasRoomFor) {
    // Two lines of a megabyte: only as much as reaches past them is laid out.
    auto preview = std::make_shared<UILabel>(Rect(20, 40, 280, 44));
    preview->setFont(UIFont::systemFont(17));
    preview->setNumberOfLines(2);
    window->addSubview(preview);
    ImagePtr shot;
    EXPECT_LT(bytesLaidOutBy([&] {
                  preview->setText(longDocument(kLongTextMegabyte, false, "条"));
                  shot = drawn();
              }),
              kLongTextShowsOnly);
    EXPECT_GT(darkPixelsIn(*shot, Rect(20, 40, 280, 44)), 200);
    preview->removeFromSuperview();

    // A hundred kilobytes in a bubble's width, sized to fit and drawn: laid out once.
    const std::string text = longDocument(100 * 1024, false, "句");
    auto bubble = std::make_shared<UILabel>(Rect(60, 0, 200, 10));
    bubble->setFont(UIFont::systemFont(16));
    bubble->setNumberOfLines(0);
    bubble->setLineBreakMode(LineBreakMode::WordWrap);
    window->addSubview(bubble);
    std::uint64_t bytes = bytesLaidOutBy([&] {
        bubble->setText(text);
        const Size fits = bubble->sizeThatFits(Size{200, 0});
        bubble->setFrame(Rect(60, 0, 200, fits.height));
        shot = drawn();
    });
    EXPECT_GE(bytes, text.size());
    EXPECT_LT(bytes, text.size() + text.size() / 4);
    EXPECT_GT(darkPixelsIn(*shot, Rect(60, 0, 200, 200)), 400);
}

}  // namespace
