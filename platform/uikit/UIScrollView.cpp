#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/ScrollIndicators.h"

namespace platform::ui {

UIScrollView::UIScrollView() { setClipsToBounds(true); }

UIScrollView::UIScrollView(const Rect& frame) : UIView(frame) { setClipsToBounds(true); }

UIScrollView::~UIScrollView() {
    detail::forgetScrollIndicators(*this);
    if (decelerationTimer_) decelerationTimer_->invalidate();
    if (animationTimer_) animationTimer_->invalidate();
    if (zoomBounceTimer_) zoomBounceTimer_->invalidate();
}

void UIScrollView::setBounds(const Rect& bounds) {
    Point old = this->bounds().origin;
    UIView::setBounds(bounds);
    if (!(old == this->bounds().origin)) {
        auto self = weak_from_this().lock();
        contentOffsetDidChange();
        if (auto d = delegate()) d->scrollViewDidScroll(*this);
    }
}

void UIScrollView::setContentOffset(Point offset, bool animated) {
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    if (!animated) return;
    if (animationTimer_) animationTimer_->invalidate();
    std::weak_ptr<UIResponder> weak = weak_from_this();
    animationTimer_ = Timer::scheduled(kScrollAnimationDuration, false, [this, weak](Timer&) {
        auto self = weak.lock();
        if (!self) return;
        animationTimer_.reset();
        if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
    });
}

void UIScrollView::setContentInset(EdgeInsets insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

Point UIScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

Point UIScrollView::maximumContentOffset() const {
    Point min = minimumContentOffset();
    Size s = bounds().size;
    return {std::max(min.x, contentSize_.width + contentInset_.right - s.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point UIScrollView::clampedOffset(Point offset) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

bool UIScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

bool UIScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal_ ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

void UIScrollView::stopDeceleration() {
    if (decelerationTimer_) decelerationTimer_->invalidate();
    decelerationTimer_.reset();
    decelerating_ = false;
}

void UIScrollView::beginDragging() {
    if (!scrollEnabled_) return;
    auto self = weak_from_this().lock();
    stopDeceleration();
    tracking_ = true;
    dragging_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragBy(Point fingerDelta) {
    if (!dragging_) return;
    Point offset = contentOffset();
    if (canScrollHorizontally()) offset.x -= fingerDelta.x;
    if (canScrollVertically()) offset.y -= fingerDelta.y;
    if (!bounces_) offset = clampedOffset(offset);
    setContentOffset(offset);
    detail::noteScrollIndicators(*this);
}

Point UIScrollView::restingOffset(Point from) const {
    Point p = clampedOffset(from);
    if (pagingEnabled_) {
        Size page = bounds().size;
        if (page.width > 0) p.x = std::round(p.x / page.width) * page.width;
        if (page.height > 0) p.y = std::round(p.y / page.height) * page.height;
        p = clampedOffset(p);
    }
    return p;
}

void UIScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    auto self = weak_from_this().lock();
    tracking_ = false;
    dragging_ = false;
    detail::noteScrollIndicators(*this);
    Point now = contentOffset();
    Point target = restingOffset(now);
    if (pagingEnabled_) {
        // A fling turns the page in its direction.
        Size page = bounds().size;
        if (velocity.x > 0 && page.width > 0) target.x = std::ceil(now.x / page.width) * page.width;
        if (velocity.x < 0 && page.width > 0)
            target.x = std::floor(now.x / page.width) * page.width;
        if (velocity.y > 0 && page.height > 0) {
            target.y = std::ceil(now.y / page.height) * page.height;
        }
        if (velocity.y < 0 && page.height > 0) {
            target.y = std::floor(now.y / page.height) * page.height;
        }
        target = clampedOffset(target);
    }
    Point proposed = target;
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
    targetFromDelegate_ = !(proposed == target);
    target_ = target;
    bool decelerate = !(target == now) || velocity.x != 0 || velocity.y != 0;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    const unsigned glide = ++decelerations_;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // The glide begins when the turn ends, with the rest of the turn's motion.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    detail::atCommit([this, weak, glide](double time) {
        auto keep = weak.lock();
        if (!keep || !decelerating_ || glide != decelerations_) return;
        decelerationStart_ = time;
        detail::noteLayerMotionUntil(decelerationStart_ + kDecelerationDuration);
        decelerationTimer_ = detail::timerAt(time + kDecelerationDuration, [this, weak] {
            auto keep = weak.lock();
            if (!keep) return;
            decelerationTimer_.reset();
            Point rest = (targetFromDelegate_ || pagingEnabled_) ? clampedOffset(target_)
                                                                 : restingOffset(contentOffset());
            setContentOffset(rest);
            decelerating_ = false;
            detail::noteScrollIndicators(*this);
            if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
        });
    });
}

std::optional<Point> UIScrollView::shownDecelerationOffset() const {
    if (!decelerating_ || !decelerationTimer_) return std::nullopt;
    Point rest = (targetFromDelegate_ || pagingEnabled_) ? clampedOffset(target_)
                                                         : restingOffset(contentOffset());
    // The offset stays where the finger left it (or where code put it) until the end.
    Point from = contentOffset();
    double t = std::clamp((detail::presentationTime() - decelerationStart_) / kDecelerationDuration,
                          0.0, 1.0);
    double e = detail::easeCurve(2, t);
    return Point{from.x + (rest.x - from.x) * e, from.y + (rest.y - from.y) * e};
}

void UIScrollView::setZoomScale(double scale, bool) {
    applyZoom(std::clamp(scale, minimumZoom_, maximumZoom_));
}

bool UIScrollView::applyZoom(double scale) {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return false;
    zoomScale_ = scale;
    view->setTransform(AffineTransform::scale(scale, scale));
    Size s = view->bounds().size;
    contentSize_ = {s.width * scale, s.height * scale};
    // The zoomed view sits at the content's origin; its bounds keep their size (setting its
    // frame under the scale would scale the bounds a second time).
    Rect f = view->frame();
    view->setCenter(Point{f.size.width / 2, f.size.height / 2});
    d->scrollViewDidZoom(*this);
    return true;
}

void UIScrollView::pinchZoom(double scale) {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view || !scrollEnabled_) return;
    zooming_ = true;
    d->scrollViewWillBeginZooming(*this, view.get());
    setZoomScale(scale);
    zooming_ = false;
    d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

void UIScrollView::zoomToRect(const Rect& rect, bool) {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
    const Size b = bounds().size;
    const double scale = std::min(b.width / rect.size.width, b.height / rect.size.height);
    zooming_ = true;
    d->scrollViewWillBeginZooming(*this, view.get());
    setZoomScale(scale);
    setContentOffset(clampedOffset(Point{rect.origin.x * zoomScale_, rect.origin.y * zoomScale_}));
    zooming_ = false;
    d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

// ---- Touches ----

std::shared_ptr<UIView> UIScrollView::hitTest(Point point, const UIEvent* event) {
    auto hit = UIView::hitTest(point, event);
    // A touch that reaches the content through this view is one the view may scroll or zoom.
    if (hit) installTouchRecognizers();
    return hit;
}

std::shared_ptr<UIPanGestureRecognizer> UIScrollView::panGestureRecognizer() {
    installTouchRecognizers();
    return pan_;
}

std::shared_ptr<UIPinchGestureRecognizer> UIScrollView::pinchGestureRecognizer() {
    installTouchRecognizers();
    return pinch_;
}

void UIScrollView::installTouchRecognizers() {
    if (pan_) return;
    auto self = std::static_pointer_cast<UIScrollView>(weak_from_this().lock());
    if (!self) return;
    std::weak_ptr<UIScrollView> weak = self;
    pan_ = std::make_shared<UIPanGestureRecognizer>(weak, [weak](UIGestureRecognizer& g) {
        if (auto view = weak.lock()) view->panned(static_cast<UIPanGestureRecognizer&>(g));
    });
    pinch_ = std::make_shared<UIPinchGestureRecognizer>(weak, [weak](UIGestureRecognizer& g) {
        if (auto view = weak.lock()) view->pinched(static_cast<UIPinchGestureRecognizer&>(g));
    });
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

bool UIScrollView::touchesShouldCancelInContentView(UIView& view) {
    return dynamic_cast<UIControl*>(&view) == nullptr;
}

bool UIScrollView::canZoom() {
    auto d = delegate();
    return maximumZoom_ > minimumZoom_ && d && d->viewForZoomingInScrollView(*this);
}

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer == pinch_.get()) return canZoom();
    if (&recognizer != pan_.get()) return UIView::gestureRecognizerShouldBegin(recognizer);
    if (!scrollEnabled_) return false;
    const Point t = pan_->translationInView(nullptr);
    const bool across = std::fabs(t.x) > std::fabs(t.y);
    if (across ? !canScrollHorizontally() : !canScrollVertically()) return false;
    const auto& touches = pan_->currentTouches();
    auto touched = touches.empty() ? nullptr : touches.front()->view();
    // A view of the content has had touchesBegan: the drag may only take the touch back.
    if (touched && touched.get() != this && touched->isDescendantOfView(this)) {
        if (!canCancelContentTouches_) return false;
        if (!touchesShouldCancelInContentView(*touched)) return false;
    }
    return true;
}

void UIScrollView::panned(UIPanGestureRecognizer& pan) {
    auto keep = weak_from_this().lock();
    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            panApplied_ = {};
            beginDragging();
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            const Point t = pan.translationInView(nullptr);
            const Point delta{t.x - panApplied_.x, t.y - panApplied_.y};
            panApplied_ = t;
            dragBy(delta);
            break;
        }
        case UIGestureRecognizerState::Ended: {
            // The finger's points per second; the delegate hears the content's, per millisecond.
            const Point v = pan.velocityInView(nullptr);
            endDragging(Point{-v.x / 1000, -v.y / 1000});
            break;
        }
        case UIGestureRecognizerState::Cancelled:
            endDragging();
            break;
        default:
            break;
    }
}

void UIScrollView::pinched(UIPinchGestureRecognizer& pinch) {
    auto keep = weak_from_this().lock();
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    switch (pinch.state()) {
        case UIGestureRecognizerState::Began:
            if (zoomBounceTimer_) zoomBounceTimer_->invalidate();
            zoomBounceTimer_.reset();
            stopDeceleration();
            pinchStartScale_ = zoomScale_;
            zooming_ = true;
            d->scrollViewWillBeginZooming(*this, view.get());
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            double scale = pinchStartScale_ * pinch.scale();
            if (!bouncesZoom_) scale = std::clamp(scale, minimumZoom_, maximumZoom_);
            if (scale <= 0) break;
            // The content under the fingers stays under them.
            const Point at = pinch.locationInView(this);
            const Point offset = contentOffset();
            const double before = zoomScale_;
            if (!applyZoom(scale) || before <= 0) break;
            const double grown = zoomScale_ / before;
            setContentOffset(clampedOffset(
                Point{at.x * grown - (at.x - offset.x), at.y * grown - (at.y - offset.y)}));
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled: {
            zooming_ = false;
            const double limit = std::clamp(zoomScale_, minimumZoom_, maximumZoom_);
            if (limit == zoomScale_) {
                endZooming();
                break;
            }
            std::weak_ptr<UIResponder> weak = weak_from_this();
            zoomBounceTimer_ = Timer::scheduled(kZoomBounceDuration, false, [this, weak, limit](Timer&) {
                auto self = weak.lock();
                if (!self) return;
                zoomBounceTimer_.reset();
                applyZoom(limit);
                setContentOffset(clampedOffset(contentOffset()));
                endZooming();
            });
            break;
        }
        default:
            break;
    }
}

void UIScrollView::endZooming() {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (d) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

void UIScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point offset = b.origin;
    if (rect.minY() < b.minY()) {
        offset.y = rect.minY();
    } else if (rect.maxY() > b.maxY()) {
        offset.y = rect.maxY() - b.size.height;
    }
    if (rect.minX() < b.minX()) {
        offset.x = rect.minX();
    } else if (rect.maxX() > b.maxX()) {
        offset.x = rect.maxX() - b.size.width;
    }
    offset = clampedOffset(offset);
    if (!(offset == b.origin)) setContentOffset(offset, animated);
}

void UIScrollView::scrollToTop() {
    if (!scrollsToTop_) return;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    setContentOffset(Point{contentOffset().x, minimumContentOffset().y});
    if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
}

}  // namespace platform::ui
