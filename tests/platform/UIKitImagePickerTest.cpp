// The picture picker without a window: sources, the chooser that plays the person, and what the
// delegate hears.

#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

class PickerDelegate : public UIImagePickerControllerDelegate {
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

class UIKitImagePickerTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window_ = UIWindow::create(Rect(0, 0, 320, 480));
        screen_ = UIViewController::create();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        UIImagePickerController::setChooser(nullptr);
        UIImagePickerController::setCameraAvailable(false);
        UIKitTest::TearDown();
    }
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
    std::shared_ptr<PickerDelegate> delegate_ = std::make_shared<PickerDelegate>();
};

TEST_F(UIKitImagePickerTest, AlbumsAreAlwaysThereAndACameraOnlyWhereDeclared) {
    using S = UIImagePickerControllerSourceType;
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::PhotoLibrary));
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::SavedPhotosAlbum));
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(S::Camera));
    UIImagePickerController::setCameraAvailable(true);
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::Camera));
}

TEST_F(UIKitImagePickerTest,
       TheChooserRunsOnceWhenAnAlbumPickerAppearsAndItsPickReachesTheDelegate) {
    using S = UIImagePickerControllerSourceType;
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });

    struct Case {
        S source;
        bool editing;
        bool chooserRuns;
    };
    for (const Case& c : {Case{S::PhotoLibrary, true, true}, Case{S::SavedPhotosAlbum, false, true},
                          Case{S::Camera, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.source));
        asked.clear();
        delegate_->picked.clear();
        UIImagePickerController::setCameraAvailable(c.source == S::Camera);
        auto picker = present(c.source, c.editing);
        EXPECT_EQ(screen_->presentedViewController(), picker);
        ASSERT_EQ(asked.size(), c.chooserRuns ? 1u : 0u);
        auto image = graphics::Image::filled(graphics::Color(0, 1, 0, 1), 4, 3);
        picker->pick(image, "file:///pictures/a.png");
        ASSERT_EQ(delegate_->picked.size(), 1u);
        const auto& info = delegate_->picked[0];
        EXPECT_EQ(info.originalImage, image);
        EXPECT_EQ(info.editedImage, c.editing ? image : nullptr);
        EXPECT_EQ(info.referenceURL, "file:///pictures/a.png");
        EXPECT_EQ(info.mediaType, "public.image");
        RunLoop::main().advance(1);
        EXPECT_EQ(screen_->presentedViewController(), nullptr);
    }
}

TEST_F(UIKitImagePickerTest, WithoutAChooserThePickerWaitsAndACancelReachesTheDelegate) {
    auto picker = present(UIImagePickerControllerSourceType::PhotoLibrary);
    RunLoop::main().advance(5);
    EXPECT_TRUE(delegate_->picked.empty());
    EXPECT_EQ(delegate_->cancelled, 0);
    picker->cancel();
    EXPECT_EQ(delegate_->cancelled, 1);
    RunLoop::main().advance(1);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
}

}  // namespace
