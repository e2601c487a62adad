// The keyboard in a chat, frame by frame, as the member sees it on system 7 and 6.1: a tap on
// the input field brings the keyboard up, sliding in from the bottom edge, and the input bar
// rides up on it; a tap on the list sends it down with the bar riding down on it. In every
// frame the bar stands whole on the keyboard's top edge, and nothing undrawn (black) shows,
// also on a clock that moves on every read, as a busy machine's does while a frame is drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"

namespace {

using platform::graphics::ImagePtr;
using platform::graphics::Rgba8;
using platform::ui::Point;
using platform::ui::Rect;

class AppChatKeyboardTest : public AppStartupTest {
  protected:
    void TearDown() override {
        platform::Clock::setDriftPerRead(0);
        AppStartupTest::TearDown();
        platform::Device::setProfile(platform::Value());
    }

    // The sample member's chat in his group, opened from the chat tab of the app launched on
    // the system, its history shown and everything at rest.
    std::shared_ptr<application::CommunicatChatViewController> openChatOn(const char* version) {
        application::CommunicationListViewController::registerAsChatTab();
        launchOnSystem(version);
        endSplash();
        logIn("demo", "demo123");
        if (!waitFor([&] { return homeIsShown(); }) || !waitFor([&] {
                driver_.layout();
                return driver_.findByText("佩尔玛会员群") != nullptr &&
                       application::iChatInstance::instance()->isInChat();
            }))
            return nullptr;
        finishMotion();
        driver_.tap(driver_.findByText("佩尔玛会员群"));
        auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
            delegate_->homepageContainerNav()->topViewController());
        if (!chat || !waitFor([&] {
                driver_.settle(0.05);
                return chat->allMessages().size() == 3 && !chat->asyncLoadingBackgroundView();
            }))
            return nullptr;
        finishMotion();
        driver_.settle(1);
        return chat;
    }

    // A point of the list, on the screen, where a tap lands on no control (a message's
    // avatar or bubble): one on the list itself.
    Point clearPointOf(platform::ui::UIView& list, const Rect& onScreen) {
        auto window = delegate_->window();
        for (double y = onScreen.minY() + 4; y < onScreen.maxY(); y += 4) {
            const Point p{onScreen.midX(), y};
            bool control = false;
            for (auto v = window->hitTest(window->convertPointFromView(p, nullptr), nullptr);
                 v && v.get() != &list; v = v->superview())
                control |= std::dynamic_pointer_cast<platform::ui::UIControl>(v) != nullptr;
            if (!control) return p;
        }
        ADD_FAILURE() << "no clear point on the list";
        return Point{onScreen.midX(), onScreen.minY() + 4};
    }

    static bool near(Rgba8 a, Rgba8 b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
};

// Where the keyboard's drawn top edge is in a column: the first row of the run of the
// keyboard's own colours (its panel, its top line) that reaches the bottom edge; the screen's
// height when none does.
int keyboardTop(const platform::graphics::Image& shot, int x) {
    // System 7's flat panel and its top line; below 7 a slate panel darkening downwards under
    // a dark top line.
    const Rgba8 panel{0xD1, 0xD5, 0xDB, 255}, line{0xB4, 0xB8, 0xBF, 255},
        olderLine{0x3A, 0x3D, 0x43, 255};
    auto keyboard = [&](Rgba8 p) {
        auto close = [&](Rgba8 c) {
            return std::abs(p.r - c.r) <= 3 && std::abs(p.g - c.g) <= 3 && std::abs(p.b - c.b) <= 3;
        };
        const int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
        const bool slate = p.b >= p.r + 4 && hi - lo <= 16 && lo >= 70 && hi <= 160;
        return close(panel) || close(line) || close(olderLine) || slate;
    };
    int y = shot.pixelHeight() - 1;
    while (y >= 0 && keyboard(shot.pixel(x, y))) --y;
    return y + 1;
}

TEST_F(AppChatKeyboardTest, TheInputBarRidesOnTheKeyboardInEveryFrameOfItsSlide) {
    constexpr double kFrame = 1.0 / 60;
    // The clock stands still between the frames' moves, or moves on by this much at each read
    // (drawing a frame of the chat reads it hundreds of times): the frames then come at the
    // pace the drawing allows, and the pieces of each must still agree.
    for (const double drift : {0.0, 0.0002})
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(std::string(version) + (drift > 0 ? ", a clock that moves on every read" : ""));
        auto chat = openChatOn(version);
        ASSERT_TRUE(chat);
        auto bar = chat->bottomChatView();
        ASSERT_TRUE(bar);
        const Rect screen = platform::ui::UIScreen::mainScreen().bounds();
        const int H = static_cast<int>(screen.size.height);
        const int K = static_cast<int>(platform::ui::UIKeyboard::kHeight);
        const int barHeight = static_cast<int>(bar->bounds().size.height);
        const Rect atRest = bar->convertRectToView(bar->bounds(), nullptr);
        ASSERT_EQ(atRest.maxY(), H) << "the bar on the bottom edge";
        // The bar's own face, read down two columns clear of its controls while it rests: left
        // of the picture button and between it and the field.
        const std::vector<int> columns = {2, 45};
        auto rest = platform::ui::UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(rest);
        std::vector<std::vector<Rgba8>> face;
        for (int x : columns) {
            std::vector<Rgba8> rows;
            for (int y = H - barHeight; y < H; ++y) rows.push_back(rest->pixel(x, y));
            face.push_back(rows);
        }
        const int listTop = static_cast<int>(
            chat->msgListView()->convertRectToView(chat->msgListView()->bounds(), nullptr).minY());
        // The frames of one slide, each checked; the keyboard's top in each.
        auto frames = [&](const char* slide) {
            std::vector<int> tops;
            // Sixteen frames' time on the still clock; on the moving one, until a frame has
            // shown it at rest.
            for (int i = 0, more = 1; more; ++i) {
                const bool moving = platform::ui::UIViewRenderer::isAnythingMoving();
                more = drift > 0 ? moving && i < 400 : i < 16;
                SCOPED_TRACE(std::string(slide) + " frame " + std::to_string(i));
                const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
                // Read left of the keys, where the keyboard shows its panel from top to bottom.
                const int top = keyboardTop(*shot, 2);
                tops.push_back(top);
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const int x = columns[c];
                    // The bar whole right above it (its edge rows may fall between two
                    // rows, and the keyboard's top line be read one row off).
                    int unlike = 0;
                    for (int r = 1; r + 1 < barHeight; ++r) {
                        const Rgba8 p = shot->pixel(x, top - barHeight + r);
                        if (!near(p, face[c][static_cast<std::size_t>(r)], 24) &&
                            !near(p, face[c][static_cast<std::size_t>(r - 1)], 24) &&
                            !near(p, face[c][static_cast<std::size_t>(r + 1)], 24))
                            ++unlike;
                    }
                    EXPECT_LE(unlike, 2) << "column " << x << ", keyboard's top at " << top;
                    // Nothing undrawn from the list's top to the keyboard (nor, in column 2,
                    // down to the bottom edge).
                    int black = 0;
                    for (int y = listTop; y < (x == 2 ? H : top); ++y) {
                        const Rgba8 p = shot->pixel(x, y);
                        if (p.r + p.g + p.b < 40) ++black;
                    }
                    EXPECT_EQ(black, 0) << "column " << x;
                }
                if (i == 8) testing::ScreenShots::captureIfRequested(
                    std::string("ChatScreen_KeyboardSliding_") + slide + "_" + version);
                driver_.settle(kFrame);
            }
            return tops;
        };
        // The frames that show the keyboard on its way (between its two places).
        auto onItsWay = [&](const std::vector<int>& tops) {
            return std::count_if(tops.begin(), tops.end(),
                                 [&](int top) { return top > H - K + 2 && top < H - 2; });
        };
        platform::Clock::setDriftPerRead(drift);
        // Up: a tap on the input field.
        driver_.tap(std::static_pointer_cast<platform::ui::UIView>(chat->chatContentTextField()));
        ASSERT_TRUE(platform::ui::UIKeyboard::isVisible());
        const auto up = frames("up");
        EXPECT_NEAR(up.front(), H, 1);
        EXPECT_NEAR(up.back(), H - K, 1);  // its half-point top line read or not
        if (drift == 0) {
            // Moving over a quarter second, not at once: halfway there about half way in.
            EXPECT_GT(up[7], H - K / 2 - 2);
            EXPECT_LT(up[8], H - K / 2 + 2);
            EXPECT_LT(up[7], H - 30);
        } else {
            EXPECT_GE(onItsWay(up), 3);
        }
        for (std::size_t i = 1; i < up.size(); ++i) EXPECT_LE(up[i], up[i - 1]) << i;
        platform::Clock::setDriftPerRead(0);
        finishMotion();
        // Down: a tap on the list, above the bar.
        const Rect list =
            chat->msgListView()->convertRectToView(chat->msgListView()->bounds(), nullptr);
        const Point clear = clearPointOf(*chat->msgListView(), list);
        platform::Clock::setDriftPerRead(drift);
        driver_.tapAt(clear);
        ASSERT_FALSE(platform::ui::UIKeyboard::isVisible());
        const auto down = frames("down");
        EXPECT_NEAR(down.front(), H - K, 1);
        EXPECT_NEAR(down.back(), H, 1);
        if (drift == 0) {
            EXPECT_LT(down[7], H - K / 2 + 2);
            EXPECT_GT(down[8], H - K / 2 - 2);
        } else {
            EXPECT_GE(onItsWay(down), 3);
        }
        for (std::size_t i = 1; i < down.size(); ++i) EXPECT_GE(down[i], down[i - 1]) << i;
        platform::Clock::setDriftPerRead(0);
        finishMotion();
    }
}

}  // namespace
