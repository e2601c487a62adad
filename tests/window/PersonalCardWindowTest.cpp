// The personal card in the window as a member meets it: from the me tab's header to the card
// page of the sandbox (drawn by the web engine), its portrait, and a new portrait chosen from
// the album through "修改头像", uploaded and shown on the card; saved, it is the member's: the
// me tab's header, the card opened again and the next login show it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Account/LoginViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "Application/Project/Controller/Me/OmtPersonalInfoCell.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/window/DesktopWindow.h"
#include "testing/SanitizedBuild.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvUIUtils.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/FrameWatch.h"
#include "tests/window/MotionJudge.h"
#include "tests/window/XInput.h"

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

    // The window's pixel at a point of the page (in a picture of the window taken before).
    Rgba8 pixelOfPage(Point pagePoint) { return pixelOfPage(capture(), pagePoint); }
    Rgba8 pixelOfPage(const platform::graphics::ImagePtr& shot, Point pagePoint) {
        if (!shot) return {};
        const Rect web = pixelRect(*card()->wView);
        return shot->pixel(static_cast<int>(web.minX() + pagePoint.x * scale()),
                           static_cast<int>(web.minY() + pagePoint.y * scale()));
    }

    // The card's own background, behind its page and on the page.
    static constexpr Rgba8 kCardGround{229, 221, 209, 255};
    // The share of the window's pixel row at `y` (screen points) in the card's background
    // colour, as the display shows it now: none before the card comes in, the whole row once it
    // is in.
    double cardShare(double y) {
        std::vector<unsigned> row;
        const int width = window().pixelWidth();
        if (!xinput::captureArea(window().nativeWindowId(), 0, static_cast<int>(y * scale()), width,
                                 1, row))
            return 0;
        int count = 0;
        for (unsigned p : row) {
            const Rgba8 c{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                          static_cast<std::uint8_t>(p), 255};
            if (near(c, kCardGround, 3)) ++count;
        }
        return static_cast<double>(count) / width;
    }

    static bool near(Rgba8 a, Rgba8 b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    static bool isRed(Rgba8 p) { return p.r > 180 && p.g < 90 && p.b < 90; }

    // The me tab shown, its header drawn.
    std::shared_ptr<application::MeViewController> showMeTab() {
        auto home = app().homepageContainer();
        if (!home || !tap(home->tabBar()->tabItemList().at(2))) return nullptr;
        std::shared_ptr<application::MeViewController> me;
        if (!waitFor([&] {
                me = std::dynamic_pointer_cast<application::MeViewController>(home->currentVC());
                return me != nullptr;
            }))
            return nullptr;
        if (!waitUntilStill()) return nullptr;
        return me;
    }
    std::shared_ptr<application::OmtPersonalInfoCell> header(application::MeViewController& me) {
        return std::dynamic_pointer_cast<application::OmtPersonalInfoCell>(
            me.tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0)));
    }
    // The window's pixel in the middle of the me tab's portrait.
    Rgba8 headerPortraitPixel(application::MeViewController& me) {
        auto cell = header(me);
        auto shot = capture();
        if (!cell || !shot) return {};
        const Rect r = pixelRect(*cell->headerImage());
        return shot->pixel(static_cast<int>(r.midX()), static_cast<int>(r.midY()));
    }
    // The header opens the card; true once its page is in and its portrait laid out.
    bool openCard(application::MeViewController& me, std::optional<Rect>& avatar) {
        if (!tap(header(me))) return false;
        if (!waitFor([&] { return card() && card()->wView && !card()->wView->isLoading(); }))
            return false;
        return waitFor([&] { return (avatar = onPage(".avatar")).has_value(); });
    }
    // 修改头像, the album, the picture at `path`, 选取.
    bool chooseNewPortrait(const std::string& path) {
        const auto link = onPage("a[href^=\"http://edithead\"]");
        if (!link || !tapAt(onScreen({link->midX(), link->midY()}))) return false;
        if (!waitFor([] { return !platform::ui::UIActionSheet::visibleSheets().empty(); }) ||
            !waitUntilStill())
            return false;
        if (!tapSheetButton("照片库") || !choosePicture(path)) return false;
        // The move-and-scale step: its square as it stands is the new portrait.
        if (!waitFor([&] { return ui.findByText("选取") != nullptr; }) || !waitUntilStill())
            return false;
        return tapText("选取");
    }
    // How many pixels of the banners' orange the screen draws where the banner stands, at the
    // window's scale (0 when there is none in the window). The drawing is read rather than the
    // display: the banner stands 3 s, and on a loaded machine a picture of the whole window
    // read from the display takes a good part of that.
    int orangeOfTheBanner() {
        auto banner = tpvlib::TpvUIUtils::bannerView();
        if (!banner || !banner->window()) return 0;
        const Rect r = pixelRect(*banner);
        auto shot = platform::ui::UIViewRenderer::renderScreen(scale());
        if (!shot) return 0;
        int orange = 0;
        for (int y = std::max(0, static_cast<int>(r.minY()));
             y < std::min(shot->pixelHeight(), static_cast<int>(r.maxY())); ++y)
            for (int x = std::max(0, static_cast<int>(r.minX()));
                 x < std::min(shot->pixelWidth(), static_cast<int>(r.maxX())); ++x)
                if (near(shot->pixel(x, y), {245, 93, 34, 255}, 40)) ++orange;
        return orange;
    }
    // A red picture in a folder of its own, as the album shows it.
    std::string redPicture(testing_support::TemporaryFolder& album) {
        const std::string red = album / "red.png";
        std::vector<std::uint8_t> rgba(200 * 200 * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 220;
            rgba[i + 1] = 30;
            rgba[i + 2] = 40;
            rgba[i + 3] = 255;
        }
        platform::graphics::ImageIO::writePNG(
            *platform::graphics::Image::fromRGBA(200, 200, rgba.data()), red);
        return red;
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

TEST_F(PersonalCardWindowTest, ASavedPortraitIsTheMembersOnTheMeTabTheCardAndAfterTheNextLogin) {
    ASSERT_TRUE(endSplash());
    ASSERT_TRUE(logIn("demo", "demo123"));
    auto me = showMeTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitUntilShown());
    EXPECT_FALSE(isRed(headerPortraitPixel(*me)));

    // A new portrait chosen on the card, then 保存.
    std::optional<Rect> avatar;
    ASSERT_TRUE(openCard(*me, avatar));
    testing_support::TemporaryFolder album;
    ASSERT_TRUE(chooseNewPortrait(redPicture(album)));
    const Point middle{avatar->midX(), avatar->midY()};
    ASSERT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return isRed(pixelOfPage(middle));
    }));
    const auto save = onPage("#save");
    ASSERT_TRUE(save);
    ASSERT_TRUE(tapAt(onScreen({save->midX(), save->midY()})));
    // Saved, and the profile reloaded from the sandbox into the member's record.
    ASSERT_TRUE(waitFor([&] {
        const auto member = datastore::PelmarDBManager::instance().getUserInfoFromDB(10001);
        return member && member->portraitName && !member->portraitName->empty() &&
               !card()->asyncLoadingBackgroundView();
    }));
    ASSERT_TRUE(waitUntilStill());

    // The me tab's header shows it.
    ASSERT_TRUE(tapBack());
    ASSERT_TRUE(waitFor([&] { return topScreen() == app().homepageContainer(); }));
    EXPECT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return isRed(headerPortraitPixel(*me));
    })) << int(headerPortraitPixel(*me).r)
        << "," << int(headerPortraitPixel(*me).g) << "," << int(headerPortraitPixel(*me).b);
    saveCapture("PersonalCard_SavedPortraitOnTheMeTab");

    // The card opened again shows it, from the sandbox's page.
    ASSERT_TRUE(openCard(*me, avatar));
    EXPECT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return isRed(pixelOfPage({avatar->midX(), avatar->midY()}));
    }));
    ASSERT_TRUE(tapBack());
    ASSERT_TRUE(waitFor([&] { return topScreen() == app().homepageContainer(); }));
    ASSERT_TRUE(waitUntilStill());

    // Logged out and in again (the name is remembered, the password typed): still his.
    ASSERT_TRUE(tap(me->logoutButton));
    std::shared_ptr<application::LoginViewController> login;
    ASSERT_TRUE(waitFor([&] {
        login = app().userLoginVC();
        return login && app().window()->rootViewController() ==
                            std::static_pointer_cast<platform::ui::UIViewController>(login);
    }));
    ASSERT_TRUE(waitUntilStill());
    ASSERT_TRUE(waitUntilShown());
    if (login->userName()->text() != "demo") {
        ASSERT_TRUE(tap(login->userName()));
        ASSERT_TRUE(waitFor([&] { return login->userName()->isFirstResponder(); }));
        ASSERT_TRUE(typeText("demo"));
    }
    ASSERT_TRUE(tap(login->userPassword()));
    ASSERT_TRUE(waitFor([&] { return login->userPassword()->isFirstResponder(); }));
    ASSERT_TRUE(typeText("demo123"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !login->userPassword()->isFirstResponder(); }));
    ASSERT_TRUE(waitUntilStill());
    ASSERT_TRUE(waitUntilShown());
    ASSERT_TRUE(tap(login->loginButton()));
    ASSERT_TRUE(waitFor([&] {
        auto nav = app().homepageContainerNav();
        return nav && app().window()->rootViewController() ==
                          std::static_pointer_cast<platform::ui::UIViewController>(nav);
    }));
    ASSERT_TRUE(waitUntilStill());
    me = showMeTab();
    ASSERT_TRUE(me);
    EXPECT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return isRed(headerPortraitPixel(*me));
    }));
    saveCapture("PersonalCard_PortraitAfterTheNextLogin");
}

// A file chosen as the portrait that holds no picture is told with the failure banner, drawn
// over the card, and the picker's page is gone: a file of text named .jpg, and a
// named pipe named .jpg that no program writes to (the program must not wait on it). The card
// keeps its portrait.
TEST_F(PersonalCardWindowTest, AFileOrAPipeChosenAsThePortraitIsToldWithTheFailureBanner) {
    testing_support::TemporaryFolder album;
    const std::string text = album / "minutes.jpg", pipe = album / "portrait.jpg";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(text, "Not a picture.\n"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(endSplash());
    ASSERT_TRUE(logIn("demo", "demo123"));
    auto me = showMeTab();
    ASSERT_TRUE(me);
    std::optional<Rect> avatar;
    ASSERT_TRUE(openCard(*me, avatar));
    const Point middle{avatar->midX(), avatar->midY()};
    ASSERT_TRUE(waitUntilStill());
    // The member's default portrait: a light figure on grey.
    const Rgba8 portrait{244, 245, 247, 255};
    ASSERT_TRUE(waitFor([&] {
        waitUntilShown(1);
        return near(pixelOfPage(middle), portrait, 16);
    }));
    const std::string failure = "图片加载失败。";
    for (const std::string& path : {text, pipe}) {
        SCOPED_TRACE(path);
        const auto link = onPage("a[href^=\"http://edithead\"]");
        ASSERT_TRUE(link);
        ASSERT_TRUE(tapAt(onScreen({link->midX(), link->midY()})));
        ASSERT_TRUE(waitFor([] { return !platform::ui::UIActionSheet::visibleSheets().empty(); }));
        ASSERT_TRUE(waitUntilStill());
        ASSERT_TRUE(tapSheetButton("照片库"));
        // From the choice on, the program's time moves only as the test moves it: the banner
        // stands its second and a half of the program's time however long a look at the screen
        // takes.
        ASSERT_TRUE(waitFor([&] { return window().isChoosingPicture(); }));
        platform::Clock::setManual();
        ASSERT_TRUE(choosePicture(path));
        // The banner comes once the file has been read and the window painted again.
        std::string read;
        EXPECT_TRUE(waitFor([&] {
            auto label = tpvlib::TpvUIUtils::messageLabel();
            if (label) read = label->text();
            return read == failure;
        })) << "the banner reads \"" << read << "\"";
        // As the screen draws it, on its way in and while it stands: its orange drawn where it
        // stands.
        int orange = 0;
        for (double passed = 0; passed < 1.2 && orange <= 50; passed += 0.05) {
            platform::RunLoop::main().advance(0.05);
            orange = std::max(orange, orangeOfTheBanner());
        }
        EXPECT_GT(orange, 50) << "orange pixels of the banner drawn";
        saveCapture("PersonalCard_UnreadablePortrait");
        platform::Clock::setReal();
        EXPECT_TRUE(waitFor([&] { return card() && !card()->presentedViewController(); }))
            << "the picker's page still stands";
        EXPECT_TRUE(waitFor([&] { return !ui.isTextVisible("选取照片"); }));
        ASSERT_TRUE(waitUntilStill());
        EXPECT_TRUE(waitFor([&] {
            waitUntilShown(1);
            return near(pixelOfPage(middle), portrait, 16);
        })) << "the portrait changed";
        // The banner goes before the next choice.
        ASSERT_TRUE(waitFor([&] { return orangeOfTheBanner() == 0; }));
    }
}

// The card comes in as every pushed screen does: the window's frames during the push show it on
// its way in from the right, each in its time of the push, its loading bar up (its page, drawn
// in its place, does not stand there ahead of the card). Its page shows in the window by the time
// its load is told finished (the screen then takes the loading bar down): told once the page has
// been drawn, soon after the page's own load ended, not when a wait for the drawing ran out;
// and no frame on the way shows a blank page where the card's background was.
TEST_F(PersonalCardWindowTest, TheCardSlidesInAndShowsItsPageOnceDrawnWithNoBlankFrame) {
    ASSERT_TRUE(endSplash());
    ASSERT_TRUE(logIn("demo", "demo123"));
    auto me = showMeTab();
    ASSERT_TRUE(me);
    ASSERT_TRUE(waitUntilShown());
    // A row of the screen under the card's page text and above its loading bar: the card's
    // background, and the page's own, which is the same colour.
    const double row = 420;
    EXPECT_LT(cardShare(row), 0.02);

    // The display's pictures of that row, from before the tap until the load is told.
    const int width = window().pixelWidth();
    windowtest::DisplayWatch watch(window().nativeWindowId(),
                                   {0, static_cast<int>(row * scale()), width, 1});
    ASSERT_TRUE(waitFor([&] { return watch.count() > 0; }));
    const auto share = [&](const windowtest::Picture& p) {
        int count = 0;
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, 0);
            if (near({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                      static_cast<std::uint8_t>(c), 255},
                     kCardGround, 3))
                ++count;
        }
        return p.width > 0 ? static_cast<double>(count) / p.width : 0.0;
    };
    const auto lastShare = [&] {
        const auto shown = watch.shown();
        return shown.empty() ? 0.0 : share(shown.back());
    };

    // The frames of that row the window is handed, and the turn that pushes the card: from
    // the end of the turn before to its own end.
    const windowtest::Area area{0, static_cast<int>(row * scale()), width, 1};
    windowtest::HandedFrames handed(window(), area);
    double turnBegan = 0, turnEnded = 0, lastTurnEnd = platform::Clock::now();
    windowtest::TurnEnds ends([&](double now) {
        if (turnEnded == 0 && card()) {
            turnBegan = lastTurnEnd;
            turnEnded = now;
        }
        lastTurnEnd = now;
    });
    // The screens' slides as the program commits them.
    std::vector<windowtest::Committed> slides;
    platform::ui::detail::setMotionObserver([&](const platform::ui::detail::MotionNote& n) {
        if (n.kind == "motion" && n.what == "screen-slide")
            slides.push_back({n.turn, n.committedTurn, n.committed, n.start, n.duration, n.curve});
    });
    struct StopObserving {
        ~StopObserving() { platform::ui::detail::setMotionObserver(nullptr); }
    } stopObserving;
    const double asked = watch.now();
    const double askedOnTheClock = platform::Clock::now();
    ASSERT_TRUE(tap(header(*me)));
    ASSERT_TRUE(waitFor([&] {
        return card() && lastShare() > 0.98 && !platform::ui::UIViewRenderer::isAnythingMoving();
    }));
    const std::size_t slideEnd = watch.shown().size();

    // From then on every picture shows the card's background on that row (the screen's own
    // while the page is kept out of view, then the page's), until the load is told.
    const Point ground{160, row - card()->wView->convertPointToView({0, 0}, nullptr).y};
    const Point inCard{20, 20};  // the page's white card, just inside its corner
    long blank = 0;
    Rgba8 atTold{}, groundAtTold{};
    std::chrono::system_clock::time_point told;
    ASSERT_TRUE(waitFor([&] {
        auto shot = capture();
        if (!near(pixelOfPage(shot, ground), kCardGround, 3)) ++blank;
        if (card()->wView->isLoading()) return false;
        told = std::chrono::system_clock::now();
        atTold = pixelOfPage(shot, inCard);
        groundAtTold = pixelOfPage(shot, ground);
        return true;
    }));
    EXPECT_EQ(blank, 0) << "frames without the card's background before the page was told";
    watch.stop();
    ASSERT_FALSE(watch.failed()) << "the display could not be read";
    const auto shown = watch.shown();
    ASSERT_GE(shown.size(), slideEnd);

    // The push as the program committed it: the card's slide, with the push's length and
    // curve, started at the commit of the turn that pushed it. As the program drew it: the
    // frames it handed the window, each at its frame time, placed by how far in the card is,
    // show the slide where its curve puts it from that start, however few a loaded machine let
    // it draw. Any frame that shows less of the card than the one before (a blank frame, the
    // screen gone back) fails it, as does a card all in before the push could have brought it.
    const double before = share(shown.front());
    const double after = share(shown.back());
    ASSERT_GT(after, 0.98) << "the card is not all in when its load is told";
    const auto progress = [&](const windowtest::Picture& p) {
        return std::clamp((share(p) - before) / (after - before), 0.0, 1.0);
    };
    const auto motion =
        windowtest::Motion::eased(0, platform::ui::UIViewController::kTransitionDuration);
    ASSERT_GT(turnEnded, 0) << "no turn pushed the card";
    std::vector<windowtest::Look> frames{{turnBegan, 0}};
    for (const auto& f : handed.frames()) {
        if (f.time < turnBegan) continue;
        frames.push_back({f.time, progress(f.picture)});
        if (frames.back().progress >= 1 - windowtest::kNear) break;
    }
    const auto slid = std::find_if(slides.begin(), slides.end(), [&](const auto& c) {
        return c.committed >= turnBegan && c.committed <= turnEnded;
    });
    ASSERT_NE(slid, slides.end()) << "the turn that pushed the card committed no slide";
    EXPECT_TRUE(windowtest::committedAsAsked(*slid, motion));
    ASSERT_TRUE(windowtest::framesFollowTheCommittedMotion(frames, motion, slid->start));
    // The display's pictures up to the card all in: never back, none ahead of the curve.
    std::vector<windowtest::Look> motionShown;
    for (const auto& p : shown) {
        motionShown.push_back({p.firstSeen, progress(p)});
        if (motionShown.back().progress >= 1 - windowtest::kNear) break;
    }
    EXPECT_TRUE(windowtest::displayFollowsTheMotion(motionShown, motion,
                                                    slid->start - askedOnTheClock + asked));
    // Once in, the row stays the card's (its background, then its page's) until the load is
    // told.
    for (std::size_t i = slideEnd; i < shown.size(); ++i)
        EXPECT_GT(share(shown[i]), 0.98) << "picture " << i << " at " << shown[i].firstSeen
                                         << " s: " << windowtest::describe(motionShown);
    EXPECT_TRUE(atTold.r > 245 && atTold.g > 245 && atTold.b > 245)
        << "the page was not in the window when told: " << int(atTold.r) << "," << int(atTold.g)
        << "," << int(atTold.b);
    EXPECT_TRUE(near(groundAtTold, kCardGround, 3));
    // Told soon after the page's own load ended (by the page's clock, the same wall clock),
    // well before the wait for a drawing that never comes (3 s) would have run out.
    const std::string loadEnded = card()->wView->stringByEvaluatingJavaScriptFromString(
        "String(performance.timing.loadEventEnd)");
    const double loadEndedMs = std::atof(loadEnded.c_str());
    ASSERT_GT(loadEndedMs, 0) << loadEnded;
    const double toldMs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(told.time_since_epoch()).count());
    if (!testing_support::kSanitizedBuild) {
        EXPECT_LT(toldMs - loadEndedMs, 2000)
            << "told " << toldMs - loadEndedMs << " ms after the load";
    }

    // The loading bar goes; the page stays in view all along.
    ASSERT_TRUE(waitFor([&] {
        auto shot = capture();
        const Rgba8 p = pixelOfPage(shot, inCard);
        if (!(p.r > 245 && p.g > 245 && p.b > 245)) ++blank;
        return !card()->asyncLoadingBackgroundView() &&
               !platform::ui::UIViewRenderer::isAnythingMoving();
    }));
    EXPECT_EQ(blank, 0) << "frames without the page after it was told";
    saveCapture("PersonalCard_Shown");
}

}  // namespace
