#pragma once
// UIScrollView: a view whose content (contentSize) is larger than its bounds; the content
// offset is the bounds' origin. Screens set the offset, size and insets; a finger (or the
// test driver) drags with beginDragging / dragBy / endDragging, which gives the delegate
// the platform's sequence:
//   willBeginDragging, didScroll for every move, willEndDragging (may change the target),
//   didEndDragging(decelerate), and when the view still has to move (a fling, a pull past
//   an edge, paging): willBeginDecelerating, then after kDecelerationDuration on the main
//   run loop the move to the resting offset (didScroll) and didEndDecelerating.
// The resting offset is computed when the deceleration ends, so insets changed in
// didEndDragging (a pull-to-refresh header that stays open) are honoured. Dragging is 1:1:
// the offset moves exactly as far as the finger, also past the edges while bounces is on.
//
// Touches: like the platform's, every scroll view carries a pan recogniser (one finger or more
// drags the content) and a pinch recogniser (two fingers zoom), put on the view the first time
// a touch is hit-tested through it. The pan starts once the finger has moved 10 points along a
// direction the view can scroll in (a perpendicular drag is left to the views around it).
// When the touch began on a view inside the content, that view is already tracking it: with
// canCancelContentTouches off the view keeps the touch and nothing scrolls; with it on, the
// scroll view takes the touch back (the view hears touchesCancelled) when
// touchesShouldCancelInContentView agrees, which it does for any view but a control. Content
// touches are not delayed: delaysContentTouches is kept, not acted on.
// The pinch zooms while zooming is possible (a zooming view from the delegate and a maximum
// above the minimum). With bouncesZoom on it may go past the limits while the fingers are
// down and springs back to the nearer one over kZoomBounceDuration after they lift; the
// delegate hears scrollViewDidEndZooming once the scale is back within them. With it off the
// scale stops at the limits.

#include <memory>
#include <optional>

#include "platform/uikit/UIView.h"

namespace platform {
class Timer;
}

namespace platform::ui {

class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIScrollView;

class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewWillEndDragging(UIScrollView&, Point /*velocity*/,
                                           Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*decelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, UIView* /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, UIView* /*view*/, double /*scale*/) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) {}
};

class UIScrollView : public UIView {
  public:
    static constexpr double kDecelerationDuration = 0.3;
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kZoomBounceDuration = 0.3;

    UIScrollView();
    explicit UIScrollView(const Rect& frame);
    ~UIScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets i) { indicatorInsets_ = i; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool p) { pagingEnabled_ = p; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double r) { decelerationRate_ = r; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
    // Whether a touch that turns into a drag is taken back from the content view it began on.
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool c) { canCancelContentTouches_ = c; }
    // Whether a zoom past its limits springs back to them (rather than stopping at them).
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool b) { bouncesZoom_ = b; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // What the screen shows of the content offset while the view decelerates: it glides from
    // where the finger left it to the resting offset, which the offset itself takes (with
    // didScroll) when the deceleration ends. nullopt when not decelerating.
    std::optional<Point> shownDecelerationOffset() const;
    bool isZooming() const { return zooming_; }
    // Springing back to the zoom limits after a pinch that went past them.
    bool isZoomBouncing() const { return zoomBounceTimer_ != nullptr; }

    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minimumZoom_; }
    void setMinimumZoomScale(double s) { minimumZoom_ = s; }
    double maximumZoomScale() const { return maximumZoom_; }
    void setMaximumZoomScale(double s) { maximumZoom_ = s; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> d) { delegate_ = std::move(d); }

    void flashScrollIndicators() { ++flashes_; }
    int flashCount() const { return flashes_; }
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The status bar tap.
    void scrollToTop();

    // Offsets the content can rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    Point clampedOffset(Point offset) const;

    // A finger on the content. dragBy moves the finger: the content follows, so the offset
    // moves the other way.
    void beginDragging();
    void dragBy(Point fingerDelta);
    void endDragging(Point velocity = {});
    // The end of a two-finger pinch on a zoomable scroll view at the given scale, told at once
    // (a scale past the limits is taken back to them first, as a bounce would).
    void pinchZoom(double scale);
    // Zooms so that the rectangle (in the zoomed view's own coordinates) fills the bounds as
    // far as the zoom limits allow, and scrolls to it; the delegate hears the zoom end as after
    // a pinch.
    void zoomToRect(const Rect& rect, bool animated);

    void setBounds(const Rect& bounds) override;

    // The built-in recognisers (made with their first use; null while the view has no owner).
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer();
    std::shared_ptr<UIPinchGestureRecognizer> pinchGestureRecognizer();
    // Whether a drag may take back a touch that a view of the content is tracking.
    virtual bool touchesShouldCancelInContentView(UIView& view);
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    std::shared_ptr<UIView> hitTest(Point point, const UIEvent* event) override;

  protected:
    // The offset moved (before the delegate hears of it).
    virtual void contentOffsetDidChange() {}

  private:
    void installTouchRecognizers();
    void panned(UIPanGestureRecognizer& pan);
    void pinched(UIPinchGestureRecognizer& pinch);
    // The zooming view under that scale (limits not applied); false when nothing zooms.
    bool applyZoom(double scale);
    bool canZoom();
    void endZooming();
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;
    Point restingOffset(Point from) const;
    void stopDeceleration();

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool directionalLock_ = false;
    double decelerationRate_ = 0.998;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool bouncesZoom_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    double zoomScale_ = 1;
    double minimumZoom_ = 1;
    double maximumZoom_ = 1;
    int flashes_ = 0;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::shared_ptr<Timer> decelerationTimer_;
    std::shared_ptr<Timer> animationTimer_;
    bool targetFromDelegate_ = false;
    Point target_;
    double decelerationStart_ = 0;
    unsigned decelerations_ = 0;  // glides begun: a commit starts only the latest
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    Point panApplied_;        // the part of the pan's translation the offset has followed
    double pinchStartScale_ = 1;
    std::shared_ptr<Timer> zoomBounceTimer_;
};

}  // namespace platform::ui
