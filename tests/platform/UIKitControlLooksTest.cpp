// What the platform draws for the settings an app makes on its controls, bars, tables and
// layers: each case is rendered and read back by its pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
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

// Takes a position in points. The pictures in this file are rendered at scale 1, so a point is
// also a pixel and the loops below that step by 1 read each pixel once. The image is dereferenced,
// so a caller must not pass a null one.
Rgba8 shotAt(const ImagePtr& image, double x, double y) {
    return ::testing::pixelAtPoint(*image, Point{x, y});
}

// Prints the channels as decimal numbers for failure messages; alpha is left out.
std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Gives each case a white window as large as the main screen. The cases share one pattern: add a
// view, put it in a state, render, read pixels, then take the view away again. The last step
// matters because most cases loop over several settings in the same window, and a view left behind
// would be drawn into the next round's picture.
class UIKitControlLooksTest : public UIKitTest {
  protected:
    UIKitControlLooksTest() : UIKitTest(false) {}
    void SetUp() override {
        // The base fixture is set up before the window is made, and TearDown drops the window
        // before the base fixture goes, so the window lives wholly inside the base's lifetime.
        UIKitTest::SetUp();
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Ends a touch that a case left down: a failed ASSERT between touchesBeganAt and
        // touchesEndedAt returns from the test body at once, and this still runs.
        window->touchesEndedAt({});
        window.reset();
        UIKitTest::TearDown();
    }
    // Renders the window and what is in it. The keyboard and status bar cases use
    // UIViewRenderer::renderScreen instead, which draws the whole screen. The check here is an
    // EXPECT because a fatal gtest assertion can't be used in a function that returns a value, so
    // a missing picture is reported and then still returned.
    ImagePtr draw() {
        auto image = UIViewRenderer::renderToImage(*window, 1);
        EXPECT_TRUE(image);
        return image;
    }
    // Held by the fixture so that TearDown can release touches on it and drop it before the base
    // fixture is torn down.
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
        // Gives the highlighted state an image and a background of its own, in green and cyan,
        // which the normal state's red and blue can't be mistaken for.
        bool ownPressedPicture;
    };
    // The last case leaves both adjustments on, so it shows that a state's own picture is drawn as
    // it is, without the darkening that a borrowed normal picture gets.
    const Case cases[] = {
        {"adjusting (the default)", true, true, false},
        {"not adjusting", false, false, false},
        {"with a picture of its own for the pressed state", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = std::make_shared<UIButton>(Rect(40, 40, 100, 60));
        // The background is a 4 by 4 picture of one colour, so however it is stretched to the
        // button, any point of it reads the same.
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
        // The button covers x 40 to 140 and y 40 to 100. Its centre is therefore (90, 70), in the
        // middle of the 20-point picture, while (45, 45) is near a corner, where only the
        // background is drawn.
        const Point picture{90, 70}, background{45, 45};

        auto idle = draw();
        EXPECT_TRUE(::testing::near(shotAt(idle, picture.x, picture.y), Rgba8{255, 0, 0, 255}, 3))
            << show(shotAt(idle, picture.x, picture.y));
        EXPECT_TRUE(
            ::testing::near(shotAt(idle, background.x, background.y), Rgba8{0, 0, 255, 255}, 3));

        // The press goes through the window, as a finger's would, so the button highlights itself
        // by its own touch handling. The ASSERT after it stops the case if the touch missed, since
        // the pressed colours would then mean nothing.
        window->touchesBeganAt({picture});
        ASSERT_TRUE(button->isHighlighted());
        auto pressed = draw();
        // Lifted only after the picture is taken, because the highlight lasts as long as the
        // touch, and before the button is disabled, so that the disabled picture is not also a
        // pressed one.
        window->touchesEndedAt({});
        Rgba8 p = shotAt(pressed, picture.x, picture.y),
              bg = shotAt(pressed, background.x, background.y);
        if (c.ownPressedPicture) {
            EXPECT_TRUE(::testing::near(p, Rgba8{0, 255, 0, 255}, 3)) << show(p);
            EXPECT_TRUE(::testing::near(bg, Rgba8{0, 255, 255, 255}, 3)) << show(bg);
        } else if (c.adjustsHighlighted) {
            // Darkening has to scale the colour down and not mix in another: red falls from 255 to
            // somewhere between 60 and 180 while green and blue stay near 0. The background's blue
            // is held to the same range.
            EXPECT_TRUE(p.r < 180 && p.r > 60 && p.g < 10 && p.b < 10) << show(p);
            EXPECT_TRUE(bg.b < 180 && bg.b > 60 && bg.r < 10) << show(bg);
        } else {
            EXPECT_TRUE(::testing::near(p, Rgba8{255, 0, 0, 255}, 3)) << show(p);
            EXPECT_TRUE(::testing::near(bg, Rgba8{0, 0, 255, 255}, 3)) << show(bg);
        }

        button->setEnabled(false);
        auto disabled = draw();
        p = shotAt(disabled, picture.x, picture.y);
        bg = shotAt(disabled, background.x, background.y);
        // The case with its own pressed pictures comes through here too. It sets none for the
        // disabled state, so the normal red and blue are used again and lightened: blue's red
        // channel goes from 0 to about 128, half of 255.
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
    // With no red or green in the window, any in the picture must come from the glow. The blue of
    // 0.5 reads as 128, which leaves room for white light to raise that channel as well.
    window->setBackgroundColor(UIColor(0, 0, 0.5));
    for (bool shows : {true, false}) {
        SCOPED_TRACE(shows ? "shows touches" : "does not show touches");
        auto button = std::make_shared<UIButton>(Rect(100, 100, 60, 44));
        button->setShowsTouchWhenHighlighted(shows);
        window->addSubview(button);
        // The button is 60 by 44 at (100, 100), so its middle is (130, 122). The second point is 8
        // left of and 6 above the middle, well inside a glow centred there.
        const Point middle{130, 122}, nearEdge{130 - 8, 122 - 6};

        // Nothing but the window's blue shows here before the press, so the pressed reading below
        // can be put down to the glow.
        auto idle = draw();
        EXPECT_TRUE(
            ::testing::near(shotAt(idle, nearEdge.x, nearEdge.y), Rgba8{0, 0, 128, 255}, 3));

        window->touchesBeganAt({middle});
        auto pressed = draw();
        window->touchesEndedAt({});
        Rgba8 p = shotAt(pressed, nearEdge.x, nearEdge.y);
        // Mixing white in at a share a gives red 255a and blue 128 + 127a. A share of a quarter
        // gives about 64 and 160, so the limits ask for roughly a quarter or more of white at this
        // point.
        if (shows) {
            EXPECT_TRUE(p.r > 60 && p.g > 60 && p.b > 160) << show(p);
        } else {
            EXPECT_TRUE(::testing::near(p, Rgba8{0, 0, 128, 255}, 3)) << show(p);
        }
        // The light is round: the button's corners stay dark.
        EXPECT_TRUE(::testing::near(shotAt(pressed, 101, 101), Rgba8{0, 0, 128, 255}, 3));
        button->removeFromSuperview();
    }
}

// --- Text fields ---

TEST_F(UIKitControlLooksTest, TheClearButtonShowsAsItsModeSaysAndATapOnItClearsTheField) {
    struct Case {
        // Each mode is checked twice on the same field: once as it is added and once while it is
        // being edited.
        UITextFieldViewMode mode;
        bool beforeEditing;
        bool whileEditing;
    };
    const Case cases[] = {
        {UITextFieldViewMode::Never, false, false},
        {UITextFieldViewMode::WhileEditing, false, true},
        {UITextFieldViewMode::UnlessEditing, true, false},
        {UITextFieldViewMode::Always, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The field spans x 20 to 220 and y 40 to 71. The points used below lie 15.5 in from its
        // right end: one at mid-height, y 55.5, for the tap, and one 6.5 above that for reading
        // the circle's colour.
        auto field = UITextField::create(Rect(20, 40, 200, 31));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setClearButtonMode(c.mode);
        field->setText("abc");
        window->addSubview(field);
        // The circle's upper part (the x is in its middle) and the field's text.
        const Point circle{204.5, 49}, clear{204.5, 55.5};
        // Accepts a neutral mid-grey with red from 141 to 214. The field's white is too light for
        // it and the text's black too dark, so it answers whether the circle is there.
        auto grey = [](Rgba8 p) { return p.r < 215 && p.r > 140 && p.r == p.b; };
        // Counts dark pixels from x 28 to 119, well left of the clear button. Blue has to be low
        // as well as red, so the caret's blue of 242 is not counted, and an emptied field that is
        // still being edited can come to exactly 0.
        auto inkInText = [](const ImagePtr& image) {
            int ink = 0;
            for (double y = 45; y < 66; y += 1)
                for (double x = 28; x < 120; x += 1)
                    if (shotAt(image, x, y).r < 100 && shotAt(image, x, y).b < 100) ++ink;
            return ink;
        };

        auto before = draw();
        EXPECT_EQ(grey(shotAt(before, circle.x, circle.y)), c.beforeEditing)
            << show(shotAt(before, circle.x, circle.y));
        // Editing is started by a tap on the field, the way a user would start it, and the same
        // spots are then read again in the editing picture.
        driver.tap(field);
        ASSERT_TRUE(field->isEditing());
        auto editing = draw();
        EXPECT_EQ(grey(shotAt(editing, circle.x, circle.y)), c.whileEditing)
            << show(shotAt(editing, circle.x, circle.y));
        EXPECT_GT(inkInText(editing), 10);

        // The tap is made in each mode, also where no button is shown while editing. There it
        // lands on the bare field and must leave the text alone.
        driver.tapAt(clear);
        auto after = draw();
        // What counts is the mode during editing: UnlessEditing showed its button before the first
        // tap, but by now the button is gone and the text stays "abc".
        if (c.whileEditing) {
            EXPECT_EQ(field->text(), "");
            EXPECT_EQ(inkInText(after), 0);
            // An emptied field has nothing to clear, so the circle goes away, even in the Always
            // mode and although editing goes on.
            EXPECT_FALSE(grey(shotAt(after, circle.x, circle.y)));
        } else {
            EXPECT_EQ(field->text(), "abc");
            EXPECT_GT(inkInText(after), 10);
        }
        // Ends the editing before the field leaves the window, so that the next round's first
        // picture is of a field that is not being edited.
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

TEST_F(UIKitControlLooksTest, AnEditedFieldsTextAndCaretEndLeftOfItsClearButton) {
    // Fields as screens make them: bare with a blank view on the left (a login form's), bare
    // and secure (a password's), with a rounded border, and a search bar's field on its picture.
    struct Case {
        const char* what;
        // Makes the field for one round. It may come back already inside another view, as the
        // search bar's does; the loop adds only a field without a superview to the window.
        std::function<std::shared_ptr<UITextField>()> make;
    };
    // A field without a border has no inset of its own to rely on here; the blank 8-point view on
    // its left is what sets its text in.
    auto bare = [](bool secure) {
        auto field = UITextField::create(Rect(20, 40, 200, 31));
        field->setBorderStyle(UITextBorderStyle::None);
        field->setSecureTextEntry(secure);
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        auto padding = UIView::create(Rect(0, 0, 8, 31));
        padding->setUserInteractionEnabled(false);
        field->setLeftView(padding);
        field->setLeftViewMode(UITextFieldViewMode::Always);
        return field;
    };
    // Holds the search bar outside the lambda that makes it, since that lambda returns just the
    // bar's field. It is set in the last case only, and the clean-up at the end of the loop goes
    // by whether it is.
    std::shared_ptr<UISearchBar> bar;
    const Case cases[] = {
        {"bare, a blank view on its left", [&] { return bare(false); }},
        {"bare and secure", [&] { return bare(true); }},
        {"rounded",
         [] {
             auto field = UITextField::create(Rect(20, 40, 200, 31));
             field->setBorderStyle(UITextBorderStyle::RoundedRect);
             field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
             return field;
         }},
        {"a search bar's field on its picture",
         [&] {
             bar = UISearchBar::create(Rect(14, 33, 240, 44));
             bar->setSearchFieldBackgroundImage(
                 graphics::Image::filled(UIColor::whiteColor(), 4, 4));
             window->addSubview(bar);
             // The bar places its field during layout, so layout is run before the field is handed
             // out to be tapped and measured.
             bar->layoutIfNeeded();
             return bar->textField();
         }},
    };
    // Needs all three channels below 110, which leaves out the caret: its blue is about 242. Text
    // and caret can therefore be followed separately in the same picture.
    auto ink = [](Rgba8 p) { return p.r < 110 && p.g < 110 && p.b < 110; };
    // The caret's untinted colour, with a wide tolerance of 40 for pixels where its edge is mixed
    // with the background.
    auto caret = [](Rgba8 p) { return ::testing::near(p, Rgba8{66, 107, 242, 255}, 40); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = c.make();
        // The search bar's field already sits in its bar; adding it to the window would pull it
        // out of there and lose the very arrangement under test.
        if (!field->superview()) window->addSubview(field);
        driver.tap(field);
        ASSERT_TRUE(field->isEditing());
        // Longer than the field: its end shows, where the caret is.
        driver.typeText(field, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        // The distances below are measured from the clear button's rectangle, so they only say
        // something if the button is really shown.
        ASSERT_TRUE(detail::textFieldShowsClearButton(*field));
        // A null target view converts to window coordinates, which are those of the rendered
        // picture. The search bar's field needs this, as its own frame is relative to a view
        // inside the window.
        const Rect f = field->convertRectToView(field->bounds(), nullptr);
        const Rect clear =
            field->convertRectToView(detail::textFieldClearButtonRect(*field, field->bounds()),
                                     nullptr);
        auto image = draw();
        // Starts left of any pixel, so if no ink or no caret is found at all, the value stays -1
        // and the lower limits below fail instead of passing unnoticed.
        double lastInk = -1, lastCaret = -1;
        // Half a point is added to read at pixel centres, away from the borders between two
        // pixels.
        for (double y = f.minY() + 0.5; y < f.maxY(); y += 1)
            for (double x = f.minX() + 0.5; x < f.maxX(); x += 1) {
                const Rgba8 p = shotAt(image, x, y);
                if (ink(p)) lastInk = std::max(lastInk, x);
                if (caret(p)) lastCaret = std::max(lastCaret, x);
            }
        // The text runs up to the button, the caret after it, and neither under it.
        EXPECT_LT(lastInk, clear.minX());
        // Staying left of the button would also be true of text cut off far too early. The lower
        // limits rule that out: the last ink must be within 16 points of the button, which leaves
        // room for the caret, and the caret itself within 8.
        EXPECT_GT(lastInk, clear.minX() - 16);
        EXPECT_LT(lastCaret, clear.minX());
        EXPECT_GT(lastCaret, clear.minX() - 8);
        field->resignFirstResponder();
        // The bar owns the field, so removing the bar takes both out of the window. It is then
        // reset, as a bar left set would send a later round down this branch and leave that
        // round's own field in the window.
        if (bar) {
            bar->removeFromSuperview();
            bar.reset();
        } else {
            field->removeFromSuperview();
        }
    }
}

// The keyboard's return key, compared with the word drawn alone on a key of its colour.
class UIKitReturnKeyTest : public UIKitControlLooksTest {
  protected:
    // Pixels of the drawn return key that differ from the word drawn alone.
    int differencesFrom(const ImagePtr& screen, const std::string& word) {
        // The key is looked up by its kind in the keyboard's own layout, so the comparison follows
        // the key if the layout moves it.
        detail::KeyboardKey key{};
        for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame()))
            if (k.kind == detail::KeyboardKey::Kind::Return) key = k;
        // The reference below is a plain filled rectangle. Leaving out the outer 4 points keeps
        // the shape of the key's edge out of the count, so that the title decides the result.
        Rect inner = key.rect.insetBy(4, 4);
        // Drawn where the key is, so that the glyphs fall on the same pixel grid.
        graphics::ImageContext reference(UIScreen::mainScreen().bounds().size, true, 1);
        auto& gc = reference.context();
        // (171, 176, 186), the same grey that the keyboard case below expects for the flat return
        // key. The language profiles name no system version, so they rely on the default one
        // drawing the flat keyboard.
        gc.setFillColor(graphics::Color::fromHex(0xABB0BA));
        gc.fillRect(key.rect);
        // Row height, font size and text box have to stay in step with the way the keyboard draws
        // its title, or the right word will differ too. As an example, a keyboard 200 points high
        // gives rows of 38 and a 19-point font; the size does not go below 10.
        const double rowHeight = UIKeyboard::shownFrame().size.height * 0.19;
        const auto font = graphics::Font::systemFont(std::max(10.0, rowHeight * 0.5));
        // The line height is used to centre the word: its box starts half a line above the middle
        // of the key.
        const double lh = graphics::TextMeasurer::pango()->lineHeight(font);
        Rect text = key.rect.insetBy(2, 0);
        gc.setFillColor(graphics::Color::black());
        gc.drawText(word, Rect(text.minX(), text.midY() - lh / 2, text.size.width, lh), font,
                    LineBreakMode::TailTruncation, TextAlignment::Center);
        auto alone = reference.makeImage();
        int differences = 0;
        for (double y = inner.minY(); y < inner.maxY(); y += 1) {
            for (double x = inner.minX(); x < inner.maxX(); x += 1) {
                Rgba8 a = shotAt(screen, x, y);
                Rgba8 b = shotAt(alone, x, y);
                // Small differences, such as in the smoothing of glyph edges, stay within the
                // tolerance of 40; a stroke where the other picture has none does not.
                if (!::testing::near(a, b, 40)) ++differences;
            }
        }
        return differences;
    }
};

TEST_F(UIKitReturnKeyTest, TheReturnKeyNamesWhatTheInputsReturnDoesInTheDevicesLanguage) {
    struct Case {
        const char* language;
        UIReturnKeyType type;
        const char* word;
        // A word the key must not show. Without it, a comparison too coarse to tell two titles
        // apart would still pass for the right word.
        const char* otherWord;
    };
    const Case cases[] = {
        {"zh-Hans", UIReturnKeyType::Send, "发送", "换行"},
        {"zh-Hans", UIReturnKeyType::Done, "完成", "发送"},
        {"zh-Hans", UIReturnKeyType::Search, "搜索", "完成"},
        {"zh-Hans", UIReturnKeyType::Default, "换行", "发送"},
        {"en", UIReturnKeyType::Send, "Send", "return"},
        {"en", UIReturnKeyType::Default, "return", "Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        // The language is part of the device profile, so the profile is set anew each round,
        // before the field exists and brings up the keyboard.
        Device::setProfile(Value::dictionary({{"screenWidth", 320},
                                              {"screenHeight", 480},
                                              {"preferredLanguages", Value::array({c.language})}}));
        auto field = UITextField::create(Rect(20, 40, 200, 31));
        field->setReturnKeyType(c.type);
        window->addSubview(field);
        driver.tap(field);
        ASSERT_TRUE(UIKeyboard::isVisible());
        driver.settle(UIKeyboard::kAnimationDuration);  // slid in
        // The keyboard is drawn over the window and not in it, so the whole screen is rendered
        // here.
        auto screen = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(screen);
        // The two limits lie far apart on purpose: fewer than 8 differing pixels for the right
        // word, more than 40 for the other. A change in text drawing that brings the two counts
        // together makes this comparison unreliable.
        EXPECT_LT(differencesFrom(screen, c.word), 8);
        EXPECT_GT(differencesFrom(screen, c.otherWord), 40);
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

TEST_F(UIKitControlLooksTest, TheKeyboardIsTheGreyGlossyOneBelow7AndTheFlatOneFrom7On) {
    // A bluish dark grey: red from 51 to 159 and blue at least 4 above it. Both greys of the flat
    // keyboard fail it, the panel with red 209 and the return key with red 171, so one face can't
    // pass for the other.
    auto slate = [](Rgba8 p) { return p.r < 160 && p.r > 50 && p.b >= p.r + 4; };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        // Only the version differs between the rounds; the screen size is kept so that the same
        // points make sense in both.
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        auto field = UITextField::create(Rect(20, 40, 200, 31));
        window->addSubview(field);
        driver.tap(field);
        ASSERT_TRUE(UIKeyboard::isVisible());
        driver.settle(UIKeyboard::kAnimationDuration);  // slid in
        auto screen = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(screen);
        const Rect frame = UIKeyboard::shownFrame();
        // Both start out blank and are filled from the layout by kind, the letter also by its
        // label. The ASSERTs below catch a key that was not found before its rectangle is used for
        // reading pixels.
        detail::KeyboardKey letter{}, enter{};
        for (const auto& k : detail::keyboardLayout(frame)) {
            if (k.kind == detail::KeyboardKey::Kind::Letter && k.label == "Q") letter = k;
            if (k.kind == detail::KeyboardKey::Kind::Return) enter = k;
        }
        ASSERT_FALSE(letter.rect.isEmpty());
        ASSERT_FALSE(enter.rect.isEmpty());
        // The panel in the gap left of the first key, near its top and near its foot; a key's
        // face near its top and near its foot, clear of its letter.
        const double gapX = frame.minX() + (letter.rect.minX() - frame.minX()) / 2;
        const Rgba8 panelTop = shotAt(screen, gapX, frame.minY() + 3),
                    panelFoot = shotAt(screen, gapX, frame.maxY() - 3);
        const Rgba8 keyTop = shotAt(screen, letter.rect.midX(), letter.rect.minY() + 2),
                    keyFoot = shotAt(screen, letter.rect.midX(), letter.rect.maxY() - 2);
        // Three points in from the left edge at mid-height, so that the reading falls on the key's
        // face and not on the title in its middle.
        const Rgba8 enterFace = shotAt(screen, enter.rect.minX() + 3, enter.rect.midY());
        if (seven) {
            // Flat: one light grey throughout, white keys, the return key a darker grey.
            EXPECT_TRUE(::testing::near(panelTop, Rgba8{0xD1, 0xD5, 0xDB, 255}, 2)) << show(panelTop);
            EXPECT_TRUE(::testing::near(panelFoot, Rgba8{0xD1, 0xD5, 0xDB, 255}, 2))
                << show(panelFoot);
            EXPECT_TRUE(::testing::near(keyTop, Rgba8{255, 255, 255, 255}, 2)) << show(keyTop);
            EXPECT_TRUE(::testing::near(keyFoot, Rgba8{255, 255, 255, 255}, 2)) << show(keyFoot);
            EXPECT_TRUE(::testing::near(enterFace, Rgba8{0xAB, 0xB0, 0xBA, 255}, 2))
                << show(enterFace);
        } else {
            // A slate panel darkening downwards; keys shaded from white to grey; the return
            // key in slate with a white title.
            EXPECT_TRUE(slate(panelTop)) << show(panelTop);
            EXPECT_TRUE(slate(panelFoot)) << show(panelFoot);
            // Top and foot both count as slate, so the shading needs a check of its own: red has
            // to drop by more than 20 from one to the other. The key's face is checked the same
            // way below, with a drop of more than 15.
            EXPECT_GT(panelTop.r, panelFoot.r + 20) << show(panelTop) << show(panelFoot);
            EXPECT_GT(keyTop.r, 240) << show(keyTop);
            EXPECT_LT(keyFoot.r, keyTop.r - 15) << show(keyFoot);
            EXPECT_TRUE(slate(enterFace)) << show(enterFace);
            // Counts nearly white pixels inside the key, 2 points in from its edges. The face has
            // just been shown to be slate, so white in there belongs to the title; each match adds
            // 1.
            int white = 0;
            for (double y = enter.rect.minY() + 2; y < enter.rect.maxY() - 2; y += 1)
                for (double x = enter.rect.minX() + 2; x < enter.rect.maxX() - 2; x += 1)
                    white += ::testing::near(shotAt(screen, x, y), Rgba8{255, 255, 255, 255}, 30);
            EXPECT_GT(white, 10) << "the return key's title";
        }
        field->resignFirstResponder();
        // Lets the keyboard finish sliding out, so that the next version starts with it hidden and
        // the next slide is timed from its beginning.
        driver.settle(UIKeyboard::kAnimationDuration);
        field->removeFromSuperview();
    }
}

TEST_F(UIKitControlLooksTest, TheCaretTakesTheTintOfTheFieldOrOfAViewAboveIt) {
    struct Case {
        const char* what;
        // No value means that no tint is set at this level, so the caret has to get its colour
        // from further up or fall back to the platform's.
        std::optional<UIColor> windowTint;
        std::optional<UIColor> fieldTint;
        Rgba8 caret;
    };
    // The last case sets both tints to show that the nearer one wins. Its grey of one third is 255
    // / 3 = 85 in each channel.
    const Case cases[] = {
        {"no tint", std::nullopt, std::nullopt, Rgba8{66, 107, 242, 255}},
        {"the window's", UIColor(1, 0, 0), std::nullopt, Rgba8{255, 0, 0, 255}},
        {"the field's own", UIColor(1, 0, 0), UIColor::white(1.0 / 3), Rgba8{85, 85, 85, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window outlives the rounds, so its tint is written each time; an empty value takes
        // away the one a former round set.
        window->setTintColor(c.windowTint);
        auto field = UITextField::create(Rect(20, 40, 200, 31));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setTintColor(c.fieldTint);
        window->addSubview(field);
        driver.tap(field);
        // The field runs from y 40 to 71, so the point read below, at y 55.5, is at mid-height.
        // The tolerance is only 4: the caret is expected in the full tint, not a blend of it.
        auto image = draw();
        // An empty field's caret stands at the start of its text area.
        EXPECT_TRUE(::testing::near(shotAt(image, 29, 55.5), c.caret, 4))
            << show(shotAt(image, 29, 55.5));
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

// --- Bar button items ---

// A bar of the platform's colour at y 100 with one item 60 points wide at its left end; gives
// the view the bar made for the item.
std::shared_ptr<UIView> putOnBar(UIWindow& window, bool toolbar,
                                 const std::shared_ptr<UIBarButtonItem>& item) {
    // A fixed width keeps the view large enough for readings at set distances from its edges,
    // whatever the title.
    item->setWidth(60);
    if (toolbar) {
        auto bar = std::make_shared<UIToolbar>(Rect(0, 100, 320, 44));
        window.addSubview(bar);
        bar->setItems({item});
        // A toolbar can be asked for the view of a given item; the navigation bar below is
        // searched through its subviews instead.
        return bar->viewForItem(item.get());
    }
    auto bar = std::make_shared<UINavigationBar>(Rect(0, 100, 320, 44));
    window.addSubview(bar);
    // A navigation bar takes its buttons from the navigation item on top of its stack, so the
    // button is put on one and that is pushed, without animation, to be in its final place when
    // rendered.
    auto top = std::make_shared<UINavigationItem>("");
    top->setLeftBarButtonItem(item);
    bar->pushNavigationItem(top, false);
    // Takes the bar's first subview for the button's, so this holds only while the bar puts the
    // left item's view before any other. A bar with no subviews gives null, which callers must
    // check for.
    return bar->subviews().empty() ? nullptr : bar->subviews().front();
}

TEST_F(UIKitControlLooksTest, BarButtonItemsShowTheirStyleOnNavigationBarsAndToolbarsAlike) {
    // The older system's face; system 7's is tested below.
    Device::setProfile(
        Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    // Both kinds of bar go through the same readings; the one difference expected between them is
    // the plain style, handled where the drawn style is chosen below.
    for (bool toolbar : {true, false}) {
        for (auto style : {UIBarButtonItemStyle::Plain, UIBarButtonItemStyle::Bordered,
                           UIBarButtonItemStyle::Done}) {
            SCOPED_TRACE(std::string(toolbar ? "toolbar " : "navigation bar ") +
                         std::to_string(static_cast<int>(style)));
            auto item = UIBarButtonItem::withTitle("", style, {}, nullptr);
            auto view = putOnBar(*window, toolbar, item);
            ASSERT_TRUE(view);
            // The view lies inside the bar, so its bounds are converted to the window's
            // coordinates, in which the picture is read.
            Rect f = view->convertRectToView(view->bounds(), window.get());
            auto image = draw();
            // A point inside the button's face, its left edge, and the bar at the same height.
            const double y = f.maxY() - 6;
            // x 300 is far to the right of the 60-point item, on bare bar. The bar is read once at
            // the height of each item reading, because its shading changes from top to bottom and
            // two heights would differ even without a button.
            Rgba8 face = shotAt(image, f.minX() + 6, y), edge = shotAt(image, f.minX(), f.midY()),
                  bar = shotAt(image, 300, y), barAtEdge = shotAt(image, 300, f.midY());
            // Adds the three channels up to a lightness from 0 to 765, so the outline can be
            // required to be darker whatever its hue.
            auto sum = [](Rgba8 p) { return int(p.r) + int(p.g) + int(p.b); };
            // A plain item is bare on a toolbar only; a navigation bar draws it bordered.
            const auto drawn = style == UIBarButtonItemStyle::Plain && !toolbar
                                   ? UIBarButtonItemStyle::Bordered
                                   : style;
            // Goes by the style that should be seen, not the one that was set, so a plain item on
            // a navigation bar is held to the bordered item's checks.
            switch (drawn) {
                case UIBarButtonItemStyle::Plain:
                    EXPECT_TRUE(::testing::near(face, bar, 3)) << show(face) << show(bar);
                    EXPECT_TRUE(::testing::near(edge, barAtEdge, 3)) << show(edge);
                    break;
                case UIBarButtonItemStyle::Bordered:
                    // A dark outline in the bar's hue, a face a shade off the bar's.
                    EXPECT_LT(sum(edge), sum(barAtEdge) - 120) << show(edge) << show(barAtEdge);
                    // The two checks pull in opposite directions: the face must not simply be the
                    // bar's colour, yet its blue must stay within 60 of the bar's.
                    EXPECT_FALSE(::testing::near(face, bar, 1)) << show(face) << show(bar);
                    EXPECT_LT(std::abs(int(face.b) - int(bar.b)), 60) << show(face);
                    break;
                case UIBarButtonItemStyle::Done:
                    // A done button has to stand out: its blue is well above its red, and the face
                    // is more than a shade away from the bar.
                    EXPECT_GT(int(face.b), int(face.r) + 80) << show(face);
                    EXPECT_FALSE(::testing::near(face, bar, 30)) << show(face) << show(bar);
                    break;
            }
            // putOnBar does not hand back the bar it adds, so the window is cleared of whatever it
            // holds before the next style is drawn.
            for (auto& v : window->subviews()) v->removeFromSuperview();
        }
    }
}

TEST_F(UIKitControlLooksTest, AnItemsTintColoursItsBezelBeforeSystem7AndItsTitleFrom7) {
    // Counts reddish pixels in the button's middle (where the title is).
    auto redTitle = [](const ImagePtr& image, const Rect& f) {
        // The 6 and 8 points left out at the edges keep a bezel's outline out of the count.
        int red = 0;
        for (double y = f.minY() + 6; y < f.maxY() - 6; y += 1)
            for (double x = f.minX() + 8; x < f.maxX() - 8; x += 1) {
                Rgba8 p = shotAt(image, x, y);
                if (p.r > 180 && p.g < 90 && p.b < 90) ++red;
            }
        return red;
    };
    for (bool toolbar : {true, false}) {
        for (const char* version : {"6.1", "7.0"}) {
            // The untinted round is the control: it must show neither a red bezel nor a red title
            // on either version.
            for (bool tinted : {false, true}) {
                SCOPED_TRACE(std::string(toolbar ? "toolbar " : "navigation bar ") + version +
                             (tinted ? " tinted" : " untinted"));
                Device::setProfile(Value::dictionary(
                    {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
                auto item =
                    UIBarButtonItem::withTitle("OK", UIBarButtonItemStyle::Bordered, {}, nullptr);
                if (tinted) item->setTintColor(UIColor(1, 0, 0));
                auto view = putOnBar(*window, toolbar, item);
                ASSERT_TRUE(view);
                Rect f = view->convertRectToView(view->bounds(), window.get());
                auto image = draw();
                Rgba8 face = shotAt(image, f.minX() + 6, f.maxY() - 6);
                // Red must lead green and blue by more than 60 each. The untinted bezel and the
                // light bar of 7 do not pass this, so only a tint taken up by the bezel counts.
                bool redFace = face.r > int(face.g) + 60 && face.r > int(face.b) + 60;
                EXPECT_EQ(redFace, tinted && std::string(version) == "6.1") << show(face);
                // The title: red on the bar's bezel from 7, else white (on a red one).
                if (!redFace) {
                    // Title pixels can only be counted by their redness while the face is not red
                    // itself; on a red bezel the face would be counted along with the title, which
                    // is why the other branch looks for white.
                    EXPECT_EQ(redTitle(image, f) > 5, tinted && std::string(version) == "7.0");
                } else {
                    // On a red bezel green is low, so a green value above 220 is enough to pick
                    // out the white title.
                    int white = 0;
                    for (double y = f.minY() + 6; y < f.maxY() - 6; y += 1)
                        for (double x = f.minX() + 8; x < f.maxX() - 8; x += 1)
                            if (shotAt(image, x, y).g > 220) ++white;
                    EXPECT_GT(white, 5);
                }
                for (auto& v : window->subviews()) v->removeFromSuperview();
            }
        }
    }
}

// A titled bar button of the app's kind: black title, grey while pressed, tinted white.
TEST_F(UIKitControlLooksTest, AButtonsOwnTintIsItsTitleColourFromSystem7) {
    // This blue, about (26, 77, 204), meets none of the three colour tests below: its red is too
    // low for white, its blue too high for black, and its red too far from 128 for grey. Only
    // title pixels are counted.
    window->setBackgroundColor(UIColor(0.1, 0.3, 0.8));
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        auto button = std::make_shared<UIButton>(Rect(100, 100, 80, 44));
        button->setTitle("Save", UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFont(17));
        // Black and the tint's white compete for the same title, so the count of each tells which
        // setting the version follows.
        button->setTitleColor(UIColor::black(), UIControlStateNormal);
        button->setTitleColor(UIColor(0.5, 0.5, 0.5), UIControlStateHighlighted);
        button->setTintColor(UIColor::whiteColor());
        window->addSubview(button);
        // Counts, over the button's whole 80 by 44 frame, the pixels that a given test accepts.
        auto count = [](const ImagePtr& image, auto&& is) {
            int n = 0;
            for (double y = 100; y < 144; y += 1)
                for (double x = 100; x < 180; x += 1)
                    if (is(shotAt(image, x, y))) ++n;
            return n;
        };
        auto white = [](Rgba8 p) { return p.r > 220 && p.g > 220 && p.b > 220; };
        auto black = [](Rgba8 p) { return p.r < 40 && p.g < 40 && p.b < 40; };
        auto grey = [](Rgba8 p) {
            return std::abs(int(p.r) - 128) < 20 && std::abs(int(p.b) - 128) < 20;
        };
        auto idle = draw();
        bool seven = std::string(version) == "7.0";
        // Each comparison works both ways: more than 20 white pixels on 7.0 and no more than that
        // on 6.1, and the reverse for black. A title drawn in both colours, or in neither, fails.
        EXPECT_EQ(count(idle, white) > 20, seven);
        EXPECT_EQ(count(idle, black) > 20, !seven);
        // Pressed, the title keeps the colour set for that state.
        window->touchesBeganAt({Point{140, 122}});
        auto pressed = draw();
        window->touchesEndedAt({});
        EXPECT_GT(count(pressed, grey), 20);
        // The tint stands in for the normal title colour only; while the button is pressed no
        // trace of it may be left.
        EXPECT_EQ(count(pressed, white), 0);
        button->removeFromSuperview();
    }
}

// --- Status bar ---

class LightScreen : public UIViewController {
  public:
    // Asks for light content whatever style the application has. The last case below sets the
    // application's style to Default and still expects white ink, so the screen's wish has to win.
    UIStatusBarStyle preferredStatusBarStyle() override { return UIStatusBarStyle::LightContent; }
};

// From 7 on the status bar has no background of its own: the screen shows through it, under
// dark ink in the default style and white ink in the light one (the black opaque style of the
// older systems reads as light). Below 7 it is black with white ink in every style.
TEST_F(UIKitControlLooksTest, TheScreenShowsThroughTheStatusBarFromSystem7) {
    window->setBackgroundColor(UIColor(1, 0, 0));
    struct Case {
        const char* what;
        const char* version;
        // Set on the application itself, while lightScreen decides whether the window gets a root
        // controller with a wish of its own.
        UIStatusBarStyle appStyle;
        bool lightScreen;
        // True where the window's red must reach the top corner, false where the bar's own black
        // covers it.
        bool seeThrough;
        bool darkInk;
    };
    const Case cases[] = {
        {"default", "7.0", UIStatusBarStyle::Default, false, true, true},
        {"black opaque", "7.0", UIStatusBarStyle::BlackOpaque, false, true, false},
        {"light content", "7.0", UIStatusBarStyle::LightContent, false, true, false},
        {"default before 7", "6.1", UIStatusBarStyle::Default, false, false, false},
        {"light content before 7", "6.1", UIStatusBarStyle::LightContent, false, false, false},
        {"a screen that prefers light content", "7.0", UIStatusBarStyle::Default, true, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", c.version}}));
        UIApplication::sharedApplication().setStatusBarStyle(c.appStyle);
        // Passing null takes away a root controller that an earlier round may have set, so that
        // its preferred style does not carry over.
        window->setRootViewController(c.lightScreen ? std::make_shared<LightScreen>() : nullptr);
        window->setBackgroundColor(UIColor(1, 0, 0));
        auto screen = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(screen);
        // A point this close to the corner lies clear of the status bar's text and shows only what
        // is behind it.
        Rgba8 corner = shotAt(screen, 2, 2);
        EXPECT_TRUE(
            ::testing::near(corner, c.seeThrough ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 255}, 3))
            << show(corner);
        int white = 0, dark = 0;
        for (double y = 0; y < 20; y += 1)
            for (double x = 0; x < 320; x += 1) {
                const Rgba8 p = shotAt(screen, x, y);
                // White is told by its green alone: the red window and the black bar have none, so
                // neither adds to the count.
                if (p.g > 200) ++white;
                if (p.r < 60 && p.g < 60 && p.b < 60) ++dark;
            }
        // In the light cases only white is asked for. Dark pixels are not limited there, because
        // below 7 the bar's background is itself black and would be counted.
        if (c.darkInk) {
            EXPECT_GT(dark, 30);
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 30);
        }
    }
}

// --- Tints and highlights ---

TEST_F(UIKitControlLooksTest, ASwitchsOutlineTakesTheTintOfTheViewsAboveIt) {
    struct Case {
        const char* what;
        std::optional<UIColor> windowTint;
        std::optional<UIColor> switchTint;
        Rgba8 outline;
    };
    // The third case gives window and switch different tints, so it also shows that the switch's
    // own comes first.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, Rgba8{229, 229, 229, 255}},
        {"the window's", UIColor(1, 0, 0), std::nullopt, Rgba8{255, 0, 0, 255}},
        {"its own", UIColor(1, 0, 0), UIColor(0, 0, 1), Rgba8{0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->setTintColor(c.windowTint);
        // The panel stands between window and switch and has no tint, so the window's colour has
        // to pass down through a view that sets none.
        auto panel = UIView::create(Rect(0, 100, 320, 100));
        window->addSubview(panel);
        auto toggle = std::make_shared<UISwitch>(Rect(100, 20, 79, 27));
        toggle->setTintColor(c.switchTint);
        panel->addSubview(toggle);
        auto image = draw();
        // The top edge of the track, right of the knob.
        Rect f = toggle->convertRectToView(toggle->bounds(), window.get());
        // Half a point below the top edge reads the first row of pixels, where the outline is. The
        // tolerance of 20 allows for an edge that is partly smoothed.
        Rgba8 edge = shotAt(image, f.midX() + 10, f.minY() + 0.5);
        EXPECT_TRUE(::testing::near(edge, c.outline, 20)) << show(edge);
        panel->removeFromSuperview();
    }
}

// A list of rows whose content view holds a title label of the app's kind.
class TitleRows : public UITableViewDataSource {
  public:
    // Copied into each label as its cell is made, so it has to be set before the table loads. Left
    // empty, the labels have no highlighted colour and keep their normal one when the row is
    // selected.
    std::optional<UIColor> highlighted;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath&) override {
        // A new cell is built for each request and the index path is not looked at, so the rows
        // are alike and no state carries over from one to another.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        auto title = std::make_shared<UILabel>(Rect(10, 5, 200, 34));
        title->setFont(UIFont::boldSystemFont(24));
        // Wide, heavy letters give enough solid pixels for the counts to be far from their limits.
        title->setText("WWWWWWWW");
        title->setTextColor(UIColor::black());
        title->setHighlightedTextColor(highlighted);
        // The label is the app's own, added to the content view, and not the cell's built-in one.
        // The selected look therefore has to reach labels the cell did not make.
        cell->contentView()->addSubview(title);
        return cell;
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 3; }
};

TEST_F(UIKitControlLooksTest, ASelectedRowShowsItsLabelsInTheirHighlightedColour) {
    // The round without a highlighted colour is the control: the row is selected all the same, and
    // its text must stay black.
    for (bool withColour : {true, false}) {
        SCOPED_TRACE(withColour ? "with a highlighted colour" : "without");
        auto rows = std::make_shared<TitleRows>();
        if (withColour) rows->highlighted = UIColor::whiteColor();
        auto table = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Plain);
        table->setDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        // Layout is run first, so that the row's cell is in place when the driver selects it.
        window->layoutIfNeeded();
        ASSERT_TRUE(driver.selectRow(table, NSIndexPath{0, 1}));
        auto image = draw();
        // The selected row's title area: dark glyphs, or white ones on the blue.
        int dark = 0, white = 0;
        // This rectangle is in the table's coordinates. It can be used on the window's picture as
        // it is, because the table sits at the window's origin and has not been scrolled.
        Rect row = table->rectForRowAtIndexPath(NSIndexPath{0, 1});
        for (double y = row.minY() + 8; y < row.maxY() - 8; y += 1)
            for (double x = 12; x < 200; x += 1) {
                Rgba8 p = shotAt(image, x, y);
                if (p.r < 60 && p.g < 60 && p.b < 60) ++dark;
                if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
            }
        // Both counts are checked in both rounds, so a title in the wrong colour fails twice: the
        // expected pixels are missing and the others are there.
        EXPECT_EQ(dark > 30, !withColour) << dark;
        EXPECT_EQ(white > 30, withColour) << white;
        table->removeFromSuperview();
    }
}

// --- Tables ---

TEST_F(UIKitControlLooksTest, AGroupedTableOutlinesItsCellsAsItsSeparatorSettingsSay) {
    // The older face's inset sections (system 7's full-width ones: UIKitSystemFaceTest).
    Device::setProfile(Value::dictionary(
        {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    struct Case {
        const char* what;
        UITableViewCellSeparatorStyle style;
        // Empty leaves the colour to the platform; the first case expects a mid-grey of 171 from
        // it.
        std::optional<UIColor> color;
        std::optional<Rgba8> line;  // none: no outline
    };
    // The last case sets a red separator colour together with the style None, to show that the
    // style decides and the colour alone draws nothing.
    const Case cases[] = {
        {"the platform's", UITableViewCellSeparatorStyle::SingleLine, std::nullopt,
         Rgba8{171, 171, 171, 255}},
        {"a colour of its own", UITableViewCellSeparatorStyle::SingleLine, UIColor(1, 0, 0),
         Rgba8{255, 0, 0, 255}},
        {"none", UITableViewCellSeparatorStyle::None, UIColor(1, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = std::make_shared<TitleRows>();
        auto table = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Grouped);
        // White around the cells means that, where no outline is drawn, the point read at the
        // cell's edge is white whichever side it falls on.
        table->setBackgroundColor(UIColor::whiteColor());
        table->setSeparatorStyle(c.style);
        table->setSeparatorColor(c.color);
        table->setDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
        auto image = draw();
        // The left side of the middle row's outline (the cell is inset 9 points).
        Rect row = table->rectForRowAtIndexPath(NSIndexPath{0, 1});
        // With the inset of 9, x 9.5 is the centre of the cell's first column of pixels. The
        // middle row is used because its sides run straight; a grouped section is rounded at its
        // first and last rows.
        Rgba8 side = shotAt(image, 9.5, row.midY());
        if (c.line) {
            EXPECT_TRUE(::testing::near(side, *c.line, 30)) << show(side);
        } else {
            EXPECT_TRUE(::testing::near(side, Rgba8{255, 255, 255, 255}, 3)) << show(side);
        }
        table->removeFromSuperview();
    }
}

// --- Layers ---

TEST_F(UIKitControlLooksTest, AMaskShowsTheLayerInTheMeasureOfItsAlpha) {
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "unmasked");
        // The strip covers y 100 to 140 and its red child the upper half, so readings at y 130 see
        // the strip's own blue and those at y 110 see the child.
        auto strip = UIView::create(Rect(0, 100, 200, 40));
        strip->setBackgroundColor(UIColor(0, 0, 1));
        auto child = UIView::create(Rect(0, 0, 200, 20));
        child->setBackgroundColor(UIColor(1, 0, 0));
        strip->addSubview(child);
        if (masked) {
            // Clear at both ends, opaque in the middle: the strip fades at its ends.
            auto mask = std::make_shared<CALayer>();
            // An anchor point of (0, 0) makes the position that of the mask's upper left corner.
            // With the default anchor, the centre, a position of (0, 0) would move three quarters
            // of the mask off the strip.
            mask->setAnchorPoint(Point{0, 0});
            mask->setBounds(Rect(0, 0, 200, 40));
            mask->setPosition(Point{0, 0});
            // The stops are shares of the 200-point width: the mask's alpha rises from 0 at x 0 to
            // 1 at x 50, stays there to x 150 and falls to 0 at x 200. Start and end share one
            // height, so the gradient runs sideways only.
            mask->setGradient(
                CAGradient{{UIColor::clear(), UIColor::black(), UIColor::black(), UIColor::clear()},
                           {0, 0.25, 0.75, 1},
                           Point{0, 0.5},
                           Point{1, 0.5}});
            strip->layer().setMask(mask);
        }
        window->addSubview(strip);
        auto image = draw();
        // x 25 is half way along the rise, so alpha is about 0.5 there, and blue over the white
        // window gives a red of about 128. At x 1 alpha is only about 0.02, which is nearly the
        // bare window.
        Rgba8 end = shotAt(image, 1, 130), fading = shotAt(image, 25, 130),
              middle = shotAt(image, 100, 130);
        // The mask is set on the strip's layer only; the child is read as well, because a layer's
        // mask must also apply to what lies inside it.
        Rgba8 childEnd = shotAt(image, 1, 110), childMiddle = shotAt(image, 100, 110);
        EXPECT_TRUE(::testing::near(middle, Rgba8{0, 0, 255, 255}, 3)) << show(middle);
        EXPECT_TRUE(::testing::near(childMiddle, Rgba8{255, 0, 0, 255}, 3)) << show(childMiddle);
        if (masked) {
            // The white window shows at the ends, half through where the mask is half opaque.
            EXPECT_GT(int(end.r), 240) << show(end);
            EXPECT_GT(int(childEnd.g), 240) << show(childEnd);
            EXPECT_TRUE(fading.r > 90 && fading.r < 165 && fading.b > 250) << show(fading);
        } else {
            EXPECT_TRUE(::testing::near(end, Rgba8{0, 0, 255, 255}, 3)) << show(end);
            EXPECT_TRUE(::testing::near(fading, Rgba8{0, 0, 255, 255}, 3)) << show(fading);
        }
        strip->removeFromSuperview();
    }
}

TEST_F(UIKitControlLooksTest, ATranslucentNavigationBarLetsWhatIsUnderItShowThrough) {
    // The older system's face; system 7's is tested below.
    Device::setProfile(
        Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", "6.1"}}));
    window->setBackgroundColor(UIColor(1, 0, 0));
    // Indexed by the loop's bool: 0 holds the opaque bar's pixel and 1 the translucent one's.
    Rgba8 shown[2];
    for (bool translucent : {false, true}) {
        auto bar = std::make_shared<UINavigationBar>(Rect(0, 100, 320, 44));
        // A blue bar over a red window makes the red channel a measure of how much shows through.
        bar->setTintColor(UIColor(0, 0, 1));
        bar->setTranslucent(translucent);
        window->addSubview(bar);
        auto image = draw();
        shown[translucent] = shotAt(image, 160, 135);
        bar->removeFromSuperview();
    }
    EXPECT_LT(int(shown[0].r), 10) << show(shown[0]);
    // The limits on red and blue belong together: some of the window has to come through, but the
    // bar's own blue must still be the stronger of the two.
    EXPECT_GT(int(shown[1].r), 40) << show(shown[1]);
    EXPECT_LT(int(shown[1].r), 90) << show(shown[1]);
    EXPECT_GT(int(shown[1].b), 150) << show(shown[1]);
}

// --- System 7's face ---

class System7LooksTest : public UIKitControlLooksTest {
  protected:
    // Call this before making the views of a round. The screen size is fixed at 320 by 480 because
    // the frames and points in the cases below are written out for it.
    static void runOn(const char* version) {
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
    }
    // Compares with the exact text "7.0". A case added for another version of 7 would be held to
    // the rules for the older face until this is widened.
    static bool isSeven(const char* version) { return std::string(version) == "7.0"; }
    static bool bluish(Rgba8 p) { return p.b > 180 && p.r < 80 && p.g < 80; }
};

// On 7 the bar of a screen under the status bar reaches up under it: the status bar's strip
// shows the bar's 64-point picture or its colour, with the status bar's text over it; a
// picture of the bar's own height stays in the bar. Below 7 the status bar is black over
// every screen. The bar lies in the same place on the screen on both.
TEST_F(System7LooksTest, OnSystem7TheBarReachesUpUnderTheStatusBar) {
    struct Case {
        const char* what;
        const char* version;
        double pictureHeight;  // 0: no picture, the bar's colour
        Rgba8 strip;           // the status bar's strip away from its text
    };
    const Rgba8 blue{0, 0, 255, 255}, red{255, 0, 0, 255}, black{0, 0, 0, 255};
    // The third case tells the bar's picture from the window: a picture only as high as the bar
    // leaves the strip above it to the window's red.
    const Case cases[] = {
        {"a 64-point picture on 7", "7.0", 64, blue},
        {"the bar's colour on 7", "7.0", 0, blue},
        {"a picture of the bar's height on 7", "7.0", 44, red},
        {"a 64-point picture below 7", "6.1", 64, black},
        {"the bar's colour below 7", "6.1", 0, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runOn(c.version);
        auto& app = UIApplication::sharedApplication();
        // Light content gives white text, which can be counted by its green over the blue, red and
        // black strips alike.
        app.setStatusBarStyle(UIStatusBarStyle::LightContent);
        window->setBackgroundColor(UIColor(1, 0, 0));
        auto screen = std::make_shared<UIViewController>();
        auto nav = UINavigationController::create(screen);
        auto bar = nav->navigationBar();
        if (c.pictureHeight > 0) {
            bar->setBackgroundImage(
                graphics::Image::filled(UIColor(0, 0, 1), 320, int(c.pictureHeight)));
        } else {
            bar->setBarTintColor(UIColor(0, 0, 1));
        }
        window->setRootViewController(nav);
        // Layout places the navigation controller, its bar and the screen, whose frames are
        // compared further down.
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // One row below the top edge, at two places on either side of the middle, so that neither
        // reading falls on the status bar's text.
        for (double x : {100.0, 230.0}) {
            Rgba8 p = shotAt(shot, x, 1);
            EXPECT_TRUE(::testing::near(p, c.strip, 3)) << x << show(p);
        }
        // The status bar's text is still drawn over the strip.
        int white = 0;
        for (double y = 0; y < 20; y += 1)
            for (double x = 0; x < 320; x += 1)
                if (shotAt(shot, x, y).g > 200) ++white;
        EXPECT_GT(white, 30);
        // The bar itself is blue and stands below the status bar, the screen below it: on 7
        // in a navigation controller that fills the screen, below 7 in one that starts under
        // the status bar.
        EXPECT_TRUE(bluish(shotAt(shot, 160, 60))) << show(shotAt(shot, 160, 60));
        const bool seven = std::string(c.version) == "7.0";
        // The same places are reached in two ways. On 7 the controller starts at 0 and its bar at
        // 20 within it; on 6.1 the controller starts at 20 and its bar at 0. The screen's view
        // ends at 480 in both: 64 + 416, and 20 + 44 + 416.
        EXPECT_EQ(nav->view()->frame(), seven ? Rect(0, 0, 320, 480) : Rect(0, 20, 320, 460));
        EXPECT_EQ(bar->frame(), seven ? Rect(0, 20, 320, 44) : Rect(0, 0, 320, 44));
        EXPECT_EQ(screen->view()->frame(), seven ? Rect(0, 64, 320, 416) : Rect(0, 44, 320, 416));
        // Converted to the window, the bar's place no longer depends on where the controller
        // starts, so one expected value serves both versions.
        EXPECT_EQ(bar->convertRectToView(bar->bounds(), nullptr), Rect(0, 20, 320, 44));
        window->setRootViewController(nullptr);
    }
}

// On 7 plain, bordered and done items are their titles in the tint, without a bezel, a done
// one in bold; below 7 bordered and done items stand on bezels, and so do plain ones on a
// navigation bar.
TEST_F(System7LooksTest, OnSystem7BarItemsAreTintedTitlesWithoutABezel) {
    // The untinted items' system blue.
    auto systemBlue = [](Rgba8 p) { return p.b > 220 && p.r < 40 && p.g > 100 && p.g < 145; };
    for (bool toolbar : {false, true}) {
        for (const char* version : {"7.0", "6.1"}) {
            // Indexed by the style's number, with plain at 0, bordered at 1 and done at 2, and
            // started afresh for each bar and version. The counts can only be compared once the
            // three styles are drawn.
            int ink[3] = {};
            for (auto style : {UIBarButtonItemStyle::Plain, UIBarButtonItemStyle::Bordered,
                               UIBarButtonItemStyle::Done}) {
                const int s = static_cast<int>(style);
                SCOPED_TRACE(std::string(toolbar ? "toolbar " : "navigation bar ") + version +
                             " style " + std::to_string(s));
                runOn(version);
                auto item = UIBarButtonItem::withTitle("Save", style, {}, nullptr);
                auto view = putOnBar(*window, toolbar, item);
                ASSERT_TRUE(view);
                Rect f = view->convertRectToView(view->bounds(), window.get());
                auto image = draw();
                // Under the title's baseline, beside its end, and the bar at the same height.
                const double y = f.maxY() - 5;
                Rgba8 face = shotAt(image, f.minX() + 6, y), bar = shotAt(image, 300, y);
                // A face that reads like the bar beside it, at the same height, means that nothing
                // was drawn behind the title.
                const bool bezel = !::testing::near(face, bar, 3);
                EXPECT_EQ(bezel,
                          !isSeven(version) && (style != UIBarButtonItemStyle::Plain || !toolbar))
                    << show(face) << show(bar);
                // Goes over the whole of the item's view, so a title counts in full wherever it is
                // placed in it.
                for (double yy = f.minY(); yy < f.maxY(); yy += 1)
                    for (double x = f.minX(); x < f.maxX(); x += 1)
                        if (systemBlue(shotAt(image, x, yy))) ++ink[s];
                for (auto& v : window->subviews()) v->removeFromSuperview();
            }
            if (isSeven(version)) {
                // System blue on the light bar; the done title's strokes are heavier.
                EXPECT_GT(ink[0], 20);
                EXPECT_GT(ink[1], 20);
                // The done title needs over a fifth more ink than the bordered one: with 100
                // pixels for bordered, done must have more than 120.
                EXPECT_GT(ink[2], ink[1] + ink[1] / 5) << ink[1] << " " << ink[2];
            } else {
                // Below 7 none of the three may show this blue, neither in a title nor in the done
                // button's bezel, whose blue must be a different one.
                EXPECT_EQ(ink[0] + ink[1] + ink[2], 0);
            }
        }
    }
}

// On 7 a translucent bar shows what is under it even through an opaque picture; below 7 the
// picture covers it.
TEST_F(System7LooksTest, OnSystem7ATranslucentBarShowsWhatIsUnderItThroughItsPicture) {
    window->setBackgroundColor(UIColor(1, 0, 0));
    for (const char* version : {"7.0", "6.1"}) {
        for (bool translucent : {false, true}) {
            SCOPED_TRACE(std::string(version) + (translucent ? " translucent" : " opaque"));
            runOn(version);
            auto bar = std::make_shared<UINavigationBar>(Rect(0, 100, 320, 44));
            // The picture is opaque and exactly as large as the bar, so any red at the point read
            // has to come through it and not past it.
            bar->setBackgroundImage(graphics::Image::filled(UIColor(0, 0, 1), 320, 44));
            bar->setTranslucent(translucent);
            window->addSubview(bar);
            Rgba8 p = shotAt(draw(), 160, 135);
            bar->removeFromSuperview();
            EXPECT_GT(int(p.b), 150) << show(p);
            // Red may show in just one of the four combinations. There it is kept between 26 and
            // 99, so that the picture still covers most of the window's colour.
            if (translucent && isSeven(version)) {
                EXPECT_GT(int(p.r), 25) << show(p);
                EXPECT_LT(int(p.r), 100) << show(p);
            } else {
                EXPECT_LT(int(p.r), 5) << show(p);
            }
        }
    }
}

// A bar without a picture of its own is 7's flat light bar on 7 (the dark one in the black
// style, the bar's colour where it has one); below 7 the glossy blue-grey or black bar.
TEST_F(System7LooksTest, OnSystem7ABarWithoutAPictureIsFlatAndLight) {
    struct Case {
        const char* what;
        const char* version;
        UIBarStyle style;
        std::optional<UIColor> barColour;
        // A plain function pointer, so the lambdas in the table must not capture anything. Each
        // gets a pixel from near the bar's top and one from near its foot: equal ones mean a flat
        // bar, unequal ones a shaded bar.
        bool (*looks)(Rgba8 top, Rgba8 bottom);
    };
    // On 7 the default bar's red must be above 240 but below 255, which tells the bar from the
    // pure white window behind it. The green of 0.5 reads as about 128, just over its limit of
    // 120.
    const Case cases[] = {
        {"the default style on 7", "7.0", UIBarStyle::Default, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t == b && t.r > 240 && t.r < 255 && t.r == t.b; }},
        {"the black style on 7", "7.0", UIBarStyle::Black, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t == b && t.r < 40 && t.r == t.b; }},
        {"a bar colour on 7", "7.0", UIBarStyle::Default, UIColor(0, 0.5, 0),
         [](Rgba8 t, Rgba8 b) { return t == b && t.g > 120 && t.r < 5 && t.b < 5; }},
        {"the default style below 7", "6.1", UIBarStyle::Default, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t != b && t.b > t.r && b.b > b.r; }},
        {"the black style below 7", "6.1", UIBarStyle::Black, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t != b && t.r > b.r; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runOn(c.version);
        auto bar = std::make_shared<UINavigationBar>(Rect(0, 100, 320, 44));
        bar->setBarStyle(c.style);
        // An empty colour leaves the bar without one, so its style alone decides the look.
        bar->setBarTintColor(c.barColour);
        window->addSubview(bar);
        auto image = draw();
        // The bar covers y 100 to 144, so these rows lie 3 below its top and 4 above its bottom,
        // clear of any line along its edges.
        Rgba8 top = shotAt(image, 160, 103), bottom = shotAt(image, 160, 140);
        EXPECT_TRUE(c.looks(top, bottom)) << show(top) << show(bottom);
        bar->removeFromSuperview();
    }
}

}  // namespace
