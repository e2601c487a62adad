/*
 * Puts one picture on a black, zoomable screen, either from memory or after an asynchronous load.
 * viewDidLoad chooses the source, and a loaded picture comes back through the fetch callbacks into
 * showFetchedImage, which builds the image view first and the scroll view around it second.
 * Placement rests on shared state: the picture, the fit scale in initialZoom and the image view's
 * current transform. Rotation goes back to the fit scale and places the picture again, while the
 * end of a pinch places it by separate rules. The caption lies outside the scroll view, so it has
 * to be raised again whenever a new scroll view is added.
 */
#include "Application/Project/Controller/Media/ECImageBrowseViewController.h"

#include <algorithm>

#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvImageManager;
using tpvlib::TpvTextPool;

namespace {

// Sets a zoomed view's frame: under a scale its bounds are the frame undone by the scale.
void setShownFrame(UIView& view, const Rect& frame) {
    // A frame is what the eye sees, bounds times scale. For a 320 x 240 frame under a scale of 0.5
    // the bounds become 640 x 480, which draws at 320 x 240 again, and the centre then fixes the
    // position. A scale of zero cannot be undone by division, so it takes the plain setFrame path.
    const AffineTransform t = view.transform();
    if (t.isIdentity() || t.a == 0 || t.d == 0) {
        view.setFrame(frame);
        return;
    }
    Rect b = view.bounds();
    b.size = Size{frame.size.width / std::abs(t.a), frame.size.height / std::abs(t.d)};
    view.setBounds(b);
    view.setCenter(frame.center());
}

}  // namespace

ECImageBrowseViewController::ECImageBrowseViewController() : TpvRootViewController(nullptr) {}

ECImageBrowseViewController::~ECImageBrowseViewController() = default;

// The picture is stored before the view loads, because viewDidLoad reads it to decide what to
// build.
std::shared_ptr<ECImageBrowseViewController> ECImageBrowseViewController::createWithImage(
    UIImagePtr picture) {
    auto browser = std::make_shared<ECImageBrowseViewController>();
    browser->image = std::move(picture);
    return browser;
}

void ECImageBrowseViewController::presentOver(platform::ui::UIViewController& screen,
                                              const std::string& url) {
    auto browser = createWithImageUrl(url);
    browser->setTitle(tpvlib::TpvTextPool::textForKey("bigPicTitle"));
    // The wrapper gives the browser a navigation controller. The bar styling, the bar toggling on
    // a tap and the reset in viewWillDisappear all do nothing without one.
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
    if (auto navigation = screen.navigationController())
        navigation->presentModalViewController(wrapper, true);
    else
        screen.presentModalViewController(wrapper, true);
}

std::shared_ptr<ECImageBrowseViewController> ECImageBrowseViewController::createWithImageUrl(
    const std::string& url, const std::optional<std::string>& caption) {
    auto browser = std::make_shared<ECImageBrowseViewController>();
    browser->imageUrl = url;
    if (caption) browser->imageCaption = *caption;
    return browser;
}

void ECImageBrowseViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    // The button closures hold the browser weakly, so the bar does not keep it alive, and a tap
    // that arrives after it is gone does nothing.
    std::weak_ptr<ECImageBrowseViewController> weak = sharedAs<ECImageBrowseViewController>();
    addLeftBarButtonWithTitle(TpvTextPool::textForKey("backTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    addRightBarButtonWithTitle(TpvTextPool::textForKey("saveTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->saveImage();
    });
    setNavigationBarBlackTranslucentStyle();
    view()->setBackgroundColor(UIColor::black());
    // For a URL no picture is held yet, so Save starts disabled here and showFetchedImage enables
    // it later.
    updateSaveButton();
    // A URL takes precedence over a picture in memory. The caption is added after the fetch is
    // requested, and it ends up on top either way: it raises itself when created, and
    // showFetchedImage raises it when the picture arrives later.
    if (!imageUrl.empty()) {
        fetchImage(imageUrl, false);
        initCaptionLabeIfNecessary();
        return;
    }
    if (image) {
        setImageToView();
        initScrollView();
    }
    initCaptionLabeIfNecessary();
}

void ECImageBrowseViewController::viewWillDisappear(bool animated) {
    TpvRootViewController::viewWillDisappear(animated);
    // The bar belongs to the navigation controller and outlives this screen, so the black tint is
    // replaced and a bar hidden by a tap is shown again before another screen uses it.
    if (auto nav = navigationController()) {
        nav->navigationBar()->setTintColor(UIColor::fromRGB8(54, 120, 181, 1.0));
        nav->setNavigationBarHidden(false, true);
    }
}

void ECImageBrowseViewController::setNavigationBarBlackTranslucentStyle() {
    auto nav = navigationController();
    if (!nav) return;
    nav->navigationBar()->setTranslucent(true);
    nav->navigationBar()->setTintColor(UIColor::black());
}

void ECImageBrowseViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {
    arrangeImageView();
    arrangeCaptionLabelIfNecessary();
}

// ---- Picture ----

void ECImageBrowseViewController::fetchImage(const std::string& url, bool forceNew) {
    registerImageUrl(url);
    TpvImageManager::instance().fetchImage(url, sharedAs<ECImageBrowseViewController>(), forceNew);
}

void ECImageBrowseViewController::imageFetchStarted(const std::string&) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), false);
}

void ECImageBrowseViewController::imageFetchDone(const platform::graphics::ImagePtr& picture,
                                                 const std::string&) {
    showFetchedImage(picture);
}

void ECImageBrowseViewController::imageFetchFromeCacheDone(
    const platform::graphics::ImagePtr& picture, const std::string&) {
    showFetchedImage(picture);
}

// Both the cache and the network answer end here. The picture must be stored first: setImageToView
// builds the image view from it, initScrollView needs that image view, and updateSaveButton tests
// it.
void ECImageBrowseViewController::showFetchedImage(const platform::graphics::ImagePtr& picture) {
    image = picture;
    setImageToView();
    initScrollView();
    if (captionLabel) view()->bringSubviewToFront(captionLabel);
    closeAsyncLoadingView();
    updateSaveButton();
}

// The stored picture and the Save button are left as they were, so a picture shown earlier stays
// visible and can still be saved. The loading view opened by imageFetchStarted has to be closed on
// this path too.
void ECImageBrowseViewController::imageFetchFailed(const std::optional<platform::URLError>&,
                                                   const std::string&) {
    UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("loadImageFailedMsg"), 3, true);
    closeAsyncLoadingView();
}

void ECImageBrowseViewController::setImageToView() {
    isHidden = true;
    // A picture that arrives again replaces the one shown.
    if (imageView) imageView->removeFromSuperview();
    imageView = std::make_shared<UIImageView>(image);
    // On the first picture there is no scroll view yet, so this only computes the fit scale and
    // the frame. initScrollView then takes its content size from that frame.
    arrangeImageView();
}

// Needs the image view from setImageToView. An earlier scroll view is removed and a new one made,
// so pictures do not pile up when one arrives again.
void ECImageBrowseViewController::initScrollView() {
    if (imgScrollView) imgScrollView->removeFromSuperview();
    imgScrollView = std::make_shared<UIScrollView>(
        Rect(0, 0, CommonUtils::screenWidth(), CommonUtils::screenHeight()));
    // The new scroll view gets its delegate only further down, so setting the zoom here does not
    // call back into this controller.
    setImgViewZoonScale();
    imgScrollView->addSubview(imageView);
    imgScrollView->setBackgroundColor(UIColor::black());
    imgScrollView->setShowsVerticalScrollIndicator(false);
    imgScrollView->setShowsHorizontalScrollIndicator(false);
    imgScrollView->setCanCancelContentTouches(false);
    imgScrollView->setBouncesZoom(true);
    imgScrollView->setClipsToBounds(true);
    imgScrollView->setDelegate(sharedAs<ECImageBrowseViewController>());
    imgScrollView->setContentMode(ContentMode::Center);
    imgScrollView->setContentSize(imageView->frame().size);
    view()->addSubview(imgScrollView);
    if (captionLabel) view()->bringSubviewToFront(captionLabel);
}

// Finds the scale at which the whole picture fits and makes it the lower zoom limit. A 1280 x 920
// picture on a 320 x 460 view gives 0.25 across and 0.5 down, and the smaller, 0.25, is taken so
// that neither side overflows. A picture without width or height is skipped to avoid dividing by
// zero.
void ECImageBrowseViewController::setImgViewZoonScale() {
    if (!image) return;
    const Size v = view()->bounds().size;
    const Size s = image->size();
    if (s.width <= 0 || s.height <= 0) return;
    initialZoom = std::min(v.width / s.width, v.height / s.height);
    if (!imgScrollView) return;
    // The minimum goes in before the zoom, so a fit scale below 1 is already within the limits
    // when it is applied.
    imgScrollView->setMinimumZoomScale(initialZoom);
    imgScrollView->setZoomScale(initialZoom);
    imgScrollView->setMaximumZoomScale(kMaximumZoomScale);
}

bool ECImageBrowseViewController::imageOrientationIsLandscape() const {
    if (!image) return false;
    const Size s = image->size();
    // A square picture counts as portrait, and so does having no picture.
    return s.width > s.height;
}

int ECImageBrowseViewController::currentSameOrientation() const {
    const bool device = CommonUtils::currentOrientationIsLandscape();
    const bool picture = imageOrientationIsLandscape();
    if (device && picture) return 1;
    if (!device && !picture) return 2;
    return 0;
}

bool ECImageBrowseViewController::imageIsBigWithSameOrientation(int, double width, double height,
                                                                Size view) {
    return width > view.width || height > view.height;
}

bool ECImageBrowseViewController::imageIsBigWithDifferentOrientation(double width, double height,
                                                                     Size view,
                                                                     bool deviceLandscape) {
    // One direction is enough here. On a portrait view a landscape picture is wider than it is
    // high, so once its width fits, its height fits as well; on a landscape view the same holds
    // with the sides swapped.
    return deviceLandscape ? height > view.height : width > view.width;
}

bool ECImageBrowseViewController::imageIsBigWithSameOrientationForZoom(int, double width,
                                                                       double height, Size view) {
    return width > view.width && height > view.height;
}

bool ECImageBrowseViewController::imageIsBigWithDifferentOrientationForZoom(double width,
                                                                            double height,
                                                                            Size view) {
    return width > view.width && height > view.height;
}

Rect ECImageBrowseViewController::placePicture(int relation, bool deviceLandscape, double W,
                                               double H, double w, double h) {
    const bool big = relation == 1 || relation == 2
                         ? imageIsBigWithSameOrientation(relation, w, h, Size{W, H})
                         : imageIsBigWithDifferentOrientation(w, h, Size{W, H}, deviceLandscape);
    // A picture that is not big keeps its own size and is centred. At 100 x 100 on a 320 x 460
    // view it starts at x 110 and y 180, and the shift at the end brings y to 155.5.
    Rect r((W - w) / 2, (H - h) / 2, w, h);
    if (big && w > 0 && h > 0) {
        // With unlike orientations the picture fills the device's short side. An 800 x 600 picture
        // on a 320 x 460 portrait view becomes 320 x 240 at y 110, or 85.5 after the shift. A 600
        // x 800 picture on a 480 x 320 landscape view becomes 240 x 320 at x 120.
        if (relation == 0) {
            if (deviceLandscape) {
                const double width = H * w / h;
                r = Rect((W - width) / 2, 0, width, H);
            } else {
                const double height = W * h / w;
                r = Rect(0, (H - height) / 2, W, height);
            }
        } else {
            // The picture's ratio is compared with R / H, where R is fixed by the relation and not
            // read from W. On a 320 x 460 view the limit is about 0.696: a 600 x 800 picture
            // (0.75) fills the width and is about 427 high, while a 400 x 800 picture (0.5) fills
            // the height and is 230 wide.
            const double R = relation == 2 ? 320.0 : 480.0;
            const double ratio = w / h, limit = R / H;
            if (ratio > limit) {
                const double height = W * h / w;
                r = Rect(0, (H - height) / 2, W, height);
            } else if (ratio < limit) {
                const double width = H * w / h;
                r = Rect((W - width) / 2, 0, width, H);
            } else {
                r = Rect(0, 0, W, H);
            }
        }
    }
    // The clamp stops the shift from moving the top edge out of the view. A picture that starts at
    // y 16.7 ends at 0, not at a negative value.
    r.origin.y = std::max(0.0, r.origin.y - kTopShift);
    return r;
}

// Returns the zoom to the fit scale before placing, so a rotation drops the user's zoom. The order
// matters: zooming changes the image view's transform, and setShownFrame reads that transform to
// work out the bounds.
void ECImageBrowseViewController::arrangeImageView() {
    if (!imageView || !image) return;
    setImgViewZoonScale();
    const Size v = view()->bounds().size;
    const Size s = image->size();
    const Rect frame =
        placePicture(currentSameOrientation(), CommonUtils::currentOrientationIsLandscape(),
                     v.width, v.height, s.width, s.height);
    setShownFrame(*imageView, frame);
    if (imgScrollView) {
        imgScrollView->setFrame(Rect(0, 0, v.width, v.height));
        imgScrollView->setContentSize(imageView->frame().size);
    }
}

// Only the image view is scaled by a pinch. It is null until a picture has been set.
std::shared_ptr<UIView> ECImageBrowseViewController::viewForZoomingInScrollView(UIScrollView&) {
    return imageView;
}

void ECImageBrowseViewController::scrollViewDidEndZooming(UIScrollView& scrollView, UIView*,
                                                          double) {
    if (!imageView || !image) return;
    const double s = scrollView.zoomScale();
    // A pinch that ends at or just above the fit scale is moved up a little, for instance from
    // 0.25 to 0.26. The scale is read back afterwards because the scroll view has its own limits.
    if (s <= static_cast<double>(initialZoom) + kZoomNudge) scrollView.setZoomScale(s + kZoomNudge);
    const double zoom = scrollView.zoomScale();
    const double w = image->pixelWidth() * zoom;
    const double h = image->pixelHeight() * zoom;
    const Size v = view()->bounds().size;
    const int relation = currentSameOrientation();
    // Both directions must exceed the view for the zoomed picture to count as big.
    const bool big = relation == 1 || relation == 2
                         ? imageIsBigWithSameOrientationForZoom(relation, w, h, v)
                         : imageIsBigWithDifferentOrientationForZoom(w, h, v);
    // This amounts to the device's orientation: relation 1 already implies landscape, relation 2
    // portrait, and only relation 0 has to ask.
    const bool landscape =
        relation == 1 || (relation == 0 && CommonUtils::currentOrientationIsLandscape());
    double x = 0, y = 0;
    if (!big) {
        // The 3.5-inch screen's sizes, as the picture was always re-centred on them.
        x = landscape ? (480 - w) / 2 : (320 - w) / 2;
        // A 1280 x 920 pixel picture at 0.26 measures 332.8 x 239.2. In portrait x would be -6.4
        // and is clamped to 0, and y is 110.4, or 85.9 after the shift.
        y = landscape ? (320 - h) / 2 : (460 - h) / 2;
    }
    y -= kTopShift;
    // A big picture starts from 0, 0, so the shift makes y negative and the clamp restores it. It
    // stays at the content's origin, where scrolling can reach all of it.
    x = std::max(0.0, x);
    y = std::max(0.0, y);
    setShownFrame(*imageView, Rect(x, y, w, h));
    scrollView.setContentSize(imageView->frame().size);
    if (big && scrollView.zoomScale() > initialZoom)
        scrollView.setZoomScale(scrollView.zoomScale() - kZoomNudge);
}

// ---- Caption ----

void ECImageBrowseViewController::initCaptionLabeIfNecessary() {
    // Without a caption the label stays null, which is why its other users test it first.
    if (imageCaption.empty()) return;
    captionLabel = tpvlib::TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(),
                                            TpvCommonUtils::boldFontWithSize(13));
    captionLabel->setNumberOfLines(0);
    // The caption stays along the bottom when the view takes its final size.
    captionLabel->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin |
                                      UIViewAutoresizingFlexibleLeftMargin |
                                      UIViewAutoresizingFlexibleRightMargin);
    captionLabel->setText(imageCaption);
    view()->addSubview(captionLabel);
    arrangeCaptionLabelIfNecessary();
    view()->bringSubviewToFront(captionLabel);
}

void ECImageBrowseViewController::arrangeCaptionLabelIfNecessary() {
    if (!captionLabel) return;
    // Measures with the same text and bold 13 font the label draws with; if the two differ, the
    // frame no longer fits the words. The text wraps at kCaptionWidth, and the huge height leaves
    // the number of lines open.
    const Size text = TpvCommonUtils::sizeForText(
        imageCaption, TpvCommonUtils::boldFontWithSize(13), Size{kCaptionWidth, 1e9},
        platform::graphics::LineBreakMode::WordWrap);
    const Size v = view()->frame().size;
    // Centred, with 10 points left below. A 200 x 32 text on a 320 x 460 view goes to x 60, y 418.
    captionLabel->setFrame(
        Rect((v.width - text.width) / 2, v.height - 10 - text.height, text.width, text.height));
}

// ---- Bar ----

void ECImageBrowseViewController::updateSaveButton() {
    if (rightButton) rightButton->setEnabled(image != nullptr);
}

void ECImageBrowseViewController::saveImage() {
    // Only a picture the screen holds is written; the album's answer decides the banner.
    if (!image) return;
    // The callback captures nothing from the browser, so the banner can still appear if the album
    // answers after the screen has been dismissed.
    platform::PhotoAlbum::writeToSavedPhotosAlbum(image, [](platform::PhotoAlbum::SaveResult r) {
        if (r == platform::PhotoAlbum::SaveResult::Saved) {
            UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("saveImageSuccessMsg"), 0,
                                                  false);
        } else {
            UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("saveImageFailedMsg"), 3,
                                                  false);
        }
    });
}

void ECImageBrowseViewController::back() {
    // Pending loads are cancelled before the dismissal, while the browser is still there to name
    // them.
    TpvImageManager::instance().imageCache()->cancelPendingImageLoadProcess(imageUrlDic);
    dismissViewControllerAnimated(true);
}

void ECImageBrowseViewController::initOneTapRecoginzer() {
    // The browser owns the recognizer and the recognizer owns this closure, so a strong capture
    // would form a cycle and neither would be released.
    std::weak_ptr<ECImageBrowseViewController> weak = sharedAs<ECImageBrowseViewController>();
    oneTapRecoginzer = std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->oneTapHandle();
    });
    oneTapRecoginzer->setNumberOfTapsRequired(1);
    oneTapRecoginzer->setNumberOfTouchesRequired(1);
    view()->addGestureRecognizer(oneTapRecoginzer);
    oneTapRecoginzer->setDelegate(sharedAs<ECImageBrowseViewController>());
}

void ECImageBrowseViewController::oneTapHandle() {
    auto nav = navigationController();
    if (!nav) return;
    // The direction comes from isHidden and not from the bar itself, so code that shows or hides
    // the bar elsewhere has to keep the flag in step.
    if (isHidden) {
        nav->setNavigationBarHidden(false, true);
        isHidden = false;
    } else {
        nav->setNavigationBarHidden(true, true);
        isHidden = true;
    }
}

}  // namespace application
