#pragma once
// Geometry of the drawing and view layers: points, sizes, rectangles, edge insets and affine
// transforms in points (floating point), with the rectangle helpers views and cells lean on.
//
// Coordinates follow the screen: the origin is the top-left corner and y grows downwards.
// Rectangles may have negative sizes; every helper works on the standardized rectangle (the
// same rectangle with non-negative width and height), as the view layer expects. The null
// rectangle (the result of intersecting rectangles that do not meet) is a rectangle with
// infinite origin; test for it with isNull().

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::graphics {

// Stands for "no limit" in a constrained size (text measurement, sizeThatFits).
inline constexpr double kUnlimited = std::numeric_limits<double>::max();

// Point, Size and EdgeInsets have constructors (not only aggregate initialisation) so that
// Point(x, y) builds with every compiler the project supports, not only those that allow
// parenthesised aggregate initialisation.
struct Point {
    double x = 0;
    double y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r)
        : top(t), left(l), bottom(b), right(r) {}
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    static Rect null() {
        double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

    // The same rectangle with non-negative width and height.
    Rect standardized() const {
        Rect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double midX() const { return origin.x + size.width / 2; }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Null, or zero width or height.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // Points on the right and bottom edges are outside, as the view layer hit-tests.
    bool contains(Point p) const {
        if (isNull()) return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    bool contains(const Rect& other) const {
        if (isNull() || other.isNull()) return false;
        return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
               other.maxY() <= maxY();
    }

    Rect intersection(const Rect& other) const {
        if (isNull() || other.isNull()) return null();
        double x0 = std::max(minX(), other.minX());
        double y0 = std::max(minY(), other.minY());
        double x1 = std::min(maxX(), other.maxX());
        double y1 = std::min(maxY(), other.maxY());
        if (x1 < x0 || y1 < y0) return null();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // Rectangles that only touch at an edge do not intersect.
    bool intersects(const Rect& other) const {
        Rect r = intersection(other);
        return !r.isNull() && r.size.width > 0 && r.size.height > 0;
    }
    // The null rectangle is the identity of union.
    Rect unionWith(const Rect& other) const {
        if (isNull()) return other.standardized();
        if (other.isNull()) return standardized();
        double x0 = std::min(minX(), other.minX());
        double y0 = std::min(minY(), other.minY());
        double x1 = std::max(maxX(), other.maxX());
        double y1 = std::max(maxY(), other.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // Shrinks by dx on the left and right and dy on the top and bottom (negative values grow).
    // A rectangle that would get a negative size becomes null.
    Rect insetBy(double dx, double dy) const {
        if (isNull()) return null();
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        r.size.width -= 2 * dx;
        r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }
    Rect insetBy(const EdgeInsets& in) const {
        if (isNull()) return null();
        Rect r = standardized();
        r.origin.x += in.left;
        r.origin.y += in.top;
        r.size.width -= in.left + in.right;
        r.size.height -= in.top + in.bottom;
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }
    Rect offsetBy(double dx, double dy) const {
        if (isNull()) return null();
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        return r;
    }
    // Smallest rectangle with whole-number edges that holds this one.
    Rect integral() const {
        if (isNull()) return null();
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        double x1 = std::ceil(maxX()), y1 = std::ceil(maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    friend bool operator==(const Rect& a, const Rect& b) {
        if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
        Rect sa = a.standardized(), sb = b.standardized();
        return sa.origin == sb.origin && sa.size == sb.size;
    }
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (the row-vector convention of the drawing layer).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn clockwise on screen (y grows downwards).
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform{}; }

    // First this transform, then `then`.
    AffineTransform concat(const AffineTransform& then) const {
        const AffineTransform& t = then;
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // The transform that applies a translation, scale or rotation before this one.
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }

    // A singular transform has no inverse and is returned unchanged, as the drawing layer does.
    AffineTransform inverted() const {
        double det = a * d - b * c;
        if (det == 0) return *this;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const {
        if (r.isNull()) return Rect::null();
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// The free-function spellings the view code is written with.
inline bool rectIsEmpty(const Rect& r) { return r.isEmpty(); }
inline bool rectIsNull(const Rect& r) { return r.isNull(); }
inline bool rectContainsPoint(const Rect& r, Point p) { return r.contains(p); }
inline bool rectContainsRect(const Rect& r, const Rect& inner) { return r.contains(inner); }
inline bool rectIntersectsRect(const Rect& a, const Rect& b) { return a.intersects(b); }
inline Rect rectIntersection(const Rect& a, const Rect& b) { return a.intersection(b); }
inline Rect rectUnion(const Rect& a, const Rect& b) { return a.unionWith(b); }
inline Rect rectInset(const Rect& r, double dx, double dy) { return r.insetBy(dx, dy); }
inline Rect rectOffset(const Rect& r, double dx, double dy) { return r.offsetBy(dx, dy); }
inline Rect rectIntegral(const Rect& r) { return r.integral(); }
inline Rect edgeInsetsInsetRect(const Rect& r, const EdgeInsets& in) { return r.insetBy(in); }

}  // namespace platform::graphics
