// Pictures in a group chat as a member's session in the window goes, on the real clock: sent
// from photo files chosen in the album's file chooser, opened in the viewer and left with the
// bar's back button, the chat left and opened again, and each picture checked where the member
// looks for it, in the window's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Vocen/VocenMessage.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/window/DesktopWindow.h"
#include "testing/TemporaryFolder.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/XInput.h"

namespace {

using application::CommunicatChatViewController;
using application::CommunicatScrollViewController;
using application::IChatListViewCell;
using platform::graphics::ImagePtr;

// Which of red, green and blue leads a picture's colours.
enum class Hue { Red, Green, Blue };

class ChatPicturesWindowTest : public AppWindowTest {
  protected:
    ChatPicturesWindowTest() : AppWindowTest(Clock::Real) {}

    // A photo-sized picture of one hue, shaded across (so it is no flat colour to compress).
    static ImagePtr photo(int width, int height, Hue hue) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                const int lead = 170 + 85 * x / width, rest = 60 * y / height;
                p[0] = static_cast<std::uint8_t>(hue == Hue::Red ? lead : rest);
                p[1] = static_cast<std::uint8_t>(hue == Hue::Green ? lead : rest);
                p[2] = static_cast<std::uint8_t>(hue == Hue::Blue ? lead : rest);
                p[3] = 255;
            }
        return platform::graphics::Image::fromRGBA(width, height, rgba.data());
    }

    std::shared_ptr<CommunicatChatViewController> chat() const {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(topScreen());
    }

    std::shared_ptr<IChatListViewCell> row(std::size_t r) const {
        auto screen = chat();
        if (!screen) return nullptr;
        return std::dynamic_pointer_cast<IChatListViewCell>(
            screen->msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(static_cast<int>(r), 0)));
    }

    // The share of the picture area of the last row that the window shows in the hue (0 when
    // the last row is no picture on screen).
    double lastPictureShownIn(Hue hue) const {
        auto screen = chat();
        if (!screen || screen->allMessages().empty()) return 0;
        auto cell = row(screen->allMessages().size() - 1);
        if (!cell || cell->bubbleImage()->isHidden()) return 0;
        const auto r = pixelRect(*cell->bubbleImage());
        auto shot = capture();
        if (!shot || r.size.width < 1 || r.size.height < 1) return 0;
        int inHue = 0, all = 0;
        for (int y = static_cast<int>(r.origin.y) + 2; y < static_cast<int>(r.maxY()) - 2; ++y)
            for (int x = static_cast<int>(r.origin.x) + 2; x < static_cast<int>(r.maxX()) - 2;
                 ++x) {
                if (x < 0 || y < 0 || x >= shot->pixelWidth() || y >= shot->pixelHeight()) continue;
                const auto p = shot->pixel(x, y);
                const int lead = hue == Hue::Red ? p.r : hue == Hue::Green ? p.g : p.b;
                const int others = p.r + p.g + p.b - lead;
                ++all;
                if (lead > 140 && lead * 2 > others + 120) ++inHue;
            }
        return all ? static_cast<double>(inHue) / all : 0;
    }

    // "+" (the picture button), "从相册选择", the file chosen; done once the chooser has gone,
    // the chat is back with the picture's new row (read, scaled and compressed first: on a
    // loaded machine that takes its time as the other steps do), the picker has slid away (it
    // starts to in the turn that adds the row) and the window shows what the chat draws then.
    // Returns the step that did not come to pass, or "" when all did.
    std::string sendPicture(const std::string& path) {
        auto screen = chat();
        if (!screen) return "the chat on top";
        const auto before = screen->allMessages().size();
        if (!tap(screen->pictureButton())) return "the tap on the picture button";
        // The sheet takes a tap once it stands at its place.
        if (!waitFor([&] { return ui.isTextVisible("从相册选择"); }) || !waitUntilStill())
            return "the picture sheet at its place";
        if (!tapSheetButton("从相册选择")) return "the tap on 从相册选择";
        if (!waitFor([&] { return window().isChoosingPicture(); })) {
            auto top = chat();
            return std::string("the chooser open (") +
                   (platform::ui::UIActionSheet::visibleSheets().empty() ? "no sheet"
                                                                         : "the sheet still up") +
                   ", " +
                   (top && top->presentedViewController() ? "a picker presented"
                                                          : "no picker presented") +
                   ")";
        }
        if (!window().answerPictureChooser(path)) return "the chooser taking the file";
        if (!waitFor([&] { return !window().isChoosingPicture(); })) return "the chooser gone";
        settle(1.0);
        if (!waitFor([&] { return chat() && chat()->allMessages().size() > before; }))
            return "the picture's new row";
        if (!waitUntilStill()) return "the chat at rest with its new row";
        return waitUntilShown() ? "" : "the window showing the chat";
    }

    // A tap on the last row's picture opens the viewer; the bar's back button leaves it.
    // Returns the step that did not come to pass, or "" when all did.
    std::string viewLastPictureAndGoBack(const std::string& name) {
        auto screen = chat();
        if (!screen || screen->allMessages().empty()) return "the chat with rows";
        auto cell = row(screen->allMessages().size() - 1);
        if (!cell || !tap(cell->bubbleButton())) return "the tap on the last row's picture";
        // A picture from the history is downloaded first.
        if (!waitFor([&] {
                return std::dynamic_pointer_cast<CommunicatScrollViewController>(topScreen()) !=
                       nullptr;
            }))
            return "the viewer";
        settle(1.0);
        if (!waitUntilStill() || !waitUntilShown()) return "the viewer shown at rest";
        saveCapture(name);
        if (!tapBack() || !waitFor([&] { return chat() != nullptr; }))
            return "the chat after the back button";
        settle(1.0);
        return waitUntilStill() && waitUntilShown() ? "" : "the chat shown at rest";
    }

    // A photo of noise, which compresses little: a camera's big file.
    static ImagePtr noise(int width, int height) {
        std::minstd_rand bits(7);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgba[i] = static_cast<std::uint8_t>(bits() >> 7);
        return platform::graphics::Image::fromRGBA(width, height, rgba.data());
    }

    testing_support::TemporaryFolder album;
};

// The member's walk: a picture sent, opened in the viewer, back, another sent; then the chat
// left and opened again (the history gives the pictures now), the last one opened in the viewer
// (downloaded first), back, and one more sent. Each new picture shows in its bubble at once.
TEST_F(ChatPicturesWindowTest, APictureSentAfterTheViewerWasUsedShowsAtOnce) {
    // A landscape and a portrait photo (JPEG), and a screenshot-like PNG.
    const std::string first = album / "IMG_0001.jpg", second = album / "IMG_0002.jpg",
                      third = album / "Screenshot.png";
    ASSERT_TRUE(platform::graphics::ImageIO::writeJPEG(*photo(1600, 1200, Hue::Red), 0.9, first));
    ASSERT_TRUE(
        platform::graphics::ImageIO::writeJPEG(*photo(1200, 1600, Hue::Green), 0.9, second));
    ASSERT_TRUE(platform::graphics::ImageIO::writePNG(*photo(640, 1136, Hue::Blue), third));

    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && !chat()->allMessages().empty(); }));
    settle(1.0);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatPictures_1_Chat");

    ASSERT_EQ(sendPicture(first), "");
    saveCapture("ChatPictures_2_FirstSent");
    EXPECT_GT(lastPictureShownIn(Hue::Red), 0.9);
    ASSERT_EQ(viewLastPictureAndGoBack("ChatPictures_3_Viewer"), "");
    ASSERT_EQ(sendPicture(second), "");
    saveCapture("ChatPictures_4_SecondSent");
    EXPECT_GT(lastPictureShownIn(Hue::Green), 0.9) << "sent after the viewer";

    // Left and opened again: the two pictures come from the history.
    const auto shown = chat()->allMessages().size();
    ASSERT_TRUE(tapBack());
    ASSERT_TRUE(waitFor([&] { return !chat() && ui.findByText("佩尔玛会员群"); }));
    settle(1.0);
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && chat()->allMessages().size() == shown; }));
    settle(1.0);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatPictures_5_OpenedAgain");
    EXPECT_GT(lastPictureShownIn(Hue::Green), 0.9);
    ASSERT_NE(chat()->allMessages().back()->msgid(), 0) << "the history's copy";
    ASSERT_EQ(viewLastPictureAndGoBack("ChatPictures_6_ViewerFromHistory"), "");
    ASSERT_EQ(sendPicture(third), "");
    saveCapture("ChatPictures_7_ThirdSent");
    EXPECT_GT(lastPictureShownIn(Hue::Blue), 0.9)
        << "sent after the viewer, in the chat opened again";
}

// Where the chooser stood, the window shows the chat again as soon as the chooser goes (dimmed
// under the picker until the picked picture comes), however long the picture takes to read:
// every picture the display shows there, from the answer until the picture is in the chat, is
// read from the screen, and none is black there. A 10 KB PNG and a 12 MB camera JPEG.
TEST_F(ChatPicturesWindowTest, WhereTheChooserStoodTheChatShowsAsSoonAsItGoes) {
    const std::string small = album / "Small.png", big = album / "IMG_0100.jpg";
    ASSERT_TRUE(platform::graphics::ImageIO::writePNG(*photo(96, 96, Hue::Red), small));
    ASSERT_TRUE(platform::graphics::ImageIO::writeJPEG(*noise(4000, 3000), 0.92, big));
    const auto bigBytes = std::filesystem::file_size(big);
    ASSERT_GT(bigBytes, 10u << 20) << "not a big photo";

    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && !chat()->allMessages().empty(); }));
    settle(1.0);
    ASSERT_TRUE(waitUntilShown());
    const unsigned long app = window().nativeWindowId();
    int appX = 0, appY = 0, appWidth = 0, appHeight = 0;
    ASSERT_TRUE(xinput::windowOrigin(app, appX, appY));
    ASSERT_TRUE(xinput::windowSize(app, appWidth, appHeight));

    for (const std::string& path : {small, big}) {
        SCOPED_TRACE(path);
        const auto before = chat()->allMessages().size();
        ASSERT_TRUE(tap(chat()->pictureButton()));
        ASSERT_TRUE(waitFor([&] { return ui.isTextVisible("从相册选择"); }));
        ASSERT_TRUE(waitUntilStill());
        ASSERT_TRUE(tapSheetButton("从相册选择"));
        ASSERT_TRUE(waitFor([&] { return window().isChoosingPicture(); }));
        // The chooser where it settles over the window: its own window, on top, standing on
        // the display where the window put it.
        platform::window::DesktopWindow::ChooserPlace place;
        int x = 0, y = 0, width = 0, height = 0;
        const bool settled = waitFor([&] {
            place = window().pictureChooserPlace();
            return place.window != 0 && xinput::newestTopLevel(app) == place.window &&
                   xinput::windowOrigin(place.window, x, y) &&
                   xinput::windowSize(place.window, width, height) && x == place.x &&
                   y == place.y && width == place.width && height == place.height;
        });
        ASSERT_TRUE(settled) << "the chooser (window " << place.window << ", to stand at "
                             << place.x << "," << place.y << " " << place.width << "x"
                             << place.height << ") shows at " << x << "," << y << " " << width
                             << "x" << height;
        const int left = std::max(x, appX), top = std::max(y, appY);
        const int right = std::min(x + width, appX + appWidth);
        const int bottom = std::min(y + height, appY + appHeight);
        ASSERT_GT(right - left, 100);
        ASSERT_GT(bottom - top, 100);
        const windowtest::Area area{left - appX, top - appY, right - left, bottom - top};

        std::vector<std::pair<double, double>> blackShares;  // when seen, share of black
        windowtest::DisplayWatch watch(app, area, [&](const windowtest::Picture& p) {
            const auto black = std::count_if(p.pixels.begin(), p.pixels.end(), [](std::uint32_t c) {
                return ((c >> 16) & 0xff) < 12 && ((c >> 8) & 0xff) < 12 && (c & 0xff) < 12;
            });
            blackShares.emplace_back(
                p.firstSeen, static_cast<double>(black) / static_cast<double>(p.pixels.size()));
        });
        ASSERT_TRUE(waitFor([&] { return watch.count() > 0; }, 5));
        ASSERT_TRUE(window().answerPictureChooser(path));
        ASSERT_TRUE(waitFor([&] { return !window().isChoosingPicture(); }));
        ASSERT_TRUE(waitFor([&] { return chat() && chat()->allMessages().size() > before; }, 20));
        settle(1.0);
        ASSERT_TRUE(waitUntilShown());
        watch.stop();
        ASSERT_FALSE(watch.failed()) << "the display could not be read";
        std::ostringstream seen;
        for (const auto& [at, share] : blackShares) seen << at << "s:" << share << " ";
        SCOPED_TRACE("pictures seen where the chooser stood (when: share of black): " + seen.str());
        ASSERT_GE(blackShares.size(), 2u) << "the chooser's going was not seen";
        for (const auto& [at, share] : blackShares)
            EXPECT_LT(share, 0.2) << "black where the chooser stood, seen at " << at << " s";
        saveCapture("ChatPictures_AfterTheChooser");
    }
}

}  // namespace
