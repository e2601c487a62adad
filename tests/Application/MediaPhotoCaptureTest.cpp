// The photo overlay and its effect palette over the platform's picture picker, driven as a
// member would: the camera (present or not, front and rear, each flash mode), the album button
// inside the camera, the album on its own, what each overlay kind does with an accepted photo,
// where the photo shows on the board, turning it, choosing an effect, discarding and exiting,
// and the road into the post composer and back (the overlay pushing it with the accepted photo,
// the composer's photo button opening the overlay).
// The effect samples are real image operations on the full-size photo (pixel values checked).

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Media/ComposerViewController.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoEffectSamplesView.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "Application/Project/Controller/Media/PhotoFetcherView.h"
#include "Application/Project/Controller/Media/TextComposerView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using platform::graphics::Image;
using platform::graphics::ImagePtr;
using Overlay = ECPhotoPickerOverlayViewController;
using Source = UIImagePickerControllerSourceType;
using CameraDevice = UIImagePickerControllerCameraDevice;
using FlashMode = UIImagePickerControllerCameraFlashMode;

namespace {

// A photo whose every pixel differs: red grows to the right, green downwards, blue mixed.
ImagePtr capturedPhoto(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t r = x * 255 / std::max(1, w - 1), g = y * 255 / std::max(1, h - 1);
            std::uint32_t b = (x * 7 + y * 13) & 0xff;
            px[static_cast<std::size_t>(y) * w + x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    }
    return Image::create(w, h, std::move(px), 1.0, platform::graphics::ImageOrientation::Up, true);
}

int clampByte(double v) { return std::min(255, static_cast<int>(v)); }

class Opener : public ECPhotoPickerOverlayDelegate {
  public:
    explicit Opener(bool adjusts) : adjusts_(adjusts) {}
    void didTakePhoto(const UIImagePtr& p) override {
        calls.push_back("didTakePhoto");
        taken = p;
    }
    void didFinishWithCamera() override {
        calls.push_back("didFinishWithCamera");
        overlay.reset();
    }
    bool implementsAdjustUIAfterUserBrowseAlbumInImagePicker() const override { return adjusts_; }
    void adjustUIAfterUserBrowseAlbumInImagePicker() override { calls.push_back("adjustUI"); }

    std::vector<std::string> calls;
    UIImagePtr taken;
    std::shared_ptr<Overlay> overlay;

  private:
    bool adjusts_;
};

class Uploads : public ECItemUploaderDelegate {
  public:
    void afterUploadFinishAction(std::int32_t contentType) override { told.push_back(contentType); }
    std::vector<std::int32_t> told;
};

class PhotoCaptureTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        UIUtils::resetForTesting();
        UIImagePickerController::resetDeviceForTesting();
        platform::PhotoAlbum::reset();
        platform::Device::setProfile(Value::dictionary({{"modelName", "iPhone 5S"}}));
        // The window of the 4-inch phone the profile describes.
        window()->setFrame(Rect(0, 0, 320, 568));
    }
    void TearDown() override {
        UIImagePickerController::resetDeviceForTesting();
        platform::Device::setProfile(Value());
        platform::PhotoAlbum::reset();
        UIUtils::resetForTesting();
        AppScreenTest::TearDown();
    }

    // The camera with a scene per lens: the rear camera sees a portrait photo, the front one a
    // small landscape one.
    void giveCamera() {
        UIImagePickerController::setCameraAvailable(true);
        UIImagePickerController::setCameraScene(
            [this](CameraDevice d) { return d == CameraDevice::Front ? frontScene : rearScene; });
    }

    std::shared_ptr<Overlay> open(int source, int taker, bool adjusts = true) {
        opener = std::make_shared<Opener>(adjusts);
        auto overlay = Overlay::create(source, opener, uploads, taker, moc);
        opener->overlay = overlay;
        overlay->arrangeViews();
        home->presentModalViewController(overlay->imagePicker, false);
        ui.layout();
        return overlay;
    }

    std::shared_ptr<UIView> button(const std::string& label) {
        return ui.findByAccessibilityLabel(label);
    }
    std::vector<std::string> toolbarLabels(const Overlay& overlay) {
        std::vector<std::string> out;
        for (auto& item : overlay.toolbar->items())
            if (item->customView()) out.push_back(item->customView()->accessibilityLabel());
        return out;
    }
    bool pickerShown() const { return home->presentedViewController() != nullptr; }
    void shoot() {
        ASSERT_TRUE(ui.tap(button("takePhoto.png")));
        loop().runUntilIdle();
        ui.settle(0.5);
    }

    ImagePtr rearScene = capturedPhoto(510, 680);
    ImagePtr frontScene = capturedPhoto(160, 120);
    std::shared_ptr<Opener> opener;
    std::shared_ptr<Uploads> uploads = std::make_shared<Uploads>();
};

// ---- Palette ----

TEST_F(PhotoCaptureTest, ThePaletteShowsThreeNamedSamplesOfFullSizeEffects) {
    auto source = capturedPhoto(200, 150);
    auto palette = ECPhotoEffectSamplesView::create(Rect(0, 300, 320, 0), source, {}, {});
    home->view()->addSubview(palette);
    ui.layout();

    // A flat palette still lays its samples out in a 70-point strip.
    EXPECT_EQ(palette->samplesContainer()->frame(), Rect(0, 0, 320, 70));
    // A touch that starts on a sample stays the sample's.
    EXPECT_FALSE(palette->samplesContainer()->canCancelContentTouches());
    const char* titles[] = {"Normal", "Black and white", "Classic"};
    ASSERT_EQ(palette->buttons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto& b = palette->buttons()[i];
        EXPECT_EQ(b->tag(), i);
        EXPECT_EQ(b->frame(), Rect(42.5 + 92.5 * i, 5, 50, 50));
        auto label = ui.findByText(titles[i], palette);
        ASSERT_TRUE(label) << titles[i];
        EXPECT_EQ(label->frame(), Rect(b->frame().origin.x, 55, 50, 15));
        // Thumbnails: the samples' buttons show small pictures, not the photos.
        ASSERT_TRUE(b->currentImage());
        EXPECT_LE(b->currentImage()->size().width, 67);
    }
    EXPECT_EQ(palette->selectedSample(), 0);
    EXPECT_EQ(palette->buttons()[0]->layer().borderWidth(), 5);
    EXPECT_EQ(palette->buttons()[0]->layer().borderColor(), UIColor(0.2118, 0.4706, 0.7098, 1));

    // The three photos at full size: the photo itself, equal channels, the classic matrix.
    const auto& photos = palette->effectedPhotos();
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos.at(0), source);
    const auto& gray = photos.at(1);
    const auto& sepia = photos.at(2);
    ASSERT_TRUE(gray && sepia);
    EXPECT_EQ(gray->pixelWidth(), 200);
    EXPECT_EQ(sepia->pixelHeight(), 150);
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {57, 91}, {199, 149}, {120, 33}}) {
        const auto p = source->pixel(x, y);
        const auto g = gray->pixel(x, y);
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
        EXPECT_NEAR(g.r, 0.299 * p.r + 0.587 * p.g + 0.114 * p.b, 1.0);
        const auto s = sepia->pixel(x, y);
        EXPECT_NEAR(s.r, clampByte(0.393 * p.r + 0.769 * p.g + 0.189 * p.b), 1.0);
        EXPECT_NEAR(s.g, clampByte(0.349 * p.r + 0.686 * p.g + 0.168 * p.b), 1.0);
        EXPECT_NEAR(s.b, clampByte(0.272 * p.r + 0.534 * p.g + 0.131 * p.b), 1.0);
    }
}

TEST_F(PhotoCaptureTest, TappingASampleFramesItAndSendsThatFullSizePhoto) {
    auto source = capturedPhoto(200, 150);
    std::vector<UIImagePtr> sent;
    auto target = std::make_shared<int>(0);
    auto palette = ECPhotoEffectSamplesView::create(
        Rect(0, 300, 320, 70), source, target, [&](const UIImagePtr& p) { sent.push_back(p); });
    home->view()->addSubview(palette);
    ui.layout();
    for (int sample : {1, 2, 0}) {
        SCOPED_TRACE(sample);
        ASSERT_TRUE(ui.tap(palette->buttons()[sample]));
        EXPECT_EQ(palette->selectedSample(), sample);
        for (auto& b : palette->buttons())
            EXPECT_EQ(b->layer().borderWidth(), b->tag() == sample ? 5 : 0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), palette->effectedPhotos().at(sample));
        EXPECT_EQ(sent.back()->pixelWidth(), 200);
    }
    EXPECT_EQ(sent.back(), source);  // the normal sample hands back the photo itself

    // A target that has gone, or no action at all: the frame moves, nothing is sent.
    target.reset();
    sent.clear();
    ASSERT_TRUE(ui.tap(palette->buttons()[2]));
    EXPECT_EQ(palette->selectedSample(), 2);
    auto silent = ECPhotoEffectSamplesView::create(Rect(0, 380, 320, 70), source, {}, {});
    home->view()->addSubview(silent);
    ui.layout();
    ASSERT_TRUE(ui.tap(silent->buttons()[1]));
    EXPECT_EQ(silent->selectedSample(), 1);
    EXPECT_TRUE(sent.empty());
}

// ---- Controls per device ----

TEST_F(PhotoCaptureTest, ThePhoneModelDecidesTheCameraSwitchAndTheFlashBoard) {
    giveCamera();
    struct Case {
        const char* model;
        bool switchShown, board;
    } cases[] = {{"iPhone 4", true, true},       {"iPhone 4S", true, true},
                 {"iPhone 5", true, true},       {"iPhone 5C", true, true},
                 {"iPod touch 4G", true, false}, {"iPhone 6", false, false},
                 {"iPad 2", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        platform::Device::setProfile(Value::dictionary({{"modelName", c.model}}));
        auto overlay = open(Overlay::kSourceCamera, 1);
        const double W = overlay->view()->bounds().size.width;
        EXPECT_EQ(overlay->view()->tag(), Overlay::kOverlayViewTag);
        auto sw = button("switchFrontRear.png");
        EXPECT_EQ(sw != nullptr, c.switchShown);
        if (sw) {
            EXPECT_EQ(sw->frame(), Rect(W - 80, 25, 70, 40));
        }
        EXPECT_EQ(overlay->flashButtonBoard != nullptr, c.board);
        if (c.board) {
            EXPECT_EQ(overlay->flashButtonBoard->frame(), Rect(10, 25, 70, 40));
            EXPECT_EQ(overlay->flashButton->currentTitle(), "Auto");
            EXPECT_TRUE(ui.isOnScreen(*overlay->flashButton));
        }
        // Camera and flash stay at the picker's defaults on a model with neither control.
        EXPECT_EQ(overlay->imagePicker->cameraDevice(), CameraDevice::Rear);
        EXPECT_EQ(overlay->imagePicker->cameraFlashMode(), FlashMode::Auto);
        ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
        ui.settle(1);
        EXPECT_FALSE(pickerShown());
    }
}

TEST_F(PhotoCaptureTest, OnTheCameraTheOverlayLiesOverThePreviewWithItsOwnToolbar) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    auto picker = overlay->imagePicker;
    EXPECT_EQ(picker->sourceType(), Source::Camera);
    EXPECT_FALSE(picker->showsCameraControls());
    EXPECT_EQ(picker->cameraViewTransform(), AffineTransform::scale(1, 1.05));
    EXPECT_EQ(overlay->view()->superview(), picker->cameraOverlayView());
    EXPECT_TRUE(ui.isOnScreen(*overlay->view()));
    // The picker's own shutter is hidden: only the overlay's controls are there.
    EXPECT_FALSE(ui.findByTag(UIImagePickerController::kShutterButtonTag));

    const Size s = overlay->view()->bounds().size;
    EXPECT_EQ(overlay->toolbar->frame(), Rect(0, s.height - 44, s.width, 44));
    EXPECT_EQ(toolbarLabels(*overlay),
              (std::vector<std::string>{"album.png", "takePhoto.png", "exitPhoto.png"}));
    auto shutter = button("takePhoto.png");
    ASSERT_TRUE(shutter);
    EXPECT_EQ(shutter->frame().size, (Size{96, 32}));
    EXPECT_EQ(shutter->backgroundColor(), UIColor(0.8078, 0.8078, 0.8078, 1));
    EXPECT_EQ(shutter->layer().cornerRadius(), 16);
    EXPECT_TRUE(overlay->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    EXPECT_FALSE(
        overlay->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
}

TEST_F(PhotoCaptureTest, EachFlashChoiceReachesThePickerAndThePictureTaken) {
    giveCamera();
    struct Case {
        const char* title;
        FlashMode mode;
    } cases[] = {{"On", FlashMode::On}, {"Off", FlashMode::Off}, {"Auto", FlashMode::Auto}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto overlay = open(Overlay::kSourceCamera, 1);
        ASSERT_TRUE(ui.tap(overlay->flashButton));
        ui.settle(0.3);
        EXPECT_FALSE(overlay->flashButton);
        EXPECT_EQ(overlay->flashButtonBoard->frame(), Rect(10, 0, 190, 40));
        EXPECT_EQ(overlay->autoFlashButton->frame(), Rect(0, 0, 69, 40));
        EXPECT_EQ(overlay->onFlashButton->frame(), Rect(70, 0, 59, 40));
        EXPECT_EQ(overlay->offFlashButton->frame(), Rect(130, 0, 60, 40));
        EXPECT_EQ(overlay->autoFlashButton->currentTitle(), "Auto");
        EXPECT_EQ(overlay->onFlashButton->currentTitle(), "On");
        EXPECT_EQ(overlay->offFlashButton->currentTitle(), "Off");
        testing::ScreenShots::captureIfRequested("PhotoOverlay_FlashBoardOpen");

        // The chosen button goes with the tap (the board closes), so the tap reports nothing.
        auto choice = ui.findByText(c.title, overlay->flashButtonBoard);
        ASSERT_TRUE(choice);
        ui.tap(choice);
        ui.settle(0.3);
        EXPECT_EQ(overlay->imagePicker->cameraFlashMode(), c.mode);
        EXPECT_EQ(overlay->flashButtonBoard->frame(), Rect(10, 25, 70, 40));
        EXPECT_FALSE(overlay->onFlashButton);
        ASSERT_TRUE(overlay->flashButton);
        EXPECT_EQ(overlay->flashButton->currentTitle(), c.title);

        shoot();
        EXPECT_EQ(overlay->imagePicker->lastPictureFlashMode(), c.mode);
        EXPECT_TRUE(overlay->originalImage);
        EXPECT_TRUE(overlay->needSaveToAlbum);
        ASSERT_TRUE(ui.tap(button("agree.png")));
        ui.settle(1);
        EXPECT_EQ(opener->calls, (std::vector<std::string>{"didTakePhoto", "didFinishWithCamera"}));
    }
}

TEST_F(PhotoCaptureTest, TheFrontCameraWithoutFlashFadesTheBoardOutAndTheRearBringsItBack) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    ASSERT_TRUE(ui.tap(overlay->flashButton));
    ASSERT_TRUE(ui.findByText("Off", overlay->flashButtonBoard));
    ui.tap(ui.findByText("Off", overlay->flashButtonBoard));
    ui.settle(0.3);

    ASSERT_TRUE(ui.tap(button("switchFrontRear.png")));
    EXPECT_EQ(overlay->imagePicker->cameraDevice(), CameraDevice::Front);
    ASSERT_TRUE(overlay->flashButtonBoard);
    auto faded = overlay->flashButtonBoard;
    EXPECT_EQ(faded->alpha(), 0);
    ui.settle(0.3);
    EXPECT_FALSE(overlay->flashButtonBoard);
    EXPECT_FALSE(overlay->flashButton);
    EXPECT_FALSE(faded->superview());

    // The front lens takes its own picture.
    shoot();
    ASSERT_TRUE(overlay->originalImage);
    EXPECT_EQ(overlay->originalImage->pixelWidth(), 160);
    ASSERT_TRUE(ui.tap(button("disagree.png")));
    ui.settle(0.3);

    ASSERT_TRUE(ui.tap(button("switchFrontRear.png")));
    EXPECT_EQ(overlay->imagePicker->cameraDevice(), CameraDevice::Rear);
    ASSERT_TRUE(overlay->flashButtonBoard);
    ui.settle(0.3);
    EXPECT_EQ(overlay->flashButtonBoard->alpha(), 1);
    EXPECT_EQ(overlay->flashButtonBoard->frame(), Rect(10, 25, 70, 40));
    EXPECT_EQ(overlay->flashButton->currentTitle(), "Off");
    shoot();
    EXPECT_EQ(overlay->originalImage->pixelWidth(), 510);
}

// ---- A photo on the board ----

TEST_F(PhotoCaptureTest, AShotShowsOnTheBoardWithThePaletteAndThePhotoToolbar) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    shoot();
    const double W = overlay->view()->bounds().size.width;
    const double D = overlay->photoDisplayHeight();
    // A 4-inch phone on OS 7: the camera hides the status bar, so nothing is added, and the
    // board (from 20 above the overlay) ends where the toolbar begins.
    EXPECT_EQ(D, 524);
    EXPECT_TRUE(UIApplication::sharedApplication().isStatusBarHidden());
    ASSERT_TRUE(overlay->displayBoard);
    EXPECT_EQ(overlay->displayBoard->frame().maxY(), overlay->toolbar->frame().origin.y);
    EXPECT_EQ(overlay->displayBoard->frame(), Rect(0, -20, W, D));
    EXPECT_EQ(overlay->displayBoard->backgroundColor(), UIColor::black());
    // 510 x 680 on a portrait phone: big, and wider than r, so fitted to the width.
    const double h = W * 680 / 510;
    EXPECT_EQ(overlay->displayedImageView->frame(), Rect(0, (D - h) / 2, W, h));
    EXPECT_EQ(overlay->displayedImageView->image(), overlay->originalImage);
    EXPECT_EQ(overlay->imgWidth, 510);
    EXPECT_EQ(overlay->imgHeight, 680);
    EXPECT_EQ(overlay->rotateWidth, 320);

    ASSERT_TRUE(overlay->palette);
    const double Y = overlay->toolbar->frame().origin.y;
    EXPECT_EQ(overlay->palette->frame(), Rect(0, Y - 70, W, 70));
    EXPECT_EQ(overlay->palette->alpha(), 1);
    EXPECT_TRUE(ui.isOnScreen(*overlay->palette));
    EXPECT_EQ(toolbarLabels(*overlay), (std::vector<std::string>{"disagree.png", "agree.png",
                                                                 "rotate.png", "exitPhoto.png"}));
    testing::ScreenShots::captureIfRequested("PhotoOverlay_Shot");

    // Choosing the sepia sample: the accepted photo is the full-size sepia one.
    ASSERT_TRUE(ui.tap(overlay->palette->buttons()[2]));
    EXPECT_EQ(overlay->selectedImage, overlay->palette->effectedPhotos().at(2));
    EXPECT_EQ(overlay->targetImage, overlay->selectedImage);
    EXPECT_EQ(overlay->displayedImageView->image(), overlay->selectedImage);
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);
    ASSERT_TRUE(opener->taken);
    EXPECT_EQ(opener->taken->pixelWidth(), 510);
    const auto p = rearScene->pixel(3, 3);
    EXPECT_NEAR(opener->taken->pixel(3, 3).r, clampByte(0.393 * p.r + 0.769 * p.g + 0.189 * p.b),
                1.0);
    EXPECT_FALSE(pickerShown());
    EXPECT_FALSE(opener->overlay);  // the opener let go on didFinishWithCamera
}

TEST_F(PhotoCaptureTest, ThePhotoIsPlacedOnTheBoardByOrientationAndSize) {
    using G = Overlay::BoardGeometry;
    const double W = 320, D = 544, K = 320, r = 0.610687;
    auto geometry = [&](int relation, bool landscape) {
        G g;
        g.W = W, g.D = D, g.K = K, g.r = r, g.relation = relation, g.deviceLandscape = landscape;
        return g;
    };
    struct Case {
        const char* name;
        int relation;
        bool landscape;
        double w, h;
        Rect expected;
    } cases[] = {
        {"square and big", 2, false, 600, 600, Rect(0, (D - K) / 2, K, K)},
        {"small, centred", 2, false, 200, 300, Rect(60, 122, 200, 300)},
        {"exactly the board is not big", 2, false, 320, 544, Rect(0, 0, 320, 544)},
        {"portrait wider than r", 2, false, 510, 680,
         Rect(0, (D - 320 * 680 / 510.0) / 2, 320, 320 * 680 / 510.0)},
        {"portrait narrower than r", 2, false, 300, 800,
         Rect((W - D * 300 / 800.0) / 2, 0, D * 300 / 800.0, D)},
        {"portrait at r", 2, false, 0.610687 * 1024, 1024, Rect(0, 0, W, D)},
        {"landscape wider than 1.5", 1, true, 900, 400,
         Rect(0, (D - W * 400 / 900.0) / 2, W, W * 400 / 900.0)},
        {"landscape narrower than 1.5", 1, true, 700, 600,
         Rect((W - D * 700 / 600.0) / 2, 0, D * 700 / 600.0, D)},
        {"landscape at 1.5", 1, true, 900, 600, Rect(0, 0, W, D)},
        {"landscape photo, portrait phone", 0, false, 800, 100, Rect(0, (D - 40) / 2, W, 40)},
        {"portrait photo, landscape phone", 0, true, 100, 800,
         Rect((W - D * 100 / 800.0) / 2, 0, D * 100 / 800.0, D)},
        {"portrait photo lower than the board, landscape phone", 0, true, 200, 300,
         Rect(60, 122, 200, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect got = Overlay::photoFrameOnBoard(geometry(c.relation, c.landscape), c.w, c.h);
        EXPECT_NEAR(got.origin.x, c.expected.origin.x, 1e-6);
        EXPECT_NEAR(got.origin.y, c.expected.origin.y, 1e-6);
        EXPECT_NEAR(got.size.width, c.expected.size.width, 1e-6);
        EXPECT_NEAR(got.size.height, c.expected.size.height, 1e-6);
    }
}

TEST_F(PhotoCaptureTest, RotatingTurnsByQuartersAndAnEffectStartsTheCountAgain) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    shoot();
    auto target = overlay->targetImage;
    ASSERT_TRUE(target);
    struct Step {
        int width, height;
    } steps[] = {{427, 320}, {510, 680}, {427, 320}, {510, 680}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ui.tap(button("rotate.png")));
        EXPECT_EQ(overlay->rotateStep, i + 1);
        ASSERT_TRUE(overlay->selectedImage);
        EXPECT_NEAR(overlay->selectedImage->pixelWidth(), steps[i].width, 1);
        EXPECT_NEAR(overlay->selectedImage->pixelHeight(), steps[i].height, 1);
    }
    // A half turn puts the photo's bottom-right corner at the top left; four quarters give it
    // back unchanged.
    overlay->rotateStep = 1;
    ASSERT_TRUE(ui.tap(button("rotate.png")));
    EXPECT_EQ(overlay->selectedImage->pixel(0, 0), target->pixel(509, 679));
    overlay->rotateStep = 3;
    ASSERT_TRUE(ui.tap(button("rotate.png")));
    EXPECT_EQ(overlay->selectedImage, target);
    // A quarter turn to the right: the photo's bottom-left corner comes to the top left.
    overlay->rotateStep = 0;
    ASSERT_TRUE(ui.tap(button("rotate.png")));
    const auto corner = overlay->selectedImage->pixel(0, 0);
    const auto expected = target->pixel(0, 679);
    EXPECT_NEAR(corner.g, expected.g, 8);
    EXPECT_NEAR(corner.r, expected.r, 8);

    ASSERT_TRUE(ui.tap(overlay->palette->buttons()[1]));
    EXPECT_EQ(overlay->rotateStep, 0);
    ASSERT_TRUE(ui.tap(button("rotate.png")));
    EXPECT_NEAR(overlay->selectedImage->pixelWidth(), 427, 1);
    const auto g = overlay->selectedImage->pixel(100, 100);
    EXPECT_EQ(g.r, g.g);  // turned from the grayscale photo
    EXPECT_EQ(g.g, g.b);
}

TEST_F(PhotoCaptureTest, AQuarterTurnScalesANarrowPhotoUpToTheScreensWidth) {
    // 240 x 320: narrower than the 320-point screen. Turned a quarter, it is handed on as a
    // 320-wide photo turned: 427 x 320; half turns keep it as it is. The board shows it turned
    // and fitted to the screen's width.
    rearScene = capturedPhoto(240, 320);
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    shoot();
    ASSERT_TRUE(overlay->targetImage);
    ASSERT_EQ(overlay->targetImage->pixelWidth(), 240);
    struct Step {
        int width, height;
        double shownWidth;
    } steps[] = {{427, 320, 320}, {240, 320, 240}, {427, 320, 320}, {240, 320, 240}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ui.tap(button("rotate.png")));
        ASSERT_TRUE(overlay->selectedImage);
        EXPECT_NEAR(overlay->selectedImage->pixelWidth(), steps[i].width, 1);
        EXPECT_NEAR(overlay->selectedImage->pixelHeight(), steps[i].height, 1);
        ASSERT_TRUE(overlay->displayedImageView && overlay->displayedImageView->image());
        EXPECT_NEAR(overlay->displayedImageView->image()->size().width, steps[i].shownWidth, 1);
    }
}

// ---- What accepting does ----

TEST_F(PhotoCaptureTest, EachTakerTypeHandsTheAcceptedPhotoOnItsOwnWay) {
    giveCamera();
    AppManager::instance().setFeedGroupId(Value(std::int64_t{9007199254740993}));
    struct Case {
        int taker;
        std::vector<std::string> calls;
        bool composer, closes;
    } cases[] = {
        {0, {}, true, false},
        {1, {"didTakePhoto", "didFinishWithCamera"}, false, true},
        {2, {}, true, false},
        {3, {}, false, false},
        {4, {"didTakePhoto", "didFinishWithCamera"}, false, true},
        {5, {}, true, false},
        {6, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taker);
        auto overlay = Overlay::createForServiceUploadPhoto("item-77", Overlay::kSourceCamera,
                                                            std::make_shared<Opener>(true), uploads,
                                                            c.taker, moc);
        opener = std::make_shared<Opener>(true);
        overlay->delegate = opener;
        opener->overlay = overlay;
        overlay->arrangeViews();
        home->presentModalViewController(overlay->imagePicker, false);
        ui.layout();
        shoot();
        auto accepted = overlay->selectedImage;
        ASSERT_TRUE(ui.tap(button("agree.png")));
        ui.settle(1);
        EXPECT_EQ(opener->calls, c.calls);
        if (!c.calls.empty()) {
            EXPECT_EQ(opener->taken, accepted);
        }
        EXPECT_EQ(pickerShown(), !c.closes);
        auto composer = std::dynamic_pointer_cast<ComposerViewController>(
            overlay->imagePicker->topViewController());
        ASSERT_EQ(composer != nullptr, c.composer);
        if (c.composer) {
            // The feed's post composer, or the service item's.
            EXPECT_EQ(composer->contentType, ComposerViewController::kPost);
            EXPECT_EQ(composer->photoTakerType, c.taker == 0 ? 0 : 5);
            EXPECT_EQ(composer->groupId,
                      c.taker == 0 ? std::optional<std::string>("9007199254740993") : std::nullopt);
            EXPECT_EQ(composer->originalItemId,
                      c.taker == 0 ? std::nullopt : std::optional<std::string>("item-77"));
            ASSERT_TRUE(composer->selectedPhoto);
            EXPECT_EQ(composer->selectedPhoto->size(), accepted->size());
            EXPECT_EQ(composer->MOC, moc);
            EXPECT_EQ(composer->delegate, uploads);
            EXPECT_EQ(composer->needBeClosedParent.lock(), overlay);
            EXPECT_EQ(composer->imagePickerSourceType, 1);
            EXPECT_FALSE(composer->needMoveDownUI);
            // Pushed onto the picker's own stack, titled, with the bar shown.
            EXPECT_EQ(overlay->imagePicker->viewControllers().size(), 1u);
            EXPECT_EQ(composer->title(), "Share photo");
            EXPECT_FALSE(overlay->imagePicker->isNavigationBarHidden());
            // The composer's close action closes everything.
            composer->closeAction();
            ui.settle(1);
            EXPECT_FALSE(pickerShown());
            EXPECT_EQ(opener->calls, (std::vector<std::string>{"didFinishWithCamera"}));
        } else if (pickerShown()) {
            home->dismissModalViewControllerAnimated(false);
        }
    }
    AppManager::instance().setFeedGroupId(Value());
}

// ---- The album ----

TEST_F(PhotoCaptureTest, TheAlbumButtonBrowsesInsideThePickerAndThePhotoComesBackToTheCamera) {
    giveCamera();
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    for (bool adjusts : {true, false}) {
        SCOPED_TRACE(adjusts);
        asked.clear();
        auto overlay = open(Overlay::kSourceCamera, 1, adjusts);
        EXPECT_TRUE(asked.empty());  // the camera asks nobody
        ASSERT_TRUE(ui.tap(button("album.png")));
        auto picker = overlay->imagePicker;
        EXPECT_EQ(picker->sourceType(), Source::PhotoLibrary);
        EXPECT_FALSE(overlay->needSaveToAlbum);
        EXPECT_TRUE(overlay->needMoveDownComposerSubViews);
        ASSERT_EQ(asked.size(), 1u);  // the album asks the person at once
        EXPECT_FALSE(ui.isOnScreen(*overlay->view()));

        asked[0]->pick(capturedPhoto(300, 200), "file:///pictures/a.png");
        ui.layout();
        EXPECT_EQ(picker->sourceType(), Source::Camera);
        EXPECT_TRUE(overlay->userSelectPhotoFromAlbum);
        EXPECT_EQ(overlay->view()->superview(), picker->view());
        EXPECT_TRUE(ui.isOnScreen(*overlay->displayBoard));
        ASSERT_TRUE(ui.tap(button("agree.png")));
        ui.settle(1);
        EXPECT_EQ(
            opener->calls,
            adjusts ? (std::vector<std::string>{"didTakePhoto", "adjustUI", "didFinishWithCamera"})
                    : (std::vector<std::string>{"didTakePhoto", "didFinishWithCamera"}));
        EXPECT_EQ(opener->taken->pixelWidth(), 300);
        EXPECT_FALSE(pickerShown());
    }
}

TEST_F(PhotoCaptureTest, CancellingTheAlbumGoesBackToTheCameraOrClosesAnAlbumPicker) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    ASSERT_TRUE(ui.tap(button("album.png")));
    // The album page goes as the camera comes back, so the tap reports nothing.
    ASSERT_TRUE(ui.findByTag(UIImagePickerController::kAlbumCancelButtonTag));
    ui.tap(ui.findByTag(UIImagePickerController::kAlbumCancelButtonTag));
    EXPECT_EQ(overlay->imagePicker->sourceType(), Source::Camera);
    EXPECT_FALSE(overlay->userSelectPhotoFromAlbum);
    EXPECT_TRUE(pickerShown());
    EXPECT_TRUE(ui.isOnScreen(*button("takePhoto.png")));
    ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());

    // On a phone without a camera the opener uses the album; its cancel closes the picker and
    // the opener is not told.
    UIImagePickerController::setCameraAvailable(false);
    overlay = open(Overlay::kSourceAlbum, 1);
    ui.settle(0.5);
    EXPECT_FALSE(ui.isOnScreen(*overlay->view()));
    ASSERT_TRUE(ui.tap(ui.findByTag(UIImagePickerController::kAlbumCancelButtonTag)));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());
    EXPECT_TRUE(opener->calls.empty());
}

TEST_F(PhotoCaptureTest, OnAnAlbumPickerThePhotoCoversTheAlbumAndDiscardingShowsItAgain) {
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    auto overlay = open(Overlay::kSourceAlbum, 1);
    ui.settle(0.5);
    ASSERT_EQ(asked.size(), 1u);  // the album asks as it appears
    asked[0]->pick(capturedPhoto(120, 90));
    ui.layout();
    EXPECT_TRUE(overlay->userSelectPhotoFromAlbum);
    EXPECT_EQ(overlay->view()->superview(), overlay->imagePicker->view());
    EXPECT_TRUE(ui.isOnScreen(*overlay->displayedImageView));
    // A small photo shows at its own size, centred on the board.
    const double W = overlay->view()->bounds().size.width, D = overlay->photoDisplayHeight();
    EXPECT_EQ(overlay->displayedImageView->frame(), Rect((W - 120) / 2, (D - 90) / 2, 120, 90));
    // Over the album the overlay takes the whole screen: the toolbar along its bottom edge, the
    // board ending where the toolbar begins, the status bar still shown.
    EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(overlay->toolbar->convertRectToView(overlay->toolbar->bounds(), nullptr).maxY(), 568);
    EXPECT_EQ(overlay->displayBoard->frame().maxY(), overlay->toolbar->frame().origin.y);
    auto palette = overlay->palette;

    ASSERT_TRUE(ui.tap(button("disagree.png")));
    ui.settle(0.3);
    EXPECT_FALSE(overlay->displayBoard);
    EXPECT_FALSE(overlay->palette);
    EXPECT_FALSE(overlay->originalImage);
    EXPECT_FALSE(palette->superview());
    EXPECT_FALSE(overlay->view()->superview());
    EXPECT_EQ(toolbarLabels(*overlay),
              (std::vector<std::string>{"album.png", "takePhoto.png", "exitPhoto.png"}));
    // The album page is there again, and its button asks once more.
    auto choose = ui.findByTag(UIImagePickerController::kAlbumChooseButtonTag);
    ASSERT_TRUE(choose);
    ASSERT_TRUE(ui.tap(choose));
    ASSERT_EQ(asked.size(), 2u);
    asked[1]->pick(capturedPhoto(100, 100));
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);
    EXPECT_EQ(opener->taken->pixelWidth(), 100);
    EXPECT_FALSE(pickerShown());
}

// ---- Leaving ----

TEST_F(PhotoCaptureTest, ExitClosesAtOnceWhileCapturingAndAsksFirstWithAPhoto) {
    giveCamera();
    auto overlay = open(Overlay::kSourceCamera, 1);
    ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"didFinishWithCamera"}));

    overlay = open(Overlay::kSourceCamera, 1);
    shoot();
    ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), std::optional<std::string>("Discard this photo?"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Discard");
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), sheet->numberOfButtons() - 1);
    ASSERT_TRUE(ui.pressSheetButton(sheet->cancelButtonIndex()));
    EXPECT_TRUE(pickerShown());
    EXPECT_TRUE(overlay->originalImage);
    EXPECT_TRUE(opener->calls.empty());

    ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
    ASSERT_TRUE(ui.pressSheetButton(0));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"didFinishWithCamera"}));
}

TEST_F(PhotoCaptureTest, WithoutADelegateAcceptingStillClosesThePicker) {
    giveCamera();
    auto overlay = Overlay::create(Overlay::kSourceCamera, {}, {}, 1, moc);
    overlay->arrangeViews();
    home->presentModalViewController(overlay->imagePicker, false);
    ui.layout();
    shoot();
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());
}

// ---- Into the post composer and back ----

// The composer the overlay pushed onto its picker, once it shows.
std::shared_ptr<ComposerViewController> composerOn(const Overlay& overlay) {
    return std::dynamic_pointer_cast<ComposerViewController>(
        overlay.imagePicker->topViewController());
}

bool isGray(const UIImagePtr& image) {
    const auto p = image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2);
    return p.r == p.g && p.g == p.b;
}

TEST_F(PhotoCaptureTest, AFeedPhotoFromTheCameraOpensThePostComposerWithThatPhoto) {
    giveCamera();
    AppManager::instance().setFeedGroupId(Value(std::int64_t{42}));
    auto overlay = open(Overlay::kSourceCamera, 0);
    shoot();
    ASSERT_FALSE(isGray(overlay->selectedImage));
    // The member picks the black-and-white sample, then accepts.
    ASSERT_TRUE(ui.tap(overlay->palette->buttons()[1]));
    const auto accepted = overlay->selectedImage;
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);

    auto composer = composerOn(*overlay);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(pickerShown());
    EXPECT_TRUE(ui.isOnScreen(*composer->view()));
    EXPECT_TRUE(ui.findByText("Share photo"));
    EXPECT_EQ(composer->groupId, std::optional<std::string>("42"));
    // The strip shows the accepted black-and-white photo, which Send may take.
    auto shown = composer->photoFetcherView->photoButton->imageForState(UIControlStateNormal);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), Size(120, 120));
    EXPECT_TRUE(isGray(shown));
    EXPECT_EQ(composer->selectedPhoto->size(), accepted->size());
    EXPECT_TRUE(composer->rightButton->isEnabled());
    // For the feed there is no Close button and the strip keeps its one photo.
    EXPECT_FALSE(composer->leftButton);
    EXPECT_FALSE(composer->photoFetcherView->photoButton->isUserInteractionEnabled());
    // A camera photo goes to the phone's album once, when the composer loads.
    ASSERT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
    EXPECT_TRUE(isGray(platform::PhotoAlbum::savedImages()[0]));
    ASSERT_TRUE(ui.typeText(composer->textComposer->textView, "Our new stand"));
    EXPECT_EQ(composer->content, std::optional<std::string>("Our new stand"));

    // A post that starts sending closes the composer and the picker under it; the reply still
    // reaches the screen that asked for the overlay.
    server.route("GET", "/PostService/27",
                 testing::HttpStandInServer::Reply::text("<response><code>200</code></response>",
                                                         200, "text/xml"));
    const std::string url = server.url("/PostService/27");
    composer->setupAsyncConnectorForUrl(url, ComposerViewController::kPost)->fetchGets(url);
    ASSERT_TRUE(loop().runUntil([&] { return composer->connDic.empty(); }));
    ui.settle(1);
    EXPECT_FALSE(pickerShown());
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"didFinishWithCamera"}));
    EXPECT_EQ(uploads->told, (std::vector<std::int32_t>{ComposerViewController::kPost}));
    AppManager::instance().setFeedGroupId(Value());
}

TEST_F(PhotoCaptureTest, AServiceItemPhotoFromAnAlbumOpensTheComposerBelowTheBarAndClosesAll) {
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    struct Case {
        const char* name;
        int source, taker;
    } cases[] = {
        {"the album button of the camera", Overlay::kSourceCamera, 2},
        {"an album picker", Overlay::kSourceAlbum, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        giveCamera();
        asked.clear();
        auto overlay =
            Overlay::createForServiceUploadPhoto("item-31", c.source, {}, uploads, c.taker, moc);
        opener = std::make_shared<Opener>(true);
        overlay->delegate = opener;
        opener->overlay = overlay;
        overlay->arrangeViews();
        home->presentModalViewController(overlay->imagePicker, false);
        ui.settle(0.5);
        if (c.source == Overlay::kSourceCamera) {
            ASSERT_TRUE(ui.tap(button("album.png")));
        }
        ASSERT_EQ(asked.size(), 1u);
        asked[0]->pick(capturedPhoto(300, 200), "file:///pictures/stand.png");
        ui.layout();
        ASSERT_TRUE(ui.tap(button("agree.png")));
        ui.settle(1);

        auto composer = composerOn(*overlay);
        ASSERT_TRUE(composer);
        EXPECT_TRUE(ui.isOnScreen(*composer->view()));
        EXPECT_EQ(composer->originalItemId, std::optional<std::string>("item-31"));
        EXPECT_EQ(composer->photoTakerType, 5);
        ASSERT_TRUE(composer->selectedPhoto);
        EXPECT_EQ(composer->selectedPhoto->pixelWidth(), 300);
        // An album photo is not written back to the album, and the panel starts below the
        // picker's bar.
        EXPECT_EQ(composer->imagePickerSourceType, 0);
        EXPECT_TRUE(platform::PhotoAlbum::savedImages().empty());
        EXPECT_TRUE(composer->needMoveDownUI);
        EXPECT_EQ(composer->textComposer->frame().origin.y, 44);
        EXPECT_FALSE(overlay->needMoveDownComposerSubViews);

        // Close asks first (there is a photo); its Close button closes the picker and all on it.
        ASSERT_TRUE(composer->leftButton);
        ASSERT_TRUE(ui.tap(composer->leftButton));
        ASSERT_TRUE(ui.topSheet());
        ASSERT_TRUE(ui.pressSheetButton(ui.topSheet()->cancelButtonIndex()));
        EXPECT_TRUE(pickerShown());
        ASSERT_TRUE(ui.tap(composer->leftButton));
        ASSERT_TRUE(ui.pressSheetButton(tpvlib::TpvTextPool::textForKey("closeTitle")));
        ui.settle(1);
        EXPECT_FALSE(pickerShown());
        EXPECT_EQ(opener->calls, (std::vector<std::string>{"didFinishWithCamera"}));
        EXPECT_TRUE(uploads->told.empty());
    }
}

// After the album was browsed from the camera, the composer is where it stood when the picker
// closes: its navigation bar and its view in the same places, its bar drawn alike, whether
// the member took the album's photo or left the album and the camera without one.
TEST_F(PhotoCaptureTest, TheComposerStaysWhereItWasAfterTheAlbumWasBrowsedFromTheCamera) {
    giveCamera();
    for (const bool takesAPhoto : {true, false}) {
        SCOPED_TRACE(takesAPhoto ? "the album's photo taken" : "album and camera left");
        auto composer = ComposerViewController::createForGroup(moc, uploads, std::string("42"));
        composer->setTitle("Share photo");
        home->presentModalViewController(
            tpvlib::TpvNavigationController::initWithRootViewController(composer), false);
        ui.settle(0.5);
        auto bar = composer->navigationController()->navigationBar();
        const auto inWindow = [](const UIView& v) {
            return v.convertRectToView(v.bounds(), nullptr);
        };
        const Rect barBefore = inWindow(*bar), viewBefore = inWindow(*composer->view());
        // The bar's band as drawn, from the top of the screen to the bar's bottom.
        const auto band = [&] {
            const auto shot = UIViewRenderer::renderScreen(1);
            std::vector<platform::graphics::Rgba8> px;
            if (!shot) return px;
            for (double y = 0.5; y < barBefore.maxY(); y += 2)
                for (double x = 0.5; x < 320; x += 2)
                    px.push_back(testing::pixelAtPoint(*shot, {x, y}));
            return px;
        };
        const auto drawnBefore = band();
        ASSERT_FALSE(drawnBefore.empty());

        ASSERT_TRUE(ui.tap(composer->photoFetcherView->photoButton));
        ui.settle(0.5);
        ASSERT_TRUE(composer->pickerOverlayVC);
        std::vector<std::shared_ptr<UIImagePickerController>> asked;
        UIImagePickerController::setChooser(
            [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
        ASSERT_TRUE(ui.tap(button("album.png")));
        ASSERT_EQ(asked.size(), 1u);
        if (takesAPhoto) {
            asked[0]->pick(capturedPhoto(300, 200));
            ui.layout();
            ASSERT_TRUE(ui.tap(button("agree.png")));
        } else {
            asked[0]->cancel();
            ui.layout();
            ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
        }
        // As the picker goes, and when it has gone.
        const auto standsWhereItWas = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(inWindow(*bar), barBefore);
            EXPECT_EQ(inWindow(*composer->view()), viewBefore);
        };
        standsWhereItWas("in the turn that closed the picker");
        ui.settle(0.1);
        standsWhereItWas("while the picker goes");
        ui.settle(1);
        UIImagePickerController::setChooser({});
        ASSERT_FALSE(composer->presentedViewController());
        EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
        standsWhereItWas("after the picker went");
        const auto drawnAfter = band();
        ASSERT_EQ(drawnAfter.size(), drawnBefore.size());
        int differ = 0;
        for (std::size_t i = 0; i < drawnAfter.size(); ++i)
            if (!testing::near(drawnAfter[i], drawnBefore[i], 8)) ++differ;
        EXPECT_EQ(differ, 0) << "the bar's band is drawn otherwise than before the picker";
        home->dismissModalViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

TEST_F(PhotoCaptureTest, TheComposersPhotoButtonTakesItsPhotoThroughTheOverlay) {
    giveCamera();
    auto composer = ComposerViewController::createForGroup(moc, uploads, std::string("42"));
    composer->setTitle("Share photo");
    home->presentModalViewController(
        tpvlib::TpvNavigationController::initWithRootViewController(composer), false);
    ui.settle(0.5);
    auto photoButton = composer->photoFetcherView->photoButton;

    // No photo yet: the button opens the overlay on the camera; shoot, accept, and the photo
    // is the composer's.
    ASSERT_TRUE(ui.tap(photoButton));
    ui.settle(0.5);
    auto overlay = composer->pickerOverlayVC;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(composer->presentedViewController(), overlay->imagePicker);
    EXPECT_EQ(overlay->imagePicker->sourceType(), Source::Camera);
    EXPECT_EQ(overlay->uploaderDelegate.lock(), uploads);
    shoot();
    ASSERT_TRUE(ui.tap(overlay->palette->buttons()[1]));
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);
    EXPECT_FALSE(composer->presentedViewController());
    EXPECT_FALSE(composer->pickerOverlayVC);
    ASSERT_TRUE(composer->selectedPhoto);
    EXPECT_TRUE(isGray(composer->selectedPhoto));
    EXPECT_TRUE(isGray(photoButton->imageForState(UIControlStateNormal)));
    EXPECT_TRUE(composer->rightButton->isEnabled());
    EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);

    // With a photo, the button's sheet offers a new one: this time from the album inside the
    // camera, after which the composer moves below the status bar the album showed.
    ASSERT_TRUE(ui.tap(photoButton));
    ASSERT_TRUE(ui.pressSheetButton(tpvlib::TpvTextPool::textForKey("takePhotoTitle")));
    ui.settle(0.5);
    overlay = composer->pickerOverlayVC;
    ASSERT_TRUE(overlay);
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    ASSERT_TRUE(ui.tap(button("album.png")));
    ASSERT_EQ(asked.size(), 1u);
    asked[0]->pick(capturedPhoto(300, 200));
    ui.layout();
    ASSERT_TRUE(ui.tap(button("agree.png")));
    ui.settle(1);
    EXPECT_FALSE(composer->pickerOverlayVC);
    EXPECT_EQ(composer->selectedPhoto->pixelWidth(), 300);
    EXPECT_FALSE(isGray(composer->selectedPhoto));
    // The album showed the status bar: the composer's bar and view now lie below it (the
    // keyboard's room is counted without it from now on).
    EXPECT_TRUE(composer->needMoveDown20px);
    EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
    auto bar = composer->navigationController()->navigationBar();
    EXPECT_EQ(bar->convertRectToView(bar->bounds(), nullptr).origin.y, 20);
    EXPECT_EQ(composer->view()->convertRectToView(composer->view()->bounds(), nullptr).origin.y,
              64);

    // Leaving the overlay without a photo keeps the composer's photo.
    const auto kept = composer->selectedPhoto;
    ASSERT_TRUE(ui.tap(photoButton));
    ASSERT_TRUE(ui.pressSheetButton(tpvlib::TpvTextPool::textForKey("takePhotoTitle")));
    ui.settle(0.5);
    ASSERT_TRUE(composer->pickerOverlayVC);
    ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
    ui.settle(1);
    EXPECT_FALSE(composer->presentedViewController());
    EXPECT_FALSE(composer->pickerOverlayVC);
    EXPECT_EQ(composer->selectedPhoto, kept);
    home->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);
}

// A file chosen in the album that holds no picture that can be read, from the composer's photo
// button: on the camera (through its album button) and on a phone without one. The failure
// banner is told; the camera comes back or the album picker closes, as the album's cancel does;
// the composer's photo stays, and nothing is saved, uploaded or posted.
TEST_F(PhotoCaptureTest, AnUnreadableFileChosenForTheComposerShowsTheFailureBannerAndKeepsItsPhoto) {
    testing_support::TemporaryFolder album;
    const auto files = testing::writeUnreadablePictures(album.path());
    ASSERT_EQ(files.size(), 3u);
    const std::string failure = tpvlib::TpvTextPool::textForKey("loadImageFailedMsg");
    ASSERT_FALSE(failure.empty());
    for (bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "on the camera" : "without a camera");
        UIImagePickerController::resetDeviceForTesting();
        if (camera) giveCamera();
        std::string chosen;
        UIImagePickerController::setChooser([&](const std::shared_ptr<UIImagePickerController>& p) {
            testing::chooseFile(p, chosen);
        });
        auto composer = ComposerViewController::createForGroup(moc, uploads, std::string("42"));
        home->presentModalViewController(
            tpvlib::TpvNavigationController::initWithRootViewController(composer), false);
        ui.settle(0.5);
        // The photo the composer already has.
        const auto kept = capturedPhoto(120, 90);
        composer->didTakePhoto(kept);
        auto photoButton = composer->photoFetcherView->photoButton;
        const auto thumbnail = photoButton->imageForState(UIControlStateNormal);
        ASSERT_TRUE(thumbnail);
        const bool sendable = composer->rightButton->isEnabled();
        const std::size_t saved = platform::PhotoAlbum::savedImages().size();
        const std::size_t requests = server.requestCount();
        for (const auto& file : files) {
            SCOPED_TRACE(file.what);
            chosen = file.path;
            ASSERT_TRUE(ui.tap(photoButton));
            ASSERT_TRUE(ui.pressSheetButton(tpvlib::TpvTextPool::textForKey(
                camera ? "takePhotoTitle" : "chooseExistingPhotoTitle")));
            ui.settle(0.5);
            auto overlay = composer->pickerOverlayVC;
            ASSERT_TRUE(overlay);
            if (camera) {
                ASSERT_TRUE(ui.tap(button("album.png")));
            }
            ui.settle(1);
            EXPECT_EQ(bannerText(), failure);
            EXPECT_FALSE(overlay->originalImage) << "no photo to edit";
            EXPECT_TRUE(!overlay->displayBoard || !ui.isOnScreen(*overlay->displayBoard));
            if (camera) {
                // Back on the camera, the banner over it; the member leaves with the exit.
                ASSERT_EQ(composer->presentedViewController(), overlay->imagePicker);
                EXPECT_EQ(overlay->imagePicker->sourceType(), Source::Camera);
                auto shutter = button("takePhoto.png");
                ASSERT_TRUE(shutter);
                EXPECT_TRUE(ui.isOnScreen(*shutter));
                // The banner lies in front of the camera, not behind it.
                auto banner = tpvlib::TpvUIUtils::bannerView();
                ASSERT_TRUE(banner && banner->window());
                EXPECT_EQ(banner->window()->subviews().back(), banner);
                ASSERT_TRUE(ui.tap(button("exitPhoto.png")));
                ui.settle(1);
            }
            EXPECT_FALSE(composer->presentedViewController());
            EXPECT_EQ(composer->selectedPhoto, kept);
            EXPECT_EQ(photoButton->imageForState(UIControlStateNormal), thumbnail);
            EXPECT_EQ(composer->rightButton->isEnabled(), sendable);
            EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), saved);
            loop().runUntilIdle();
            EXPECT_EQ(server.requestCount(), requests) << "nothing uploaded or posted";
            ui.settle(10);  // the banner goes
            EXPECT_EQ(bannerText(), "");
        }
        home->dismissModalViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

}  // namespace
