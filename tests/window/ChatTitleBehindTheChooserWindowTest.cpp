// The group chat's title behind the picture chooser, in the desktop window against the sandbox,
// on the face below 7 (where the chat's screen starts below the status bar): while the chooser
// stands, the title the window shows is the chat's, as it is now, whatever it was as the chooser
// opened.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Vocen/Network/VocenMLogin.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/window/DesktopWindow.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tests/window/AppWindowFixture.h"

namespace {

using application::CommunicatChatViewController;

class ChatTitleBehindTheChooserTest : public AppWindowTest {
  protected:
    ChatTitleBehindTheChooserTest() : AppWindowTest(Clock::Real, "6.1") {}

    std::shared_ptr<CommunicatChatViewController> chat() const {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(topScreen());
    }
    static bool chatLoggedIn() {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }

    // The navigation bar's band as the window shows it (under the status bar, above the
    // chooser), one word a pixel.
    std::vector<std::uint32_t> titleBand() const { return titleBandOf(capture()); }
    // The same band of the screen as the app draws it now.
    std::vector<std::uint32_t> drawnTitleBand() const {
        return titleBandOf(platform::ui::UIViewRenderer::renderScreen(scale()));
    }
    std::vector<std::uint32_t> titleBandOf(const platform::graphics::ImagePtr& shot) const {
        std::vector<std::uint32_t> band;
        if (!shot) return band;
        const double s = scale();
        const int top = static_cast<int>(20 * s), bottom = static_cast<int>(64 * s);
        for (int y = top; y < bottom && y < shot->pixelHeight(); ++y)
            for (int x = 0; x < shot->pixelWidth(); ++x) {
                const auto p = shot->pixel(x, y);
                band.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        return band;
    }

    // The picture button, "从相册选择", and the chooser up over the album page.
    ::testing::AssertionResult openTheChooser() {
        auto screen = chat();
        if (!screen) return ::testing::AssertionFailure() << "no chat";
        if (!waitUntilStill()) return ::testing::AssertionFailure() << "the chat never still";
        if (!tap(screen->pictureButton()))
            return ::testing::AssertionFailure() << "the picture button not tapped";
        if (!waitFor([&] { return ui.isTextVisible("从相册选择"); }) || !waitUntilStill())
            return ::testing::AssertionFailure() << "no sheet with 从相册选择";
        if (!tapSheetButton("从相册选择"))
            return ::testing::AssertionFailure() << "从相册选择 not tapped";
        if (!waitFor([&] { return window().isChoosingPicture(); }))
            return ::testing::AssertionFailure() << "no chooser";
        // The album page's slide ended and its picture of the chat followed the chat once.
        settle(1.5);
        if (!waitUntilStill())
            return ::testing::AssertionFailure() << "the screen never still under the chooser";
        // The band shown as drawn (the album page draws its picture of the chat anew every
        // half second, so on a loaded machine the window as a whole may always be a picture
        // behind; the band it shows is what is judged).
        if (!waitFor([&] {
                const auto band = titleBand();
                return !band.empty() && band == drawnTitleBand();
            }))
            return ::testing::AssertionFailure() << "the window never showed the drawn band";
        return ::testing::AssertionSuccess();
    }
    bool closeTheChooser() {
        if (!window().answerPictureChooser("")) return false;
        if (!waitFor([&] { return !window().isChoosingPicture(); })) return false;
        if (!waitFor([&] { return chat() && !chat()->presentedViewController(); })) return false;
        settle(1.0);
        return waitUntilStill() && waitUntilShown();
    }
};

// The member opens the chooser in the group; behind it the chat loses its connection and signs
// in again (the servers hold the login's answer meanwhile), and then it is back. The title band
// reads, pixel for pixel, as it does when the chooser opens over the chat with that title:
// "正在连接..." while the chat signs in, the group's name once it is back.
TEST_F(ChatTitleBehindTheChooserTest, TheTitleShowsAsTheChatsTitleNowWhileTheChooserStands) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && chatLoggedIn(); }));
    auto& users = sandbox().userServer();

    // The two titles as the chooser shows them when it opens over them: signing in again (the
    // connection dropped, the login's answer held), then back in the group.
    users.holdAnswers(standin::command::kUserLogin);
    users.dropAll();
    ASSERT_TRUE(waitFor([&] { return chat()->title() == "正在连接..."; }));
    ASSERT_TRUE(openTheChooser());
    const auto connecting = titleBand();
    ASSERT_TRUE(closeTheChooser());
    users.stopHolding(standin::command::kUserLogin);
    users.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return chatLoggedIn() && chat()->title() == "佩尔玛会员群"; }, 60));
    ASSERT_TRUE(openTheChooser());
    const auto group = titleBand();
    ASSERT_NE(connecting, group);

    // While the chooser stands: the connection drops, the chat signs in again, and comes back.
    users.holdAnswers(standin::command::kUserLogin);
    users.dropAll();
    ASSERT_TRUE(waitFor([&] { return chat()->title() == "正在连接..."; }));
    EXPECT_TRUE(waitFor([&] { return titleBand() == connecting; }, 15))
        << "the band behind the chooser is not 正在连接... alone";
    users.stopHolding(standin::command::kUserLogin);
    users.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return chatLoggedIn() && chat()->title() == "佩尔玛会员群"; }, 60));
    EXPECT_TRUE(waitFor([&] { return titleBand() == group; }, 15))
        << "the band behind the chooser is not the group's title alone";
    ASSERT_TRUE(closeTheChooser());
}

}  // namespace
