// The compositor's arithmetic: transforms by parts, timing functions, screen slides and the
// frame requests of drawing that changes with time.

#include "platform/uikit/detail/Presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

namespace platform::ui::detail {

Transform3D Transform3D::fromAffine(const AffineTransform& t) {
    Transform3D r;
    r.tx = t.tx;
    r.ty = t.ty;
    r.sx = std::hypot(t.a, t.b);
    r.rz = r.sx > 0 ? std::atan2(t.b, t.a) : 0;
    r.sy = r.sx > 0 ? (t.a * t.d - t.b * t.c) / r.sx : std::hypot(t.c, t.d);
    return r;
}

std::optional<Transform3D> Transform3D::fromValue(const Value& v) {
    if (v.isNumber()) {
        Transform3D t;
        t.sx = t.sy = v.doubleValue();
        return t;
    }
    if (!v.isDictionary()) return std::nullopt;
    Transform3D t;
    auto num = [&](const char* key, double& out) {
        if (v.contains(key) && v[key].isNumber()) out = v[key].doubleValue();
    };
    double scale = 1;
    num("scale", scale);
    t.sx = t.sy = scale;
    num("scaleX", t.sx);
    num("scaleY", t.sy);
    num("rotateX", t.rx);
    num("rotateY", t.ry);
    num("rotateZ", t.rz);
    num("rotate", t.rz);
    num("translateX", t.tx);
    num("translateY", t.ty);
    num("m34", t.m34);
    return t;
}

Transform3D Transform3D::mix(const Transform3D& a, const Transform3D& b, double t) {
    auto m = [t](double x, double y) { return x + (y - x) * t; };
    Transform3D r;
    r.tx = m(a.tx, b.tx);
    r.ty = m(a.ty, b.ty);
    r.sx = m(a.sx, b.sx);
    r.sy = m(a.sy, b.sy);
    r.rz = m(a.rz, b.rz);
    r.rx = m(a.rx, b.rx);
    r.ry = m(a.ry, b.ry);
    // A transform without perspective takes the other's: the eye distance does not travel.
    r.m34 = a.m34 == 0 ? b.m34 : b.m34 == 0 ? a.m34 : m(a.m34, b.m34);
    return r;
}

AffineTransform Transform3D::flat() const {
    double x = sx, y = sy;
    // Without perspective a turn about x or y only foreshortens.
    if (m34 == 0) {
        x *= std::cos(ry);
        y *= std::cos(rx);
    }
    return AffineTransform::scale(x, y)
        .concat(AffineTransform::rotation(rz))
        .concat(AffineTransform::translation(tx, ty));
}

Point Transform3D::project(Point p) const {
    if (isFlat()) return p;
    // Turn about x (positive: the lower edge comes towards the eye), then about y (positive:
    // the right edge goes away), then divide by the depth.
    double y = p.y * std::cos(rx);
    double z = p.y * std::sin(rx);
    double x = p.x * std::cos(ry) + z * std::sin(ry);
    z = -p.x * std::sin(ry) + z * std::cos(ry);
    double w = 1 + m34 * z;
    if (w < 0.05) w = 0.05;
    return {x / w, y / w};
}

namespace {

double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    // Solve x(s) = x by bisection (monotonic for the standard curves), then give y(s).
    auto bez = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 30; ++i) {
        s = (lo + hi) / 2;
        if (bez(x1, x2, s) < x) {
            lo = s;
        } else {
            hi = s;
        }
    }
    return bez(y1, y2, s);
}

}  // namespace

double ease(const std::string& name, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (name.empty() || name == "linear") return t;
    if (name == "easeIn") return cubicBezier(0.42, 0, 1, 1, t);
    if (name == "easeOut") return cubicBezier(0, 0, 0.58, 1, t);
    if (name == "easeInEaseOut") return cubicBezier(0.42, 0, 0.58, 1, t);
    if (name == "default") return cubicBezier(0.25, 0.1, 0.25, 1, t);
    return t;
}

double easeCurve(int curve, double t) { return ease(easeCurveName(curve), t); }

const char* easeCurveName(int curve) {
    switch (curve) {
        case 1:
            return "easeIn";
        case 2:
            return "easeOut";
        case 3:
            return "linear";
        default:
            return "easeInEaseOut";
    }
}

LayerPresentation presentationOf(const CALayer& layer) {
    LayerPresentation shown;
    shown.position = layer.position();
    shown.bounds = layer.bounds();
    shown.transform = Transform3D::fromAffine(layer.affineTransform());
    shown.transform.m34 = layer.transformM34();
    shown.opacity = layer.opacity();
    shown.background = layer.backgroundColor();
    shown.cornerRadius = layer.cornerRadius();
    if (const UIView* view = layer.delegateView()) {
        applyViewAnimations(*view, shown);
        applyScreenSlide(*view, shown);
        if (auto* scroll = dynamic_cast<const UIScrollView*>(view)) {
            if (auto offset = scroll->shownDecelerationOffset()) {
                shown.bounds.origin = *offset;
                shown.animating = true;
            }
        }
    }
    layer.presentInto(shown);
    return shown;
}

namespace {

struct Slide {
    const UIView* view;
    Point from, to;
    double start, duration;
    bool begun;  // the turn that added it has ended: `start` is known
    unsigned number;
};

std::vector<Slide>& slides() {
    static auto* list = new std::vector<Slide>();
    return *list;
}
unsigned g_slidesAdded = 0;

}  // namespace

void addScreenSlide(const UIView& view, Point from, Point to, double duration) {
    auto& list = slides();
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Slide& s) { return s.view == &view; }),
        list.end());
    const unsigned number = ++g_slidesAdded;
    list.push_back({&view, from, to, 0, duration, false, number});
    // It begins with the rest of the turn's motion.
    const std::uint64_t askedIn = currentTurn();
    atCommit([number, askedIn, duration](double time) {
        for (auto& s : slides()) {
            if (s.number != number) continue;
            s.start = time;
            s.begun = true;
        }
        if (observesMotion())
            noteMotion({"motion", "screen-slide", askedIn, committingTurn(), time, time, duration,
                        easeCurveName(0)});
    });
}

void clearScreenSlides() { slides().clear(); }

bool inScreenSlide(const UIView& view) {
    const double now = presentationTime();
    for (const UIView* v = &view; v;) {
        for (const auto& s : slides())
            if (s.view == v && (!s.begun || now < s.start + s.duration)) return true;
        auto parent = v->superview();
        v = parent.get();
    }
    return false;
}

bool screenSlidesInFlight() {
    const double now = Clock::now();
    for (const auto& s : slides())
        if (!s.begun || now < s.start + s.duration) return true;
    return false;
}

void applyScreenSlide(const UIView& view, LayerPresentation& shown) {
    for (const auto& s : slides()) {
        if (s.view != &view) continue;
        double t = !s.begun ? 0 : s.duration > 0 ? (presentationTime() - s.start) / s.duration : 1;
        double p = easeCurve(0, t);
        shown.position.x += s.from.x + (s.to.x - s.from.x) * p;
        shown.position.y += s.from.y + (s.to.y - s.from.y) * p;
        shown.animating = true;
    }
}

namespace {
// The popups coming in, each with the time it began to (none yet: its turn has not ended).
struct ComingIn {
    const void* popup;
    std::optional<double> since;
    unsigned number;
};
std::vector<ComingIn>& popups() {
    static auto* list = new std::vector<ComingIn>();
    return *list;
}
unsigned g_popupsShown = 0;
}  // namespace

void notePopupShown(const void* popup) {
    notePopupGone(popup);
    const unsigned number = ++g_popupsShown;
    popups().push_back({popup, std::nullopt, number});
    atCommit([number](double time) {
        for (auto& p : popups())
            if (p.number == number) p.since = time;
    });
}

void notePopupGone(const void* popup) {
    auto& list = popups();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [popup](const ComingIn& p) { return p.popup == popup; }),
               list.end());
}

double popupProgress(const void* popup) {
    for (const auto& p : popups()) {
        if (p.popup != popup) continue;
        if (!p.since) return 0;
        return std::clamp((presentationTime() - *p.since) / kPopupAppearDuration, 0.0, 1.0);
    }
    return 1;
}

bool popupsComingIn() {
    const double now = Clock::now();
    for (const auto& p : popups()) {
        if (!p.since || now - *p.since < kPopupAppearDuration) return true;
    }
    return false;
}

namespace {
double g_layerMotionUntil = -std::numeric_limits<double>::infinity();
}

void noteLayerMotionUntil(double clockTime) {
    g_layerMotionUntil = std::max(g_layerMotionUntil, clockTime);
}

bool layerAnimationsInFlight() { return Clock::now() < g_layerMotionUntil; }

void resetLayerMotion() { g_layerMotionUntil = -std::numeric_limits<double>::infinity(); }

namespace {
double g_nextFrame = std::numeric_limits<double>::infinity();
}

void requestFrameAt(double clockTime) { g_nextFrame = std::min(g_nextFrame, clockTime); }

double takeFrameRequest() {
    double t = g_nextFrame;
    g_nextFrame = std::numeric_limits<double>::infinity();
    return t;
}

}  // namespace platform::ui::detail
