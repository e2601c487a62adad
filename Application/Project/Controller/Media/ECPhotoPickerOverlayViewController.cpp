/*
 * Takes a photo from the picker to whoever receives it. arrangeViews must run first: it sizes the
 * view, adds the camera buttons and builds the picker. The picker's callback hands a picture to
 * handleTakenPhoto, which fills originalImage, targetImage and selectedImage and lays the board
 * and palette over the view. Effects then replace targetImage, turns derive selectedImage from it,
 * and selectPhoto passes selectedImage on. A non-null originalImage means a photo is being edited;
 * userSelectPhotoFromAlbum is set while the overlay view hangs on the picker's own view instead of
 * in its camera overlay.
 */
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Application/Project/Controller/Media/ComposerViewController.h"
#include "Application/Project/Controller/Media/ECPhotoEffectSamplesView.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayDelegate.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/graphics/ImageOps.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::graphics::ImageOps;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;
using FlashMode = UIImagePickerControllerCameraFlashMode;
using CameraDevice = UIImagePickerControllerCameraDevice;
using Source = UIImagePickerControllerSourceType;

namespace {

UIColor accentBlue() { return UIColor(0.2118, 0.4706, 0.7098, 1); }
UIColor darkBackground() { return UIColor(0, 0, 0, 0.6); }

bool belowOS7() { return TpvCommonUtils::currentOSVersion() < 7; }

void useBlackOpaqueStatusBar() {
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::BlackOpaque);
}

// The photo scaled proportionally, up or down, to the largest size within `size` (points).
UIImagePtr fitTo(const UIImagePtr& image, Size size) {
    if (!image) return nullptr;
    const double s = image->scale();
    const Size own = image->size();
    // Written as a negated "all positive" test, so a NaN side is caught along with zero and
    // negative ones before the divisions below. The photo then comes back unscaled.
    if (!(own.width > 0 && own.height > 0 && size.width > 0 && size.height > 0)) return image;
    // The smaller of the two factors keeps both sides inside the box. An 800 x 600 photo in a 320
    // x 320 box gives min(0.4, 0.533) = 0.4, so 320 x 240 points, or 640 x 480 pixels at scale 2.
    const double k = std::min(size.width / own.width, size.height / own.height);
    // A very narrow photo could round to zero pixels; each side keeps at least one.
    const int w = std::max(1, static_cast<int>(std::lround(own.width * k * s)));
    const int h = std::max(1, static_cast<int>(std::lround(own.height * k * s)));
    // Already the right pixel size: the same image is shared instead of resampled.
    if (w == image->pixelWidth() && h == image->pixelHeight()) return image;
    auto fitted = ImageOps::scaled(*image, w, h, s);
    return fitted ? fitted : image;
}

// Falls back to the unturned photo when the rotation yields nothing, so the result is null only
// for a null input.
UIImagePtr turned(const UIImagePtr& image, int degrees) {
    if (!image) return nullptr;
    auto result = ImageOps::rotated(*image, degrees);
    return result ? result : image;
}

}  // namespace

ECPhotoPickerOverlayViewController::ECPhotoPickerOverlayViewController(
    int sourceType_, std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate_,
    std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate_, int takerType_, Context moc)
    : TpvRootViewController(std::move(moc)),
      delegate(std::move(delegate_)),
      uploaderDelegate(std::move(uploaderDelegate_)),
      sourceType(sourceType_),
      takerType(takerType_) {}

ECPhotoPickerOverlayViewController::~ECPhotoPickerOverlayViewController() {
    // The picker is shared and may live longer than the overlay, so it must not keep reporting to
    // it.
    if (imagePicker) imagePicker->setDelegate({});
}

std::shared_ptr<ECPhotoPickerOverlayViewController> ECPhotoPickerOverlayViewController::create(
    int sourceType, std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate,
    std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate, int takerType, Context moc) {
    // The overlay has to be owned by a shared_ptr before arrangeViews runs, because the buttons
    // and the picker's delegate are wired through sharedAs.
    return std::make_shared<ECPhotoPickerOverlayViewController>(
        sourceType, std::move(delegate), std::move(uploaderDelegate), takerType, std::move(moc));
}

std::shared_ptr<ECPhotoPickerOverlayViewController>
ECPhotoPickerOverlayViewController::createForServiceUploadPhoto(
    const std::string& itemId, int sourceType, std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate,
    std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate, int takerType, Context moc) {
    auto overlay = create(sourceType, std::move(delegate), std::move(uploaderDelegate), takerType,
                          std::move(moc));
    // Read only when pushComposer builds the composer for a service item (taker types 2 and 5). An
    // overlay made by plain create() leaves it empty.
    overlay->itemId = itemId;
    return overlay;
}

bool ECPhotoPickerOverlayViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

// ---- Set-up ----

void ECPhotoPickerOverlayViewController::arrangeViews() {
    view()->setBackgroundColor(UIColor::clear());
    view()->setTag(kOverlayViewTag);
    if (sourceType == kSourceCamera && !belowOS7()) {
        // The board over a shot starts 20 points above this view and is as high as the screen
        // less the toolbar: it meets the toolbar, and the screen's top edge, only where this
        // view starts below the status bar's place, as the earlier systems made it. From 7 on
        // the view is made as large as the screen, so the camera's lies there explicitly.
        const Rect screen = UIScreen::mainScreen().bounds();
        const double bar = UIApplication::kStatusBarHeight;
        // On a 320 x 480 screen with a 20 point bar the view is 460 high and its toolbar starts at
        // 416. A board 436 high placed at -20 ends at 416 too. The frame must be set before
        // initPhotoPicker, which places the toolbar from the view's bounds.
        view()->setFrame(Rect(0, bar, screen.size.width, screen.size.height - bar));
    }
    bool withFlash = false;
    for (const char* model : kModelsWithFlash) {
        if (CommonUtils::deviceModel() == model) {
            withFlash = true;
            break;
        }
    }
    if (withFlash) {
        addRearFrontSwitchButton();
        // Runs before the picker exists, so the button takes its title from the default branch of
        // currentFlashModeName.
        initFlashButtonBoard(false);
    } else if (CommonUtils::deviceModel() == kModelWithSwitchOnly) {
        addRearFrontSwitchButton();
    }
    initPhotoPicker();
}

void ECPhotoPickerOverlayViewController::initPhotoPicker() {
    imagePicker = UIImagePickerController::create();
    imagePicker->setDelegate(sharedAs<ECPhotoPickerOverlayViewController>());
    // The source type is set before the camera settings below, which apply only to a picker that
    // is on the camera.
    imagePicker->setSourceType(static_cast<Source>(sourceType));
    // Built for both sources: an album has no use for the toolbar until a photo is picked, but the
    // overlay that then appears needs it.
    initImagePickerToolbar();
    // On an album the overlay view stays unattached here; the callback for a picked photo puts it
    // on the picker's view.
    if (sourceType != kSourceCamera) return;
    imagePicker->setShowsCameraControls(false);
    // Stretches the preview by 5 percent in height only. It affects what is seen on the screen,
    // not the picture taken.
    imagePicker->setCameraViewTransform(AffineTransform::scale(1, 1.05));
    auto cameraOverlay = imagePicker->cameraOverlayView();
    if (cameraOverlay->subviews().empty()) cameraOverlay->addSubview(view());
}

void ECPhotoPickerOverlayViewController::initImagePickerToolbar() {
    const Size s = view()->bounds().size;
    // The frame is worked out from the current bounds; the flexible top margin then keeps the bar
    // at the bottom when the callback for an album photo resizes the view.
    toolbar = std::make_shared<UIToolbar>(Rect(0, s.height - 44, s.width, 44));
    toolbar->setBarStyle(UIBarStyle::Black);
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin |
                                 UIViewAutoresizingFlexibleWidth);
    view()->addSubview(toolbar);
    setFetchPhotoButtons();
}

// The image name also serves as the accessibility label. The button keeps the action for as long
// as it lives, and the overlay owns the toolbar that holds the button, so callers capture the
// overlay weakly to avoid an ownership cycle.
std::shared_ptr<UIButton> ECPhotoPickerOverlayViewController::toolbarButton(
    const char* image, double width, std::function<void()> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(Rect(0, 0, width, 32));
    button->setBackgroundColor(UIColor::clear());
    button->setImage(imageNamed(image), UIControlStateNormal);
    button->setShowsTouchWhenHighlighted(true);
    button->setAccessibilityLabel(image);
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    button->addTarget(
        weak, [action = std::move(action)](UIControl&) { action(); }, UIControlEventTouchUpInside);
    return button;
}

namespace {

std::shared_ptr<UIBarButtonItem> flexibleSpace() {
    return UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FlexibleSpace, {}, {});
}

}  // namespace

// Fills the toolbar for the state without a photo. setImageEffectHandleButtons swaps the items of
// the same toolbar once there is one, and deselectPhoto comes back here, so the bar's frame stays
// valid for placing the palette.
void ECPhotoPickerOverlayViewController::setFetchPhotoButtons() {
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    auto album = toolbarButton("album.png", 32, [weak] {
        if (auto self = weak.lock()) self->browseAlbum();
    });
    auto shutter = toolbarButton("takePhoto.png", 96, [weak] {
        if (auto self = weak.lock()) self->takePhoto();
    });
    shutter->setBackgroundColor(UIColor(0.8078, 0.8078, 0.8078, 1));
    // Half of the 32 point height, which makes the ends of the 96 point wide shutter fully round.
    shutter->layer().setCornerRadius(16);
    shutter->setClipsToBounds(true);
    auto exit = toolbarButton("exitPhoto.png", 32, [weak] {
        if (auto self = weak.lock()) self->discard();
    });
    toolbar->setItems({UIBarButtonItem::withCustomView(album), flexibleSpace(),
                       UIBarButtonItem::withCustomView(shutter), flexibleSpace(),
                       UIBarButtonItem::withCustomView(exit)},
                      true);
}

void ECPhotoPickerOverlayViewController::setImageEffectHandleButtons() {
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    // Only unpicks the photo and keeps the picker open, whereas exit goes through discard and
    // leaves the whole flow.
    auto disagree = toolbarButton("disagree.png", 32, [weak] {
        if (auto self = weak.lock()) self->deselectPhoto();
    });
    auto agree = toolbarButton("agree.png", 32, [weak] {
        if (auto self = weak.lock()) self->selectPhoto();
    });
    auto rotate = toolbarButton("rotate.png", 32, [weak] {
        if (auto self = weak.lock()) self->doRotate();
    });
    auto exit = toolbarButton("exitPhoto.png", 32, [weak] {
        if (auto self = weak.lock()) self->discard();
    });
    toolbar->setItems({UIBarButtonItem::withCustomView(disagree), flexibleSpace(),
                       UIBarButtonItem::withCustomView(agree), flexibleSpace(),
                       UIBarButtonItem::withCustomView(rotate), flexibleSpace(),
                       UIBarButtonItem::withCustomView(exit)},
                      true);
}

void ECPhotoPickerOverlayViewController::addRearFrontSwitchButton() {
    const double W = view()->bounds().size.width;
    switchButton = UIButton::buttonWithType(UIButtonType::Custom);
    // 70 wide at W - 80 leaves 10 points on the right, mirroring the flash board's 10 on the left:
    // on a 320 point view the switch spans 240 to 310.
    switchButton->setFrame(Rect(W - 80, 25, 70, 40));
    switchButton->setBackgroundColor(darkBackground());
    switchButton->layer().setCornerRadius(20);
    switchButton->setClipsToBounds(true);
    switchButton->setImage(imageNamed("switchFrontRear.png"), UIControlStateNormal);
    switchButton->setAccessibilityLabel("switchFrontRear.png");
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    switchButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->switchFrontRear();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(switchButton);
}

// ---- Flash board ----

void ECPhotoPickerOverlayViewController::initFlashButtonBoard(bool animated) {
    // A board that is still fading out after hideFlashButtonBoard is used again rather than
    // doubled; the animated branch below brings its alpha back to 1, which also stops the pending
    // removal.
    if (!flashButtonBoard) {
        flashButtonBoard = UIView::create(Rect(10, 25, 70, 40));
        flashButtonBoard->layer().setCornerRadius(20);
        flashButtonBoard->setClipsToBounds(true);
        flashButtonBoard->setBackgroundColor(darkBackground());
        view()->addSubview(flashButtonBoard);
    }
    // The button is a child of the board, so the board has to exist by now.
    if (!flashButton) createFlashButton();
    if (animated) {
        flashButtonBoard->setAlpha(0);
        auto board = flashButtonBoard;
        UIView::animateWithDuration(kFlashAnimation, [board] { board->setAlpha(1); });
    }
}

void ECPhotoPickerOverlayViewController::createFlashButton() {
    flashButton = UIButton::buttonWithType(UIButtonType::Custom);
    flashButton->setFrame(Rect(0, 0, 70, 40));
    flashButton->setBackgroundColor(UIColor::clear());
    flashButton->setImage(imageNamed("lightning.png"), UIControlStateNormal);
    // The title is read once, here. A change of mode is shown by building a new button, not by
    // retitling this one.
    flashButton->setTitle(currentFlashModeName(), UIControlStateNormal);
    flashButton->titleLabel()->setFont(TpvCommonUtils::boldFontWithSize(14));
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    flashButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->expandFlashBoard();
        },
        UIControlEventTouchUpInside);
    flashButtonBoard->addSubview(flashButton);
}

std::optional<std::string> ECPhotoPickerOverlayViewController::currentFlashModeName() const {
    if (!imagePicker) return TpvTextPool::textForKey("autoTitle");  // the picker's default
    switch (imagePicker->cameraFlashMode()) {
        case FlashMode::Auto:
            return TpvTextPool::textForKey("autoTitle");
        case FlashMode::On:
            return TpvTextPool::textForKey("onTitle");
        case FlashMode::Off:
            return TpvTextPool::textForKey("offTitle");
    }
    // Reached only for a mode value outside the three cases; the button then gets no title.
    return std::nullopt;
}

// Adds the button to flashButtonBoard without a check, so the board must exist; expandFlashBoard
// makes sure of that first.
std::shared_ptr<UIButton> ECPhotoPickerOverlayViewController::creaetFlashControllerButton(
    const Rect& frame, std::function<void()> action, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setBackgroundColor(UIColor(0.5, 0.5, 0.5, 0.6));
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    button->addTarget(
        weak, [action = std::move(action)](UIControl&) { action(); }, UIControlEventTouchUpInside);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(TpvCommonUtils::boldFontWithSize(14));
    flashButtonBoard->addSubview(button);
    return button;
}

void ECPhotoPickerOverlayViewController::expandFlashBoard() {
    if (!flashButtonBoard) return;
    // The single button gives way to the three choices. Resetting the member matters as well,
    // since initFlashButtonBoard takes a null flashButton as the sign that one must be made.
    if (flashButton) flashButton->removeFromSuperview();
    flashButton.reset();
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    autoFlashButton = creaetFlashControllerButton(
        Rect(0, 0, 69, 40),
        [weak] {
            if (auto self = weak.lock()) self->turnFlashAuto();
        },
        TpvTextPool::textForKey("autoTitle"));
    autoFlashButton->setImage(imageNamed("lightning.png"), UIControlStateNormal);
    // The one point gaps let the board show through as dividers: auto covers 0 to 69, on 70 to 129
    // and off 130 to 190, which is the 190 point width the board grows to.
    const double onX = autoFlashButton->frame().size.width + 1;
    onFlashButton = creaetFlashControllerButton(
        Rect(onX, 0, 59, 40),
        [weak] {
            if (auto self = weak.lock()) self->turnFlashOn();
        },
        TpvTextPool::textForKey("onTitle"));
    const Rect on = onFlashButton->frame();
    offFlashButton = creaetFlashControllerButton(
        Rect(on.origin.x + on.size.width + 1, 0, 60, 40),
        [weak] {
            if (auto self = weak.lock()) self->turnFlashOff();
        },
        TpvTextPool::textForKey("offTitle"));
    auto board = flashButtonBoard;
    // The board clips its children, so at its collapsed width of 70 only the auto button shows;
    // the other two are uncovered as it widens.
    UIView::animateWithDuration(kFlashAnimation,
                                [board] { board->setFrame(Rect(10, 0, 190, 40)); });
}

void ECPhotoPickerOverlayViewController::setFlashMode(FlashMode mode) {
    // The mode goes to the picker before the board collapses, because the new flash button reads
    // its title back from the picker.
    if (imagePicker) imagePicker->setCameraFlashMode(mode);
    collapseFlashBoard();
}

void ECPhotoPickerOverlayViewController::turnFlashAuto() { setFlashMode(FlashMode::Auto); }
void ECPhotoPickerOverlayViewController::turnFlashOn() { setFlashMode(FlashMode::On); }
void ECPhotoPickerOverlayViewController::turnFlashOff() { setFlashMode(FlashMode::Off); }

void ECPhotoPickerOverlayViewController::collapseFlashBoard() {
    // Walks over the addresses of the members, so that reset clears the members themselves and not
    // copies.
    for (auto* b : {&autoFlashButton, &onFlashButton, &offFlashButton}) {
        if (*b) (*b)->removeFromSuperview();
        b->reset();
    }
    if (!flashButtonBoard) return;
    auto board = flashButtonBoard;
    UIView::animateWithDuration(kFlashAnimation, [this, board] {
        createFlashButton();
        board->setFrame(Rect(10, 25, 70, 40));
    });
}

void ECPhotoPickerOverlayViewController::hideFlashButtonBoard() {
    if (!flashButtonBoard) return;
    auto board = flashButtonBoard;
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    UIView::animateWithDuration(
        kFlashAnimation, [board] { board->setAlpha(0); },
        [weak, board](bool) {
            auto self = weak.lock();
            // A board shown again while it faded (the camera switched back) stays.
            if (self && self->flashButtonBoard == board && board->alpha() == 0)
                self->removeFlashButtonBoard();
        });
}

void ECPhotoPickerOverlayViewController::removeFlashButtonBoard() {
    // The button goes along with its board. If the member survived, the next initFlashButtonBoard
    // would find it set and leave the new board empty.
    flashButton.reset();
    if (flashButtonBoard) flashButtonBoard->removeFromSuperview();
    flashButtonBoard.reset();
}

// ---- Actions ----

void ECPhotoPickerOverlayViewController::switchFrontRear() {
    if (!imagePicker) return;
    const CameraDevice next = imagePicker->cameraDevice() == CameraDevice::Rear
                                  ? CameraDevice::Front
                                  : CameraDevice::Rear;
    imagePicker->setCameraDevice(next);
    // Asks about the camera just chosen, not the phone model, so the board comes and goes with
    // each switch between a camera with a flash and one without.
    if (UIImagePickerController::isFlashAvailableForCameraDevice(next)) {
        initFlashButtonBoard(true);
    } else {
        hideFlashButtonBoard();
    }
}

void ECPhotoPickerOverlayViewController::browseAlbum() {
    needSaveToAlbum = false;
    if (!imagePicker) return;
    // The same picker is turned into an album browser; both a pick and a cancel set it back to the
    // camera.
    imagePicker->setSourceType(Source::PhotoLibrary);
    if (TpvCommonUtils::currentOSVersion() >= 5) {
        // Remembered until the photo leaves the flow: pushComposer hands it to the composer and
        // clears it, and doClose otherwise tells the delegate to adjust its layout.
        needMoveDownComposerSubViews = true;
    } else {
        auto& app = UIApplication::sharedApplication();
        app.setStatusBarHidden(false);
        useBlackOpaqueStatusBar();
    }
}

void ECPhotoPickerOverlayViewController::takePhoto() {
    needSaveToAlbum = true;
    if (imagePicker) imagePicker->takePicture();
}

void ECPhotoPickerOverlayViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    if (sourceType != kSourceCamera) {
        // Over the album the photo takes the whole screen, status bar included, as it does on
        // the camera, so the board ends where the toolbar begins.
        const Rect screen = UIScreen::mainScreen().bounds();
        // The view becomes a child of the picker's view, so the negative offset cancels that
        // view's own position: with the picker at y = 20 the overlay sits at -20, which is the top
        // of the screen. This has to precede handleTakenPhoto, which lays out the board and
        // palette from these bounds.
        view()->setFrame(
            Rect(0, -picker.view()->frame().origin.y, screen.size.width, screen.size.height));
    }
    setImageEffectHandleButtons();
    handleTakenPhoto(info.originalImage);
    if (sourceType == kSourceCamera) {
        // The overlay was opened on the camera but the photo came from its album button. The view
        // moves onto the picker's view so that it covers the album, and the picker returns to the
        // camera underneath. A real shot needs none of this, as the overlay is already in place.
        if (picker.sourceType() != Source::Camera) {
            picker.view()->addSubview(view());
            picker.setSourceType(Source::Camera);
            userSelectPhotoFromAlbum = true;
        }
        return;
    }
    // The flag makes deselectPhoto and pushComposer take the view off the picker again.
    userSelectPhotoFromAlbum = true;
    picker.view()->addSubview(view());
}

void ECPhotoPickerOverlayViewController::imagePickerControllerDidCancel(
    UIImagePickerController& picker) {
    if (sourceType == kSourceCamera) {
        // The member leaves the album opened with the album button: back to the camera.
        picker.setSourceType(Source::Camera);
    } else {
        picker.dismissViewControllerAnimated(true);
    }
    userSelectPhotoFromAlbum = false;
}

void ECPhotoPickerOverlayViewController::imagePickerControllerDidFailToReadPicture(
    UIImagePickerController& picker, const std::string&) {
    // Nothing was picked, so the picker is first restored exactly as for a cancel; originalImage
    // is not touched.
    imagePickerControllerDidCancel(picker);
    CommonUtils::tellPictureUnreadable();
}

void ECPhotoPickerOverlayViewController::handleTakenPhoto(const UIImagePtr& image) {
    originalImage = CommonUtils::scaleAndRotateImage(image, sourceType);
    // All three start as one shared image. originalImage is what the palette is built from,
    // targetImage is the unturned photo with its effect, and selectedImage is what gets handed on.
    selectedImage = targetImage = originalImage;
    // A photo that could not be prepared leaves both sizes at 0, which doRotate checks before it
    // divides.
    imgWidth = targetImage ? targetImage->pixelWidth() : 0;
    imgHeight = targetImage ? targetImage->pixelHeight() : 0;
    rotateWidth = UIScreen::mainScreen().bounds().size.width;
    rotateStep = 0;
    // The board comes first and the palette second, because later subviews lie on top and the
    // palette overlaps the board's lower edge.
    arrangeDiplayBoard();
    arrangePalette();
}

bool ECPhotoPickerOverlayViewController::imageOrientationIsLandscape() const {
    if (!originalImage) return false;
    const Size s = originalImage->size();
    // A square photo, like a missing one, counts as portrait: on a device held upright
    // currentSameOrientation then gives 2, on one held sideways 0.
    return s.width > s.height;
}

int ECPhotoPickerOverlayViewController::currentSameOrientation() const {
    const bool device = CommonUtils::currentOrientationIsLandscape();
    const bool photo = imageOrientationIsLandscape();
    if (device && photo) return 1;
    if (!device && !photo) return 2;
    return 0;
}

double ECPhotoPickerOverlayViewController::photoDisplayHeight() const {
    // The screen height less the 44 point toolbar: 568 - 44 = 524 on a 4-inch screen and 480 - 44
    // = 436 otherwise.
    double D = TpvCommonUtils::screenHeightIs4Inch() ? 524 : 436;
    // From 7 on a visible status bar adds its height. With an album photo on a 480 point screen
    // that gives 456, and a board from -20 ends at 436, where the toolbar of the full-screen view
    // begins. A hidden bar has an empty frame and adds nothing.
    if (TpvCommonUtils::currentOSVersion() >= 7)
        D += UIApplication::sharedApplication().statusBarFrame().size.height;
    return D;
}

bool ECPhotoPickerOverlayViewController::imageIsBigWithSameOrientation(const BoardGeometry& g,
                                                                       int, double width,
                                                                       double height) {
    // Strict comparisons: a photo of exactly the board's size is not big and is shown as it is.
    return g.W < width || g.D < height;
}

bool ECPhotoPickerOverlayViewController::imageIsBigWithDifferentOrientation(const BoardGeometry& g,
                                                                            double width,
                                                                            double height) {
    // One direction is enough on an upright device: the photo is then wider than high, so if its
    // width fits a board that is higher than wide, its height fits too. It is also the direction
    // photoFrameOnBoard fits for relation 0.
    return g.deviceLandscape ? g.D < height : g.W < width;
}

Rect ECPhotoPickerOverlayViewController::photoFrameOnBoard(const BoardGeometry& g, double w,
                                                           double h) {
    const double W = g.W, D = g.D;
    const bool big = g.relation == 1 || g.relation == 2
                         ? imageIsBigWithSameOrientation(g, g.relation, w, h)
                         : imageIsBigWithDifferentOrientation(g, w, h);
    // A photo that fits is centred at its own size and never enlarged. Empty sizes leave here as
    // well, before the divisions below.
    if (!big || h <= 0 || w <= 0) return Rect((W - w) / 2, (D - h) / 2, w, h);
    // A big square photo fills the window's width: with W and K at 320 and D at 436 its frame is
    // (0, 58, 320, 320).
    if (w == h) return Rect((W - g.K) / 2, (D - g.K) / 2, g.K, g.K);
    const double ratio = w / h;
    // For W = 320 and D = 436, an 800 x 600 photo becomes 320 x 240 at y = 98.
    auto fitWidth = [&] { return Rect(0, (D - W * h / w) / 2, W, W * h / w); };
    auto fitHeight = [&] { return Rect((W - D * w / h) / 2, 0, D * w / h, D); };
    if (g.relation == 0) return g.deviceLandscape ? fitHeight() : fitWidth();
    // With both upright, r is the board's own width over height: 320 / 436 = 0.7339 and 320 / 524
    // = 0.6107. A 600 x 800 photo (0.75) is relatively wider than the 436 board and fits by width,
    // 320 x 426.7; a 480 x 800 one (0.6) fits by height, 261.6 x 436.
    const double limit = g.relation == 2 ? g.r : 1.5;
    if (ratio > limit) return fitWidth();
    if (ratio < limit) return fitHeight();
    return Rect(0, 0, W, D);
}

void ECPhotoPickerOverlayViewController::arrangeDiplayBoard() {
    BoardGeometry g;
    g.relation = currentSameOrientation();
    g.deviceLandscape = CommonUtils::currentOrientationIsLandscape();
    g.W = view()->bounds().size.width;
    g.D = photoDisplayHeight();
    if (auto d = UIApplication::sharedApplication().delegate(); d && d->window())
        g.K = d->window()->bounds().size.width;
    g.r = TpvCommonUtils::screenHeightIs4Inch() ? 0.610687 : 0.73394495;
    const Size s = originalImage ? originalImage->size() : Size{};

    // A board left from an earlier photo is taken down first, so boards do not pile up.
    if (displayBoard) displayBoard->removeFromSuperview();
    // Starts 20 points above the view to reach the top of the screen. Being opaque and added last,
    // it hides the flash board and the camera switch until deselectPhoto removes it.
    displayBoard = UIView::create(Rect(0, -20, g.W, g.D));
    displayBoard->setBackgroundColor(UIColor::black());
    displayedImageView = std::make_shared<UIImageView>(photoFrameOnBoard(g, s.width, s.height));
    // A turned photo keeps its shape inside the frame made for the upright one.
    displayedImageView->setContentMode(ContentMode::ScaleAspectFit);
    displayedImageView->setImage(originalImage);
    displayBoard->addSubview(displayedImageView);
    view()->addSubview(displayBoard);
}

void ECPhotoPickerOverlayViewController::arrangePalette() {
    const double W = view()->bounds().size.width;
    const double Y = toolbar ? toolbar->frame().origin.y : view()->bounds().size.height;
    if (palette) palette->removeFromSuperview();
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak =
        sharedAs<ECPhotoPickerOverlayViewController>();
    // Starts with no height on the toolbar's upper edge, then grows upwards: with the toolbar at
    // 416 the strip ends up covering 346 to 416. The callback holds the overlay weakly, since the
    // overlay owns the palette.
    palette = ECPhotoEffectSamplesView::create(Rect(0, Y, W, 0), originalImage, weak,
                                               [weak](const UIImagePtr& image) {
                                                   if (auto self = weak.lock())
                                                       self->applyEffectedImage(image);
                                               });
    palette->setAlpha(0);
    view()->addSubview(palette);
    auto strip = palette;
    UIView::animateWithDuration(kPaletteAnimation, [strip, Y, W] {
        strip->setAlpha(1);
        strip->setFrame(Rect(0, Y - 70, W, 70));
    });
}

void ECPhotoPickerOverlayViewController::applyEffectedImage(const UIImagePtr& image) {
    // The new image is shown unturned, so the count starts over and the next doRotate gives a
    // quarter turn again.
    rotateStep = 0;
    selectedImage = targetImage = image;
    if (displayedImageView) displayedImageView->setImage(image);
}

void ECPhotoPickerOverlayViewController::doRotate() {
    // The box is the photo's upright shape at screen width: 600 x 800 pixels on a 320 point screen
    // gives 320 x 426.7. Without a known width the height is 0, and fitTo then leaves the photo
    // unscaled.
    const Size S{rotateWidth, imgWidth > 0 ? rotateWidth * imgHeight / imgWidth : 0};
    UIImagePtr shown;
    // Each turn starts from targetImage, not from the previous result, so repeated turning does
    // not degrade the photo. The steps run 90, 180, 270 and back to the untouched image.
    switch (rotateStep % 4) {
        case 0:
            // What is shown is turned first and then fitted, to stay within the box: 600 x 800
            // turned is 800 x 600 and fits as 320 x 240.
            shown = fitTo(turned(targetImage, 90), S);
            // What is handed on is fitted first and then turned, so it keeps the larger size: at
            // scale 1, 600 x 800 becomes 320 x 427 and then 427 x 320.
            selectedImage = turned(fitTo(targetImage, S), 90);
            break;
        case 1:
            shown = selectedImage = turned(targetImage, 180);
            break;
        case 2:
            shown = fitTo(turned(targetImage, 270), S);
            selectedImage = turned(fitTo(targetImage, S), 270);
            break;
        default:
            shown = selectedImage = targetImage;
            break;
    }
    if (displayedImageView) displayedImageView->setImage(shown);
    ++rotateStep;
}

void ECPhotoPickerOverlayViewController::deselectPhoto() {
    if (displayBoard) displayBoard->removeFromSuperview();
    displayBoard.reset();
    const double W = view()->bounds().size.width;
    const double D = photoDisplayHeight();
    // Local copies for the animation blocks: clearPalette below drops the member at once, while
    // the strip must live until its fade has ended.
    auto strip = palette;
    auto overlayView = view();
    const bool album = sourceType != kSourceCamera;
    const bool fromAlbum = userSelectPhotoFromAlbum;
    UIView::animateWithDuration(
        kPaletteAnimation,
        [this, strip, overlayView, album, fromAlbum, W, D] {
            if (strip) {
                // Back to no height at the toolbar's upper edge. The board starts 20 points above
                // the view, so its end, D - 20, is that edge: 436 - 20 = 416.
                strip->setFrame(Rect(0, D - 20, W, 0));
                strip->setAlpha(0);
            }
            // On an album the album's page shows again.
            if (album) overlayView->removeFromSuperview();
            // Covers a camera overlay whose photo came from the album: the view goes from the
            // picker back into the camera overlay. On an album source it only detaches the view
            // and clears the flag.
            if (fromAlbum) moveCameraOverlayViewToPicker();
        },
        [strip](bool) {
            // The faded strip is not kept in the view: each photo gets a new one.
            if (strip) strip->removeFromSuperview();
        });
    setFetchPhotoButtons();
    clearPalette();
    // From here discard sees no photo and closes without asking.
    originalImage.reset();
}

void ECPhotoPickerOverlayViewController::clearPalette() { palette.reset(); }

void ECPhotoPickerOverlayViewController::moveCameraOverlayViewToPicker() {
    // The view is detached for either source, but only the camera has an overlay to put it back
    // into; an album overlay stays off the screen until the next pick.
    view()->removeFromSuperview();
    userSelectPhotoFromAlbum = false;
    if (sourceType == kSourceCamera && imagePicker)
        imagePicker->cameraOverlayView()->addSubview(view());
}

void ECPhotoPickerOverlayViewController::selectPhoto() {
    if (belowOS7()) useBlackOpaqueStatusBar();
    if (takerType < 0 || takerType > 5) return;
    if (takerType == 0 || takerType == 2 || takerType == 5) {
        pushComposer();
        return;
    }
    if (takerType == 1 || takerType == 4) {
        // The delegate may let go of the overlay inside didTakePhoto; this reference keeps it
        // alive through doClose.
        auto keep = sharedAs<ECPhotoPickerOverlayViewController>();
        if (auto d = delegate.lock()) d->didTakePhoto(selectedImage);
        doClose();
    }
}

void ECPhotoPickerOverlayViewController::pushComposer() {
    int photoSource = kSourceCamera;
    // The flag is evaluated here because moveCameraOverlayViewToPicker clears it. The move itself
    // is needed before the push: left on the picker's view, the overlay would cover the composer.
    if (userSelectPhotoFromAlbum) {
        moveCameraOverlayViewToPicker();
        needMoveDownComposerSubViews = true;
        photoSource = kSourceAlbum;
    }
    if (belowOS7()) {
        UIApplication::sharedApplication().setStatusBarHidden(false);
        useBlackOpaqueStatusBar();
    }
    const std::shared_ptr<ECPhotoPickerOverlayViewController> self =
        sharedAs<ECPhotoPickerOverlayViewController>();
    std::weak_ptr<ECPhotoPickerOverlayViewController> weak = self;
    // The composer closes everything on the picker, itself included, through our close.
    auto closeAction = [weak] {
        if (auto overlay = weak.lock()) overlay->doClose();
    };
    std::shared_ptr<ComposerViewController> composer;
    if (takerType == 0) {
        // The longest 64-bit value takes 20 characters with its sign, so 32 bytes hold any group
        // id and the terminator.
        char group[32];
        std::snprintf(group, sizeof group, "%" PRId64,
                      AppManager::instance().feedGroupId().intValue());
        composer = ComposerViewController::createForGroup(
            MOC, uploaderDelegate.lock(), std::string(group), selectedImage, self, closeAction, 0,
            needMoveDownComposerSubViews, photoSource);
    } else {
        composer = ComposerViewController::createForServiceItem(
            itemId, MOC, uploaderDelegate.lock(), selectedImage, self, closeAction,
            needMoveDownComposerSubViews, photoSource);
    }
    auto bar = imagePicker->navigationBar();
    bar->setTintColor(accentBlue());
    bar->setBarStyle(UIBarStyle::Default);
    imagePicker->navigationItem()->setHidesBackButton(false);
    // The composer is a page on the picker's own navigation stack and needs the bar for its title
    // and the way back to the photo.
    imagePicker->setNavigationBarHidden(false);
    composer->setTitle(TpvTextPool::textForKey("sharePhotoTitle"));
    imagePicker->pushViewController(composer, true);
    // The composer has been given the flag, so when it closes the flow, doClose does not ask the
    // delegate for the same adjustment.
    needMoveDownComposerSubViews = false;
}

void ECPhotoPickerOverlayViewController::discard() {
    // With no photo there is nothing to lose, so the flow ends without a question.
    if (!originalImage) {
        doClose();
        return;
    }
    discardSheet = UIActionSheet::create(
        TpvTextPool::textForKey("photoDiscardMsg"), sharedAs<ECPhotoPickerOverlayViewController>(),
        TpvTextPool::textForKey("cancelTitle"), TpvTextPool::textForKey("discardTitle"));
    discardSheet->showInView(view());
}

void ECPhotoPickerOverlayViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet,
                                                                         int buttonIndex) {
    // Every button other than cancel closes the flow, and cancel leaves the photo and its edits as
    // they were.
    if (buttonIndex == sheet.cancelButtonIndex()) return;
    doClose();
}

void ECPhotoPickerOverlayViewController::doClose() {
    // The owner lets go of the overlay in didFinishWithCamera; this reference keeps the object
    // valid until the method returns.
    auto keep = sharedAs<ECPhotoPickerOverlayViewController>();
    if (belowOS7()) useBlackOpaqueStatusBar();
    // Comes before the delegate check, so the picker is dismissed even when the delegate no longer
    // exists.
    if (imagePicker) imagePicker->dismissViewControllerAnimated(true);
    auto d = delegate.lock();
    if (!d) return;
    // The adjustment is optional for the delegate and has to come before didFinishWithCamera,
    // which ends the delegate's dealings with this overlay.
    if (needMoveDownComposerSubViews && d->implementsAdjustUIAfterUserBrowseAlbumInImagePicker())
        d->adjustUIAfterUserBrowseAlbumInImagePicker();
    d->didFinishWithCamera();
}

}  // namespace application
