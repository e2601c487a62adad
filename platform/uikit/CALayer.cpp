/*
 * Keeps layer properties and runs animations on top of them without changing the model values.
 * With a view, the view holds the basic geometry and display properties; otherwise the layer's own
 * fields do. An added animation becomes a shared record whose start is fixed when the turn
 * commits; timers then report its start and end, and finish() settles an ending by expiry, removal
 * or loop reset. For drawing, presentInto() takes values already filled in and lets the records
 * change them in order: time becomes linear progress, then eased progress, then numbers written
 * back by key path.
 */
#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui {

double CACurrentMediaTime() { return Clock::now(); }

// One run lasts the duration, doubled when it reverses, times the repeat count. Duration 0.25,
// repeat count 3 and autoreverse give 0.25 * 3 * 2 = 1.5 seconds. Repeat counts of 1 or less, the
// default 0 among them, mean one run.
double CAAnimation::activeDuration() const {
    // Huge counts are treated like infinity. Callers test the result with >= 0, so -1 means no end
    // timer is made and the time never passes the end.
    if (std::isinf(repeatCount_) || repeatCount_ >= 1e30) return -1;
    double repeats = repeatCount_ > 1 ? repeatCount_ : 1;
    return duration_ * repeats * (autoreverses_ ? 2 : 1);
}

// Shared by the layer's list, the commit callback and the timer callbacks, so it can outlive the
// layer. Code that reaches it from a callback must test `layer` before using it.
struct CALayer::Running {
    CALayer* layer = nullptr;  // the layer it runs on, while that layer lives
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    std::shared_ptr<Timer> startTimer;
    std::shared_ptr<Timer> endTimer;
    double start = 0;    // clock time at which it begins
    bool begun = false;  // the turn that added it has ended: `start` is known
    // Set once, by finish(). A done record may still be in the layer's list: an animation kept
    // after completion goes on showing its end values.
    bool done = false;
    // A fade's or push's picture of the layer from before the change it shows.
    graphics::ImagePtr oldContent;
};

// Holds weak references, so being listed does not keep an animation alive. Each call first prunes
// the entries that need no stopping, which also keeps the list from growing with finished
// animations.
std::vector<std::weak_ptr<CALayer::Running>>& CALayer::unstopped() {
    // Never destroyed: layers held in static storage may go away at exit after this file's
    // statics would.
    static auto* list = new std::vector<std::weak_ptr<Running>>();
    auto& all = *list;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::weak_ptr<Running>& w) {
                                 auto r = w.lock();
                                 return !r || r->done || !r->layer;
                             }),
              all.end());
    return all;
}

void CALayer::watchLoopReset(const std::shared_ptr<Running>& running) {
    // Layers live on the main thread, and so do the timers that end their animations. A reset
    // main loop will never fire those timers: each unstopped animation then stops at once,
    // unfinished, as when its layer leaves the screen, so its delegate hears of it and is let
    // go (a view that is its own animation's delegate would otherwise keep itself for ever).
    // Stopping may start new animations; those stop the same way, a few rounds deep.
    if (!RunLoop::isMainThread()) return;
    static bool watching = false;
    // One handler serves all layers, so it is registered just once, with the first animation added
    // on the main thread.
    if (!watching) {
        watching = true;
        RunLoop::main().addResetHandler([] {
            // The limit ends the loop even if a delegate answers every stop by adding another
            // animation.
            for (int round = 0; round < 8; ++round) {
                // This is a copy on purpose: finish() calls delegates, which may add animations
                // and so change the shared list while it is being walked.
                auto list = unstopped();
                if (list.empty()) return;
                for (auto& weak : list) {
                    auto r = weak.lock();
                    // Checked again for each entry, because a delegate called earlier in this
                    // round may have stopped this animation or destroyed its layer.
                    if (r && !r->done && r->layer) r->layer->finish(r, false);
                }
            }
        });
    }
    unstopped().push_back(running);
}

CALayer::CALayer() = default;
CALayer::CALayer(UIView* view) : view_(view) {}

// Records may still be held by a pending commit callback, and sublayers by other owners. Clearing
// their raw pointers back to this layer keeps them from reaching it after it is gone.
CALayer::~CALayer() {
    for (auto& r : animations_) {
        r->layer = nullptr;
        if (r->startTimer) r->startTimer->invalidate();
        if (r->endTimer) r->endTimer->invalidate();
    }
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
}

// Without a view the frame is not stored but worked out from position, anchor point and bounds
// size. Position (50, 50), anchor (0.5, 0.5) and size 20 by 10 give origin (40, 45).
Rect CALayer::frame() const {
    if (view_) return view_->frame();
    Rect b = ownBounds_;
    return Rect(ownPosition_.x - anchorPoint_.x * b.size.width,
                ownPosition_.y - anchorPoint_.y * b.size.height, b.size.width, b.size.height);
}

void CALayer::setFrame(const Rect& frame) {
    if (view_) {
        view_->setFrame(frame);
        return;
    }
    Rect f = frame.standardized();
    // Inverse of frame(): origin (40, 45) and size 20 by 10 with anchor (0.5, 0.5) put the
    // position at (50, 50). Only the bounds' size changes; their origin, a scroll offset for
    // instance, stays.
    ownBounds_.size = f.size;
    ownPosition_ = {f.origin.x + anchorPoint_.x * f.size.width,
                    f.origin.y + anchorPoint_.y * f.size.height};
}

// With a view, this and the accessors below go straight to it, so view and layer cannot disagree.
// The own fields count only for a layer without a view.
Rect CALayer::bounds() const { return view_ ? view_->bounds() : ownBounds_; }

void CALayer::setBounds(const Rect& bounds) {
    if (view_) {
        view_->setBounds(bounds);
    } else {
        ownBounds_ = bounds;
    }
}

// The view's centre stands for the position, just as its alpha stands for the opacity below.
Point CALayer::position() const { return view_ ? view_->center() : ownPosition_; }

void CALayer::setPosition(const Point& position) {
    if (view_) {
        view_->setCenter(position);
    } else {
        ownPosition_ = position;
    }
}

double CALayer::opacity() const { return view_ ? view_->alpha() : ownOpacity_; }

void CALayer::setOpacity(double opacity) {
    if (view_) {
        view_->setAlpha(opacity);
    } else {
        ownOpacity_ = opacity;
    }
}

bool CALayer::isHidden() const { return view_ ? view_->isHidden() : ownHidden_; }

void CALayer::setHidden(bool hidden) {
    if (view_) {
        view_->setHidden(hidden);
    } else {
        ownHidden_ = hidden;
    }
}

bool CALayer::masksToBounds() const { return view_ ? view_->clipsToBounds() : ownMasksToBounds_; }

void CALayer::setMasksToBounds(bool masks) {
    if (view_) {
        view_->setClipsToBounds(masks);
    } else {
        ownMasksToBounds_ = masks;
    }
}

AffineTransform CALayer::affineTransform() const {
    return view_ ? view_->transform() : ownTransform_;
}

void CALayer::setAffineTransform(const AffineTransform& t) {
    if (view_) {
        view_->setTransform(t);
    } else {
        ownTransform_ = t;
    }
}

const std::optional<UIColor>& CALayer::backgroundColor() const {
    return view_ ? view_->backgroundColor() : ownBackground_;
}

void CALayer::setBackgroundColor(std::optional<UIColor> c) {
    if (view_) {
        view_->setBackgroundColor(std::move(c));
    } else {
        ownBackground_ = std::move(c);
    }
}

// Also moves a layer that is already a sublayer here to the end. For A in [A, B] the index is 2,
// but taking A out leaves one entry, so insertSublayer() clamps it to 1 and the result is [B, A].
void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

// The index counts places after the layer has left its old parent, and one past the end appends.
// Null and the layer itself are ignored.
void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    // Must come before the insertion: the layer has one parent pointer, and removal searches that
    // parent's list, so a layer moved within this list would lose its new entry too.
    layer->removeFromSuperlayer();
    sublayers_.insert(sublayers_.begin() + std::min(index, sublayers_.size()), layer);
    layer->superlayer_ = this;
}

void CALayer::removeFromSuperlayer() {
    if (!superlayer_) return;
    auto& siblings = superlayer_->sublayers_;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(),
                       [&](const std::shared_ptr<CALayer>& l) { return l.get() == this; }),
        siblings.end());
    superlayer_ = nullptr;
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    // Stops the animation already under this key as unfinished, and its delegate hears of it
    // before the new one is listed. With an empty key nothing is replaced, so several unnamed
    // animations can run side by side.
    if (!key.empty()) removeAnimationForKey(key);
    auto running = std::make_shared<Running>();
    running->layer = this;
    running->key = key;
    running->animation = animation;
    auto* property = dynamic_cast<const CAPropertyAnimation*>(animation.get());
    const bool contentsFade = property && property->keyPath() == "contents";
    // Only these two kinds show old content beside new, so only they need a picture. It is taken
    // now, as by the commit the layer may already show the new content.
    if (contentsFade || dynamic_cast<const CATransition*>(animation.get()))
        running->oldContent = startingPicture(contentsFade);
    // Listed before its start is known, so that presentInto() can already show its first state if
    // the layer is drawn within this turn.
    animations_.push_back(running);
    watchLoopReset(running);
    // It begins with the rest of this turn's motion, when the turn ends.
    const std::uint64_t askedIn = detail::currentTurn();
    detail::atCommit([running, askedIn](double now) {
        // An animation removed, or whose layer died, before the turn ended never starts: no timers
        // are made and animationDidStart is not called.
        if (running->done || !running->layer) return;
        CAAnimation& animation = *running->animation;
        // The begin time is absolute. One 0.3 seconds ahead of `now` delays the start by 0.3; one
        // already past gives no delay, and the animation runs its full length from now.
        double delay = animation.beginTime() > 0 ? std::max(0.0, animation.beginTime() - now) : 0;
        running->start = now + delay;
        running->begun = true;
        if (detail::observesMotion()) {
            const std::string& timing = animation.timingFunction();
            detail::noteMotion({"motion", "layer:" + running->key, askedIn,
                                detail::committingTurn(), now, running->start, animation.duration(),
                                timing.empty() ? "linear" : timing});
        }
        if (animation.activeDuration() >= 0)
            detail::noteLayerMotionUntil(running->start + animation.activeDuration());
        running->startTimer = detail::timerAt(running->start, [running] {
            // The record holds the timer and the timer's callback holds the record; dropping the
            // timer here breaks that ring.
            running->startTimer.reset();
            if (running->done) return;
            // The local copy keeps the delegate alive through the call, even if it removes this
            // very animation and finish() clears the animation's own reference.
            if (auto d = running->animation->delegate()) d->animationDidStart(*running->animation);
        });
        double active = animation.activeDuration();
        // An endless animation gets no end timer. It stops only when it is removed or replaced, or
        // when the main loop is reset.
        if (active >= 0) {
            running->endTimer = detail::timerAt(running->start + active, [running] {
                running->endTimer.reset();
                if (running->layer) running->layer->finish(running, true);
            });
        }
    });
}

graphics::ImagePtr CALayer::startingPicture(bool contentsFade) const {
    // The view that shows this layer: its own, or the nearest one up its superlayers.
    const CALayer* owner = this;
    while (owner && !owner->view_) owner = owner->superlayer_;
    UIView* shownBy = owner ? owner->view_ : nullptr;
    if (shownBy && shownBy->window() && detail::screenPictureDrawn()) {
        // The screen's code may change what the layer shows before it adds the transition or
        // after, in the same turn: either way the transition starts from what the screen last
        // showed there. A layer the screen did not show (one just added) comes in from nothing.
        return detail::lastShownPictureOf(*this);
    }
    // Nothing of the screen drawn yet: the code adds a fade before it changes what the layer
    // shows, so the picture of the layer now is the content the new one comes in over.
    const bool inWindow = shownBy && shownBy->window();
    // A layer without a view can be drawn on its own, so a contents fade gets a picture even
    // outside a window. A transition there gets none.
    if (!view_ && (inWindow || contentsFade))
        return UIViewRenderer::pictureOfLayer(const_cast<CALayer&>(*this));
    if (view_ && inWindow) return UIViewRenderer::pictureOfView(*view_);
    // Reached only by a view's layer outside any window, where the plain contents serve as the old
    // picture.
    if (contentsFade) return contents_;
    return nullptr;
}

// `running` must not refer to an element of animations_ itself, since the erase below shifts those
// elements. Callers pass a copy or the pointer held by a callback.
void CALayer::finish(const std::shared_ptr<Running>& running, bool finished) {
    // Makes the stop callback come at most once, however many ways the animation ends. The flag is
    // set before the delegate runs, so a delegate that removes the animation again lands here.
    if (running->done) return;
    running->done = true;
    running->oldContent.reset();
    if (running->startTimer) running->startTimer->invalidate();
    if (running->endTimer) running->endTimer->invalidate();
    running->startTimer.reset();
    running->endTimer.reset();
    auto animation = running->animation;
    // An animation that completes with removal switched off stays listed. Its final values go on
    // being drawn and its key still finds it until it is removed.
    if (!finished || animation->isRemovedOnCompletion()) {
        animations_.erase(std::remove(animations_.begin(), animations_.end(), running),
                          animations_.end());
    }
    // The delegate is held until now; let it go so a view that is its own animation's
    // delegate does not keep itself alive.
    auto delegate = animation->delegate();
    // The animation object loses its delegate for good, so adding the same object again needs the
    // delegate set anew.
    animation->setDelegate(nullptr);
    // Comes last, when the list and the record are already settled, so the delegate may freely add
    // or remove animations from here.
    if (delegate) delegate->animationDidStop(*animation, finished);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (auto& r : animations_) {
        if (r->key == key && !key.empty()) return r->animation;
    }
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    if (key.empty()) return;
    // Walks a copy, because finish() erases from animations_ and its delegate calls may change the
    // list further.
    auto copy = animations_;
    for (auto& r : copy) {
        if (r->key == key) {
            // A done record has already told its delegate, so it is just taken off the list. If a
            // delegate call removed it during this loop, the erase finds nothing.
            if (r->done) {
                animations_.erase(std::remove(animations_.begin(), animations_.end(), r),
                                  animations_.end());
            } else {
                finish(r, false);
            }
        }
    }
}

void CALayer::removeAllAnimations() {
    // Animations that delegates add while being stopped are not in this copy, so they survive the
    // call.
    auto copy = animations_;
    for (auto& r : copy) {
        if (r->done) {
            animations_.erase(std::remove(animations_.begin(), animations_.end(), r),
                              animations_.end());
        } else {
            finish(r, false);
        }
    }
    if (view_) detail::cancelViewAnimations(view_);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : animations_) {
        if (!r->key.empty()) keys.push_back(r->key);
    }
    return keys;
}

namespace {

using detail::LayerPresentation;
using detail::Transform3D;

// A value of a key path as numbers: a scalar (1), a point or size (2), a rectangle (4) or a
// transform by its parts (8).
struct Numbers {
    // How many entries of v count. The value 8 also marks a whole transform, which is mixed and
    // added by rules of its own.
    int n = 0;
    double v[8] = {};
};

// toTransform() must use the same order, and addNumbers() relies on the scales being at indexes 2
// and 3.
Numbers fromTransform(const Transform3D& t) {
    return {8, {t.tx, t.ty, t.sx, t.sy, t.rz, t.rx, t.ry, t.m34}};
}
Transform3D toTransform(const Numbers& n) {
    Transform3D t;
    t.tx = n.v[0];
    t.ty = n.v[1];
    t.sx = n.v[2];
    t.sy = n.v[3];
    t.rz = n.v[4];
    t.rx = n.v[5];
    t.ry = n.v[6];
    t.m34 = n.v[7];
    return t;
}

// Reads the key path's value from the presentation; false for a key path not drawn.
bool readKey(const LayerPresentation& s, const std::string& key, Numbers& out) {
    const Transform3D& t = s.transform;
    auto one = [&](double v) {
        out = {1, {v}};
        return true;
    };
    if (key == "opacity") return one(s.opacity);
    if (key == "cornerRadius") return one(s.cornerRadius);
    if (key == "backgroundColor") {
        // No background, or a pattern, has no plain components to mix, so it counts as a clear
        // colour.
        UIColor c = s.background && !s.background->isPattern() ? *s.background : UIColor::clear();
        out = {4, {c.red(), c.green(), c.blue(), c.alpha()}};
        return true;
    }
    if (key == "position") {
        out = {2, {s.position.x, s.position.y}};
        return true;
    }
    if (key == "position.x") return one(s.position.x);
    if (key == "position.y") return one(s.position.y);
    if (key == "bounds") {
        out = {4,
               {s.bounds.origin.x, s.bounds.origin.y, s.bounds.size.width, s.bounds.size.height}};
        return true;
    }
    if (key == "bounds.size") {
        out = {2, {s.bounds.size.width, s.bounds.size.height}};
        return true;
    }
    if (key == "bounds.size.width") return one(s.bounds.size.width);
    if (key == "bounds.size.height") return one(s.bounds.size.height);
    if (key == "transform") {
        out = fromTransform(t);
        return true;
    }
    // The uniform scale reads the x scale alone, whereas writeKey() sets both axes from it.
    if (key == "transform.scale" || key == "transform.scale.x") return one(t.sx);
    if (key == "transform.scale.y") return one(t.sy);
    if (key == "transform.rotation" || key == "transform.rotation.z") return one(t.rz);
    if (key == "transform.rotation.x") return one(t.rx);
    if (key == "transform.rotation.y") return one(t.ry);
    if (key == "transform.translation.x") return one(t.tx);
    if (key == "transform.translation.y") return one(t.ty);
    if (key == "transform.translation") {
        out = {2, {t.tx, t.ty}};
        return true;
    }
    return false;
}

// Expects the same key and shape that readKey() gave. It changes the presentation only, never the
// layer.
void writeKey(LayerPresentation& s, const std::string& key, const Numbers& in) {
    Transform3D& t = s.transform;
    double v = in.v[0];
    // Limits are applied here, after mixing and adding, because the sum may leave the range: an
    // additive 0.5 on an opacity of 0.8 gives 1.3, shown as 1.
    if (key == "opacity")
        s.opacity = std::clamp(v, 0.0, 1.0);
    else if (key == "cornerRadius")
        s.cornerRadius = std::max(0.0, v);
    else if (key == "backgroundColor")
        s.background = UIColor(in.v[0], in.v[1], in.v[2], in.v[3]);
    else if (key == "position")
        s.position = {in.v[0], in.v[1]};
    else if (key == "position.x")
        s.position.x = v;
    else if (key == "position.y")
        s.position.y = v;
    else if (key == "bounds")
        s.bounds = Rect(in.v[0], in.v[1], in.v[2], in.v[3]);
    else if (key == "bounds.size")
        s.bounds.size = {in.v[0], in.v[1]};
    else if (key == "bounds.size.width")
        s.bounds.size.width = v;
    else if (key == "bounds.size.height")
        s.bounds.size.height = v;
    else if (key == "transform")
        t = toTransform(in);
    else if (key == "transform.scale")
        t.sx = t.sy = v;
    else if (key == "transform.scale.x")
        t.sx = v;
    else if (key == "transform.scale.y")
        t.sy = v;
    else if (key == "transform.rotation" || key == "transform.rotation.z")
        t.rz = v;
    else if (key == "transform.rotation.x")
        t.rx = v;
    else if (key == "transform.rotation.y")
        t.ry = v;
    else if (key == "transform.translation.x")
        t.tx = v;
    else if (key == "transform.translation.y")
        t.ty = v;
    else if (key == "transform.translation")
        t.tx = in.v[0], t.ty = in.v[1];
}

// A value given to an animation, read for the key path's shape (`like`).
std::optional<Numbers> numbersOf(const Value& value, const Numbers& like, const std::string& key) {
    // No value is not an error: the caller falls back on what the presentation holds or on the
    // other end values.
    if (value.isNil()) return std::nullopt;
    if (key == "backgroundColor") {
        // A colour: "#rrggbb", [red, green, blue(, alpha)] or {red, green, blue(, alpha)}, each
        // component 0 to 1.
        Numbers out{4, {0, 0, 0, 1}};
        if (value.isString()) {
            auto c = UIColor::parseHex(value.stringValue());
            if (!c) return std::nullopt;
            out = {4, {c->red(), c->green(), c->blue(), c->alpha()}};
        } else if (value.isArray() && value.size() >= 3) {
            // With three components the alpha keeps its preset 1. The dictionary form likewise
            // leaves a missing component at its preset.
            for (int i = 0; i < 4 && i < int(value.size()); ++i) out.v[i] = value[i].doubleValue();
        } else if (value.isDictionary()) {
            static const char* const colourKeys[] = {"red", "green", "blue", "alpha"};
            for (int i = 0; i < 4; ++i)
                if (value.contains(colourKeys[i])) out.v[i] = value[colourKeys[i]].doubleValue();
        } else {
            return std::nullopt;
        }
        for (double& c : out.v) c = std::clamp(c, 0.0, 1.0);
        return out;
    }
    if (like.n == 8) {
        auto t = Transform3D::fromValue(value);
        if (!t) return std::nullopt;
        return fromTransform(*t);
    }
    Numbers out;
    out.n = like.n;
    // One number fills every component, so 50 for "position" means (50, 50).
    if (value.isNumber()) {
        for (int i = 0; i < like.n; ++i) out.v[i] = value.doubleValue();
        return out;
    }
    if (value.isArray()) {
        // Too few numbers make the whole value unusable, while extra ones are ignored.
        if (int(value.size()) < like.n) return std::nullopt;
        for (int i = 0; i < like.n; ++i) out.v[i] = value[i].doubleValue();
        return out;
    }
    if (value.isDictionary()) {
        static const char* const pointKeys[] = {"x", "y"};
        static const char* const sizeKeys[] = {"width", "height"};
        static const char* const rectKeys[] = {"x", "y", "width", "height"};
        // Four numbers are a rectangle here, as colours have returned above. For two, the path
        // decides: "bounds.size" reads width and height, "position" reads x and y.
        const char* const* keys = like.n == 4                             ? rectKeys
                                  : key.find("size") != std::string::npos ? sizeKeys
                                                                          : pointKeys;
        for (int i = 0; i < like.n && i < 4; ++i) out.v[i] = value[keys[i]].doubleValue();
        return out;
    }
    return std::nullopt;
}

// Both sides must have the same shape. Transforms are left to Transform3D::mix; other values move
// in a straight line, so 10 to 20 at 0.25 gives 12.5.
Numbers mixNumbers(const Numbers& a, const Numbers& b, double t) {
    if (a.n == 8) return fromTransform(Transform3D::mix(toTransform(a), toTransform(b), t));
    Numbers r = a;
    for (int i = 0; i < a.n; ++i) r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    return r;
}

Numbers addNumbers(const Numbers& base, const Numbers& delta, bool transform) {
    Numbers r = base;
    for (int i = 0; i < base.n; ++i) {
        // A transform's scales multiply.
        bool scale = transform && (i == 2 || i == 3);
        r.v[i] = scale ? base.v[i] * delta.v[i] : base.v[i] + delta.v[i];
    }
    return r;
}

// The animation's linear progress (0 to 1) at `local` seconds after it began, or nullopt when
// it shows nothing then (before its start or after its end without a fill).
std::optional<double> progressAt(const CAAnimation& a, double local) {
    const std::string& fill = a.fillMode();
    bool fillBackwards = fill == kCAFillModeBackwards || fill == kCAFillModeBoth;
    // Being kept after completion counts as a forward fill whatever the fill mode says.
    bool fillForwards =
        fill == kCAFillModeForwards || fill == kCAFillModeBoth || !a.isRemovedOnCompletion();
    if (local < 0) {
        if (!fillBackwards) return std::nullopt;
        local = 0;
    }
    double duration = a.duration();
    // Written as a negation so that NaN is caught too, since the code below divides by the
    // duration. With no length there is just an end state: 1, or 0 when it reverses back to its
    // start.
    if (!(duration > 0))
        return fillForwards ? std::optional<double>(a.autoreverses() ? 0 : 1) : std::nullopt;
    double active = a.activeDuration();
    double period = a.autoreverses() ? 2 * duration : duration;
    if (active >= 0 && local >= active) {
        if (!fillForwards) return std::nullopt;
        local = active;
        // The end need not fall on a whole cycle: duration 1 repeated 2.5 times ends at 0.5. For
        // whole cycles the fraction is 0, which would read as the start of another cycle, so they
        // return their end directly.
        double cycles = active / period;
        double frac = cycles - std::floor(cycles);
        if (frac == 0) return a.autoreverses() ? 0.0 : 1.0;
        double within = frac * period;
        return within <= duration ? within / duration : 2 - within / duration;
    }
    // Past the duration the way back is running. With duration 2 and autoreverse the period is 4:
    // at 5 seconds `within` is 1, giving 0.5; at 3 seconds it is 3, giving 2 - 1.5 = 0.5.
    double within = std::fmod(local, period);
    return within <= duration ? within / duration : 2 - within / duration;
}

void applyProperty(const CAPropertyAnimation& a, double p, LayerPresentation& s) {
    Numbers base;
    // The base is what the presentation holds now, including the work of animations applied
    // earlier, so animations of one key path build on each other in order.
    if (!readKey(s, a.keyPath(), base)) return;
    bool transform = base.n == 8;
    Numbers value = base;
    if (auto* basic = dynamic_cast<const CABasicAnimation*>(&a)) {
        auto from = numbersOf(basic->fromValue, base, a.keyPath());
        auto to = numbersOf(basic->toValue, base, a.keyPath());
        auto by = numbersOf(basic->byValue, base, a.keyPath());
        Numbers start = from ? *from : base;
        // The start is counted back from the end: for a scalar, to 10 and by 4 start at 6.
        if (!from && to && by) {
            for (int i = 0; i < base.n; ++i) start.v[i] = to->v[i] - by->v[i];
        }
        // With only a start value, the animation runs from it to the value currently shown.
        Numbers end = to ? *to : by ? addNumbers(start, *by, transform) : base;
        value = mixNumbers(start, end, p);
    } else if (auto* key = dynamic_cast<const CAKeyframeAnimation*>(&a)) {
        std::vector<Numbers> values;
        // Values that cannot be read for this key path are dropped. That changes the count, so key
        // times that matched the full list no longer match and are replaced below.
        for (const auto& v : key->values) {
            if (auto n = numbersOf(v, base, a.keyPath())) values.push_back(*n);
        }
        if (values.empty()) return;
        std::size_t count = values.size();
        std::vector<double> times = key->keyTimes;
        // Key times are used only when there is one per value; otherwise the values are spread
        // evenly, three of them at 0, 0.5 and 1.
        if (times.size() != count) {
            times.clear();
            for (std::size_t i = 0; i < count; ++i)
                times.push_back(count > 1 ? double(i) / double(count - 1) : 0);
        }
        if (count == 1 || p <= times.front()) {
            value = values.front();
        } else if (p >= times.back()) {
            value = values.back();
        } else {
            // Finds the first key time not below p. For times 0, 0.5 and 1 with p 0.75, i is 2 and
            // t is 0.25 / 0.5 = 0.5, halfway between the second and third values.
            std::size_t i = 1;
            while (i + 1 < count && times[i] < p) ++i;
            double span = times[i] - times[i - 1];
            double t = span > 0 ? (p - times[i - 1]) / span : 1;
            // Discrete mode holds the earlier value without mixing, so the last value appears only
            // once p reaches the last key time.
            value = key->calculationMode == "discrete" ? values[i - 1]
                                                       : mixNumbers(values[i - 1], values[i], t);
        }
    } else {
        return;
    }
    // The result is then an offset: halfway from 0 to 10 on a base of 100 shows 105.
    if (a.isAdditive()) value = addNumbers(base, value, transform);
    writeKey(s, a.keyPath(), value);
}

void applyAnimation(const CAAnimation& a, double local, LayerPresentation& s) {
    auto linear = progressAt(a, local);
    if (!linear) return;
    // Eased progress shapes the values, while the tests for the end and a group's time use the
    // linear one.
    double p = detail::ease(a.timingFunction(), *linear);
    if (*linear < 1) s.animating = true;
    if (auto* group = dynamic_cast<const CAAnimationGroup*>(&a)) {
        // The children run on the group's time: its time in the current cycle.
        double groupTime = *linear * a.duration();
        // A child's begin time counts from the group's start. In a group of 2 seconds at progress
        // 0.25 the time is 0.5, so a child beginning at 0.2 is 0.3 seconds in.
        for (const auto& child : group->animations) {
            if (child) applyAnimation(*child, groupTime - child->beginTime(), s);
        }
    } else if (auto* property = dynamic_cast<const CAPropertyAnimation*>(&a)) {
        if (property->keyPath() == "contents") {
            // The layer's picture cross-fades from the one it had when the animation was
            // added to the one it has now.
            if (*linear >= 1) return;
            s.transition = detail::ContentTransition::Fade;
            s.transitionProgress = p;
            return;
        }
        applyProperty(*property, p, s);
    } else if (auto* transition = dynamic_cast<const CATransition*>(&a)) {
        // At full progress no transition is set, so the new content is drawn alone even if the
        // animation is kept.
        if (*linear >= 1) return;
        s.transitionProgress = p;
        const std::string& type = transition->type;
        const std::string& from = transition->subtype;
        // Move-in shares the push path; the difference is that the old content stays in place.
        if (type == kCATransitionPush || type == kCATransitionMoveIn) {
            s.transition = detail::ContentTransition::Push;
            s.oldContentStays = type == kCATransitionMoveIn;
            // A unit step toward the side the new content comes from. An unset or unknown subtype
            // means the right.
            s.pushFrom = from == kCATransitionFromLeft     ? Point{-1, 0}
                         : from == kCATransitionFromTop    ? Point{0, -1}
                         : from == kCATransitionFromBottom ? Point{0, 1}
                                                           : Point{1, 0};
        } else {
            // Any other type, reveal included, is shown as a fade.
            s.transition = detail::ContentTransition::Fade;
        }
    }
}

}  // namespace

void CALayer::presentInto(detail::LayerPresentation& shown) const {
    if (animations_.empty()) return;
    const double now = detail::presentationTime();
    for (const auto& r : animations_) {
        // One added in this turn shows its start (or, with a begin time, what comes before).
        const double begin = r->animation->beginTime();
        // Negative while a delay is running, so nothing shows then without a backwards fill.
        // Before the commit the begin time stands in for the unknown start: 0.3 seconds ahead
        // gives -0.3, and none gives 0.
        const double local = r->begun ? now - r->start : begin > 0 ? std::min(0.0, now - begin) : 0;
        applyAnimation(*r->animation, local, shown);
        // The first picture found is kept. When several transitions overlap, the later one sets
        // the kind and progress, but the old content stays that of the earlier one.
        if ((shown.transition == detail::ContentTransition::Fade ||
             shown.transition == detail::ContentTransition::Push) &&
            !shown.oldContent)
            shown.oldContent = r->oldContent;
    }
}

}  // namespace platform::ui
