#include "platform/uikit/UIImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageOps.h"
#include "platform/services/Device.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/ScreenLayout.h"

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

void deliverPick(UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    // The delegate usually dismisses the picker; keep it alive through the call.
    auto keep = picker.shared_from_this();
    if (auto d = picker.delegate())
        d->imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
}

// The square a picked picture is cut to: the picture under a square as wide as the screen,
// moved by a finger and scaled by two, never leaving part of the square uncovered.
class CropView : public UIView {
  public:
    // The edited picture is at most this many pixels square.
    static constexpr int kMaxEditedSide = 640;
    static constexpr double kMaxZoom = 4;

    CropView(const Rect& frame, UIImagePtr upright) : UIView(frame), image_(std::move(upright)) {
        setBackgroundColor(UIColor::black());
        setClipsToBounds(true);
        setMultipleTouchEnabled(true);
    }

    Rect square() const {
        const Rect b = bounds();
        const double side = std::min(b.size.width, b.size.height);
        return Rect(b.midX() - side / 2, b.midY() - side / 2, side, side);
    }

    void layoutSubviews() override {
        if (bounds().size == fittedIn_) return;
        fittedIn_ = bounds().size;
        // At first the picture just covers the square, centred on it.
        zoom_ = minimumZoom();
        const Rect sq = square();
        origin_ =
            Point{sq.midX() - pixelWidth() * zoom_ / 2, sq.midY() - pixelHeight() * zoom_ / 2};
        keepSquareCovered();
        setNeedsDisplay();
    }

    void drawRect(const Rect&) override {
        auto* gc = graphics::GraphicsContext::current();
        if (!gc || !image_) return;
        gc->drawImage(*image_, shownRect());
        // Outside the square the picture is dimmed.
        const Rect b = bounds(), sq = square();
        gc->setFillColor(UIColor(0, 0, 0, 0.6));
        gc->fillRect(Rect(b.minX(), b.minY(), b.size.width, sq.minY() - b.minY()));
        gc->fillRect(Rect(b.minX(), sq.maxY(), b.size.width, b.maxY() - sq.maxY()));
        gc->fillRect(Rect(b.minX(), sq.minY(), sq.minX() - b.minX(), sq.size.height));
        gc->fillRect(Rect(sq.maxX(), sq.minY(), b.maxX() - sq.maxX(), sq.size.height));
    }

    void touchesBegan(const UITouchList& touches, const UIEvent&) override { start(touches); }

    void touchesMoved(const UITouchList& touches, const UIEvent&) override {
        if (touches.size() != fingers_) start(touches);
        if (touches.empty()) return;
        if (fingers_ >= 2) {
            const Point a = touches[0]->locationInView(this), c = touches[1]->locationInView(this);
            const double distance = std::hypot(c.x - a.x, c.y - a.y);
            if (startDistance_ <= 0) return;
            const double zoom = std::clamp(startZoom_ * distance / startDistance_, minimumZoom(),
                                           minimumZoom() * kMaxZoom);
            const Point mid{(a.x + c.x) / 2, (a.y + c.y) / 2};
            // The picture's point that was under the fingers' middle stays under it.
            const double f = zoom / startZoom_;
            zoom_ = zoom;
            origin_ = Point{mid.x - (startMid_.x - startOrigin_.x) * f,
                            mid.y - (startMid_.y - startOrigin_.y) * f};
        } else {
            const Point p = touches[0]->locationInView(this);
            origin_ =
                Point{startOrigin_.x + p.x - startPoint_.x, startOrigin_.y + p.y - startPoint_.y};
        }
        keepSquareCovered();
        setNeedsDisplay();
    }

    void touchesEnded(const UITouchList&, const UIEvent&) override { fingers_ = 0; }
    void touchesCancelled(const UITouchList&, const UIEvent&) override { fingers_ = 0; }

    // The part of the picture inside the square, as a square picture.
    UIImagePtr edited() const {
        if (!image_ || zoom_ <= 0) return nullptr;
        const Rect sq = square();
        const Rect pixels((sq.minX() - origin_.x) / zoom_, (sq.minY() - origin_.y) / zoom_,
                          sq.size.width / zoom_, sq.size.height / zoom_);
        auto cut = graphics::ImageOps::cropped(*image_, pixels);
        if (!cut) return nullptr;
        const int side =
            std::clamp(static_cast<int>(std::lround(pixels.size.width)), 1, kMaxEditedSide);
        return graphics::ImageOps::scaled(*cut, side, side, 1.0);
    }

  private:
    double pixelWidth() const { return image_ ? image_->pixelWidth() : 1; }
    double pixelHeight() const { return image_ ? image_->pixelHeight() : 1; }
    double minimumZoom() const {
        return square().size.width / std::max(1.0, std::min(pixelWidth(), pixelHeight()));
    }
    Rect shownRect() const {
        return Rect(origin_.x, origin_.y, pixelWidth() * zoom_, pixelHeight() * zoom_);
    }
    void keepSquareCovered() {
        const Rect sq = square();
        const double w = pixelWidth() * zoom_, h = pixelHeight() * zoom_;
        origin_.x = std::clamp(origin_.x, sq.maxX() - w, sq.minX());
        origin_.y = std::clamp(origin_.y, sq.maxY() - h, sq.minY());
    }
    void start(const UITouchList& touches) {
        fingers_ = touches.size();
        startZoom_ = zoom_;
        startOrigin_ = origin_;
        if (touches.empty()) return;
        startPoint_ = touches[0]->locationInView(this);
        if (touches.size() >= 2) {
            const Point a = startPoint_, c = touches[1]->locationInView(this);
            startDistance_ = std::hypot(c.x - a.x, c.y - a.y);
            startMid_ = Point{(a.x + c.x) / 2, (a.y + c.y) / 2};
        }
    }

    UIImagePtr image_;
    Size fittedIn_;
    double zoom_ = 0;  // points per pixel of the picture
    Point origin_;     // where the picture's top left corner stands
    std::size_t fingers_ = 0;
    Point startPoint_, startMid_, startOrigin_;
    double startZoom_ = 0, startDistance_ = 0;
};

// The move-and-scale step shown over the picker's page when it allows editing: the picture
// under its square, the step's title above, and the buttons to go back or to take the square.
class CropScreen : public UIViewController {
  public:
    CropScreen(std::weak_ptr<UIImagePickerController> picker, UIImagePtr original,
               UIImagePtr upright, std::string referenceURL, bool camera,
               std::vector<std::shared_ptr<UIViewController>> before, bool barWasHidden)
        : picker_(std::move(picker)),
          original_(std::move(original)),
          upright_(std::move(upright)),
          referenceURL_(std::move(referenceURL)),
          camera_(camera),
          before_(std::move(before)),
          barWasHidden_(barWasHidden) {}

    void loadView() override {
        auto root = UIView::create(UIScreen::mainScreen().bounds());
        root->setBackgroundColor(UIColor::black());
        setView(root);
        const Rect b = root->bounds();
        crop_ = std::make_shared<CropView>(b, upright_);
        crop_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
        root->addSubview(crop_);
        const bool chinese = platform::Device::readsSimplifiedChinese();
        auto title = std::make_shared<UILabel>(Rect(0, 14, b.size.width, 30));
        title->setText(chinese ? "移动和缩放" : "Move and Scale");
        title->setTextColor(UIColor::whiteColor());
        title->setFont(UIFont::systemFont(18));
        title->setTextAlignment(TextAlignment::Center);
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        root->addSubview(title);
        std::weak_ptr<CropScreen> weak = sharedAs<CropScreen>();
        auto back =
            button(camera_ ? (chinese ? "重拍" : "Retake") : (chinese ? "取消" : "Cancel"),
                   Rect(8, b.size.height - 54, 100, 44),
                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleRightMargin);
        back->addTarget(
            weak,
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->goBack();
            },
            UIControlEventTouchUpInside);
        root->addSubview(back);
        auto take =
            button(camera_ ? (chinese ? "使用照片" : "Use Photo") : (chinese ? "选取" : "Choose"),
                   Rect(b.size.width - 108, b.size.height - 54, 100, 44),
                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin);
        take->addTarget(
            weak,
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->takeSquare();
            },
            UIControlEventTouchUpInside);
        root->addSubview(take);
    }

  private:
    static std::shared_ptr<UIButton> button(const std::string& title, const Rect& frame,
                                            unsigned autoresizing) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(frame);
        b->setTitle(title, UIControlStateNormal);
        b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        b->setTitleColor(UIColor::white(0.6), UIControlStateHighlighted);
        b->titleLabel()->setFont(UIFont::systemFont(18));
        b->setAutoresizingMask(autoresizing);
        return b;
    }

    void goBack() {
        auto picker = picker_.lock();
        if (!picker) return;
        auto keep = shared_from_this();
        picker->setViewControllers(before_, false);
        picker->setNavigationBarHidden(barWasHidden_);
    }

    void takeSquare() {
        auto picker = picker_.lock();
        if (!picker) return;
        UIImagePickerMediaInfo info;
        info.originalImage = original_;
        info.editedImage = crop_ ? crop_->edited() : nullptr;
        info.referenceURL = referenceURL_;
        deliverPick(*picker, info);
    }

    std::weak_ptr<UIImagePickerController> picker_;
    UIImagePtr original_;
    UIImagePtr upright_;
    std::string referenceURL_;
    bool camera_;
    std::vector<std::shared_ptr<UIViewController>> before_;
    bool barWasHidden_;
    std::shared_ptr<CropView> crop_;
};

}  // namespace

UIImagePickerController::UIImagePickerController() = default;
UIImagePickerController::~UIImagePickerController() { stopFollowingTheScreenBehind(); }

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
            auto shutter = pageButton(platform::Device::localized("Take photo", "拍照"), kShutterButtonTag,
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
                pageButton(platform::Device::localized("Cancel", "取消"), kAlbumCancelButtonTag, Rect(10, b.size.height - 60, 80, 44),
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
        behindView_ = app;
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
    auto choose = pageButton(platform::Device::localized("Choose a picture", "选取照片"), kAlbumChooseButtonTag,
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
    auto cancelButton = pageButton(platform::Device::localized("Cancel", "取消"), kAlbumCancelButtonTag,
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
    behindUnderStatusBar_ = 0;
    if (device().chooser && sourceType_ != UIImagePickerControllerSourceType::Camera) {
        if (auto presenter = presentingViewController();
            presenter && presenter->isViewLoaded() && presenter->view()->window()) {
            behind_ = UIViewRenderer::renderToImage(*presenter->view());
            // Measured while the screen is in its window: out of it the screen no longer
            // knows where it stood.
            behindUnderStatusBar_ = detail::statusBarOverlap(*presenter->view());
        }
    }
    rebuildSourceView();
    if (behind_) followTheScreenBehind();
    onScreen_ = true;
    if (sourceType_ == UIImagePickerControllerSourceType::Camera && isViewLoaded())
        view()->setFrame(UIScreen::mainScreen().bounds());
    fitScreenToSource();
}

void UIImagePickerController::followTheScreenBehind() {
    stopFollowingTheScreenBehind();
    std::weak_ptr<UIImagePickerController> weak =
        std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    // The picture was taken in the turn that opened the picker: what that screen does next (a
    // request it started ending, a message coming in) shows behind the chooser too.
    behindTimer_ = Timer::create(kBehindRefresh, true, [weak](Timer&) {
        auto self = weak.lock();
        if (!self || !self->behind_) return;
        auto view = self->behindView_.lock();
        auto presenter = self->presentingViewController();
        if (!view || !presenter || !presenter->isViewLoaded()) return;
        auto now = UIViewRenderer::renderToImage(*presenter->view());
        const auto& before = self->behind_;
        if (!now || now->pixelWidth() != before->pixelWidth() ||
            now->pixelHeight() != before->pixelHeight())
            return;
        const std::size_t width = static_cast<std::size_t>(now->pixelWidth());
        const std::size_t count = width * static_cast<std::size_t>(now->pixelHeight());
        std::vector<std::uint32_t> pixels(now->pixels(), now->pixels() + count);
        // Under the status bar the picture keeps what the screen showed there as the picker
        // opened (the bars reach up under it only while their screen is in the window). Only
        // what lies under it: a screen that starts below the status bar has its own bar at its
        // top, whose title must follow the screen, not keep the top of the one it replaced.
        const std::size_t strip = std::min(
            static_cast<std::size_t>(now->pixelHeight()),
            static_cast<std::size_t>(std::lround(self->behindUnderStatusBar_ * now->scale())));
        std::copy(before->pixels(), before->pixels() + strip * width, pixels.begin());
        if (std::equal(pixels.begin(), pixels.end(), before->pixels())) return;
        auto shown = graphics::Image::create(now->pixelWidth(), now->pixelHeight(),
                                             std::move(pixels), now->scale());
        if (!shown) return;
        self->behind_ = shown;
        view->setImage(shown);
    });
    RunLoop::main().addTimer(behindTimer_);
}

void UIImagePickerController::stopFollowingTheScreenBehind() {
    if (behindTimer_) behindTimer_->invalidate();
    behindTimer_.reset();
}

void UIImagePickerController::viewWillDisappear(bool animated) {
    UINavigationController::viewWillDisappear(animated);
    stopFollowingTheScreenBehind();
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
    if (allowsEditing_ && image) {
        // The move-and-scale step comes first; its square is the edited picture.
        if (auto upright = graphics::ImageOps::upright(*image)) {
            auto crop = std::make_shared<CropScreen>(
                sharedAs<UIImagePickerController>(), image, upright, std::move(referenceURL),
                sourceType_ == UIImagePickerControllerSourceType::Camera, viewControllers(),
                isNavigationBarHidden());
            setNavigationBarHidden(true);
            pushViewController(crop, false);
            return;
        }
    }
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    info.referenceURL = std::move(referenceURL);
    deliverPick(*this, info);
}

void UIImagePickerController::cancel() {
    choosing_ = false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

void UIImagePickerController::pickFile(UIImagePtr picture, std::string fileURL) {
    if (picture) {
        pick(std::move(picture), std::move(fileURL));
        return;
    }
    choosing_ = false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidFailToReadPicture(*this, fileURL);
}

}  // namespace platform::ui
