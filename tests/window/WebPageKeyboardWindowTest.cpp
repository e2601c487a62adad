// A web page's text field in the window, as a member meets it on the chat tab's user search
// (the sandbox's 好友搜索 form, drawn by the web engine): clicked, it brings the phone's keyboard
// in; the keyboard's keys, clicked, type into it and its return key sends the form; a click
// beside the field takes the keyboard away. Emoji put into the page's field are drawn in
// colour, as the screens' own text draws them. Checked by the window's pixels, the field's
// value as the page holds it and what the sandbox received.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationSearchResultViewController.h"
#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/detail/Chrome.h"
#include "tests/window/AppWindowFixture.h"

namespace {

using platform::graphics::Rgba8;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::UIKeyboard;

class WebPageKeyboardWindowTest : public AppWindowTest {
  protected:
    WebPageKeyboardWindowTest() : AppWindowTest(Clock::Real) {}

    std::shared_ptr<application::CommunicationUserSearchViewController> search() const {
        return std::dynamic_pointer_cast<application::CommunicationUserSearchViewController>(
            topScreen());
    }
    std::shared_ptr<platform::ui::UIWebView> page() const {
        auto s = search();
        return s ? s->webview : nullptr;
    }

    std::string inPage(const std::string& script) {
        auto p = page();
        return p ? p->stringByEvaluatingJavaScriptFromString(script) : "";
    }
    std::string fieldValue() {
        return inPage("document.querySelector('input[name=chName]').value");
    }

    // The rectangle (page points, which are the phone's at this page's scale) of the first
    // element the selector finds.
    std::optional<Rect> onPage(const std::string& selector) {
        const std::string answer =
            inPage("(function(){var e=document.querySelector('" + selector +
                   "');if(!e)return '';var b=e.getBoundingClientRect();"
                   "return b.left+' '+b.top+' '+b.width+' '+b.height;})()");
        double x, y, w, h;
        if (std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) != 4) return {};
        return Rect(x, y, w, h);
    }
    // Where a rectangle of the page stands on the phone's screen.
    Rect onScreen(const Rect& pageRect) {
        const Point at = page()->convertPointToView(pageRect.origin, nullptr);
        return Rect(at, pageRect.size);
    }

    // The share of the window's pixels inside a rectangle of the screen (points) that pass.
    template <class Test>
    double share(const platform::graphics::ImagePtr& shot, const Rect& r, Test test) const {
        if (!shot) return 0;
        const double s = scale();
        int all = 0, passing = 0;
        for (int y = static_cast<int>(r.minY() * s); y < static_cast<int>(r.maxY() * s); ++y)
            for (int x = static_cast<int>(r.minX() * s); x < static_cast<int>(r.maxX() * s); ++x) {
                if (x < 0 || y < 0 || x >= shot->pixelWidth() || y >= shot->pixelHeight())
                    continue;
                ++all;
                if (test(shot->pixel(x, y))) ++passing;
            }
        return all ? static_cast<double>(passing) / all : 0;
    }
    // How much of the keyboard's place shows the keyboard's grey panel.
    double keyboardShown() {
        return share(capture(), UIKeyboard::shownFrame(), [](Rgba8 p) {
            return std::abs(p.r - 0xD1) <= 3 && std::abs(p.g - 0xD5) <= 3 &&
                   std::abs(p.b - 0xDB) <= 3;
        });
    }
    static bool isDark(Rgba8 p) { return p.r < 110 && p.g < 110 && p.b < 110; }
    // A strong colour (as the colour emoji's yellow face, not a black or grey line).
    static bool isColoured(Rgba8 p) {
        const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
        return hi - lo > 90;
    }

    // The centre of the drawn keyboard's key with the label.
    static Point key(const std::string& label) {
        for (const auto& k : platform::ui::detail::keyboardLayout(UIKeyboard::shownFrame()))
            if (k.label == label) return k.rect.center();
        ADD_FAILURE() << "no key " << label;
        return {};
    }

    // From the chat tab's search button to the form page, drawn, with its 姓名 field.
    std::optional<Rect> openTheSearchForm() {
        if (!signInToTheChatTab()) {
            ADD_FAILURE() << "no chat tab";
            return {};
        }
        auto list = std::dynamic_pointer_cast<application::CommunicationListViewController>(
            app().homepageContainer()->communicationViewController());
        if (!list || !tap(list->searchUserButton())) {
            ADD_FAILURE() << "no search button";
            return {};
        }
        std::optional<Rect> field;
        if (!waitFor(
                [&] {
                    if (!page() || page()->isLoading()) return false;
                    field = onPage("input[name=chName]");
                    return field.has_value();
                },
                30)) {
            ADD_FAILURE() << "no form page: " << (search() ? "screen" : "no screen") << " "
                          << (page() && page()->isLoading());
            return {};
        }
        // The page drawn in its place: the field's white inside in its grey frame.
        const Rect place = onScreen(*field);
        auto white = [](Rgba8 p) { return p.r > 250 && p.g > 250 && p.b > 250; };
        auto frame = [](Rgba8 p) { return p.r < 230 && p.r > 100 && p.r == p.g && p.g == p.b; };
        if (!waitUntilStill() || !waitFor([&] {
                auto shot = capture();
                return share(shot, place, white) > 0.6 && share(shot, place, frame) > 0.01;
            })) {
            ADD_FAILURE() << "the form page is not drawn";
            return {};
        }
        return onScreen(*field);
    }
};

// The member clicks 姓名 on the form page: the keyboard slides in; the keys L, I, N, A, I and
// delete type "lina" into the field, which shows it; a click on the page beside the field takes
// the keyboard away. Clicked again, the field brings it back, and its return key sends the form:
// the sandbox is asked for members named "lina" and the result list opens.
TEST_F(WebPageKeyboardWindowTest, APagesFieldTakesTheKeyboardItsKeysAndItsReturn) {
    const std::optional<Rect> field = openTheSearchForm();
    ASSERT_TRUE(field.has_value());
    const Rect inside = field->insetBy(4, 4);
    EXPECT_LT(keyboardShown(), 0.05);
    const double darkBefore = share(capture(), inside, isDark);

    ASSERT_TRUE(tapAt(field->center()));
    ASSERT_TRUE(waitFor([&] { return keyboardShown() > 0.2; }, 10))
        << "the keyboard did not come in for the page's field";
    ASSERT_TRUE(waitUntilStill());
    saveCapture("WebPageKeyboard_Up");
    // The field is one of a form: its return key says it goes (the form is sent), whatever the
    // last native field's said.
    EXPECT_EQ(UIKeyboard::returnKeyType(), platform::ui::UIReturnKeyType::Go);
    EXPECT_EQ(platform::ui::detail::returnKeyTitle(),
              platform::Device::readsSimplifiedChinese() ? "前往" : "Go");

    for (const char* label : {"L", "I", "N", "A", "I", "⌫"}) ASSERT_TRUE(tapAt(key(label)));
    ASSERT_TRUE(waitFor([&] { return fieldValue() == "lina"; }, 10))
        << "the field holds \"" << fieldValue() << "\"";
    ASSERT_TRUE(waitFor([&] { return share(capture(), inside, isDark) > darkBefore + 0.01; }, 5))
        << "the field does not show what was typed";
    EXPECT_GT(keyboardShown(), 0.2);
    saveCapture("WebPageKeyboard_Typed");

    // Beside the field, on the page: the field loses the focus, and the keyboard goes.
    const auto presets = onPage("ul");
    ASSERT_TRUE(presets.has_value());
    ASSERT_TRUE(tapAt(Point{field->midX(), onScreen(*presets).minY() - 12}));
    ASSERT_TRUE(waitFor([&] { return keyboardShown() < 0.05; }, 10))
        << "the keyboard stayed after the field lost the focus";
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(fieldValue(), "lina");

    ASSERT_TRUE(tapAt(field->center()));
    ASSERT_TRUE(waitFor([&] { return keyboardShown() > 0.2; }, 10));
    ASSERT_TRUE(waitUntilStill());
    ASSERT_TRUE(tapAt(key("return")));
    ASSERT_TRUE(waitFor(
        [&] {
            return std::dynamic_pointer_cast<application::CommunicationSearchResultViewController>(
                       topScreen()) != nullptr;
        },
        20))
        << "the return key did not send the form";
    EXPECT_TRUE(waitFor([] { return !UIKeyboard::isVisible(); }, 5));
}

// Forty letters and spaces typed with the keyboard's keys into the 姓名 field, far more than it
// is wide: the field keeps its end in view as typing there with the desktop's keys does. After
// thirty m's and eight spaces its right end shows the spaces (white), not the m's that ran past
// it; three more m's show there; the caret stays at the end, within the field.
TEST_F(WebPageKeyboardWindowTest, ATextLongerThanThePagesFieldKeepsItsEndInView) {
    const std::optional<Rect> field = openTheSearchForm();
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(tapAt(field->center()));
    ASSERT_TRUE(waitFor([&] { return keyboardShown() > 0.2; }, 10));
    ASSERT_TRUE(waitUntilStill());
    // The field as the page lays it out now (the keyboard may have scrolled the page).
    auto fieldNow = [&] { return onScreen(onPage("input[name=chName]").value_or(Rect())); };
    // Just left of the field's padding on the right, clear of the caret.
    auto rightEnd = [&] {
        const Rect f = fieldNow();
        return Rect(f.maxX() - 36, f.minY() + 8, 24, f.size.height - 16);
    };
    auto typed = [&](const char* label, int times) {
        for (int i = 0; i < times; ++i)
            if (!tapAt(key(label))) return false;
        return true;
    };
    const std::string script =
        "(function(){var e=document.querySelector('input[name=chName]');"
        "return e.value.length+' '+e.selectionStart+' '+Math.round(e.scrollLeft)+' '+"
        "(e.scrollWidth-e.clientWidth);})()";
    // The caret at the end and the field's text scrolled as far as it goes.
    auto endInView = [&](int length) {
        int chars = -1, caret = -1, scrolled = -1, room = -1;
        if (std::sscanf(inPage(script).c_str(), "%d %d %d %d", &chars, &caret, &scrolled,
                        &room) != 4)
            return false;
        return chars == length && caret == length && room > 0 && scrolled >= room - 1;
    };

    ASSERT_TRUE(typed("M", 30));
    ASSERT_TRUE(typed("space", 8));
    ASSERT_TRUE(waitFor([&] { return fieldValue().size() == 38; }, 20)) << fieldValue();
    EXPECT_TRUE(waitFor([&] { return endInView(38); }, 10)) << inPage(script);
    auto white = [](Rgba8 p) { return p.r > 240 && p.g > 240 && p.b > 240; };
    EXPECT_TRUE(waitFor([&] { return share(capture(), rightEnd(), white) > 0.97; }, 10))
        << "the field's end does not show the spaces typed last: "
        << share(capture(), rightEnd(), white);
    saveCapture("WebPageKeyboard_LongTextSpaces");

    ASSERT_TRUE(typed("M", 3));
    ASSERT_TRUE(waitFor([&] { return fieldValue().size() == 41; }, 20)) << fieldValue();
    EXPECT_TRUE(waitFor([&] { return endInView(41); }, 10)) << inPage(script);
    EXPECT_TRUE(waitFor([&] { return share(capture(), rightEnd(), isDark) > 0.05; }, 10))
        << "the field's end does not show the letters typed last";
    saveCapture("WebPageKeyboard_LongText");

    // A text pasted with the desktop's Ctrl+V at the end: the field keeps its end in view too.
    platform::ui::UIPasteboard::generalPasteboard().setString("mmmmmmmmmm        ");
    ASSERT_TRUE(pressKey("v", true));
    ASSERT_TRUE(waitFor([&] { return fieldValue().size() == 59; }, 20)) << fieldValue();
    EXPECT_TRUE(waitFor([&] { return endInView(59); }, 10)) << inPage(script);
    EXPECT_TRUE(waitFor([&] { return share(capture(), rightEnd(), white) > 0.97; }, 10))
        << "the field's end does not show the spaces pasted last: "
        << share(capture(), rightEnd(), white);
    saveCapture("WebPageKeyboard_LongTextPasted");
}

// The keyboard up for the page's field leaves as the page is popped: it starts sliding out
// while the page is still on the screen, not once the page has gone.
TEST_F(WebPageKeyboardWindowTest, TheKeyboardLeavesWithAPoppedPage) {
    const std::optional<Rect> field = openTheSearchForm();
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(tapAt(field->center()));
    ASSERT_TRUE(waitFor([&] { return keyboardShown() > 0.2; }, 10));
    ASSERT_TRUE(waitUntilStill());
    auto leaving = search();
    ASSERT_TRUE(leaving);
    std::optional<bool> pageOnScreenAsItLeft;
    auto observer = std::make_shared<int>(0);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(observer.get(), platform::ui::UIKeyboardWillHideNotification, nullptr,
                       [&](const platform::Notification&) {
                           if (pageOnScreenAsItLeft) return;
                           pageOnScreenAsItLeft = leaving->isViewLoaded() &&
                                                  leaving->view()->window() != nullptr;
                       });
    ASSERT_TRUE(tapBack());
    const bool gone = waitFor(
        [&] {
            return !UIKeyboard::isVisible() && !leaving->view()->window() &&
                   !platform::ui::UIViewRenderer::isAnythingMoving();
        },
        20);
    center.removeObserver(observer.get());
    ASSERT_TRUE(gone) << "the page or the keyboard did not go";
    ASSERT_TRUE(pageOnScreenAsItLeft.has_value());
    EXPECT_TRUE(*pageOnScreenAsItLeft) << "the keyboard began to leave only after the page had gone";
    // The window paints the slide's last picture in its own turn after the screen's motion
    // has ended: a busy machine may not have painted it yet.
    EXPECT_TRUE(waitFor([&] { return keyboardShown() < 0.05; }, 10))
        << "the window still shows the keyboard: " << keyboardShown();
}

// 😀 pasted into the page's field is drawn by the colour emoji font (its yellow face), not as
// the text font's black line drawing.
TEST_F(WebPageKeyboardWindowTest, AnEmojiInThePageIsDrawnInColour) {
    const std::optional<Rect> field = openTheSearchForm();
    ASSERT_TRUE(field.has_value());
    const Rect inside = field->insetBy(4, 4);
    ASSERT_TRUE(tapAt(field->center()));
    ASSERT_TRUE(waitFor([&] { return page() && page()->isEditingPage(); }, 10));
    platform::ui::UIPasteboard::generalPasteboard().setString("😀");
    ASSERT_TRUE(pressKey("v", true));
    ASSERT_TRUE(waitFor([&] { return fieldValue() == "😀"; }, 10)) << fieldValue();
    ASSERT_TRUE(waitUntilStill());
    ASSERT_TRUE(waitFor([&] { return share(capture(), inside, isColoured) > 0.02; }, 5))
        << "the emoji is not drawn in colour";
    saveCapture("WebPageKeyboard_Emoji");
}

}  // namespace
