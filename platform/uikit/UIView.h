#pragma once
// UIView: a rectangle in the retained view tree. It keeps every property a screen sets (frame,
// bounds, centre, transform, colours, alpha, hidden, tag, interaction, clipping, content mode,
// autoresizing) and runs the callbacks the platform runs: subview moves, layout passes,
// hit-testing, touch handling through the responder chain.
//
// Geometry: frame is derived from centre, bounds size and transform; bounds.origin is the
// offset of the view's own coordinate system (scroll views scroll by moving it). Changing the
// bounds size resizes autoresizing subviews and marks the view for layout. Layout runs when
// layoutIfNeeded() is called, and for views in a visible window once per run-loop pass after
// setNeedsLayout().
//
// Ownership: a view owns its subviews (shared pointers); superview, window and controller
// links are weak. Views are created with std::make_shared (or create()).
//
// Animations: the static animate... and begin/commit functions apply the end values at once
// and report the end on the main run loop after delay + duration (see UIViewAnimation.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

namespace platform::ui {

class CALayer;
class UIGestureRecognizer;
class UIViewController;
class UIWindow;

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
    UIViewAnimationOptionTransitionNone = 0 << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2 << 20,
    UIViewAnimationOptionTransitionCurlUp = 3 << 20,
    UIViewAnimationOptionTransitionCurlDown = 4 << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6 << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7 << 20,
};

enum class UIViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class UIViewAnimationTransition {
    None = 0,
    FlipFromLeft = 1,
    FlipFromRight = 2,
    CurlUp = 3,
    CurlDown = 4
};

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

class UIView : public UIResponder {
  public:
    UIView();
    explicit UIView(const Rect& frame);
    ~UIView() override;
    static std::shared_ptr<UIView> create(const Rect& frame = {});

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(const Point& center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // Appearance and behaviour.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<UIColor> color);
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = std::move(color); }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
    double contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(double f) { contentScaleFactor_ = f; }
    // The layer behind the view: corner radius, border, shadow and layer animations.
    CALayer& layer() const;

    // Accessibility texts; the test driver finds views by label.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }

    // The tree.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The window the view is in (itself for a window), or null.
    virtual std::shared_ptr<UIWindow> window() const;
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<UIView>& view,
                            const std::shared_ptr<UIView>& sibling);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view,
                            const std::shared_ptr<UIView>& sibling);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // Depth-first, this view included, first match wins.
    std::shared_ptr<UIView> viewWithTag(std::int64_t tag);

    // Hooks of the tree; the defaults do nothing.
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<UIView>& /*subview*/) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& /*subview*/) {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view and then its subviews when marked.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(const Size& size) const;
    void sizeToFit();
    // Custom drawing: a view that shows more than its background, border and subviews
    // overrides this and draws into graphics::GraphicsContext::current(), in its own bounds
    // coordinates. The renderer calls it after the background and before the subviews; `rect`
    // is the part being drawn (the bounds). The default draws nothing.
    virtual void drawRect(const Rect& /*rect*/) {}
    void setNeedsDisplay() { needsDisplay_ = true; }
    void setNeedsDisplayInRect(const Rect&) { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    // Makes the text input inside this view (or the view itself) resign first responder.
    bool endEditing(bool force);

    // Coordinates: between this view and another in the same window (null: the window).
    Point convertPointToView(Point p, const UIView* view) const;
    Point convertPointFromView(Point p, const UIView* view) const;
    Rect convertRectToView(const Rect& r, const UIView* view) const;
    Rect convertRectFromView(const Rect& r, const UIView* view) const;

    // Hit-testing: the deepest visible, interactive view under the point (in this view's
    // coordinates); hidden views, views with alpha below 0.01 or without user interaction,
    // and disabled controls are skipped, and so is everything outside the bounds.
    virtual std::shared_ptr<UIView> hitTest(Point point, const UIEvent* event);
    virtual bool pointInside(Point point, const UIEvent* event) const;

    // Gesture recognisers attached to this view.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    // Asked before one of this view's own recognisers begins or recognises; false makes it
    // fail. Scroll views use it to let their drag start only where it may.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }

    // The controller whose root view this is, if any.
    std::shared_ptr<UIViewController> viewController() const { return controller_.lock(); }

    std::shared_ptr<UIResponder> nextResponder() const override;

    // Animations. End values apply at once; the completion (or did-stop selector) runs on the
    // main run loop after delay + duration with finished = true, or at once with false when the
    // animated views' layers drop their animations first. A repeating animation never ends by
    // itself. With animations disabled the end still comes through the run loop, at once.
    using AnimationBlock = std::function<void()>;
    using CompletionBlock = std::function<void(bool finished)>;
    using AnimationWillStart = std::function<void(const std::string& animationID, void* context)>;
    using AnimationDidStop =
        std::function<void(const std::string& animationID, bool finished, void* context)>;
    static void animateWithDuration(double duration, const AnimationBlock& animations,
                                    CompletionBlock completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const AnimationBlock& animations,
                                    CompletionBlock completion = {});
    // A transition (flip, cross-dissolve) of one view's content.
    static void transitionWithView(const std::shared_ptr<UIView>& view, double duration,
                                   unsigned options, const AnimationBlock& animations,
                                   CompletionBlock completion = {});
    // Replaces fromView by toView in fromView's superview, with a transition.
    static void transitionFromView(const std::shared_ptr<UIView>& fromView,
                                   const std::shared_ptr<UIView>& toView, double duration,
                                   unsigned options, CompletionBlock completion = {});
    // Begin/commit form: settings made between the two apply to that animation.
    static void beginAnimations(std::string animationID = {}, void* context = nullptr);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationRepeatCount(double count);
    static void setAnimationRepeatAutoreverses(bool autoreverses);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationTransition(UIViewAnimationTransition transition,
                                       const std::shared_ptr<UIView>& view, bool cache);
    // The animation delegate is kept alive until the animation has stopped; the selectors
    // are the calls made on it.
    static void setAnimationDelegate(std::shared_ptr<void> delegate);
    static void setAnimationWillStartSelector(AnimationWillStart selector);
    static void setAnimationDidStopSelector(AnimationDidStop selector);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Animations that have not reported their end yet (diagnostics and tests).
    static std::size_t runningAnimationCount();

    // The text this view shows itself (a label's text, a field's text); empty for plain views.
    // The test driver reads it.
    virtual std::string displayedText() const { return {}; }

    // Called by a text input's resignation hooks etc.; also the driver's test for "can
    // receive touches" (enabled for plain views, the enabled flag for controls).
    virtual bool isInteractionAllowed() const { return true; }

  protected:
    // Subclasses that keep their own children (cells, buttons) use these hooks to react
    // to size changes before layout.
    virtual void boundsSizeDidChange(const Size& /*oldSize*/) {}

  private:
    friend class UIViewController;
    friend class UIWindow;
    void setController(const std::shared_ptr<UIViewController>& controller) {
        controller_ = controller;
    }
    void attach(const std::shared_ptr<UIView>& view, std::size_t index);
    void moveToWindow(const std::shared_ptr<UIWindow>& window, bool before);
    void resizeSubviews(const Size& oldSize);
    void noteChange();

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    bool opaque_ = true;
    std::int64_t tag_ = 0;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    double contentScaleFactor_ = 2.0;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    std::string accessibilityLabel_;
    std::string accessibilityIdentifier_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    std::weak_ptr<UIViewController> controller_;
    mutable std::unique_ptr<CALayer> layer_;
};

}  // namespace platform::ui
