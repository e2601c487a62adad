/*
 * Keeps the view tree and each view's geometry, and answers layout, coordinate and touch questions
 * by walking that tree. A parent owns its subviews while the link upwards is weak, so a view must
 * be owned by a shared pointer before it can take subviews. Place and size are stored as centre,
 * bounds and transform, and the frame is worked out from them. Size changes pass through
 * setBounds, which resizes the subviews and marks the view for layout; changes of the tree pass
 * through attach and removeFromSuperview, which call the will and did hooks around the new links.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui {

namespace {

// A point in the view's own coordinates, in its superview's coordinates.
Point toSuperview(const UIView& v, Point p) {
    // The middle of the bounds lands on the centre, and the transform acts about it. With bounds
    // at (0, 20), 100 by 100, and the centre at (50, 50), the point (10, 30) becomes (-40, -40)
    // and then (10, 10): a bounds origin shifts the content the other way.
    Rect b = v.bounds();
    Point q{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
    q = v.transform().apply(q);
    return {q.x + v.center().x, q.y + v.center().y};
}

// Undoes the steps of toSuperview in reverse order; the inverse is only worked out when there is a
// transform.
Point fromSuperview(const UIView& v, Point p) {
    Rect b = v.bounds();
    Point q{p.x - v.center().x, p.y - v.center().y};
    if (!v.transform().isIdentity()) q = v.transform().inverted().apply(q);
    return {q.x + b.size.width / 2 + b.origin.x, q.y + b.size.height / 2 + b.origin.y};
}

// The list runs from the view itself up to its root. Its pointers own nothing, so it is good only
// while the tree stays as it is.
std::vector<const UIView*> chainToRoot(const UIView* v) {
    std::vector<const UIView*> chain;
    std::shared_ptr<UIView> hold;
    while (v) {
        chain.push_back(v);
        hold = v->superview();
        v = hold.get();
    }
    return chain;
}

// Shares out the change of the parent's length among the flexible parts, in proportion to
// their present lengths (evenly when they are all zero).
void distribute(double delta, double& before, double& length, double& after, bool flexBefore,
                bool flexLength, bool flexAfter) {
    int count = int(flexBefore) + int(flexLength) + int(flexAfter);
    if (count == 0 || delta == 0) return;
    double sum = (flexBefore ? before : 0) + (flexLength ? length : 0) + (flexAfter ? after : 0);
    // With a delta of 40 and flexible parts of 20 and 60, the shares are 10 and 30. The even split
    // also avoids dividing by a zero sum.
    auto share = [&](double part) { return sum > 0 ? delta * part / sum : delta / count; };
    double db = flexBefore ? share(before) : 0;
    double dl = flexLength ? share(length) : 0;
    double da = flexAfter ? share(after) : 0;
    before += db;
    length += dl;
    after += da;
}

}  // namespace

UIView::UIView() = default;

UIView::UIView(const Rect& frame) {
    Rect f = frame.standardized();
    bounds_ = Rect(0, 0, f.size.width, f.size.height);
    center_ = f.center();
}

UIView::~UIView() {
    detail::forgetAnimatedView(this);
    for (auto& sub : subviews_) sub->superview_.reset();
}

std::shared_ptr<UIView> UIView::create(const Rect& frame) {
    return std::make_shared<UIView>(frame);
}

Rect UIView::frame() const {
    double w = bounds_.size.width, h = bounds_.size.height;
    if (transform_.isIdentity()) return Rect(center_.x - w / 2, center_.y - h / 2, w, h);
    // The rectangle is built around the origin so that the transform acts about the centre, and is
    // moved into place afterwards.
    Rect r = transform_.apply(Rect(-w / 2, -h / 2, w, h));
    return r.offsetBy(center_.x, center_.y);
}

void UIView::setFrame(const Rect& frame) {
    Rect f = frame.standardized();
    // A null rectangle leaves the view as it was.
    if (f.isNull()) return;
    noteChange();
    center_ = f.center();
    // Only the size is replaced: the bounds origin, which a scrolled view relies on, survives a
    // new frame.
    Rect b = bounds_;
    b.size = f.size;
    setBounds(b);
}

void UIView::setBounds(const Rect& bounds) {
    Size old = bounds_.size;
    noteChange();
    bounds_ = bounds.standardized();
    // The new bounds must be stored by now, as resizeSubviews reads them and gets only the old
    // size handed in. A change of origin alone moves the content without any layout.
    if (!(old == bounds_.size)) {
        resizeSubviews(old);
        setNeedsLayout();
        boundsSizeDidChange(old);
    }
}

void UIView::setCenter(const Point& center) {
    noteChange();
    center_ = center;
}

void UIView::setTransform(const AffineTransform& transform) {
    noteChange();
    transform_ = transform;
}

void UIView::setHidden(bool hidden) { hidden_ = hidden; }

void UIView::setAlpha(double alpha) {
    noteChange();
    alpha_ = std::clamp(alpha, 0.0, 1.0);
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    noteChange();
    backgroundColor_ = std::move(color);
}

CALayer& UIView::layer() const {
    // Made on first use, so a view whose layer nobody asks for has none; the pointer is mutable
    // state behind a const getter.
    if (!layer_) layer_.reset(new CALayer(const_cast<UIView*>(this)));
    return *layer_;
}

// Called before the change, so that an animation learns the value the view had.
void UIView::noteChange() { detail::noteAnimatedChange(this); }

void UIView::resizeSubviews(const Size& oldSize) {
    if (!autoresizesSubviews_) return;
    double dw = bounds_.size.width - oldSize.width;
    double dh = bounds_.size.height - oldSize.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == UIViewAutoresizingNone) continue;
        Rect f = sub->frame();
        // The right and bottom margins come from the old size, since bounds_ already holds the new
        // one. When a parent grows from 200 to 300, a subview at 50 that is 100 wide goes to 100
        // if both side margins are flexible, or becomes 200 wide if only its width is.
        double left = f.origin.x, width = f.size.width, right = oldSize.width - f.maxX();
        double top = f.origin.y, height = f.size.height, bottom = oldSize.height - f.maxY();
        distribute(dw, left, width, right, m & UIViewAutoresizingFlexibleLeftMargin,
                   m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
        distribute(dh, top, height, bottom, m & UIViewAutoresizingFlexibleTopMargin,
                   m & UIViewAutoresizingFlexibleHeight,
                   m & UIViewAutoresizingFlexibleBottomMargin);
        sub->setFrame(Rect(left, top, width, height));
    }
}

std::shared_ptr<UIWindow> UIView::window() const {
    // The search starts above the view, so a window that has no superview gets null for itself;
    // attach therefore tests the new parent before asking for its window.
    std::shared_ptr<UIView> v = superview();
    while (v) {
        if (auto w = std::dynamic_pointer_cast<UIWindow>(v)) return w;
        v = v->superview();
    }
    return nullptr;
}

void UIView::moveToWindow(const std::shared_ptr<UIWindow>& window, bool before) {
    if (before) {
        willMoveToWindow(window);
    } else {
        didMoveToWindow();
    }
    // A copy, because the hooks may add or remove subviews during the walk. Parents hear of the
    // move before their subviews.
    auto subs = subviews_;
    for (auto& sub : subs) sub->moveToWindow(window, before);
}

void UIView::attach(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view || view.get() == this) return;
    auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!self) {
        // A view not owned by a shared pointer cannot hold subviews (their superview link is a
        // weak one); say so, since what is left out here is never drawn nor touched.
        const std::string what = "UIView: a " + className() + " not yet owned (still in its ";
        log(what + "constructor?) cannot take a " + view->className() + "; it is left out");
        return;
    }
    // Taking in an ancestor would make a loop in the tree, and the walks up to the root would
    // never end.
    if (isDescendantOfView(view.get())) return;
    auto oldParent = view->superview();
    // Read before any link changes, because window() follows the superview links.
    auto oldWindow = view->window();
    auto newWindow = std::dynamic_pointer_cast<UIWindow>(self);
    if (!newWindow) newWindow = window();
    // A view already here only changes its place in the order, with no hooks called.
    if (oldParent.get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t at = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // The erase moved later views down by one. Moving A to index 2 in A, B, C leaves B, C and
        // inserts at 1, which gives B, A, C: still just before the view that stood at 2.
        if (index > at) --index;
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        setNeedsLayout();
        return;
    }
    // The will hooks run while the view still hangs in its old place, and the did hooks once the
    // new links stand.
    view->willMoveToSuperview(self);
    if (oldWindow != newWindow) view->moveToWindow(newWindow, true);
    if (oldParent) {
        oldParent->willRemoveSubview(view);
        auto& siblings = oldParent->subviews_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    }
    // The index is cut to the present size, since it may be too large or a hook may have shortened
    // the list.
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->superview_ = self;
    didAddSubview(view);
    view->didMoveToSuperview();
    if (oldWindow != newWindow) {
        view->moveToWindow(newWindow, false);
        // A view taken out of its window can't go on editing, so first responder status is given
        // up even if it would refuse.
        if (!newWindow) view->endEditing(true);
    }
    view->setNeedsLayout();
    setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { attach(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    attach(view, index);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view,
                                const std::shared_ptr<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view on top, at the end of the list.
    attach(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()));
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view,
                                const std::shared_ptr<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view,
           it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void UIView::exchangeSubviews(std::size_t index1, std::size_t index2) {
    // Later in the list means nearer the front, so a swap changes the stacking only; an index out
    // of range does nothing.
    if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
    std::swap(subviews_[index1], subviews_[index2]);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
}

void UIView::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // This strong pointer keeps the view alive to the end of the method: the parent's list may
    // hold the last other one, and it is erased below.
    auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!self) return;
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) moveToWindow(nullptr, true);
    parent->willRemoveSubview(self);
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    superview_.reset();
    didMoveToSuperview();
    if (oldWindow) {
        moveToWindow(nullptr, false);
        // The view is already cut off from its parent, but the first responder is still found if
        // it is this view or lies beneath it.
        endEditing(true);
    }
    parent->setNeedsLayout();
}

bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    for (const UIView* v : chainToRoot(this)) {
        if (v == view) return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(std::int64_t tag) {
    // Depth first, the view itself before its subviews, so with duplicate tags the first in that
    // order wins.
    if (tag_ == tag) return std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    // Without a window only the flag is kept; attach calls this again once the view has its place,
    // and that schedules the pass.
    if (window()) detail::scheduleLayoutPass();
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the layout runs, so that a request made during it stays noted for a later
        // pass.
        needsLayout_ = false;
        auto controller = controller_.lock();
        if (controller) controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller) controller->viewDidLayoutSubviews();
    }
    // Subviews are visited even when this view needed nothing, as one deeper down may. Going from
    // the parent downwards lets sizes set here be laid out in the same pass.
    auto subs = subviews_;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

// By default a view fits its present size, so sizeToFit changes nothing unless a subclass
// overrides this.
Size UIView::sizeThatFits(const Size&) const { return bounds_.size; }

void UIView::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame(Rect(f.origin, s));
}

bool UIView::endEditing(bool force) {
    auto responder = UIResponder::currentFirstResponder();
    auto view = std::dynamic_pointer_cast<UIView>(responder);
    // Nothing to end counts as success: there is no first responder, or it lies outside this
    // view's tree.
    if (!view || !view->isDescendantOfView(this)) return true;
    if (!force && !view->canResignFirstResponder()) return false;
    // With force the answer is true whatever the responder says.
    return view->resignFirstResponder() || force;
}

// Goes up from this view and stops early if the target is an ancestor; otherwise the point reaches
// root coordinates and goes down the target's chain. Both views must share a root for the result
// to mean anything. A null view asks for root coordinates.
Point UIView::convertPointToView(Point p, const UIView* view) const {
    auto up = chainToRoot(this);
    for (const UIView* v : up) {
        if (v == view) return p;
        if (v->superview()) p = toSuperview(*v, p);
    }
    if (!view) return p;
    auto down = chainToRoot(view);
    // Down from the root to the target: skip the root itself, whose coordinates we are in.
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        if ((*it)->superview()) p = fromSuperview(**it, p);
    }
    return p;
}

Point UIView::convertPointFromView(Point p, const UIView* view) const {
    // A null view means that the point is given in the coordinates of this view's root.
    if (view) return view->convertPointToView(p, this);
    auto down = chainToRoot(this);
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        if ((*it)->superview()) p = fromSuperview(**it, p);
    }
    return p;
}

Rect UIView::convertRectToView(const Rect& r, const UIView* view) const {
    Point a = convertPointToView(Point{r.minX(), r.minY()}, view);
    Point b = convertPointToView(Point{r.maxX(), r.maxY()}, view);
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Rect UIView::convertRectFromView(const Rect& r, const UIView* view) const {
    Point a = convertPointFromView(Point{r.minX(), r.minY()}, view);
    Point b = convertPointFromView(Point{r.maxX(), r.maxY()}, view);
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool UIView::pointInside(Point point, const UIEvent*) const { return bounds_.contains(point); }

std::shared_ptr<UIView> UIView::hitTest(Point point, const UIEvent* event) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !isInteractionAllowed()) {
        return nullptr;
    }
    // Tested before the subviews, so a part of a subview that sticks out of this view gets no
    // touches, unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    auto subs = subviews_;
    // From the last subview to the first, so that the frontmost one wins; the view itself answers
    // only when no subview does.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        Point local = fromSuperview(**it, point);
        if (auto hit = (*it)->hitTest(local, event)) return hit;
    }
    return std::static_pointer_cast<UIView>(weak_from_this().lock());
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser serves one view at a time. Leaving the old one comes first because it sets the
    // recogniser's view to null, which would otherwise wipe out the new link.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    gestureRecognizers_.push_back(recognizer);
    recognizer->setView(std::static_pointer_cast<UIView>(weak_from_this().lock()));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    gestureRecognizers_.erase(it);
    recognizer->setView(nullptr);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A controller stands in the chain between its view and whatever comes after it, so events
    // reach it before the superview.
    if (auto c = controller_.lock()) return c;
    return superview();
}

}  // namespace platform::ui
