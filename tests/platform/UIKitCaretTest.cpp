// The caret of the text inputs as a member sees it: a text view shows a bar in its tint at the
// insertion point while it edits (after the text typed, on the next line after a line break or
// a wrap, moved with the scrolled content), none while a range is selected or once it stops
// editing; a text view's and a text field's caret blink alike. A text view keeps its caret in
// view while it edits: text typed or pasted past its bottom scrolls up to the newest line,
// deleting back up or moving the selection scrolls down only as far as the caret needs, and the
// content can be scrolled through by a finger.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UIKitTestFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/PicturePixels.h"
#include "testing/PureColors.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::ImagePtr;
using platform::graphics::Rgba8;

namespace {

constexpr Rgba8 kSystemBlue{66, 107, 242, 255};
using ::testing::kRed;
using ::testing::near;
constexpr Rgba8 kCaretGreen{0, 153, 0, 255};

// A caret found on the screen: the left column it fills and the rows it fills there.
struct Bar {
    int x = -1;
    int top = -1;
    int bottom = -1;  // one past the last row
};

// The first column within `area` that holds a run of `colour` at least `minRows` tall (a
// caret), and that run; none when no column does.
Bar findBar(const Image& shot, const Rect& area, Rgba8 colour, int minRows) {
    for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
        int run = 0;
        for (int y = static_cast<int>(area.minY()); y <= static_cast<int>(area.maxY()); ++y) {
            if (y < static_cast<int>(area.maxY()) && near(shot.pixel(x, y), colour, 12)) {
                ++run;
                continue;
            }
            if (run >= minRows) return Bar{x, y - run, y};
            run = 0;
        }
    }
    return Bar{};
}

// The right edge of the text's ink (dark pixels) within `area`, left of column `before`.
int inkRight(const Image& shot, const Rect& area, int before) {
    int right = -1;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
        for (int x = static_cast<int>(area.minX()); x < before; ++x) {
            Rgba8 p = shot.pixel(x, y);
            if ((p.r + p.g + p.b) / 3 < 110) right = std::max(right, x + 1);
        }
    return right;
}

class UIKitCaretTest : public UIKitTest {
  protected:
    UIKitCaretTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        view = std::make_shared<UITextView>(kFrame);
        view->setFont(UIFont::systemFont(17));
        window->addSubview(view);
        lineHeight = platform::graphics::TextMeasurer::pango()->lineHeight(view->font());
    }
    void TearDown() override {
        view->resignFirstResponder();
        view.reset();
        window.reset();
        UIKitTest::TearDown();
    }
    ImagePtr drawn() {
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(shot);
        return shot;
    }
    // The band of the view's text line `n` (from 0) on the screen, its content not scrolled.
    Rect line(int n) const {
        return Rect(kFrame.minX(), kFrame.minY() + 8 + n * lineHeight, kFrame.size.width,
                    lineHeight);
    }
    // A caret on the text line `n`: a column of `colour` nearly the line's height.
    Bar caretOn(const Image& shot, int n, Rgba8 colour) const {
        return findBar(shot, line(n), colour, static_cast<int>(lineHeight) - 2);
    }
    // Any caret-like column of `colour` anywhere in the view.
    bool anyCaret(const Image& shot, Rgba8 colour) const {
        return findBar(shot, kFrame, colour, static_cast<int>(lineHeight) - 2).x >= 0;
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    static constexpr Rect kFrame{20, 100, 280, 120};
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextView> view;
    double lineHeight = 0;
    ::testing::UiDriver driver;
};

TEST_F(UIKitCaretTest, ATextViewShowsItsCaretInItsTintAfterTheTextTypedOnItsLine) {
    struct Case {
        const char* what;
        std::string typed;
        int line;  // the line the caret stands on
        std::optional<UIColor> windowTint;
        std::optional<UIColor> viewTint;
        Rgba8 colour;
    };
    // Wide enough to wrap after a few words in 264 points.
    const std::string words = "wrapping words fill the width of this view";
    const Case cases[] = {
        {"nothing typed yet", "", 0, std::nullopt, std::nullopt, kSystemBlue},
        {"a word", "abc", 0, std::nullopt, std::nullopt, kSystemBlue},
        {"the window's tint", "abc", 0, UIColor(1, 0, 0), std::nullopt, kRed},
        {"the view's own tint", "abc def", 0, UIColor(1, 0, 0), UIColor(0, 0.6, 0), kCaretGreen},
        {"after a line break", "abc\n", 1, std::nullopt, std::nullopt, kSystemBlue},
        {"on the second line", "abc\nde", 1, UIColor(1, 0, 0), std::nullopt, kRed},
        {"after a wrap", words, 1, std::nullopt, std::nullopt, kSystemBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->setTintColor(c.windowTint);
        view->setTintColor(c.viewTint);
        view->setText("");
        ASSERT_TRUE(driver.typeText(view, c.typed));
        auto shot = drawn();
        const Bar bar = caretOn(*shot, c.line, c.colour);
        ASSERT_GE(bar.x, 0) << "no caret on line " << c.line;
        // One line tall, on that line only.
        EXPECT_NEAR(bar.top, line(c.line).minY(), 1.5);
        EXPECT_NEAR(bar.bottom, line(c.line).maxY(), 1.5);
        EXPECT_LT(caretOn(*shot, 1 - c.line, c.colour).x, 0);
        // Right after the text of its line, at the text's left edge when the line is empty.
        const int ink = inkRight(*shot, line(c.line), bar.x);
        if (ink < 0) {
            EXPECT_NEAR(bar.x, kFrame.minX() + 8, 1.5);
        } else {
            EXPECT_GE(bar.x - ink, -1);
            EXPECT_LE(bar.x - ink, 4);
        }
        view->resignFirstResponder();
    }
}

TEST_F(UIKitCaretTest, ATextViewsCaretMovesRightAsTextIsTypedAndToWhereTheSelectionIs) {
    ASSERT_TRUE(driver.typeText(view, ""));
    int last = caretOn(*drawn(), 0, kSystemBlue).x;
    ASSERT_GE(last, 0);
    for (const char* more : {"W", "ide", " words"}) {
        SCOPED_TRACE(more);
        ASSERT_TRUE(driver.typeText(view, more));
        const int x = caretOn(*drawn(), 0, kSystemBlue).x;
        EXPECT_GT(x, last + 3);
        last = x;
    }
    // An empty selection inside the text: the caret stands there, between the words.
    view->setSelectedRange(NSRange{4, 0});
    const auto shot = drawn();
    const int between = caretOn(*shot, 0, kSystemBlue).x;
    EXPECT_GT(between, kFrame.minX() + 8 + 3);
    EXPECT_LT(between, last - 10);
    EXPECT_NEAR(between, inkRight(*shot, line(0), between), 4);
}

TEST_F(UIKitCaretTest, ATextViewsCaretMovesWithItsScrolledContent) {
    ASSERT_TRUE(driver.typeText(view, "one\ntwo\nthree"));
    ASSERT_GE(caretOn(*drawn(), 2, kSystemBlue).x, 0);
    view->setContentOffset(Point{0, lineHeight}, false);
    const auto shot = drawn();
    EXPECT_GE(caretOn(*shot, 1, kSystemBlue).x, 0);
    EXPECT_LT(caretOn(*shot, 2, kSystemBlue).x, 0);
}

TEST_F(UIKitCaretTest, ATextViewShowsNoCaretWhileARangeIsSelectedOrWhenItStopsEditing) {
    const Rgba8 highlight{204, 229, 255, 255};  // the system's blue seen through, over white
    auto highlighted = [&](const Image& shot) {
        int n = 0;
        const Rect r = line(0);
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
                n += near(shot.pixel(x, y), highlight, 6);
        return n;
    };
    struct Case {
        const char* what;
        void (*act)(UITextView&);
        bool selectionShows;
    };
    const Case cases[] = {
        {"a range selected", [](UITextView& v) { v.setSelectedRange(NSRange{0, 5}); }, true},
        {"resigned", [](UITextView& v) { v.resignFirstResponder(); }, false},
        {"made read-only", [](UITextView& v) { v.setEditable(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setEditable(true);
        view->setText("");
        ASSERT_TRUE(driver.typeText(view, "hello world"));
        ASSERT_TRUE(anyCaret(*drawn(), kSystemBlue));
        c.act(*view);
        const auto shot = drawn();
        EXPECT_FALSE(anyCaret(*shot, kSystemBlue));
        EXPECT_EQ(highlighted(*shot) > 100, c.selectionShows) << highlighted(*shot);
        view->setEditable(true);
        view->resignFirstResponder();
    }
    // Back to an empty selection: the caret is back.
    ASSERT_TRUE(driver.typeText(view, ""));
    view->setSelectedRange(NSRange{0, 5});
    view->setSelectedRange(NSRange{5, 0});
    EXPECT_GE(caretOn(*drawn(), 0, kSystemBlue).x, 0);
}

// A text view's caret blinks as a text field's does: steady for a moment after it moves, then
// hidden and shown by turns; typing makes it steady again.
TEST_F(UIKitCaretTest, TheCaretsOfATextViewAndOfATextFieldBlinkAlike) {
    auto field = UITextField::create(Rect(20, 228, 280, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    window->addSubview(field);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> type;
        Rect area;
    };
    const Case cases[] = {
        {"text view", [&](const std::string& s) { ASSERT_TRUE(driver.typeText(view, s)); },
         kFrame},
        {"text field", [&](const std::string& s) { ASSERT_TRUE(driver.typeText(field, s)); },
         field->frame()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shown = [&] {
            const auto shot = drawn();
            return findBar(*shot, c.area, kSystemBlue, 12).x >= 0;
        };
        c.type("ab");
        EXPECT_TRUE(shown());
        // The renderer is asked for a frame when the caret next changes.
        EXPECT_LE(UIViewRenderer::nextFrameTime(), platform::Clock::now() + 0.5 + 1e-6);
        advance(0.4);
        EXPECT_TRUE(shown());
        advance(0.2);  // 0.6 s
        EXPECT_FALSE(shown());
        advance(0.5);  // 1.1 s
        EXPECT_TRUE(shown());
        advance(0.5);  // 1.6 s
        EXPECT_FALSE(shown());
        // Typing shows it steadily again.
        c.type("c");
        EXPECT_TRUE(shown());
        advance(0.4);
        EXPECT_TRUE(shown());
        advance(0.2);
        EXPECT_FALSE(shown());
        view->resignFirstResponder();
        field->resignFirstResponder();
    }
}

// Lines told apart by their width: line `i` is i + 1 capital Ms.
class UIKitTextViewScrollTest : public UIKitCaretTest {
  protected:
    static constexpr int kLines = 16;  // three times what the view shows
    static std::string lineText(int i) { return std::string(static_cast<std::size_t>(i + 1), 'M'); }
    static std::string lines(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += (i ? "\n" : "") + lineText(i);
        return out;
    }
    // Which line's text is drawn in the band one line tall from screen row `top`: the one whose
    // width the ink's extent matches; -1 when none does.
    int shownLine(const Image& shot, double top) const {
        const Rect band(kFrame.minX(), top + 2, kFrame.size.width, lineHeight - 4);
        const int ink = inkRight(shot, band, static_cast<int>(kFrame.maxX()));
        if (ink < 0) return -1;
        const double width = ink - (kFrame.minX() + 8);
        auto measurer = platform::graphics::TextMeasurer::pango();
        int best = -1;
        double bestOff = 6;
        for (int i = 0; i < kLines; ++i) {
            const double off =
                std::abs(measurer->measureLine(lineText(i), view->font()).width - width);
            if (off < bestOff) best = i, bestOff = off;
        }
        return best;
    }
    // The caret anywhere in the view.
    Bar caret(const Image& shot) const {
        return findBar(shot, kFrame, kSystemBlue, static_cast<int>(lineHeight) - 2);
    }
    // The first line's band when the content is at its top, and the last one's when the content
    // rests at its bottom (the text's line with the 8-point inset below it at the view's foot).
    double topBand() const { return kFrame.minY() + 8; }
    double bottomBand() const { return kFrame.maxY() - 8 - lineHeight; }
};

TEST_F(UIKitTextViewScrollTest, TextTypedOrPastedPastTheBottomShowsTheNewestLineAndItsCaret) {
    auto& pasteboard = UIPasteboard::generalPasteboard();
    struct Case {
        const char* what;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"typed", [&] { ASSERT_TRUE(driver.typeText(view, lines(kLines))); }},
        {"pasted",
         [&] {
             ASSERT_TRUE(driver.typeText(view, ""));
             pasteboard.setString(lines(kLines));
             ASSERT_TRUE(view->paste());
             pasteboard.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setText("");
        c.enter();
        const auto shot = drawn();
        const Bar bar = caret(*shot);
        ASSERT_GE(bar.x, 0) << "no caret in the view";
        // The least scroll: the newest line just above the inset at the view's foot, its caret
        // after its text.
        EXPECT_NEAR(bar.top, bottomBand(), 1.5);
        EXPECT_NEAR(bar.bottom, bottomBand() + lineHeight, 1.5);
        EXPECT_EQ(shownLine(*shot, bottomBand()), kLines - 1);
        const int ink = inkRight(
            *shot, Rect(kFrame.minX(), bottomBand(), kFrame.size.width, lineHeight), bar.x);
        EXPECT_GE(bar.x - ink, -1);
        EXPECT_LE(bar.x - ink, 4);
        EXPECT_EQ(shownLine(*shot, bottomBand() - lineHeight), kLines - 2);
        // The first line is above the view.
        EXPECT_NE(shownLine(*shot, topBand()), 0);
        view->resignFirstResponder();
    }
}

TEST_F(UIKitTextViewScrollTest, AFingerScrollsTheTypedTextBackToItsTopAndDownToItsEnd) {
    ASSERT_TRUE(driver.typeText(view, lines(kLines)));
    ASSERT_EQ(shownLine(*drawn(), bottomBand()), kLines - 1);
    // Pulled down as far as it goes: the first line at the top, where it was before any typing.
    driver.pan(view, Point{0, 400});
    driver.settle();
    auto shot = drawn();
    EXPECT_EQ(shownLine(*shot, topBand()), 0);
    EXPECT_EQ(shownLine(*shot, topBand() + lineHeight), 1);
    EXPECT_LT(caret(*shot).x, 0);  // the caret's line is below the view now
    // Pushed up as far as it goes: the content ends with the last line.
    driver.pan(view, Point{0, -400});
    driver.settle();
    shot = drawn();
    EXPECT_EQ(shownLine(*shot, bottomBand()), kLines - 1);
    EXPECT_NE(shownLine(*shot, topBand()), 0);
}

// Deleting back up from the end of a long text: the content comes down with the shrinking text,
// the newest line staying at the view's foot, until the text fits; then the caret climbs.
TEST_F(UIKitTextViewScrollTest, DeletingBackFromTheEndKeepsTheViewFilledWithTheText) {
    ASSERT_TRUE(driver.typeText(view, lines(kLines)));
    int stayed = 0, climbed = 0;
    for (int k = kLines - 1; k > 0; --k) {
        SCOPED_TRACE(k);
        // The line's text, then the line break before it.
        for (int i = 0; i <= k; ++i) ASSERT_TRUE(view->deleteBackward());
        ASSERT_TRUE(view->deleteBackward());
        const auto shot = drawn();
        const Bar bar = caret(*shot);
        ASSERT_GE(bar.x, 0) << "no caret in the view";
        // Lines 0 to k - 1 are left, the caret on the last of them.
        if (8 + k * lineHeight + 8 > kFrame.size.height) {
            EXPECT_NEAR(bar.top, bottomBand(), 1.5);
            ++stayed;
        } else {
            EXPECT_NEAR(bar.top, topBand() + (k - 1) * lineHeight, 1.5);
            EXPECT_EQ(shownLine(*shot, topBand()), 0);
            ++climbed;
        }
        EXPECT_EQ(shownLine(*shot, bar.top), k - 1);
    }
    EXPECT_GE(stayed, 3);
    EXPECT_GE(climbed, 3);
}

// Deleting back up inside a long text, with text below: the caret climbs the still view until
// its line would leave it at the top, and from there the content comes down with it.
TEST_F(UIKitTextViewScrollTest,
       DeletingBackUpInsideTheTextScrollsOnlyWhenTheCaretWouldLeaveTheView) {
    ASSERT_TRUE(driver.typeText(view, lines(kLines)));
    // Scrolled to the top, then the caret put after line 8: the content comes up just enough
    // to show it at the view's foot.
    driver.pan(view, Point{0, 600});
    driver.settle();
    ASSERT_EQ(shownLine(*drawn(), topBand()), 0);
    constexpr int kFrom = 8;
    std::size_t end = 0;
    for (int i = 0; i <= kFrom; ++i) end += lineText(i).size() + (i ? 1 : 0);
    view->setSelectedRange(NSRange{end, 0});
    auto shot = drawn();
    Bar bar = caret(*shot);
    ASSERT_NEAR(bar.top, bottomBand(), 1.5);
    ASSERT_EQ(shownLine(*shot, bar.top), kFrom);
    int still = 0, scrolled = 0;
    for (int k = kFrom; k > 0; --k) {
        SCOPED_TRACE(k);
        for (int i = 0; i <= k; ++i) ASSERT_TRUE(view->deleteBackward());
        ASSERT_TRUE(view->deleteBackward());
        shot = drawn();
        const Bar now = caret(*shot);
        ASSERT_GE(now.x, 0) << "no caret in the view";
        if (bar.top - lineHeight >= topBand() - 1) {
            // Still room above: the content stays, the caret goes up one line.
            EXPECT_NEAR(now.top, bar.top - lineHeight, 1.5);
            ++still;
        } else {
            // It would leave the view: the least scroll puts its line at the top inset.
            EXPECT_NEAR(now.top, topBand(), 1.5);
            ++scrolled;
        }
        // The caret after line k - 1, the text that was below it right under it.
        EXPECT_EQ(shownLine(*shot, now.top), k - 1);
        EXPECT_EQ(shownLine(*shot, now.top + lineHeight), kFrom + 1);
        bar = now;
    }
    EXPECT_GE(still, 3);
    EXPECT_GE(scrolled, 3);
}

TEST_F(UIKitTextViewScrollTest, MovingTheSelectionUpScrollsToItsLine) {
    struct Case {
        const char* what;
        int line;            // the selection's line
        std::size_t length;  // what it selects
    };
    const Case cases[] = {
        {"to the start", 0, 0},
        {"a range at the start", 0, 1},
        {"to the fourth line", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setText("");
        ASSERT_TRUE(driver.typeText(view, lines(kLines)));
        ASSERT_EQ(shownLine(*drawn(), bottomBand()), kLines - 1);
        std::size_t start = 0;
        for (int i = 0; i < c.line; ++i) start += lineText(i).size() + 1;
        view->setSelectedRange(NSRange{start, c.length});
        const auto shot = drawn();
        // The selection's line at the top inset, the lines below it under it.
        EXPECT_EQ(shownLine(*shot, topBand()), c.line);
        EXPECT_EQ(shownLine(*shot, topBand() + lineHeight), c.line + 1);
        const Bar bar = caret(*shot);
        if (c.length == 0) {
            ASSERT_GE(bar.x, 0);
            EXPECT_NEAR(bar.top, topBand(), 1.5);
            EXPECT_NEAR(bar.x, kFrame.minX() + 8, 2.5);
        } else {
            EXPECT_LT(bar.x, 0);
        }
        view->resignFirstResponder();
    }
}

}  // namespace
