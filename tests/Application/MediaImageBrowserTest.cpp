// The full-screen image browser as its openers use it: the root of a new navigation controller
// presented modally, with a picture in memory or one fetched from the stand-in server through
// the shared image cache. Where the picture is placed, the zoom bounds and the re-centring,
// the caption, Back, and Save with the album's real answer (and without a picture). The
// separate zooming scroll view's double tap.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Media/ECImageBrowseViewController.h"
#include "Application/Project/Controller/Media/MRZoomScrollView.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

using namespace platform::ui;
using namespace application;
using platform::graphics::Image;
using platform::graphics::ImagePtr;
using Browser = ECImageBrowseViewController;
using Reply = testing::HttpStandInServer::Reply;

namespace {

ImagePtr browserPicture(int w, int h) {
    return Image::filled(platform::graphics::Color(0.2, 0.5, 0.8, 1), w, h);
}

std::string browserPng(int w, int h) {
    auto bytes = platform::graphics::ImageIO::encodePNG(*browserPicture(w, h));
    return std::string(bytes->begin(), bytes->end());
}

class ImageBrowserTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // A 3.5-inch phone, the size the browser's re-centring was made for; its window is the
        // screen.
        platform::Device::setProfile(platform::Value::dictionary(
            {{"modelName", "iPhone 4S"}, {"screenWidth", 320}, {"screenHeight", 480}}));
        UIUtils::resetForTesting();
        platform::PhotoAlbum::reset();
        tpvlib::TpvImageManager::instance().resetForTesting();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        tpvlib::TpvImageManager::instance().resetForTesting();
        tpvlib::TpvDBConnection::closeDB();
        platform::PhotoAlbum::reset();
        UIUtils::resetForTesting();
        platform::Device::setProfile(platform::Value());
        AppScreenTest::TearDown();
    }

    // As the business screens open it.
    void present(const std::shared_ptr<Browser>& browser) {
        browser->setTitle("Large picture");
        wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
        home->presentModalViewController(wrapper, false);
        ui.layout();
    }
    std::string banner() const {
        auto label = UIUtils::messageLabel();
        return label && UIUtils::bannerView() ? label->text() : "";
    }

    std::shared_ptr<tpvlib::TpvNavigationController> wrapper;
};

TEST_F(ImageBrowserTest, ThePictureIsPlacedByOrientationAndSize) {
    struct Case {
        const char* name;
        int relation;
        bool landscape;
        double W, H, w, h;
        Rect expected;
    } cases[] = {
        {"exactly the view: not big", 2, false, 320, 460, 320, 460, Rect(0, 0, 320, 460)},
        {"100 smaller both ways", 2, false, 320, 460, 220, 360, Rect(50, 25.5, 220, 360)},
        {"small and high up: y stops at 0", 2, false, 320, 460, 300, 440, Rect(10, 0, 300, 440)},
        {"portrait, ratio 320/H: fills", 2, false, 320, 460, 640, 920, Rect(0, 0, 320, 460)},
        {"portrait, wider than 320/H", 2, false, 320, 460, 700, 800,
         Rect(0, (460 - 320 * 800 / 700.0) / 2 - 24.5, 320, 320 * 800 / 700.0)},
        {"portrait, narrower than 320/H", 2, false, 320, 460, 400, 1000,
         Rect((320 - 460 * 0.4) / 2, 0, 460 * 0.4, 460)},
        {"landscape on a portrait phone, fitted to the width", 0, false, 320, 460, 800, 100,
         Rect(0, (460 - 40) / 2 - 24.5, 320, 40)},
        {"landscape on a portrait phone, higher only", 0, false, 320, 460, 300, 200,
         Rect(10, 105.5, 300, 200)},
        {"portrait on a landscape phone", 0, true, 480, 300, 200, 600,
         Rect((480 - 100) / 2, 0, 100, 300)},
        {"landscape both, ratio 480/H: fills", 1, true, 480, 300, 960, 600, Rect(0, 0, 480, 300)},
        {"landscape both, wider", 1, true, 480, 300, 1000, 400,
         Rect(0, (300 - 192) / 2 - 24.5, 480, 192)},
        {"landscape both, narrower", 1, true, 480, 300, 700, 600,
         Rect((480 - 350) / 2, 0, 350, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = Browser::placePicture(c.relation, c.landscape, c.W, c.H, c.w, c.h);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9);
    }
}

TEST_F(ImageBrowserTest, APictureInMemoryFillsTheBlackScreenAndZoomsWithinItsBounds) {
    auto browser = Browser::createWithImage(browserPicture(640, 480));
    present(browser);
    auto bar = wrapper->navigationBar();
    EXPECT_TRUE(bar->isTranslucent());
    EXPECT_EQ(bar->tintColor(), std::optional<UIColor>(UIColor::black()));
    EXPECT_EQ(browser->view()->backgroundColor(), std::optional<UIColor>(UIColor::black()));
    EXPECT_TRUE(ui.isTextVisible("Back"));
    EXPECT_TRUE(ui.isTextVisible("Save"));
    EXPECT_TRUE(browser->isHidden);

    // The picture is placed while the screen loads, on its view as made: from 7 on as large as
    // the screen.
    const Size v{320, 480};
    ASSERT_TRUE(browser->imgScrollView);
    ASSERT_TRUE(browser->imageView);
    EXPECT_EQ(browser->imgScrollView->frame(), Rect(0, 0, 320, 480));  // as large as the screen
    EXPECT_EQ(browser->imageView->superview(), browser->imgScrollView);
    // A landscape picture on a portrait phone, wider than the view: fitted to the width.
    const double h = v.width * 480 / 640;
    EXPECT_EQ(browser->imageView->frame(),
              Rect(0, std::max(0.0, (v.height - h) / 2 - 24.5), v.width, h));
    EXPECT_EQ(browser->imgScrollView->contentSize(), (Size{v.width, h}));
    const double fit = std::min(v.width / 640, v.height / 480);
    EXPECT_DOUBLE_EQ(browser->initialZoom, fit);
    EXPECT_DOUBLE_EQ(browser->imgScrollView->minimumZoomScale(), fit);
    EXPECT_EQ(browser->imgScrollView->maximumZoomScale(), 4.0);

    // Spreading far: held at 4.0, the picture exceeds the view both ways, so it sits at the
    // origin and the scale steps back by 0.01.
    browser->imgScrollView->pinchZoom(10);
    EXPECT_DOUBLE_EQ(browser->imgScrollView->zoomScale(), 4.0 - 0.01);
    // Placed at the origin at 4.0, then shrunk by the step back.
    EXPECT_EQ(browser->imageView->frame(), Rect(0, 0, 640 * 3.99, 480 * 3.99));
    EXPECT_EQ(browser->imgScrollView->contentSize(), (Size{640 * 3.99, 480 * 3.99}));

    // Pinching far in: held at the fit scale, then 0.01 above it; not big, so re-centred on
    // the 320 x 460 screen.
    browser->imgScrollView->pinchZoom(0.01);
    const double s = fit + 0.01;
    EXPECT_DOUBLE_EQ(browser->imgScrollView->zoomScale(), s);
    const Rect f = browser->imageView->frame();
    EXPECT_NEAR(f.size.width, 640 * s, 1e-9);
    EXPECT_NEAR(f.size.height, 480 * s, 1e-9);
    EXPECT_NEAR(f.origin.x, std::max(0.0, (320 - 640 * s) / 2), 1e-9);
    EXPECT_NEAR(f.origin.y, std::max(0.0, (460 - 480 * s) / 2 - 24.5), 1e-9);
}

// Fingers on the picture: a spread past 4.0 goes past it while the fingers are down and springs
// back once they lift, and only then is the picture re-centred; a drag moves the zoomed picture
// with the finger; a pinch far in springs back to the fit scale.
TEST_F(ImageBrowserTest, FingersZoomPastTheLimitsSpringBackAndDragThePicture) {
    auto browser = Browser::createWithImage(browserPicture(640, 480));
    present(browser);
    auto scroller = browser->imgScrollView;
    ASSERT_TRUE(scroller);
    const double fit = browser->initialZoom;
    EXPECT_DOUBLE_EQ(fit, 0.5);

    // The pinch starts from the scale the view is at.
    const double start = scroller->zoomScale();
    ASSERT_TRUE(ui.pinch(scroller, 10.0, 10));
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), start * 10);
    EXPECT_TRUE(scroller->isZoomBouncing());
    ui.settle(UIScrollView::kZoomBounceDuration - 0.01);
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), start * 10);
    ui.settle(0.02);
    EXPECT_FALSE(scroller->isZoomBouncing());
    // Back at 4.0, big both ways: at the origin, then the step back.
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), 4.0 - 0.01);
    EXPECT_EQ(browser->imageView->frame(), Rect(0, 0, 640 * 3.99, 480 * 3.99));
    EXPECT_EQ(scroller->contentSize(), (Size{640 * 3.99, 480 * 3.99}));

    // The picture itself takes no touches: a drag on it moves the scroll view's content.
    scroller->setContentOffset(Point{200, 200});
    ui.pan(scroller, Point{-100, -60}, 10);
    EXPECT_EQ(scroller->contentOffset(), (Point{300, 260}));
    ui.settle(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(scroller->contentOffset(), (Point{300, 260}));

    ASSERT_TRUE(ui.pinch(scroller, 0.05, 10));
    EXPECT_LT(scroller->zoomScale(), fit);
    ui.settle(UIScrollView::kZoomBounceDuration);
    // Back at the fit scale, then 0.01 above it; not big, so re-centred on the 320 x 460 screen.
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), fit + 0.01);
    const Rect f = browser->imageView->frame();
    EXPECT_NEAR(f.size.width, 640 * (fit + 0.01), 1e-9);
    EXPECT_NEAR(f.origin.x, 0, 1e-9);
    EXPECT_NEAR(f.origin.y, (460 - 480 * (fit + 0.01)) / 2 - 24.5, 1e-9);
    testing::ScreenShots::captureIfRequested("ImageBrowser_AfterPinch");
}

TEST_F(ImageBrowserTest, AZoomAtTheFitScaleStaysThereWhenTheBitmapThenExceedsTheView) {
    // A picture as large as the view it is placed on (the application frame): fit scale 1,
    // and at 1.01 it exceeds the view both ways.
    const Size v{320, 460};
    auto browser = Browser::createWithImage(browserPicture(320, 460));
    present(browser);
    EXPECT_DOUBLE_EQ(browser->initialZoom, 1.0);
    EXPECT_EQ(browser->imageView->frame(), Rect(0, 0, v.width, v.height));
    browser->imgScrollView->pinchZoom(1.0);
    EXPECT_DOUBLE_EQ(browser->imgScrollView->zoomScale(), 1.0);
    EXPECT_EQ(browser->imageView->frame().origin, (Point{0, 0}));
}

TEST_F(ImageBrowserTest, APictureByAddressLoadsWithTheBarAndKeepsItsCaptionInFront) {
    server.route("GET", "/pictures/big.png", Reply::text(browserPng(200, 100), 200, "image/png"));
    auto browser = Browser::createWithImageUrl(server.url("/pictures/big.png"),
                                               std::string("Harbour at dawn, first light"));
    present(browser);
    // The caption is there before the picture.
    ASSERT_TRUE(browser->captionLabel);
    EXPECT_TRUE(ui.isTextVisible("Harbour at dawn, first light"));
    EXPECT_TRUE(ui.isTextVisible("Loading..."));
    EXPECT_FALSE(browser->imageView);
    auto saveButton = browser->rightButton;
    ASSERT_TRUE(saveButton);
    EXPECT_FALSE(saveButton->isEnabled());

    ASSERT_TRUE(loop().runUntil([&] { return browser->image != nullptr; }));
    ui.settle(0.5);
    ASSERT_TRUE(browser->imageView);
    EXPECT_EQ(browser->imageView->frame(),
              Rect(60, std::max(0.0, (browser->view()->bounds().size.height - 100) / 2 - 24.5), 200,
                   100));
    EXPECT_FALSE(ui.isTextVisible("Loading..."));
    EXPECT_TRUE(saveButton->isEnabled());
    const auto& subviews = browser->view()->subviews();
    EXPECT_EQ(subviews.back(), browser->captionLabel);
    // The caption: bold 13, within 300 points, 10 above the bottom, centred.
    const Size v = browser->view()->frame().size;
    const Rect c = browser->captionLabel->frame();
    EXPECT_LE(c.size.width, 300);
    EXPECT_GT(c.size.height, 0);
    EXPECT_DOUBLE_EQ(c.origin.x, (v.width - c.size.width) / 2);
    EXPECT_DOUBLE_EQ(c.origin.y + c.size.height, v.height - 10);
    EXPECT_EQ(browser->captionLabel->numberOfLines(), 0);
    testing::ScreenShots::captureIfRequested("ImageBrowser_WithCaption");

    // Opened again: the picture is in the cache and is placed while the screen loads.
    home->dismissModalViewControllerAnimated(false);
    const auto requests = server.requestCount();
    auto again = Browser::createWithImageUrl(server.url("/pictures/big.png"), std::string());
    present(again);
    EXPECT_TRUE(again->imageView);
    EXPECT_FALSE(ui.isTextVisible("Loading..."));
    EXPECT_FALSE(again->captionLabel);  // an empty caption makes no label
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(ImageBrowserTest, AFailedLoadLeavesTheScreenBlackAndSaveWritesNothing) {
    server.route("GET", "/pictures/gone.png", Reply::text("no", 404));
    auto browser = Browser::createWithImageUrl(server.url("/pictures/gone.png"));
    present(browser);
    ASSERT_TRUE(loop().runUntil([&] { return banner() == "The picture could not be loaded."; }));
    EXPECT_FALSE(browser->image);
    EXPECT_FALSE(browser->imageView);
    EXPECT_FALSE(ui.isTextVisible("Loading..."));

    // No picture: Save is disabled, and even when asked it writes nothing and claims nothing.
    ui.settle(5);
    EXPECT_FALSE(browser->rightButton->isEnabled());
    browser->saveImage();
    loop().runUntilIdle();
    EXPECT_TRUE(platform::PhotoAlbum::pictureFiles().empty());
    EXPECT_EQ(banner(), "");

    // No address and no picture: no request at all.
    const auto requests = server.requestCount();
    home->dismissModalViewControllerAnimated(false);
    auto empty = Browser::createWithImageUrl("");
    present(empty);
    loop().runUntilIdle();
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_FALSE(empty->imageView);
}

TEST_F(ImageBrowserTest, SaveReportsWhatTheAlbumAnswered) {
    // The album is a folder: a picture is saved when its file is there.
    const std::filesystem::path blocked = home_.root() / "not-a-folder";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(blocked.string(), std::string("x")));
    struct Case {
        const char* what;
        bool denied;
        std::filesystem::path album;
        const char* banner;
        std::size_t saved;
    } cases[] = {
        {"saved", false, home_.root() / "Album", "The picture was saved.", 1},
        {"access refused", true, home_.root() / "Refused",
         "The picture could not be saved to the photo album.", 0},
        {"the folder cannot be written", false, blocked / "Album",
         "The picture could not be saved to the photo album.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIUtils::resetForTesting();
        platform::PhotoAlbum::reset();
        platform::PhotoAlbum::setAccessDenied(c.denied);
        platform::PhotoAlbum::setFolderOverride(c.album);
        auto shown = browserPicture(300, 200);
        auto browser = Browser::createWithImage(shown);
        present(browser);
        ASSERT_TRUE(browser->rightButton->isEnabled());
        ASSERT_TRUE(ui.tap(browser->rightButton));
        loop().runUntilIdle();
        EXPECT_EQ(banner(), c.banner);
        const auto files = platform::PhotoAlbum::pictureFiles();
        ASSERT_EQ(files.size(), c.saved);
        if (c.saved) {
            // What is on disk is the picture shown.
            auto back = platform::graphics::ImageIO::decodeFile(files[0].string(), 1);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->pixelWidth(), 300);
            EXPECT_EQ(back->pixelHeight(), 200);
            EXPECT_NEAR(back->pixel(150, 100).b, shown->pixel(150, 100).b, 3);
        }
        home->dismissModalViewControllerAnimated(false);
        ui.settle(3);
    }
}

TEST_F(ImageBrowserTest, BackCancelsTheLoadAndDismissesAndTheBarGetsItsColourBack) {
    server.route("GET", "/pictures/slow.png", Reply::stalled());
    auto browser = Browser::createWithImageUrl(server.url("/pictures/slow.png"));
    present(browser);
    ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(browser->imageUrlDic.count(server.url("/pictures/slow.png")), 1u);
    ASSERT_TRUE(ui.tap(browser->leftButton));
    ui.settle(1);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_EQ(wrapper->navigationBar()->tintColor(),
              std::optional<UIColor>(UIColor::fromRGB8(54, 120, 181, 1.0)));
    EXPECT_FALSE(wrapper->isNavigationBarHidden());
    server.releaseStalled();
    ui.settle(1);
    EXPECT_FALSE(browser->image);  // the cancelled load reaches nobody
}

TEST_F(ImageBrowserTest, OneTapTogglesTheBarOnceInstalledAndRotationPlacesThePictureAgain) {
    auto browser = Browser::createWithImage(browserPicture(600, 300));
    present(browser);
    EXPECT_FALSE(browser->oneTapRecoginzer);
    browser->initOneTapRecoginzer();
    ASSERT_TRUE(browser->oneTapRecoginzer);
    ui.tap(browser->imgScrollView);
    ui.settle(1);
    EXPECT_FALSE(wrapper->isNavigationBarHidden());  // hidden was set when the picture came
    EXPECT_FALSE(browser->isHidden);
    ui.tap(browser->imgScrollView);
    ui.settle(1);
    EXPECT_TRUE(wrapper->isNavigationBarHidden());
    EXPECT_TRUE(browser->isHidden);

    // Turned to landscape: a landscape picture on a landscape phone.
    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeLeft);
    browser->view()->setFrame(Rect(0, 0, 480, 300));
    browser->didRotateFromInterfaceOrientation(UIInterfaceOrientation::Portrait);
    EXPECT_EQ(browser->currentSameOrientation(), 1);
    // 600 x 300 is wider than 480 / 300: fitted to the width.
    EXPECT_EQ(browser->imageView->frame(),
              Rect(0, std::max(0.0, (300 - 240) / 2 - 24.5), 480, 240));
    EXPECT_EQ(browser->imgScrollView->frame(), Rect(0, 0, 480, 300));
    EXPECT_TRUE(
        browser->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeRight));
}

TEST_F(ImageBrowserTest, TheZoomingScrollViewStartsAtTheWidthAndDoubleTapZoomsByHalf) {
    auto zoom = MRZoomScrollView::create(Rect(5, 5, 10, 10));
    const Rect app = UIScreen::mainScreen().applicationFrame();
    EXPECT_EQ(zoom->frame(), Rect(0, 0, app.size.width, app.size.height));
    ASSERT_TRUE(zoom->imageView());
    EXPECT_TRUE(zoom->imageView()->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(zoom->minimumZoomScale(), 0.4);
    EXPECT_DOUBLE_EQ(zoom->zoomScale(), 0.4);
    EXPECT_EQ(zoom->imageView()->frame().size, (Size{app.size.width, app.size.height}));
    const Rect r = zoom->zoomRectForScale(2, Point{100, 100});
    EXPECT_EQ(r, Rect(100 - app.size.width / 4, 100 - app.size.height / 4, app.size.width / 2,
                      app.size.height / 2));

    zoom->setMaximumZoomScale(1.0);
    window()->addSubview(zoom);
    ui.doubleTap(zoom->imageView());
    ui.settle(1);
    EXPECT_NEAR(zoom->zoomScale(), 0.6, 1e-9);
    ui.doubleTap(zoom->imageView());
    ui.settle(1);
    EXPECT_NEAR(zoom->zoomScale(), 0.9, 1e-9);
    ui.doubleTap(zoom->imageView());
    ui.settle(1);
    EXPECT_NEAR(zoom->zoomScale(), 1.0, 1e-9);  // held at the maximum
}

}  // namespace
