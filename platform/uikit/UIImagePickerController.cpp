#include "platform/uikit/UIImagePickerController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewRenderer.h"

namespace platform::ui {

namespace {

using Device = UIImagePickerControllerCameraDevice;

struct PickerDevice {
    bool camera = false;
    bool rearFlash = true;
    bool frontFlash = false;
    UIImagePickerController::CameraScene scene;
    UIImagePickerController::Chooser chooser;
};

PickerDevice& device() {
    static PickerDevice d;
    return d;
}

bool isAlbum(UIImagePickerControllerSourceType t) {
    return t != UIImagePickerControllerSourceType::Camera;
}

std::shared_ptr<UIButton> pageButton(const std::string& title, std::int64_t tag, const Rect& frame,
                                     UIColor text, UIColor background) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    b->setFrame(frame);
    b->setTag(tag);
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(text, UIControlStateNormal);
    b->setBackgroundColor(background);
    b->layer().setCornerRadius(6);
    b->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                           UIViewAutoresizingFlexibleRightMargin);
    return b;
}

}  // namespace

UIImagePickerController::UIImagePickerController() = default;
UIImagePickerController::~UIImagePickerController() = default;

std::shared_ptr<UIImagePickerController> UIImagePickerController::create() {
    return std::make_shared<UIImagePickerController>();
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    return type != UIImagePickerControllerSourceType::Camera || device().camera;
}

void UIImagePickerController::setCameraAvailable(bool available) { device().camera = available; }

bool UIImagePickerController::isCameraDeviceAvailable(Device) { return device().camera; }

bool UIImagePickerController::isFlashAvailableForCameraDevice(Device d) {
    if (!device().camera) return false;
    return d == Device::Front ? device().frontFlash : device().rearFlash;
}

void UIImagePickerController::setFlashAvailable(Device d, bool available) {
    (d == Device::Front ? device().frontFlash : device().rearFlash) = available;
}

void UIImagePickerController::setCameraScene(CameraScene scene) {
    device().scene = std::move(scene);
}

void UIImagePickerController::setChooser(Chooser c) { device().chooser = std::move(c); }

void UIImagePickerController::resetDeviceForTesting() { device() = PickerDevice{}; }

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType t) {
    const bool changed = t != sourceType_;
    sourceType_ = t;
    if (!changed) return;
    choosing_ = false;
    rebuildSourceView();
    fitScreenToSource();
    // The album opened inside a picker that is on screen asks the person at once.
    if (isAlbum(t) && isVisible()) runChooser();
}

void UIImagePickerController::setShowsCameraControls(bool shows) {
    showsCameraControls_ = shows;
    rebuildSourceView();
}

void UIImagePickerController::setCameraViewTransform(const AffineTransform& t) {
    cameraViewTransform_ = t;
    if (preview_) preview_->setTransform(t);
}

std::shared_ptr<UIView> UIImagePickerController::cameraOverlayView() {
    if (!cameraOverlayView_) {
        cameraOverlayView_ = UIView::create(view()->bounds());
        cameraOverlayView_->setBackgroundColor(UIColor::clear());
        cameraOverlayView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                                UIViewAutoresizingFlexibleHeight);
        rebuildSourceView();
    }
    return cameraOverlayView_;
}

void UIImagePickerController::setCameraOverlayView(std::shared_ptr<UIView> overlay) {
    if (cameraOverlayView_ && cameraOverlayView_ != overlay)
        cameraOverlayView_->removeFromSuperview();
    cameraOverlayView_ = std::move(overlay);
    rebuildSourceView();
}

void UIImagePickerController::loadView() {
    UINavigationController::loadView();
    sourceView_ = UIView::create(view()->bounds());
    sourceView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    view()->insertSubview(sourceView_, 0);
    rebuildSourceView();
}

// The page under whatever is pushed: rebuilt whenever the source or the controls change.
void UIImagePickerController::rebuildSourceView() {
    if (!isViewLoaded() || !sourceView_) return;
    for (auto sub : std::vector<std::shared_ptr<UIView>>(sourceView_->subviews()))
        sub->removeFromSuperview();
    preview_.reset();
    const Rect b = sourceView_->bounds();
    std::weak_ptr<UIImagePickerController> weak = sharedAs<UIImagePickerController>();
    if (sourceType_ == UIImagePickerControllerSourceType::Camera) {
        setNavigationBarHidden(true);
        sourceView_->setBackgroundColor(UIColor::black());
        preview_ = UIView::create(b);
        preview_->setBackgroundColor(UIColor(0.08, 0.08, 0.08, 1));
        preview_->setTransform(cameraViewTransform_);
        sourceView_->addSubview(preview_);
        if (showsCameraControls_) {
            auto shutter = pageButton("Take photo", kShutterButtonTag,
                                      Rect((b.size.width - 120) / 2, b.size.height - 60, 120, 44),
                                      UIColor::black(), UIColor::white(0.85));
            shutter->addTarget(
                weak,
                [weak](UIControl&) {
                    if (auto self = weak.lock()) self->takePicture();
                },
                UIControlEventTouchUpInside);
            sourceView_->addSubview(shutter);
            auto cancelButton =
                pageButton("Cancel", kAlbumCancelButtonTag, Rect(10, b.size.height - 60, 80, 44),
                           UIColor::whiteColor(), UIColor::clear());
            cancelButton->addTarget(
                weak,
                [weak](UIControl&) {
                    if (auto self = weak.lock()) self->cancel();
                },
                UIControlEventTouchUpInside);
            sourceView_->addSubview(cancelButton);
        }
        if (cameraOverlayView_) {
            cameraOverlayView_->setFrame(b);
            sourceView_->addSubview(cameraOverlayView_);
        }
        return;
    }
    setNavigationBarHidden(behind_ != nullptr);
    sourceView_->setBackgroundColor(UIColor::white(0.94));
    if (behind_) {
        auto app = std::make_shared<UIImageView>(behind_);
        app->setFrame(b);
        app->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
        sourceView_->addSubview(app);
        auto dim = UIView::create(b);
        dim->setBackgroundColor(UIColor(0, 0, 0, 0.4));
        dim->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
        sourceView_->addSubview(dim);
    }
    auto choose = pageButton("Choose a picture", kAlbumChooseButtonTag,
                             Rect((b.size.width - 200) / 2, b.size.height / 2 - 52, 200, 44),
                             UIColor::whiteColor(), UIColor::fromRGB8(54, 120, 181));
    choose->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->choosing_ = false;
                self->runChooser();
            }
        },
        UIControlEventTouchUpInside);
    sourceView_->addSubview(choose);
    auto cancelButton = pageButton("Cancel", kAlbumCancelButtonTag,
                                   Rect((b.size.width - 200) / 2, b.size.height / 2 + 8, 200, 44),
                                   UIColor::fromRGB8(54, 120, 181), UIColor::clear());
    cancelButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->cancel();
        },
        UIControlEventTouchUpInside);
    sourceView_->addSubview(cancelButton);
}

bool UIImagePickerController::runChooser() {
    if (choosing_ || !device().chooser) return false;
    auto self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    choosing_ = true;
    auto chooser = device().chooser;
    chooser(self);
    return true;
}

void UIImagePickerController::viewWillAppear(bool animated) {
    UINavigationController::viewWillAppear(animated);
    // The screen under the picker, while it is still there to be drawn: a chooser standing in
    // for the album opens over the app, which stays in view behind it.
    behind_.reset();
    if (device().chooser && sourceType_ != UIImagePickerControllerSourceType::Camera) {
        if (auto presenter = presentingViewController();
            presenter && presenter->isViewLoaded() && presenter->view()->window())
            behind_ = UIViewRenderer::renderToImage(*presenter->view());
    }
    rebuildSourceView();
    onScreen_ = true;
    if (sourceType_ == UIImagePickerControllerSourceType::Camera && isViewLoaded())
        view()->setFrame(UIScreen::mainScreen().bounds());
    fitScreenToSource();
}

void UIImagePickerController::viewWillDisappear(bool animated) {
    UINavigationController::viewWillDisappear(animated);
    onScreen_ = false;
    giveBackStatusBar();
}

void UIImagePickerController::fitScreenToSource() {
    if (!onScreen_) return;
    if (sourceType_ != UIImagePickerControllerSourceType::Camera) {
        giveBackStatusBar();
        return;
    }
    auto& app = UIApplication::sharedApplication();
    if (!hidStatusBar_) {
        statusBarWasHidden_ = app.isStatusBarHidden();
        hidStatusBar_ = true;
    }
    app.setStatusBarHidden(true);
}

void UIImagePickerController::giveBackStatusBar() {
    if (!hidStatusBar_) return;
    hidStatusBar_ = false;
    UIApplication::sharedApplication().setStatusBarHidden(statusBarWasHidden_);
}

void UIImagePickerController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    if (sourceType_ == UIImagePickerControllerSourceType::Camera) return;
    runChooser();
}

bool UIImagePickerController::takePicture() {
    if (!device().camera || sourceType_ != UIImagePickerControllerSourceType::Camera) {
        log("UIImagePickerController: takePicture without a camera source");
        return false;
    }
    lastFlash_ = flashMode_;
    if (device().scene) {
        UIImagePtr seen = device().scene(cameraDevice_);
        if (!seen) return false;
        std::weak_ptr<UIImagePickerController> weak = sharedAs<UIImagePickerController>();
        RunLoop::main().post([weak, seen] {
            if (auto self = weak.lock();
                self && self->sourceType_ == UIImagePickerControllerSourceType::Camera)
                self->pick(seen);
        });
        return true;
    }
    // No scene: the person chooses what the lens would have seen.
    choosing_ = false;
    return runChooser();
}

void UIImagePickerController::pick(UIImagePtr image, std::string referenceURL) {
    choosing_ = false;
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    if (allowsEditing_) info.editedImage = image;
    info.referenceURL = std::move(referenceURL);
    // The delegate usually dismisses the picker; keep it alive through the call.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void UIImagePickerController::cancel() {
    choosing_ = false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::ui
