// The picker's move-and-scale step, with allowsEditing: the picked picture drawn under the
// square with the rest dimmed, moved by a finger and scaled by two, and the square a member
// chooses handed over as the edited picture; going back leaves the picker's page.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/PureColors.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;
using graphics::Image;
using graphics::ImagePtr;
using graphics::Rgba8;

namespace {

class Delegate : public UIImagePickerControllerDelegate {
  public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override {
        picked.push_back(info);
        picker.dismissViewControllerAnimated(false);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancelled;
        picker.dismissViewControllerAnimated(false);
    }
    std::vector<UIImagePickerMediaInfo> picked;
    int cancelled = 0;
};

using ::testing::kBlue;
using ::testing::kGreen;
using ::testing::kRed;
using ::testing::kYellow;

// A picture in four quarters: red and blue above, green and yellow below.
ImagePtr quarters(int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, below = y >= height / 2;
            const std::uint32_t argb =
                below ? (right ? 0xffffff00u : 0xff00ff00u) : (right ? 0xff0000ffu : 0xffff0000u);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb;
        }
    return Image::create(width, height, std::move(pixels), 1.0, graphics::ImageOrientation::Up,
                         true);
}

bool roughly(Rgba8 a, Rgba8 b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class UIKitImageCropTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        screen = UIViewController::create();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        picker.reset();
        screen.reset();
        window.reset();
        UIImagePickerController::resetDeviceForTesting();
        UIKitTest::TearDown();
    }
    // A library picker allowing editing, over the screen, with the picture picked in it.
    void pickWithEditing(const ImagePtr& picture) {
        picker = UIImagePickerController::create();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        picker->setAllowsEditing(true);
        picker->setDelegate(delegate);
        screen->presentViewController(picker, false);
        RunLoop::main().advance(1);
        picker->pick(picture, "file:///pictures/q.png");
        driver.settle(0.5);
    }
    std::shared_ptr<UIView> cropArea() {
        // The step's picture area: the largest view of the step under its buttons.
        auto top = picker->topViewController();
        if (!top) return nullptr;
        return top->view()->subviews().front();
    }
    ImagePtr drawn() {
        driver.layout();
        auto shot = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(shot);
        return shot;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<UIImagePickerController> picker;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    ::testing::UiDriver driver;
};

// The picker fills the screen (0, 0, 320, 480), under the status bar: the square is 320 points
// wide with its middle at y 240, from y 80 to 400. A 300 x 400 picture covers it at 320/300
// points per pixel, 426.7 points high, its middle on the square's: the red/green line at y 240.
TEST_F(UIKitImageCropTest, ThePictureIsDrawnUnderTheSquareAndTheRestDimmed) {
    pickWithEditing(quarters(300, 400));
    EXPECT_TRUE(delegate->picked.empty());
    EXPECT_TRUE(driver.isTextVisible("移动和缩放"));
    EXPECT_TRUE(driver.isTextVisible("取消"));
    EXPECT_TRUE(driver.isTextVisible("选取"));
    auto shot = drawn();
    testing::ScreenShots::captureIfRequested("ImageCrop_Start");
    // Inside the square: the quarters at full strength, meeting in its middle.
    EXPECT_TRUE(roughly(shot->pixel(20, 230), kRed));
    EXPECT_TRUE(roughly(shot->pixel(300, 230), kBlue));
    EXPECT_TRUE(roughly(shot->pixel(20, 250), kGreen));
    EXPECT_TRUE(roughly(shot->pixel(300, 390), kYellow));
    // Above and below it the picture goes on, dimmed.
    for (Point p : {Point{20, 70}, Point{20, 410}}) {
        auto c = shot->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_GT(std::max(c.r, c.g), 60) << p.y;
        EXPECT_LT(std::max(c.r, c.g), 150) << p.y;
    }
}

TEST_F(UIKitImageCropTest, AFingerMovesThePictureAndTheChosenSquareIsTheEditedPicture) {
    const auto picture = quarters(300, 400);
    pickWithEditing(picture);
    auto area = cropArea();
    ASSERT_TRUE(area);
    // Down by 50 points: the red/green line moves to y 290 on the screen.
    driver.pan(area, Point{0, 50}, 5);
    auto moved = drawn();
    EXPECT_TRUE(roughly(moved->pixel(20, 280), kRed));
    EXPECT_TRUE(roughly(moved->pixel(20, 300), kGreen));
    // Further down than the picture reaches: its top edge stops at the square's.
    driver.pan(area, Point{0, 200}, 5);
    auto stopped = drawn();
    EXPECT_TRUE(roughly(stopped->pixel(20, 82), kRed));
    EXPECT_TRUE(roughly(stopped->pixel(20, 292), kRed));    // row 199 of the picture
    EXPECT_TRUE(roughly(stopped->pixel(20, 298), kGreen));  // row 205

    ASSERT_TRUE(driver.tapText("选取"));
    ASSERT_EQ(delegate->picked.size(), 1u);
    const auto& info = delegate->picked[0];
    EXPECT_EQ(info.originalImage, picture);
    EXPECT_EQ(info.referenceURL, "file:///pictures/q.png");
    ASSERT_TRUE(info.editedImage);
    // The top 300 rows of the picture, square.
    const Image& edited = *info.editedImage;
    EXPECT_EQ(edited.pixelWidth(), 300);
    EXPECT_EQ(edited.pixelHeight(), 300);
    EXPECT_TRUE(roughly(edited.pixel(10, 190), kRed));
    EXPECT_TRUE(roughly(edited.pixel(290, 190), kBlue));
    EXPECT_TRUE(roughly(edited.pixel(10, 210), kGreen));
    EXPECT_TRUE(roughly(edited.pixel(290, 290), kYellow));
    driver.settle(1);
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(UIKitImageCropTest, TwoFingersScaleThePictureAboutTheirMiddle) {
    pickWithEditing(quarters(300, 400));
    auto area = cropArea();
    ASSERT_TRUE(area);
    // Twice as large about the square's middle: the square holds the middle 150 x 150 pixels,
    // the four quarters meeting in its middle.
    driver.pinch(area, 2.0, 5);
    auto shot = drawn();
    EXPECT_TRUE(roughly(shot->pixel(20, 90), kRed));
    EXPECT_TRUE(roughly(shot->pixel(300, 390), kYellow));
    ASSERT_TRUE(driver.tapText("选取"));
    ASSERT_EQ(delegate->picked.size(), 1u);
    const Image& edited = *delegate->picked[0].editedImage;
    EXPECT_EQ(edited.pixelWidth(), 150);
    EXPECT_EQ(edited.pixelHeight(), 150);
    EXPECT_TRUE(roughly(edited.pixel(30, 30), kRed));
    EXPECT_TRUE(roughly(edited.pixel(120, 30), kBlue));
    EXPECT_TRUE(roughly(edited.pixel(30, 120), kGreen));
    EXPECT_TRUE(roughly(edited.pixel(120, 120), kYellow));
    // Scaling down never leaves the square uncovered: back to the whole width.
    pickWithEditing(quarters(300, 400));
    driver.pinch(cropArea(), 0.3, 5);
    ASSERT_TRUE(driver.tapText("选取"));
    ASSERT_EQ(delegate->picked.size(), 2u);
    EXPECT_EQ(delegate->picked[1].editedImage->pixelWidth(), 300);
}

TEST_F(UIKitImageCropTest, LargePicturesGiveAtMost640PixelsAndCancelGoesBackToThePage) {
    platform::Device::setProfile(
        platform::Value::dictionary({{"screenWidth", 320},
                                     {"screenHeight", 480},
                                     {"preferredLanguages", platform::Value::array({"en"})}}));
    pickWithEditing(quarters(2000, 1500));
    EXPECT_TRUE(driver.isTextVisible("Move and Scale"));
    // The step's own button (the page under it has one of the same title).
    auto cancels = driver.findAllByText("Cancel");
    ASSERT_FALSE(cancels.empty());
    driver.tap(cancels.back());  // the step goes, and the button with it
    driver.settle(0.5);
    EXPECT_TRUE(delegate->picked.empty());
    EXPECT_EQ(delegate->cancelled, 0);
    EXPECT_FALSE(driver.isTextVisible("Move and Scale"));
    EXPECT_TRUE(driver.isTextVisible("Choose a picture"));
    picker->pick(quarters(2000, 1500));
    driver.settle(0.5);
    ASSERT_TRUE(driver.tapText("Choose"));
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0].editedImage->pixelWidth(), 640);
    EXPECT_EQ(delegate->picked[0].editedImage->pixelHeight(), 640);
}

}  // namespace
