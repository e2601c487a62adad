/*
 * Sets up a scroll view around one oversized picture and turns double taps into zoom rectangles.
 * create fixes the delegate and the frame before initImageView, which derives the starting scale
 * from that frame. Each double tap then goes from handleDoubleTap through zoomRectForScale to
 * zoomToRect.
 */
#include "Application/Project/Controller/Media/MRZoomScrollView.h"

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace application {

using namespace platform::ui;

MRZoomScrollView::MRZoomScrollView(const Rect& frame) : UIScrollView(frame) {}

std::shared_ptr<MRZoomScrollView> MRZoomScrollView::create(const Rect& frame) {
    auto view = std::make_shared<MRZoomScrollView>(frame);
    view->setDelegate(view);
    const Rect app = UIScreen::mainScreen().applicationFrame();
    // Replaces the frame passed in, so the view ends up the size of the application frame whatever
    // the caller gave.
    view->setFrame(Rect(0, 0, app.size.width, app.size.height));
    view->initImageView();
    return view;
}

void MRZoomScrollView::initImageView() {
    const Rect app = UIScreen::mainScreen().applicationFrame();
    auto picture = std::make_shared<UIImageView>(
        Rect(0, 0, kPictureFactor * app.size.width, kPictureFactor * app.size.height));
    // UIKit image views ignore touches by default; without this the double tap would not arrive.
    picture->setUserInteractionEnabled(true);
    setImageView(picture);
    std::weak_ptr<MRZoomScrollView> weak = sharedAs<MRZoomScrollView>();
    auto doubleTap = std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
        auto self = weak.lock();
        if (auto* tap = dynamic_cast<UITapGestureRecognizer*>(&r); self && tap)
            self->handleDoubleTap(*tap);
    });
    doubleTap->setNumberOfTapsRequired(2);
    picture->addGestureRecognizer(doubleTap);
    // With an application frame 320 wide the picture is 800 wide, so fit is 320 / 800 = 0.4, both
    // the starting and the smallest scale.
    const double fit = frame().size.width / picture->frame().size.width;
    setMinimumZoomScale(fit);
    setZoomScale(fit);
}

// The old view is removed first so that two pictures never stack. Passing null leaves the scroll
// view with nothing to zoom.
void MRZoomScrollView::setImageView(std::shared_ptr<UIImageView> view) {
    if (imageView_ && imageView_ != view) imageView_->removeFromSuperview();
    imageView_ = std::move(view);
    if (imageView_) addSubview(imageView_);
}

void MRZoomScrollView::handleDoubleTap(UITapGestureRecognizer& recognizer) {
    const double scale = zoomScale() * kDoubleTapFactor;
    // Measured in the picture's own coordinates, which are the ones zoomToRect expects.
    const Point center = recognizer.locationInView(recognizer.view().get());
    zoomToRect(zoomRectForScale(scale, center), true);
}

// The higher the scale, the smaller the area shown. From 0.4 a double tap asks for 0.6: a 320 by
// 480 frame then covers about 533 by 800 of the picture, centred on the tap. scale must not be
// zero.
Rect MRZoomScrollView::zoomRectForScale(double scale, Point center) const {
    const double w = frame().size.width / scale;
    const double h = frame().size.height / scale;
    return Rect(center.x - w / 2, center.y - h / 2, w, h);
}

std::shared_ptr<UIView> MRZoomScrollView::viewForZoomingInScrollView(UIScrollView&) {
    return imageView_;
}

void MRZoomScrollView::scrollViewDidEndZooming(UIScrollView&, UIView*, double scale) {
    setZoomScale(scale, false);
}

}  // namespace application
