/*
 * Fits the first picture of the list into the view and resizes it as two fingers move apart or
 * together. initImageView() stores the fitted size, which touchesMoved() uses as the fixed shape
 * for each later step. lastDistance_ links the moves of one pinch and returns to 0 when touches
 * end.
 */
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/ContentMode.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITouch.h"

namespace application {

using platform::ui::Rect;

CommunicatScrollViewController::CommunicatScrollViewController(
    Context moc, std::vector<platform::ui::UIImagePtr> images)
    : TpvRootViewController(std::move(moc)), imageArray_(std::move(images)) {}

CommunicatScrollViewController::~CommunicatScrollViewController() = default;

void CommunicatScrollViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    initImageView(imageArray_);
}

void CommunicatScrollViewController::initImageView(
    const std::vector<platform::ui::UIImagePtr>& images) {
    // Without a usable first picture no image view is made, and touchesMoved() then ignores all
    // pinches.
    if (images.empty() || !images.front()) return;
    const auto& image = images.front();
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0) return;
    const double ratio = size.height / size.width;
    const double vw = view()->bounds().size.width;
    const double vh = view()->bounds().size.height;
    double width = 0;
    double height = 0;
    // Compares the shapes to find the limiting side. In a 320 x 416 view (1.3), a 640 x 480
    // picture (0.75) takes the full width and becomes 320 x 240; a 300 x 600 picture (2.0) takes
    // the full height and becomes 208 x 416.
    if (vh / vw > ratio) {
        width = std::floor(vw);
        height = std::floor(ratio * width);
    } else {
        height = std::floor(vh);
        width = std::floor(height / ratio);
    }
    const double statusBar =
        platform::ui::UIApplication::sharedApplication().statusBarFrame().size.height;
    const double x = std::floor((screenSize.width - width) / 2);
    // Centres the picture in the space left by the status bar and 44 more points: with a 480 point
    // screen, a 20 point bar and a height of 240, y is 88.
    const double y = std::floor((screenSize.height - statusBar - 44 - height) / 2);
    imageView_ = platform::ui::UIImageView::create(image);
    imageView_->setFrame(Rect(x, y, width, height));
    imageView_->setUserInteractionEnabled(true);
    imageView_->setContentMode(platform::graphics::ContentMode::ScaleAspectFill);
    view()->addSubview(imageView_);
    imgStartWidth_ = width;
    imgStartHeight_ = height;
}

void CommunicatScrollViewController::touchesMoved(const platform::ui::UITouchList&,
                                                  const platform::ui::UIEvent& event) {
    const auto& all = event.allTouches();
    if (all.size() < 2 || !imageView_ || imgStartWidth_ <= 0) return;
    const auto a = all[0]->locationInView(view().get());
    const auto b = all[1]->locationInView(view().get());
    const double d = std::hypot(a.x - b.x, a.y - b.y);
    // The first move of a pinch only sets the baseline, as there is nothing to compare it with
    // yet.
    if (!(lastDistance_ > 0)) {
        lastDistance_ = d;
        return;
    }
    Rect frame = imageView_->frame();
    double w = frame.size.width;
    // Smaller changes leave lastDistance_ alone, so slow movement adds up: from 100, a distance of
    // 101.5 does nothing and 103 then triggers one step.
    if (d > lastDistance_ + kDeadZone) {
        lastDistance_ = d;
        w = std::min(kMaxWidth, w + kStep);
    } else if (d < lastDistance_ - kDeadZone) {
        lastDistance_ = d;
        w = std::max(kMinWidth, w - kStep);
    } else {
        return;
    }
    // Derived from the starting size and not the current one, so rounding can't build up over many
    // steps.
    const double h = w * imgStartHeight_ / imgStartWidth_;
    // Moves the origin by half the growth to hold the centre: 320 x 240 grows to 330 x 247.5, so x
    // drops by 5 and y by 3.75.
    frame.origin.x -= (w - frame.size.width) / 2;
    frame.origin.y -= (h - frame.size.height) / 2;
    frame.size.width = w;
    frame.size.height = h;
    imageView_->setFrame(frame);
}

void CommunicatScrollViewController::touchesEnded(const platform::ui::UITouchList&,
                                                  const platform::ui::UIEvent&) {
    // Otherwise the next pinch would be measured against the last distance of this one and could
    // step at once.
    lastDistance_ = 0;
}

}  // namespace application
