// The personal card in the window as a member meets it: from the me tab's header to the card
// page of the sandbox (drawn by the web engine), its portrait, and a new portrait chosen from
// the album through "修改头像", uploaded and shown on the card.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWebView.h"
#include "testing/TemporaryFolder.h"
#include "tests/window/AppWindowFixture.h"

namespace {

using platform::graphics::Rgba8;
using platform::ui::Point;
using platform::ui::Rect;

class PersonalCardWindowTest : public AppWindowTest {
  protected:
    PersonalCardWindowTest() : AppWindowTest(Clock::Real) {}

    std::shared_ptr<application::MyInfoViewController> card() const {
        return std::dynamic_pointer_cast<application::MyInfoViewController>(topScreen());
    }

    // The rectangle (page points) of the first element the selector finds on the card page.
    std::optional<Rect> onPage(const std::string& selector) {
        const std::string answer = card()->wView->stringByEvaluatingJavaScriptFromString(
            "(function(){var e=document.querySelector('" + selector +
            "');if(!e)return '';var b=e.getBoundingClientRect();"
            "return b.left+' '+b.top+' '+b.width+' '+b.height;})()");
        double x, y, w, h;
        if (std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) != 4) return {};
        return Rect(x, y, w, h);
    }

    // A point of the page on the phone's screen.
    Point onScreen(Point pagePoint) {
        return card()->wView->convertPointToView(pagePoint, nullptr);
    }

    // The window's pixel at a point of the page.
    Rgba8 pixelOfPage(Point pagePoint) {
        auto shot = capture();
        if (!shot) return {};
        const Rect web = pixelRect(*card()->wView);
        return shot->pixel(static_cast<int>(web.minX() + pagePoint.x * scale()),
                           static_cast<int>(web.minY() + pagePoint.y * scale()));
    }

    static bool near(Rgba8 a, Rgba8 b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
};

TEST_F(PersonalCardWindowTest, APortraitChosenOnTheCardIsUploadedAndShownThere) {
    ASSERT_TRUE(endSplash());
    ASSERT_TRUE(logIn("demo", "demo123"));
    auto home = app().homepageContainer();
    ASSERT_TRUE(home);
    ASSERT_TRUE(tap(home->tabBar()->tabItemList().at(2)));
    std::shared_ptr<application::MeViewController> me;
    ASSERT_TRUE(waitFor([&] {
        me = std::dynamic_pointer_cast<application::MeViewController>(home->currentVC());
        return me != nullptr;
    }));
    settle(0.5);
    ASSERT_TRUE(tap(
        me->tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0))));
    ASSERT_TRUE(waitFor([&] { return card() && card()->wView && !card()->wView->isLoading(); }));
    std::optional<Rect> avatar;
    ASSERT_TRUE(waitFor([&] { return (avatar = onPage(".avatar")).has_value(); }));
    ASSERT_GT(avatar->size.width, 40);
    const Point middle{avatar->midX(), avatar->midY()};
    const Point corner{avatar->minX() + 8, avatar->minY() + 8};

    // From the start the card shows the member's default portrait: a light figure on grey.
    ASSERT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return near(pixelOfPage(corner), {195, 200, 206, 255}, 16) &&
               near(pixelOfPage(middle), {244, 245, 247, 255}, 16);
    })) << "corner "
        << int(pixelOfPage(corner).r) << "," << int(pixelOfPage(corner).g) << ","
        << int(pixelOfPage(corner).b);
    saveCapture("PersonalCard_DefaultPortrait");

    // 修改头像, the album, a red picture: the card shows it.
    testing_support::TemporaryFolder album;
    const std::string red = album / "red.png";
    std::vector<std::uint8_t> rgba(200 * 200 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 220;
        rgba[i + 1] = 30;
        rgba[i + 2] = 40;
        rgba[i + 3] = 255;
    }
    ASSERT_TRUE(platform::graphics::ImageIO::writePNG(
        *platform::graphics::Image::fromRGBA(200, 200, rgba.data()), red));
    const auto link = onPage("a[href^=\"http://edithead\"]");
    ASSERT_TRUE(link);
    ASSERT_TRUE(tapAt(onScreen({link->midX(), link->midY()})));
    ASSERT_TRUE(waitFor([] { return !platform::ui::UIActionSheet::visibleSheets().empty(); }));
    settle(0.5);
    ASSERT_TRUE(tapSheetButton("照片库"));
    ASSERT_TRUE(choosePicture(red));
    // The move-and-scale step: its square as it stands is the new portrait.
    ASSERT_TRUE(waitFor([&] { return ui.findByText("选取") != nullptr; }));
    settle(0.5);
    ASSERT_TRUE(tapText("选取"));
    EXPECT_TRUE(waitFor([&] {
        waitUntilShown(1);
        const Rgba8 p = pixelOfPage(middle);
        return p.r > 180 && p.g < 90 && p.b < 90;
    })) << int(pixelOfPage(middle).r)
        << "," << int(pixelOfPage(middle).g) << "," << int(pixelOfPage(middle).b);
    saveCapture("PersonalCard_NewPortrait");
}

}  // namespace
