// The app's page screen: the address rule (https kept, "http://" only without a web scheme,
// blanks escaped), the bar buttons that both close it, the activity view over a load, the
// background picture, and the long-press picture menu: the page asked what lies under the
// finger, copy puts the address on the pasteboard, save reads the picture from the stand-in
// server into the photo album, a press outside a picture or during an open menu does nothing.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Web/UIWebViewController.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/foundation/AppHome.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWebView.h"
#include "testing/HostileBodies.h"
#include "testing/ResidentMemory.h"

using namespace platform::ui;
using application::UIWebViewController;
using Reply = testing::HttpStandInServer::Reply;

namespace {

class RecordingPage : public UIWebViewController {
  public:
    using UIWebViewController::UIWebViewController;
    void showStartSaveAlert() override { hooks.push_back("start"); }
    void showFinishedSaveAlert() override { hooks.push_back("finished"); }
    std::vector<std::string> hooks;
};

class AppWebPageScreenTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::PhotoAlbum::reset();
        UIPasteboard::generalPasteboard().setStrings({});
    }
    void TearDown() override {
        platform::PhotoAlbum::reset();
        AppScreenTest::TearDown();
    }
    std::shared_ptr<RecordingPage> open(const std::string& url, bool imageSave = false,
                                        bool backImage = false) {
        page = std::make_shared<RecordingPage>();
        page->setStrUrl(url);
        page->setStrTitle("Pay fees");
        page->needShowImageSave = imageSave;
        page->needBackImag = backImage;
        nav->presentViewController(
            tpvlib::TpvNavigationController::initWithRootViewController(page), false);
        ui.settle(1);
        return page;
    }
    // The page answers what lies under the finger: tags and a picture address.
    void pageShows(std::string tags, std::string source) {
        page->webView->setScriptResponder([tags, source](const std::string& script) {
            if (script.rfind("MyAppGetHTMLElementsAtPoint(", 0) == 0) return tags;
            if (script.rfind("MyAppGetLinkSRCAtPoint(", 0) == 0) return source;
            return std::string();
        });
    }

    std::shared_ptr<RecordingPage> page;
};

TEST_F(AppWebPageScreenTest, AddressRule) {
    struct Case {
        std::string given, asked;
    } cases[] = {
        {"www.example.com/fee page", "http://www.example.com/fee%20page"},
        {"http://www.example.com/a", "http://www.example.com/a"},
        {"https://pay.example.com/bill?id=7", "https://pay.example.com/bill?id=7"},
        {"Https://pay.example.com/", "Https://pay.example.com/"},
    };
    for (const Case& c : cases) EXPECT_EQ(UIWebViewController::pageAddress(c.given), c.asked);
}

TEST_F(AppWebPageScreenTest, OpensThePageUnderItsTitleAndEitherButtonCloses) {
    for (const char* button : {"back", "Close"}) {
        SCOPED_TRACE(button);
        open("https://pay.example.com/bill");
        EXPECT_EQ(page->title(), "Pay fees");
        ASSERT_TRUE(page->webView->request());
        EXPECT_EQ(page->webView->request()->url(), "https://pay.example.com/bill");
        EXPECT_EQ(page->webView->frame(), Rect(0, 0, 320, page->view()->frame().size.height - 48));
        EXPECT_TRUE(page->webView->scalesPageToFit());
        EXPECT_EQ(page->webView->backgroundColor(), std::optional(UIColor::whiteColor()));
        // The activity view stands over the load until it ends.
        EXPECT_TRUE(application::UIUtils::activityViewIsAnimating());
        EXPECT_TRUE(ui.isTextVisible("Loading..."));
        page->webView->finishLoad();
        EXPECT_FALSE(application::UIUtils::activityViewIsAnimating());
        EXPECT_TRUE(page->webView->evaluatedScripts().empty());

        if (std::string(button) == "back") {
            ui.tap(page->navigationItem()->leftBarButtonItem()->customView());
        } else {
            ASSERT_TRUE(ui.tapText("Close"));
        }
        ui.settle(1);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
    }
}

// A closed page can be let go of later (a picture save still holds it): by then the activity
// view stands over the next page, whose load it still covers; a page let go of while its own
// load shows closes it.
TEST_F(AppWebPageScreenTest, APageLetGoOfLaterLeavesTheNextPagesActivityViewUp) {
    std::shared_ptr<RecordingPage> first = open("https://pay.example.com/bill");
    ASSERT_TRUE(ui.tapText("Close"));
    ui.settle(1);
    ASSERT_EQ(nav->presentedViewController(), nullptr);

    open("https://pay.example.com/receipt");
    ASSERT_TRUE(application::UIUtils::activityViewIsAnimating());
    first.reset();
    EXPECT_TRUE(application::UIUtils::activityViewIsAnimating());
    EXPECT_TRUE(ui.isTextVisible("Loading..."));

    // Its own load still showing, a page released closes the box over it.
    auto second = std::exchange(page, nullptr);
    nav->dismissViewControllerAnimated(false);
    ui.settle(1);
    ASSERT_TRUE(application::UIUtils::activityViewIsAnimating());
    second.reset();
    EXPECT_FALSE(application::UIUtils::activityViewIsAnimating());
}

TEST_F(AppWebPageScreenTest, FailedLoadClosesTheActivityViewAndBackgroundPictureShows) {
    open("www.example.com/follow", false, true);
    EXPECT_EQ(page->webView->request()->url(), "http://www.example.com/follow");
    EXPECT_EQ(page->webView->backgroundColor(), std::optional(UIColor::clear()));
    auto background = std::dynamic_pointer_cast<UIImageView>(page->view()->subviews().front());
    ASSERT_NE(background, nullptr);
    // Behind the page from its top, as wide as it; the page grows with the screen, the picture
    // keeps the frame the page had when the screen was made.
    const Rect picture = background->frame();
    EXPECT_EQ(picture.origin, page->webView->frame().origin);
    EXPECT_EQ(picture.size.width, page->webView->frame().size.width);
    Rect grown = page->view()->frame();
    grown.size.height += 40;
    const Rect pageBefore = page->webView->frame();
    page->view()->setFrame(grown);
    EXPECT_EQ(page->webView->frame().size.height, pageBefore.size.height + 40);
    EXPECT_EQ(background->frame(), picture);
    page->webView->failLoad(platform::URLError::make(-1009));
    EXPECT_FALSE(application::UIUtils::activityViewIsAnimating());
}

TEST_F(AppWebPageScreenTest, LongPressOnAPictureOffersCopyAndSave) {
    auto png = *platform::graphics::ImageIO::encodePNG(
        *platform::graphics::Image::filled(platform::graphics::Color::fromRGB8(200, 10, 10), 6, 4));
    server.route("GET", "/pic.png",
                 Reply::text(std::string(png.begin(), png.end()), 200, "image/png"));
    const std::string picture = server.url("/pic.png");
    open("www.example.com/board", true);
    page->webView->finishLoad();
    EXPECT_EQ(
        page->webView->evaluatedScripts(),
        (std::vector<std::string>{"document.documentElement.style.webkitUserSelect='none';",
                                  "document.documentElement.style.webkitTouchCallout='none';"}));

    // Outside a picture: no menu, and the next press is heard at once.
    pageShows(",P,BODY,HTML,", "");
    ui.longPress(page->webView, 0.5);
    EXPECT_EQ(ui.topSheet(), nullptr);
    EXPECT_FALSE(page->isShowing);
    const auto& scripts = page->webView->evaluatedScripts();
    ASSERT_GE(scripts.size(), 5u);
    EXPECT_NE(scripts[2].find("function MyAppGetHTMLElementsAtPoint"), std::string::npos);
    EXPECT_EQ(scripts[3].rfind("MyAppGetHTMLElementsAtPoint(", 0), 0u);

    // On a picture: the menu titled with its address; a second press is ignored.
    pageShows(",IMG,DIV,BODY,HTML,", picture);
    ui.longPress(page->webView, 0.5);
    auto sheet = ui.topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), std::optional(picture));
    const std::size_t evaluated = page->webView->evaluatedScripts().size();
    ui.longPress(page->webView, 0.5);
    EXPECT_EQ(page->webView->evaluatedScripts().size(), evaluated);
    ASSERT_TRUE(ui.pressSheetButton("Copy picture"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), std::optional(picture));
    EXPECT_EQ(UIPasteboard::generalPasteboard().image(), nullptr);
    EXPECT_FALSE(page->isShowing);

    // Save: the picture read from the server lands in the album, between the two hooks.
    ui.longPress(page->webView, 0.5);
    ASSERT_TRUE(ui.pressSheetButton("Save picture"));
    ASSERT_TRUE(loop().runUntil([&] { return page->hooks.size() == 2; }));
    EXPECT_EQ(page->hooks, (std::vector<std::string>{"start", "finished"}));
    auto saved = platform::PhotoAlbum::savedImages();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->pixelWidth(), 6);

    // A picture that cannot be read is not saved, nor is a picture file of the app's own that
    // the page names (URL loading speaks only http and https).
    const std::string privatePicture = (platform::AppHome::documents() / "private.png").string();
    std::ofstream(privatePicture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::size_t hooks = 2;
    for (std::string source : {server.url("/missing.png"), "file://" + privatePicture}) {
        SCOPED_TRACE(source);
        pageShows(",IMG,", source);
        ui.longPress(page->webView, 0.5);
        ASSERT_TRUE(ui.pressSheetButton("Save picture"));
        hooks += 2;
        ASSERT_TRUE(loop().runUntil([&] { return page->hooks.size() == hooks; }));
        EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
    }
    EXPECT_EQ(server.requestCount(), 2u);
}

// The page chooses the address of the picture a long press saves: a picture there that
// unfolds from 256 KB into 256 MB, or one that never ends, is not saved and costs little
// memory; the save still ends with its hooks.
TEST_F(AppWebPageScreenTest, APagesPictureThatIsABombOrNeverEndsIsNotSavedAndMemoryStaysBounded) {
    server.route("GET", "/bomb.png", testing::compressedBomb(std::size_t(256) << 20, "image/png"));
    server.route("GET", "/endless.png", testing::endlessBody(std::size_t(4) << 30, "image/png"));
    open("www.example.com/board", true);
    page->webView->finishLoad();
    std::size_t hooks = 0;
    for (const char* path : {"/bomb.png", "/endless.png"}) {
        SCOPED_TRACE(path);
        testing::ResidentPeakWatch watch;
        pageShows(",IMG,", server.url(path));
        ui.longPress(page->webView, 0.5);
        ASSERT_TRUE(ui.pressSheetButton("Save picture"));
        hooks += 2;
        ASSERT_TRUE(loop().runUntil([&] { return page->hooks.size() == hooks; }));
        EXPECT_TRUE(platform::PhotoAlbum::savedImages().empty());
        // Twenty megabytes at most are read before the exchange ends.
        if (testing::ResidentMemory::growthIsMeaningful()) {
            EXPECT_LT(watch.growthBytes(), 96 << 20);
        }
    }
    EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
