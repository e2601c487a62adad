// Emoji as members send them from their phones: a family of joined members, a flag, a face.
// Read from what is drawn with the real fonts: each is drawn in colour (never a box of its
// hexadecimal code, never a black outline) in every kind of view that shows text, and as one
// emoji, not its members side by side. The delete key takes a whole one away, and a long text
// cut into blocks, or cut to the part a field shows, is never cut inside one.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/graphics/WrappedText.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/FieldLine.h"
#include "testing/PicturePixels.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Font;
using platform::graphics::ImagePtr;
using platform::graphics::Rgba8;

namespace emoji_views {

const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
const std::string kChina = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";                  // 🇨🇳
const std::string kGrin = "\xF0\x9F\x98\x80";                                   // 😀

// The views draw their text in pure blue, a colour none of these emoji has: a box of
// hexadecimal digits or a black and white outline face would take it.
const UIColor kTextColour(0, 0, 1, 1);
bool textColoured(Rgba8 p) { return p.b > p.r + 60 && p.b > p.g + 60; }
bool inked(Rgba8 p) { return p.r < 235 || p.g < 235 || p.b < 235; }

struct Ink {
    int pixels = 0;
    int textColoured = 0;
    double left = 1e9, right = -1e9;  // points
};

// What is drawn within a rectangle of the screen (points), read at every pixel.
Ink inkIn(const ImagePtr& shot, const Rect& r) {
    Ink ink;
    const double s = shot->scale();
    for (int y = static_cast<int>(r.minY() * s); y < static_cast<int>(r.maxY() * s); ++y)
        for (int x = static_cast<int>(r.minX() * s); x < static_cast<int>(r.maxX() * s); ++x) {
            const Rgba8 p = shot->pixel(x, y);
            if (!inked(p)) continue;
            ++ink.pixels;
            ink.textColoured += textColoured(p);
            ink.left = std::min(ink.left, x / s);
            ink.right = std::max(ink.right, (x + 1) / s);
        }
    return ink;
}

class UIKitEmojiTest : public UIKitTest {
  protected:
    UIKitEmojiTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    ImagePtr drawn(double scale) {
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(scale);
        EXPECT_TRUE(shot);
        return shot;
    }
    // Taps the key of the drawn keyboard that carries the label.
    void tapKey(const std::string& label) {
        for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame())) {
            if (k.label == label) {
                driver.tapAt(k.rect.center());
                return;
            }
        }
        ADD_FAILURE() << "no key " << label;
    }

    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitEmojiTest, EmojiAreDrawnInColourAsOneEmojiInLabelsFieldsAndTextViews) {
    struct Kind {
        const char* what;
        std::shared_ptr<UIView> (*make)(const std::string& text, const Rect& frame);
    };
    const Kind kinds[] = {
        {"label",
         [](const std::string& text, const Rect& frame) -> std::shared_ptr<UIView> {
             auto l = UILabel::create(frame);
             l->setFont(Font::systemFont(17));
             l->setTextColor(kTextColour);
             l->setText(text);
             return l;
         }},
        {"field",
         [](const std::string& text, const Rect& frame) -> std::shared_ptr<UIView> {
             auto f = UITextField::create(frame);
             f->setFont(Font::systemFont(17));
             f->setTextColor(kTextColour);
             f->setText(text);
             return f;
         }},
        {"text view",
         [](const std::string& text, const Rect& frame) -> std::shared_ptr<UIView> {
             auto v = std::make_shared<UITextView>(frame);
             v->setFont(Font::systemFont(17));
             v->setTextColor(kTextColour);
             v->setText(text);
             return v;
         }},
    };
    const std::string emoji[] = {kFamily, kChina, kGrin};
    struct Placed {
        std::string what;
        std::shared_ptr<UIView> view;
    };
    std::vector<Placed> placed;
    double y = 40;  // below the status bar
    for (const Kind& kind : kinds) {
        double x = 10;
        for (const std::string& e : emoji) {
            auto v = kind.make(e, Rect(x, y, 90, 40));
            window->addSubview(v);
            placed.push_back({std::string(kind.what) + " " + e, v});
            x += 100;
        }
        y += 60;
    }
    const ImagePtr shot = drawn(2);
    const double size = 17;
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.what);
        const Ink ink = inkIn(shot, p.view->frame());
        ASSERT_GT(ink.pixels, 0);
        // In its own colours, not the text's.
        EXPECT_LT(ink.textColoured, ink.pixels / 20) << ink.textColoured << " of " << ink.pixels;
        // One emoji wide: a family drawn as its three members would be three times as wide.
        EXPECT_GT(ink.right - ink.left, 0.8 * size);
        EXPECT_LT(ink.right - ink.left, 1.6 * size);
    }
}

TEST_F(UIKitEmojiTest, TheDeleteKeyTakesAWholeEmojiOrAccentedLetterAway) {
    struct Case {
        const char* what;
        std::string typed;
        std::string left;
    };
    const std::string thumbMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍🏽
    const std::string keycap = "1\xEF\xB8\x8F\xE2\x83\xA3";            // 1️⃣
    const Case cases[] = {
        {"a family of joined members", "好" + kFamily, "好"},
        {"the second of two flags", kChina + kChina, kChina},
        {"a face after a family", kFamily + kGrin, kFamily},
        {"a skin tone with its hand", "ok" + thumbMedium, "ok"},
        {"a keycap", "a" + keycap, "a"},
        {"an accented letter", "caf" + std::string("e\xCC\x81"), "caf"},
        {"a Chinese character", "你好", "你"},
    };
    auto field = UITextField::create(Rect(10, 20, 300, 30));
    auto view = std::make_shared<UITextView>(Rect(10, 60, 300, 100));
    window->addSubview(field);
    window->addSubview(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText("");
        ASSERT_TRUE(driver.typeText(field, c.typed));
        ASSERT_EQ(field->text(), c.typed);
        tapKey("⌫");
        EXPECT_EQ(field->text(), c.left) << "field";

        view->setText("");
        ASSERT_TRUE(driver.typeText(view, c.typed));
        ASSERT_EQ(view->text(), c.typed);
        tapKey("⌫");
        EXPECT_EQ(view->text(), c.left) << "text view";
    }
}

TEST_F(UIKitEmojiTest, ALongTextIsNeverCutInsideAnEmoji) {
    // A paragraph of families and flags with no space and no Chinese character, so that its
    // blocks can be cut nowhere but between emoji; long enough for many blocks.
    std::string text;
    std::vector<std::size_t> starts;  // where each emoji starts
    while (text.size() < 40 * 1024) {
        for (const std::string* e : {&kFamily, &kFamily, &kChina}) {
            starts.push_back(text.size());
            text += *e;
        }
    }
    auto isStart = [&](std::size_t i) {
        return i == text.size() || std::binary_search(starts.begin(), starts.end(), i);
    };
    const Font font = Font::systemFont(17);

    // A text view's blocks: every line starts at an emoji (a block's first line starts at its
    // cut).
    platform::graphics::WrappedText wrapped;
    wrapped.set(text, font, 288, TextAlignment::Left);
    wrapped.layOut(0, 1e9, 0);
    ASSERT_TRUE(wrapped.isLaidOut());
    const double lines = wrapped.height() / wrapped.lineHeight();
    ASSERT_GT(lines, 100);
    for (int line = 0; line < static_cast<int>(lines); ++line) {
        const std::size_t first = wrapped.indexAt({0, (line + 0.5) * wrapped.lineHeight()});
        ASSERT_TRUE(isStart(first)) << "line " << line << " starts at byte " << first;
    }

    // A field shows a part of it: from the start, and while editing from the end.
    auto field = UITextField::create(Rect(10, 20, 300, 30));
    field->setFont(font);
    window->addSubview(field);
    field->setText(text);
    detail::FieldLine shown = detail::fieldLine(*field);
    ASSERT_FALSE(shown.whole);
    EXPECT_TRUE(isStart(shown.from + shown.shown.size())) << shown.shown.size();
    ASSERT_TRUE(field->becomeFirstResponder());
    shown = detail::fieldLine(*field);
    ASSERT_FALSE(shown.whole);
    EXPECT_TRUE(isStart(shown.from)) << shown.from;
    EXPECT_EQ(shown.from + shown.shown.size(), text.size());
}

}  // namespace emoji_views
