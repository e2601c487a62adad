// The text inputs' edit menu as a member meets it: a held finger on a text field or text view
// brings up the menu drawn over the input, a double tap selects the word under the finger and
// brings up the menu over it, its items in the device's language and only those that can act;
// a tap on an item acts on the text and the pasteboard, and a touch elsewhere closes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIDesktopKeys.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/TextEditMenu.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::ImagePtr;

namespace {

class UIKitEditMenuTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        field = std::make_shared<UITextField>(Rect(20, 200, 280, 31));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setFont(UIFont::systemFont(17));
        window->addSubview(field);
    }
    void TearDown() override {
        field.reset();
        window.reset();
        UIKitTest::TearDown();
    }

    UIMenuController& menu() { return UIMenuController::sharedMenuController(); }
    UIPasteboard& pasteboard() { return UIPasteboard::generalPasteboard(); }

    // The titles of the menu as shown, left to right.
    std::vector<std::string> shownTitles() {
        std::vector<std::string> titles;
        if (!menu().isMenuVisible()) return titles;
        for (const auto& item : menu().menuItems())
            if (!menu().itemFrame(item.title).isEmpty()) titles.push_back(item.title);
        return titles;
    }
    bool tapItem(const std::string& title) {
        const Rect r = menu().itemFrame(title);
        if (r.isEmpty()) return false;
        driver.tapAt(r.center());
        return true;
    }
    ImagePtr drawn() {
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(shot);
        return shot;
    }
    // Pixels of a rectangle of the screen that are dark, and that are light.
    static int count(const Image& shot, const Rect& r, bool light) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                auto p = shot.pixel(x, y);
                const int level = (p.r + p.g + p.b) / 3;
                n += light ? level > 200 : level < 60;
            }
        return n;
    }
    // Whether the menu is drawn where it stands: a dark bar with light titles in each item,
    // and its arrow between the bar and the target.
    void expectMenuDrawn(const Image& shot) {
        const Rect bar = menu().menuFrame();
        ASSERT_FALSE(bar.isEmpty());
        for (const auto& title : shownTitles()) {
            SCOPED_TRACE(title);
            const Rect item = menu().itemFrame(title);
            const double area = item.size.width * item.size.height;
            EXPECT_GT(count(shot, item, false), area * 0.6);
            EXPECT_GT(count(shot, item, true), 15);
        }
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextField> field;
    ::testing::UiDriver driver;
};

TEST_F(UIKitEditMenuTest, AHeldFingerOnAFieldShowsTheMenuOverItAndItsItemsAct) {
    field->setText("hello world");
    pasteboard().setString("剪贴板");
    const Rect above(20, 150, 280, 45);
    auto before = drawn();
    ASSERT_EQ(count(*before, above, false), 0);

    // Held still: the menu of the insertion point, drawn above the field, its arrow down.
    driver.longPress(field, 0.6);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"选择", "全选", "粘贴"}));
    const Rect bar = menu().menuFrame();
    EXPECT_LT(bar.maxY(), 200);
    EXPECT_GT(bar.maxY() + UIMenuController::kArrowHeight, 200);  // the arrow reaches the text
    auto shown = drawn();
    testing::ScreenShots::captureIfRequested("EditMenu_Field");
    expectMenuDrawn(*shown);
    EXPECT_GT(count(*shown, Rect(bar.minX(), bar.maxY(), bar.size.width, 8), false), 20);

    // Select: the last word is selected and highlighted; the menu now offers cut and copy.
    ASSERT_TRUE(tapItem("选择"));
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"剪切", "拷贝", "粘贴"}));
    auto selected = drawn();
    expectMenuDrawn(*selected);
    auto tinted = [](const Image& shot, double x) {
        auto p = shot.pixel(static_cast<int>(x), 215);
        return p.b > p.r + 30;
    };
    const Rect word = menu().targetRect();
    EXPECT_TRUE(tinted(*selected, 20 + word.midX()));
    EXPECT_FALSE(tinted(*selected, 20 + word.minX() - 20));  // "hello " stays plain

    // Cut: the word goes to the pasteboard and out of the field; the menu closes.
    ASSERT_TRUE(tapItem("剪切"));
    EXPECT_EQ(field->text(), "hello ");
    EXPECT_EQ(pasteboard().string(), "world");
    EXPECT_FALSE(menu().isMenuVisible());
    EXPECT_EQ(count(*drawn(), above, false), 0);

    // Paste it back at the end.
    driver.longPress(field, 0.6);
    ASSERT_TRUE(tapItem("粘贴"));
    EXPECT_EQ(field->text(), "hello world");

    // Select all and copy: the whole text is on the pasteboard; the text stays.
    driver.longPress(field, 0.6);
    ASSERT_TRUE(tapItem("全选"));
    auto all = drawn();
    EXPECT_TRUE(tinted(*all, 20 + menu().targetRect().minX() + 3));
    ASSERT_TRUE(tapItem("拷贝"));
    EXPECT_EQ(pasteboard().string(), "hello world");
    EXPECT_EQ(field->text(), "hello world");

    // Pasting over a selection replaces it.
    pasteboard().setString("there");
    driver.longPress(field, 0.6);
    ASSERT_TRUE(tapItem("选择"));
    ASSERT_TRUE(tapItem("粘贴"));
    EXPECT_EQ(field->text(), "hello there");
}

TEST_F(UIKitEditMenuTest, TheItemsAreThoseThatCanActInTheDevicesLanguage) {
    struct Case {
        const char* name;
        const char* language;
        std::string text;
        bool secure;
        std::string pasteboard;
        std::vector<std::string> titles;
    } cases[] = {
        {"empty, nothing to paste", "zh-Hans", "", false, "", {}},
        {"empty, text to paste", "zh-Hans", "", false, "x", {"粘贴"}},
        {"text, nothing to paste", "zh-Hans", "abc", false, "", {"选择", "全选"}},
        {"a password never goes to the pasteboard", "zh-Hans", "secret", true, "x", {"粘贴"}},
        {"English", "en", "abc", false, "x", {"Select", "Select All", "Paste"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Device::setProfile(platform::Value::dictionary(
            {{"screenWidth", 320},
             {"screenHeight", 480},
             {"preferredLanguages", platform::Value::array({c.language})}}));
        field->setText(c.text);
        field->setSecureTextEntry(c.secure);
        if (c.pasteboard.empty()) {
            pasteboard().clear();
        } else {
            pasteboard().setString(c.pasteboard);
        }
        driver.longPress(field, 0.6);
        EXPECT_EQ(shownTitles(), c.titles);
        auto shot = drawn();
        if (c.titles.empty()) {
            EXPECT_EQ(count(*shot, Rect(0, 100, 320, 99), false), 0);
        } else {
            expectMenuDrawn(*shot);
        }
        // A touch elsewhere closes it.
        driver.tapAt(Point{160, 400});
        EXPECT_FALSE(menu().isMenuVisible());
        EXPECT_EQ(count(*drawn(), Rect(0, 100, 320, 99), false), 0);
    }
}

TEST_F(UIKitEditMenuTest, AShortTapOrAWanderingFingerBringsNoMenu) {
    field->setText("abc");
    pasteboard().setString("x");
    driver.tap(field);
    EXPECT_FALSE(menu().isMenuVisible());
    window->touchesBeganAt({Point{100, 215}}, 1);
    window->touchesMovedTo({Point{140, 215}});
    platform::RunLoop::main().advance(0.6);
    window->touchesEndedAt({});
    EXPECT_FALSE(menu().isMenuVisible());
}

TEST_F(UIKitEditMenuTest, AHeldFingerOnATextViewShowsItsMenuAndCutTakesTheText) {
    // Above where the keyboard comes up.
    auto view = std::make_shared<UITextView>(Rect(20, 100, 280, 100));
    window->addSubview(view);
    view->setText("第一行\n第二行");
    pasteboard().clear();
    driver.longPress(view, 0.6);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"选择", "全选"}));
    expectMenuDrawn(*drawn());
    ASSERT_TRUE(tapItem("全选"));
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"剪切", "拷贝"}));
    ASSERT_TRUE(tapItem("剪切"));
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(pasteboard().string(), "第一行\n第二行");
    // Pasted back where the text was.
    driver.longPress(view, 0.6);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"粘贴"}));
    ASSERT_TRUE(tapItem("粘贴"));
    EXPECT_EQ(view->text(), "第一行\n第二行");
}

TEST_F(UIKitEditMenuTest, NearTheTopTheMenuStandsBelowItsTarget) {
    field->setFrame(Rect(20, 22, 280, 31));
    field->setText("abc");
    driver.longPress(field, 0.6);
    const Rect bar = menu().menuFrame();
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_GE(bar.minY(), 22 + UIMenuController::kArrowHeight);
    auto shot = drawn();
    expectMenuDrawn(*shot);
    // The arrow points up from the bar to the field.
    EXPECT_GT(count(*shot, Rect(bar.minX(), bar.minY() - 6, bar.size.width, 6), false), 20);
}

TEST_F(UIKitEditMenuTest, ATextViewsSelectionIsDrawnInItsTintOnEveryLineItReaches) {
    struct Case {
        const char* name;
        std::optional<UIColor> tint;  // the window's
        platform::graphics::Rgba8 highlight;  // the selection over white
    } cases[] = {
        {"no tint: the system's blue", std::nullopt, {204, 229, 255, 255}},
        {"the window's red", UIColor(1, 0, 0), {255, 204, 204, 255}},
    };
    auto view = std::make_shared<UITextView>(Rect(20, 100, 280, 100));
    view->setFont(UIFont::systemFont(17));
    window->addSubview(view);
    const double lh = platform::graphics::TextMeasurer::pango()->lineHeight(view->font());
    const Rect first(28, 108, 264, lh), second(28, 108 + lh, 264, lh);
    // Pixels of a rectangle of the screen that show the highlight.
    auto highlighted = [](const Image& shot, const Rect& r, platform::graphics::Rgba8 colour) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                auto p = shot.pixel(x, y);
                n += std::abs(p.r - colour.r) <= 6 && std::abs(p.g - colour.g) <= 6 &&
                     std::abs(p.b - colour.b) <= 6;
            }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setTintColor(c.tint);
        view->setText("第一行文字\n第二行文字");
        driver.longPress(view, 0.6);
        auto plain = drawn();
        EXPECT_EQ(highlighted(*plain, first, c.highlight), 0);
        EXPECT_EQ(highlighted(*plain, second, c.highlight), 0);

        // Select all: both lines are highlighted.
        ASSERT_TRUE(tapItem("全选"));
        auto all = drawn();
        testing::ScreenShots::captureIfRequested("EditMenu_TextViewSelection");
        EXPECT_GT(highlighted(*all, first, c.highlight), 150);
        EXPECT_GT(highlighted(*all, second, c.highlight), 150);
        EXPECT_EQ(highlighted(*all, Rect(20, 108 + 2 * lh + 4, 280, 20), c.highlight), 0);

        // A touch elsewhere ends it; the view takes the keyboard no more.
        view->resignFirstResponder();
        driver.tapAt(Point{160, 30});
        auto after = drawn();
        EXPECT_EQ(highlighted(*after, first, c.highlight), 0);
    }
}

// Hears every change the input asks for, and may refuse them.
class ChangeRecorder : public UITextFieldDelegate, public UITextViewDelegate {
  public:
    bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange range,
                                                const std::string& text) override {
        asked.push_back({range, text});
        return allow;
    }
    bool textViewShouldChangeTextInRange(UITextView&, NSRange range,
                                         const std::string& text) override {
        asked.push_back({range, text});
        return allow;
    }
    struct Change {
        NSRange range;
        std::string text;
        friend bool operator==(const Change&, const Change&) = default;
    };
    std::vector<Change> asked;
    bool allow = true;
};

TEST_F(UIKitEditMenuTest, TypingPastingOrDeletingOverASelectionReplacesIt) {
    using Change = ChangeRecorder::Change;
    auto view = std::make_shared<UITextView>(Rect(20, 60, 280, 100));
    view->setFont(UIFont::systemFont(17));
    window->addSubview(view);
    auto recorder = std::make_shared<ChangeRecorder>();
    field->setDelegate(recorder);
    view->setDelegate(recorder);
    enum class Act { Type, Paste, Delete };
    struct Case {
        const char* name;
        bool inView;
        std::string text;
        const char* select;  // the menu item that selects
        Act act;
        bool allow;
        std::string result;
        Change asked;
    } cases[] = {
        {"type over all", false, "hello world", "全选", Act::Type, true, "你", {{0, 11}, "你"}},
        {"type over a word", false, "hello world", "选择", Act::Type, true, "hello x",
         {{6, 5}, "x"}},
        {"paste over all", false, "hello world", "全选", Act::Paste, true, "粘贴的",
         {{0, 11}, "粘贴的"}},
        {"delete a word", false, "hello world", "选择", Act::Delete, true, "hello ",
         {{6, 5}, ""}},
        {"the delegate refuses", false, "hello world", "全选", Act::Type, false, "hello world",
         {{0, 11}, "你"}},
        {"type over a text view's all", true, "第一行\n第二行", "全选", Act::Type, true, "你",
         {{0, 7}, "你"}},
        {"delete a text view's all", true, "第一行\n第二行", "全选", Act::Delete, true, "",
         {{0, 7}, ""}},
    };
    auto tintedIn = [](const Image& shot, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                auto p = shot.pixel(x, y);
                n += p.b > p.r + 30 && p.r > 150;  // the light blue of a selection
            }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->allow = true;
        field->setText(c.inView ? "" : c.text);
        view->setText(c.inView ? c.text : "");
        pasteboard().setString("粘贴的");
        std::shared_ptr<UIView> input = c.inView ? std::shared_ptr<UIView>(view) : field;
        const Rect area = input->convertRectToView(input->bounds(), nullptr);
        driver.longPress(input, 0.6);
        ASSERT_TRUE(tapItem(c.select));
        EXPECT_GT(tintedIn(*drawn(), area), 50);  // the selection shows

        recorder->asked.clear();
        recorder->allow = c.allow;
        switch (c.act) {
            case Act::Type:
                if (c.inView) {
                    ASSERT_TRUE(driver.typeText(view, c.asked.text));
                } else {
                    ASSERT_TRUE(driver.typeText(field, c.asked.text));
                }
                break;
            case Act::Paste:
                ASSERT_TRUE(tapItem("粘贴"));
                break;
            case Act::Delete:
                if (c.inView) {
                    view->deleteBackward();
                } else {
                    field->deleteBackward();
                }
                break;
        }
        EXPECT_EQ(c.inView ? view->text() : field->text(), c.result);
        EXPECT_EQ(recorder->asked, std::vector<Change>{c.asked});
        auto after = drawn();
        if (c.allow) {
            EXPECT_EQ(tintedIn(*after, area), 0);  // replaced: no selection left
            // What is drawn is the new text: as the input draws it set to that text.
            auto shown = UIViewRenderer::renderToImage(*input, 1);
            if (c.inView) {
                view->setText(c.result);
            } else {
                field->setText(c.result);
            }
            auto expected = UIViewRenderer::renderToImage(*input, 1);
            ASSERT_TRUE(shown && expected);
            int differing = 0;
            for (int y = 0; y < shown->pixelHeight(); ++y)
                for (int x = 0; x < shown->pixelWidth(); ++x) {
                    auto p = shown->pixel(x, y), q = expected->pixel(x, y);
                    differing += p.r != q.r || p.g != q.g || p.b != q.b;
                }
            EXPECT_EQ(differing, 0);
        }
        driver.tapAt(Point{160, 250});
        input->resignFirstResponder();
    }
}

// A double tap on a word selects that word, as the phone does: the word under the finger (a
// Chinese word by dictionary, not one character nor the whole run), in a text field or on any
// line of a text view. It is highlighted where it is drawn and nowhere else, the menu over it
// offers cut and copy, and copy puts the word on the pasteboard. A password shows no words:
// the double tap brings the insertion point's menu and selects nothing.
TEST_F(UIKitEditMenuTest, ADoubleTapOnAWordSelectsIt) {
    auto view = std::make_shared<UITextView>(Rect(20, 60, 280, 100));
    view->setFont(UIFont::systemFont(17));
    window->addSubview(view);
    auto measurer = platform::graphics::TextMeasurer::pango();
    const double lh = measurer->lineHeight(view->font());
    struct Case {
        const char* name;
        bool inView;
        std::string text;
        int line;            // of the word, in the text view
        std::string before;  // the word's line up to the word
        std::string word;
        NSRange range;
    } cases[] = {
        {"the last word of a field", false, "hello world", 0, "hello ", "world", {6, 5}},
        {"the first word of a field", false, "hello world", 0, "", "hello", {0, 5}},
        {"a Chinese word at the end", false, "我们今天去北京", 0, "我们今天去", "北京", {5, 2}},
        {"a Chinese word in the middle", false, "我们今天去北京", 0, "我们", "今天", {2, 2}},
        {"a word on a text view's second line", true, "first line\nsecond words", 1, "second ",
         "words", {18, 5}},
        {"a Chinese word on a text view", true, "第一行\n我们今天去北京", 1, "我们今天去", "北京",
         {9, 2}},
    };
    auto tinted = [](const Image& shot, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                auto p = shot.pixel(x, y);
                n += p.b > p.r + 30 && p.r > 150;  // the light blue of a selection
            }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.inView ? "" : c.text);
        view->setText(c.inView ? c.text : "");
        pasteboard().setString("x");
        // Where the word is drawn: a field's text starts 7 points in from its rounded border, a
        // text view's 8 points in and down.
        const UIFont& font = c.inView ? view->font() : field->font();
        const double left = c.inView ? 28 : 27;
        const double top = c.inView ? 68 + c.line * lh : 215 - lh / 2;
        const double x0 = left + measurer->measureLine(c.before, font).width;
        const double x1 = x0 + measurer->measureLine(c.word, font).width;
        const Rect word(x0 + 1, top + 2, x1 - x0 - 2, lh - 4);
        const Point at{(x0 + x1) / 2, top + lh / 2};
        for (int n = 1; n <= 2; ++n) {
            window->touchesBeganAt({at}, n);
            window->touchesEndedAt({at});
        }
        const NSRange selected =
            c.inView ? view->selectedRange()
                     : platform::ui::detail::textFieldSelection(*field).value_or(NSRange{});
        EXPECT_EQ(selected.location, c.range.location);
        EXPECT_EQ(selected.length, c.range.length);
        EXPECT_EQ(shownTitles(), (std::vector<std::string>{"剪切", "拷贝", "粘贴"}));
        auto shot = drawn();
        expectMenuDrawn(*shot);
        EXPECT_GT(tinted(*shot, word), word.size.width * word.size.height * 0.3);
        // The rest of the word's line is plain.
        const Rect rest = c.before.empty() ? Rect(x1 + 3, top + 2, 40, lh - 4)
                                           : Rect(left, top + 2, x0 - left - 3, lh - 4);
        EXPECT_EQ(tinted(*shot, rest), 0);
        ASSERT_TRUE(tapItem("拷贝"));
        EXPECT_EQ(pasteboard().string(), c.word);
        driver.tapAt(Point{160, 250});
        field->resignFirstResponder();
        view->resignFirstResponder();
    }

    SCOPED_TRACE("a password");
    field->setSecureTextEntry(true);
    field->setText("secret");
    pasteboard().setString("x");
    for (int n = 1; n <= 2; ++n) {
        window->touchesBeganAt({Point{60, 215}}, n);
        window->touchesEndedAt({Point{60, 215}});
    }
    EXPECT_EQ(shownTitles(), std::vector<std::string>{"粘贴"});
    EXPECT_FALSE(platform::ui::detail::textFieldSelection(*field));
    EXPECT_EQ(tinted(*drawn(), Rect(20, 200, 280, 31)), 0);
}

// A desktop keyboard's edit keys in the input that has the keyboard, pressed through the path
// the desktop window takes: Ctrl+A selects all of it (highlighted as the menu's 全选 does),
// Ctrl+C copies the selection, Ctrl+X cuts it, Ctrl+V pastes; after Ctrl+A the delete key
// (Backspace) clears the whole text, and typing replaces it. Each only where the menu offers
// its item: a password is neither selected nor copied, nothing is copied without a selection.
// Without a text input that has the keyboard, no key is taken.
TEST_F(UIKitEditMenuTest, TheDesktopEditKeysDoWhatTheMenusItemsDo) {
    auto view = std::make_shared<UITextView>(Rect(20, 60, 280, 100));
    view->setFont(UIFont::systemFont(17));
    window->addSubview(view);
    auto tintedIn = [](const Image& shot, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                auto p = shot.pixel(x, y);
                n += p.b > p.r + 30 && p.r > 150;  // the light blue of a selection
            }
        return n;
    };
    struct Case {
        const char* name;
        bool inView;
        bool secure;
        std::string text;
        // In turn: a letter pressed with Ctrl, "\b" the delete key, anything else typed.
        std::vector<std::string> keys;
        std::string result;  // the input's text after them
        std::string pasted;  // the pasteboard's text after them
        bool selected;       // whether a selection shows at the end
    } cases[] = {
        {"select all, then delete", false, false, "会员群的通知 200KB", {"a", "\b"}, "",
         "先前的", false},
        {"select all, then type", false, false, "hello world", {"a", "你"}, "你", "先前的", false},
        {"select all shows the selection", false, false, "hello world", {"a"}, "hello world",
         "先前的", true},
        {"select all, copy", false, false, "hello 世界", {"a", "c"}, "hello 世界", "hello 世界",
         true},
        {"select all, cut", false, false, "hello 世界", {"a", "x"}, "", "hello 世界", false},
        {"cut, then paste back twice", false, false, "hello", {"a", "x", "v", "v"},
         "hellohello", "hello", false},
        {"select all, paste over it", false, false, "hello", {"a", "v"}, "先前的", "先前的",
         false},
        {"copy without a selection", false, false, "hello", {"c"}, "hello", "先前的", false},
        {"cut without a selection", false, false, "hello", {"x"}, "hello", "先前的", false},
        {"paste at the end", false, false, "hello ", {"v"}, "hello 先前的", "先前的", false},
        {"a password is not selected", false, true, "secret", {"a", "\b"}, "secre", "先前的",
         false},
        {"a password is not copied", false, true, "secret", {"a", "c"}, "secret", "先前的",
         false},
        {"a text view: select all, then delete", true, false, "第一行\n第二行", {"a", "\b"}, "",
         "先前的", false},
        {"a text view: select all, cut", true, false, "第一行\n第二行", {"a", "x"}, "",
         "第一行\n第二行", false},
        {"a text view: select all, copy", true, false, "第一行\n第二行", {"a", "c"},
         "第一行\n第二行", "第一行\n第二行", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setSecureTextEntry(c.secure);
        field->setText(c.inView ? "" : c.text);
        view->setText(c.inView ? c.text : "");
        pasteboard().setString("先前的");
        std::shared_ptr<UIView> input = c.inView ? std::shared_ptr<UIView>(view) : field;
        driver.tap(input);
        ASSERT_TRUE(input->isFirstResponder());
        if (c.inView) view->setSelectedRange(NSRange{utf16Length(c.text), 0});
        for (const std::string& key : c.keys) {
            if (key == "\b") {
                if (c.inView) {
                    view->deleteBackward();
                } else {
                    field->deleteBackward();
                }
            } else if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
                EXPECT_TRUE(UIDesktopKeys::pressWithControl(key[0])) << key;
            } else if (c.inView) {
                ASSERT_TRUE(driver.typeText(view, key));
            } else {
                ASSERT_TRUE(driver.typeText(field, key));
            }
        }
        EXPECT_EQ(c.inView ? view->text() : field->text(), c.result);
        EXPECT_EQ(pasteboard().string().value_or(""), c.pasted);
        const Rect area = input->convertRectToView(input->bounds(), nullptr);
        const int tinted = tintedIn(*drawn(), area);
        if (c.selected) {
            EXPECT_GT(tinted, 50);
        } else {
            EXPECT_EQ(tinted, 0);
        }
        EXPECT_FALSE(menu().isMenuVisible());
        input->resignFirstResponder();
        driver.tapAt(Point{160, 300});
    }
    field->setSecureTextEntry(false);

    // A menu left up goes with the key; other letters, and keys with no text input that has the
    // keyboard, are not taken.
    field->setText("hello world");
    driver.longPress(field, 0.6);
    ASSERT_TRUE(menu().isMenuVisible());
    EXPECT_TRUE(UIDesktopKeys::pressWithControl('A'));
    EXPECT_FALSE(menu().isMenuVisible());
    EXPECT_FALSE(UIDesktopKeys::pressWithControl('b'));
    EXPECT_FALSE(UIDesktopKeys::pressWithControl('l'));
    field->resignFirstResponder();
    pasteboard().setString("先前的");
    EXPECT_FALSE(UIDesktopKeys::pressWithControl('v'));
    EXPECT_FALSE(UIDesktopKeys::pressWithControl('a'));
    EXPECT_EQ(field->text(), "hello world");
}

}  // namespace
