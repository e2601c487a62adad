// The picture picker without a window: sources, the chooser that plays the person, and what the
// delegate hears.

#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Records what the picker reports and answers by dismissing it without animation. The tests that
// expect presentedViewController() to be null afterwards rely on this dismissal, so a delegate
// that merely records would leave the picker up.
class PickerDelegate : public UIImagePickerControllerDelegate {
  public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override {
        // The info is lent by reference, so it is copied into the list before the dismissal and
        // can still be checked once the picker has gone from the screen.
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

class UIKitImagePickerTest : public UIKitTest {
  protected:
    // The base fixture goes first, then the window gets its root controller before it is shown.
    // That controller is the one present() presents from.
    void SetUp() override {
        UIKitTest::SetUp();
        window_ = UIWindow::create(Rect(0, 0, 320, 480));
        screen_ = UIViewController::create();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
    }
    // Camera, flash, scene and chooser are set through static calls, so they belong to no single
    // picker and could reach into the next test. The choosers also hold references to vectors
    // local to a test body. The device is therefore reset after every test, before the base tears
    // down.
    void TearDown() override {
        UIImagePickerController::resetDeviceForTesting();
        UIKitTest::TearDown();
    }
    // Configures the picker completely before presenting it, because an album picker asks its
    // chooser as it appears and would otherwise ask with the wrong source or no delegate. The
    // second on the run loop lets the appearance take place. It hands over whatever delegate_
    // holds at the time of the call, so a test that wants another delegate swaps it first.
    std::shared_ptr<UIImagePickerController> present(UIImagePickerControllerSourceType source,
                                                     bool editing = false) {
        auto picker = UIImagePickerController::create();
        picker->setSourceType(source);
        picker->setAllowsEditing(editing);
        picker->setDelegate(delegate_);
        screen_->presentViewController(picker, false);
        RunLoop::main().advance(1);
        return picker;
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIViewController> screen_;
    // GoogleTest builds a new fixture for each test, so picked and cancelled start out empty; a
    // loop within one test has to clear them itself.
    std::shared_ptr<PickerDelegate> delegate_ = std::make_shared<PickerDelegate>();
};

TEST_F(UIKitImagePickerTest, AlbumsAreAlwaysThereAndACameraOnlyWhereDeclared) {
    using S = UIImagePickerControllerSourceType;
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::PhotoLibrary));
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::SavedPhotosAlbum));
    // The camera is absent until it is declared, while the albums need no declaration. The same
    // question is asked again after the declaration, so the answer has to follow the current
    // state.
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(S::Camera));
    UIImagePickerController::setCameraAvailable(true);
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::Camera));
}

TEST_F(UIKitImagePickerTest,
       TheChooserRunsOnceWhenAnAlbumPickerAppearsAndItsPickReachesTheDelegate) {
    using S = UIImagePickerControllerSourceType;
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    // This chooser notes who asked and gives no picture, so the picker stays up until the test
    // itself calls pick(). The shared pointers in asked also keep those pickers alive until the
    // list is cleared.
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });

    // One row for each source: the two albums must ask the chooser, the camera must not, even
    // though it is declared available for its row.
    struct Case {
        S source;
        bool editing;
        bool chooserRuns;
    };
    // (Editing, with its move-and-scale step, has tests of its own.)
    for (const Case& c : {Case{S::PhotoLibrary, false, true},
                          Case{S::SavedPhotosAlbum, false, true}, Case{S::Camera, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.source));
        asked.clear();
        delegate_->picked.clear();
        UIImagePickerController::setCameraAvailable(c.source == S::Camera);
        auto picker = present(c.source, c.editing);
        EXPECT_EQ(screen_->presentedViewController(), picker);
        // An exact count catches a chooser that never ran as well as one that ran twice during a
        // single appearance. It is an ASSERT so that a wrong count ends the test before a pick is
        // made on a false footing.
        ASSERT_EQ(asked.size(), c.chooserRuns ? 1u : 0u);
        auto image = graphics::Image::filled(graphics::Color(0, 1, 0, 1), 4, 3);
        // The pick is made on the picker directly, so the camera row delivers its picture the same
        // way as the albums, without a shutter.
        picker->pick(image, "file:///pictures/a.png");
        ASSERT_EQ(delegate_->picked.size(), 1u);
        const auto& info = delegate_->picked[0];
        EXPECT_EQ(info.originalImage, image);
        // All rows have editing off, so there is no edited picture beside the original.
        EXPECT_EQ(info.editedImage, nullptr);
        EXPECT_EQ(info.referenceURL, "file:///pictures/a.png");
        EXPECT_EQ(info.mediaType, "public.image");
        // The delegate has already asked for the dismissal inside pick(); the run loop gets a turn
        // before the screen is expected to be free.
        RunLoop::main().advance(1);
        EXPECT_EQ(screen_->presentedViewController(), nullptr);
    }
}

TEST_F(UIKitImagePickerTest, WithoutAChooserThePickerWaitsAndACancelReachesTheDelegate) {
    auto picker = present(UIImagePickerControllerSourceType::PhotoLibrary);
    // Five seconds go by to show that an unanswered picker neither picks nor cancels by itself.
    RunLoop::main().advance(5);
    EXPECT_TRUE(delegate_->picked.empty());
    EXPECT_EQ(delegate_->cancelled, 0);
    picker->cancel();
    // Checked before the run loop moves: the delegate hears the cancel within the call to
    // cancel().
    EXPECT_EQ(delegate_->cancelled, 1);
    RunLoop::main().advance(1);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
}

// A file a chooser read: its picture is picked (after the move-and-scale step when editing);
// a file that held no readable picture is told as such, with its address and no step, and a
// delegate that does not answer that hears a cancel.
TEST_F(UIKitImagePickerTest, AChosenFileIsPickedOrToldUnreadableAndAPlainDelegateHearsACancel) {
    // Adds an answer to the unreadable-file callback. The picked and cancelled records it inherits
    // must stay empty, which shows that the failure was told once and in no other form.
    struct Unreadable : PickerDelegate {
        void imagePickerControllerDidFailToReadPicture(UIImagePickerController& picker,
                                                       const std::string& url) override {
            unreadable.push_back(url);
            picker.dismissViewControllerAnimated(false);
        }
        std::vector<std::string> unreadable;
    };
    // Kept under its own type because delegate_ points to the base class, through which the
    // unreadable list cannot be reached.
    auto told = std::make_shared<Unreadable>();
    // Both settings must give the same result: with no picture there is nothing to move and scale,
    // so the delegate hears of the failure inside pickFile() even when editing is on.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        delegate_ = told;
        auto picker = present(UIImagePickerControllerSourceType::PhotoLibrary, editing);
        // A null picture with an address stands for a file that could not be read.
        picker->pickFile(nullptr, "file:///pictures/minutes.jpg");
        ASSERT_EQ(told->unreadable.size(), 1u);
        EXPECT_EQ(told->unreadable[0], "file:///pictures/minutes.jpg");
        EXPECT_TRUE(told->picked.empty());
        EXPECT_EQ(told->cancelled, 0);
        RunLoop::main().advance(1);
        EXPECT_EQ(screen_->presentedViewController(), nullptr);
        // Emptied so that the second round can expect exactly one entry again, and so that the
        // last check of the test can expect none.
        told->unreadable.clear();

        // The plain delegate: a cancel.
        delegate_ = std::make_shared<PickerDelegate>();
        // present() reads delegate_ anew, so this picker reports to the plain delegate, which does
        // not override the unreadable callback.
        picker = present(UIImagePickerControllerSourceType::PhotoLibrary, editing);
        picker->pickFile(nullptr, "file:///pictures/minutes.jpg");
        EXPECT_EQ(delegate_->cancelled, 1);
        EXPECT_TRUE(delegate_->picked.empty());
        RunLoop::main().advance(1);
        EXPECT_EQ(screen_->presentedViewController(), nullptr);
    }
    // A picture read from the file is picked, naming it.
    delegate_ = told;
    auto picker = present(UIImagePickerControllerSourceType::PhotoLibrary);
    auto image = graphics::Image::filled(graphics::Color(0, 1, 0, 1), 4, 3);
    picker->pickFile(image, "file:///pictures/a.png");
    ASSERT_EQ(told->picked.size(), 1u);
    EXPECT_EQ(told->picked[0].originalImage, image);
    EXPECT_EQ(told->picked[0].referenceURL, "file:///pictures/a.png");
    EXPECT_TRUE(told->unreadable.empty());
}

TEST_F(UIKitImagePickerTest, TheShutterHandsOverWhatTheChosenLensSeesWithTheFlashOfTheMoment) {
    using S = UIImagePickerControllerSourceType;
    using D = UIImagePickerControllerCameraDevice;
    auto rear = graphics::Image::filled(graphics::Color(1, 0, 0, 1), 8, 6);
    auto front = graphics::Image::filled(graphics::Color(0, 0, 1, 1), 4, 4);
    // The scene returns a different image for each lens. The images are later compared as
    // pointers, so a match proves which lens was used.
    UIImagePickerController::setCameraScene([&](D d) { return d == D::Front ? front : rear; });

    // No camera: no camera source, no lens, no flash, and the shutter does nothing.
    EXPECT_FALSE(UIImagePickerController::isCameraDeviceAvailable(D::Rear));
    EXPECT_FALSE(UIImagePickerController::isFlashAvailableForCameraDevice(D::Rear));
    // Presenting a camera picker without a camera is allowed; it is the shutter that refuses, by
    // returning false.
    auto none = present(S::Camera);
    EXPECT_FALSE(none->takePicture());
    RunLoop::main().advance(1);
    EXPECT_TRUE(delegate_->picked.empty());
    // Nothing was picked, so no delegate has dismissed this picker; the test takes it down before
    // presenting the next.
    screen_->dismissViewControllerAnimated(false);

    UIImagePickerController::setCameraAvailable(true);
    EXPECT_TRUE(UIImagePickerController::isCameraDeviceAvailable(D::Front));
    // Declaring the camera brings a flash for the rear lens alone. The front lens has one only
    // after it is set for that device.
    EXPECT_TRUE(UIImagePickerController::isFlashAvailableForCameraDevice(D::Rear));
    EXPECT_FALSE(UIImagePickerController::isFlashAvailableForCameraDevice(D::Front));
    UIImagePickerController::setFlashAvailable(D::Front, true);
    EXPECT_TRUE(UIImagePickerController::isFlashAvailableForCameraDevice(D::Front));

    // Each row pairs a lens and a flash mode with the image the scene gives for that lens.
    struct Case {
        D device;
        UIImagePickerControllerCameraFlashMode flash;
        graphics::ImagePtr seen;
    } cases[] = {{D::Rear, UIImagePickerControllerCameraFlashMode::On, rear},
                 {D::Front, UIImagePickerControllerCameraFlashMode::Off, front}};
    for (const Case& c : cases) {
        delegate_->picked.clear();
        auto picker = present(S::Camera);
        EXPECT_TRUE(picker->showsCameraControls());
        picker->setCameraDevice(c.device);
        picker->setCameraFlashMode(c.flash);
        // The picker's own shutter, tapped.
        auto shutter = std::dynamic_pointer_cast<UIButton>(
            picker->view()->viewWithTag(UIImagePickerController::kShutterButtonTag));
        // An ASSERT, since a missing tag or a view that is not a button gives null, which the next
        // line would dereference.
        ASSERT_TRUE(shutter);
        shutter->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_TRUE(delegate_->picked.empty());  // the photo comes once the shutter has closed
        RunLoop::main().advance(1);
        ASSERT_EQ(delegate_->picked.size(), 1u);
        EXPECT_EQ(delegate_->picked[0].originalImage, c.seen);
        // The picker has been dismissed by now, but the local shared pointer still holds it, so
        // its last flash mode can be read.
        EXPECT_EQ(picker->lastPictureFlashMode(), c.flash);
    }
}

TEST_F(UIKitImagePickerTest, ACustomOverlayLiesOverTheCameraAndAnAlbumOpenedInsideAsksThePerson) {
    using S = UIImagePickerControllerSourceType;
    UIImagePickerController::setCameraAvailable(true);
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    // Built by hand instead of through present(), because the controls, transform and overlay have
    // to be set before the picker appears.
    auto picker = UIImagePickerController::create();
    picker->setSourceType(S::Camera);
    picker->setShowsCameraControls(false);
    picker->setCameraViewTransform(AffineTransform::scale(1, 1.05));
    auto overlay = picker->cameraOverlayView();
    auto mine = UIView::create(Rect(0, 0, 50, 50));
    overlay->addSubview(mine);
    picker->setDelegate(delegate_);
    screen_->presentViewController(picker, false);
    RunLoop::main().advance(1);
    EXPECT_EQ(picker->cameraOverlayView(), overlay);  // made once
    EXPECT_TRUE(mine->isDescendantOfView(picker->sourceView().get()));
    // The camera takes the whole screen; an album gives the status bar back, and so does leaving.
    auto& app = UIApplication::sharedApplication();
    EXPECT_TRUE(app.isStatusBarHidden());
    // The vertical scale of 1.05 set above does not show here: the picker's own view keeps the
    // exact bounds of the screen.
    EXPECT_EQ(picker->view()->frame(), UIScreen::mainScreen().bounds());
    EXPECT_FALSE(picker->view()->viewWithTag(UIImagePickerController::kShutterButtonTag));
    EXPECT_TRUE(picker->isNavigationBarHidden());
    EXPECT_TRUE(asked.empty());

    // Inside the shown picker the source becomes the album: the person is asked at once, and
    // the camera's overlay is out of sight.
    picker->setSourceType(S::PhotoLibrary);
    // No run loop turn lies between the change of source and this check, so the chooser must be
    // asked within setSourceType().
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(mine->isDescendantOfView(picker->view().get()));
    EXPECT_TRUE(picker->view()->viewWithTag(UIImagePickerController::kAlbumChooseButtonTag));
    EXPECT_FALSE(app.isStatusBarHidden());
    // Back on the camera, the overlay is there again.
    picker->setSourceType(S::Camera);
    EXPECT_TRUE(mine->isDescendantOfView(picker->view().get()));
    EXPECT_TRUE(app.isStatusBarHidden());

    // Without a scene, the shutter asks the person what the lens would have seen.
    EXPECT_TRUE(picker->takePicture());
    ASSERT_EQ(asked.size(), 2u);
    auto chosen = graphics::Image::filled(graphics::Color(0, 1, 0, 1), 3, 3);
    asked[1]->pick(chosen, "file:///pictures/lens.png");
    ASSERT_EQ(delegate_->picked.size(), 1u);
    EXPECT_EQ(delegate_->picked[0].originalImage, chosen);
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen_->presentedViewController());
    EXPECT_FALSE(app.isStatusBarHidden());
}

TEST_F(UIKitImagePickerTest, TheAlbumPageOffersToChooseAgainAndToCancel) {
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    auto picker = present(UIImagePickerControllerSourceType::PhotoLibrary);
    // The first question comes from the picker appearing; the tap on the choose button below adds
    // the second.
    ASSERT_EQ(asked.size(), 1u);
    auto choose = std::dynamic_pointer_cast<UIButton>(
        picker->view()->viewWithTag(UIImagePickerController::kAlbumChooseButtonTag));
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->currentTitle(), "选取照片");
    choose->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(asked.size(), 2u);
    auto cancel = std::dynamic_pointer_cast<UIButton>(
        picker->view()->viewWithTag(UIImagePickerController::kAlbumCancelButtonTag));
    ASSERT_TRUE(cancel);
    cancel->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(delegate_->cancelled, 1);
}

}  // namespace
