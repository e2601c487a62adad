/*
 * Draws paths, gradients, images and text on a Cairo context, keeping beside Cairo's own state the
 * colours, alpha, shadow and image quality that Cairo does not store. Path calls go straight to
 * Cairo's current path; the fill, stroke, gradient, image and text calls hand a callback to
 * Impl::paint, which may run it a first time into a shadow mask and then runs it on the real
 * context. saveState and restoreState move Cairo's stack and the saved State list in step. Helpers
 * that need a path of their own run inside keepingPath, so the caller's half-built path survives
 * them.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOps.h"
#include "platform/graphics/TextEngine.h"

namespace platform::graphics {

namespace {

// What Cairo's own state does not hold.
struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    // Applied once to a finished drawing in paint, not multiplied into the single colours.
    double alpha = 1.0;
    // The switch for the three fields below; clearShadow resets this flag alone, so their old
    // values stay but are ignored.
    bool shadow = false;
    Size shadowOffset;
    double shadowBlur = 0;
    Color shadowColor;
    InterpolationQuality quality = InterpolationQuality::Default;
};

// A Cairo surface over the image's pixels. Cairo only reads it: images never change.
cairo_surface_t* surfaceFor(const Image& image) {
    // The pixels are not copied, so the image must outlive each use of the surface. The caller
    // owns the returned surface and must destroy it. Rows are packed at 4 bytes a pixel, and for
    // opaque images RGB24 makes Cairo ignore the alpha byte.
    return cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels())),
        image.isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, image.pixelWidth(),
        image.pixelHeight(), image.pixelWidth() * 4);
}

cairo_filter_t filterFor(InterpolationQuality q) {
    switch (q) {
        case InterpolationQuality::None:
            return CAIRO_FILTER_NEAREST;
        case InterpolationQuality::Low:
            return CAIRO_FILTER_BILINEAR;
        // Default, Medium and High all end here.
        default:
            return CAIRO_FILTER_GOOD;
    }
}

// Where a point (u, v) of the unit square, as shown, lies in the stored bitmap, as fractions of
// its width and height: px = pu*u + pv*v + p0, py = qu*u + qv*v + q0.
struct UnitMap {
    double pu, pv, p0, qu, qv, q0;
};

// For Right, px = v and py = 1 - u: the top-left corner as shown, (0, 0), comes from (0, 1), the
// bottom-left of the stored bitmap, and the shown top-right (1, 0) from the stored top-left (0,
// 0).
UnitMap unitMap(ImageOrientation o) {
    switch (o) {
        case ImageOrientation::Up:
            return {1, 0, 0, 0, 1, 0};
        case ImageOrientation::Down:
            return {-1, 0, 1, 0, -1, 1};
        case ImageOrientation::Right:
            return {0, 1, 0, -1, 0, 1};
        case ImageOrientation::Left:
            return {0, -1, 1, 1, 0, 0};
        case ImageOrientation::UpMirrored:
            return {-1, 0, 1, 0, 1, 0};
        case ImageOrientation::DownMirrored:
            return {1, 0, 0, 0, -1, 1};
        case ImageOrientation::LeftMirrored:
            return {0, 1, 0, 1, 0, 0};
        case ImageOrientation::RightMirrored:
            return {0, -1, 1, -1, 0, 1};
    }
    // Reached for a value outside the enum, which is treated as Up.
    return {1, 0, 0, 0, 1, 0};
}

// Three box blurs of radius r approach a Gaussian of variance r(r+1).
void boxBlurA8(unsigned char* data, int width, int height, int stride, int r) {
    // Holds a copy of the row or column being blurred, since results overwrite the pixels in place
    // while the window still needs the old values. The longer side's length lets one buffer serve
    // both directions.
    std::vector<unsigned char> line(static_cast<std::size_t>(std::max(width, height)));
    auto blurLine = [&](unsigned char* first, int count, int step) {
        for (int i = 0; i < count; ++i) line[i] = first[std::size_t(i) * step];
        int window = 2 * r + 1;
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < count) ? line[i] : 0;
        for (int i = 0; i < count; ++i) {
            // Adding half the window rounds to the nearest value; plain division would round down
            // and darken the mask a little on each pass.
            first[std::size_t(i) * step] = static_cast<unsigned char>((sum + window / 2) / window);
            int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[out];
            if (in < count) sum += line[in];
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) blurLine(data + std::size_t(y) * stride, width, 1);
        // For a column the step between samples is the stride, which may be larger than the width
        // because Cairo pads its rows.
        for (int x = 0; x < width; ++x) blurLine(data + x, height, stride);
    }
}

}  // namespace

// Holds the Cairo context with the state kept beside it, and does the painting shared by the
// public methods.
struct GraphicsContext::Impl {
    cairo_t* cr = nullptr;
    // Device pixels per point, used to turn shadow offset and blur into pixels.
    double baseScale = 1.0;
    // The matrix found on the context at construction; transform() reports the current matrix
    // relative to it.
    cairo_matrix_t base;
    State state;
    // One entry for each cairo_save made by saveState. The two stacks must stay equally deep, or a
    // restore would pair one level's colours with another level's clip and matrix.
    std::vector<State> saved;

    // Takes the target as a parameter because the same drawing goes to the shadow mask and to the
    // real context.
    void setSource(cairo_t* t, const Color& color) {
        if (const auto& image = color.patternImage()) {
            cairo_surface_t* s = surfaceFor(*image);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_matrix_t m;
            // A pattern matrix maps user space to pattern pixels, the reverse of a drawing
            // transform. At image scale 2, the point 10 reads pixel 20, so a tile 40 pixels wide
            // repeats every 20 points.
            cairo_matrix_init_scale(&m, image->scale(), image->scale());
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(t, p);
            // The context now holds its own reference to the pattern, and the pattern one to the
            // surface, so these calls drop just the local references.
            cairo_pattern_destroy(p);
            cairo_surface_destroy(s);
        } else {
            cairo_set_source_rgba(t, color.red(), color.green(), color.blue(), color.alpha());
        }
    }

    // Runs `draw`, which sets its source and paints on the cairo_t it is given, once into a
    // shadow mask when a shadow is set and once for real, honouring the alpha.
    void paint(const std::function<void(cairo_t*)>& draw, bool usesPath) {
        // The shadow goes first so that the drawing lies on top of it.
        if (state.shadow && state.shadowColor.alpha() > 0) drawShadow(draw, usesPath);
        if (state.alpha < 1.0) {
            // Drawing into a group and fading the result treats it as one picture. Fading the
            // parts one by one would let overlapping parts show through each other.
            cairo_push_group(cr);
            draw(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, state.alpha);
        } else {
            draw(cr);
        }
        // Never leave a source that points into an image's pixels.
        cairo_set_source_rgb(cr, 0, 0, 0);
    }

    void drawShadow(const std::function<void(cairo_t*)>& draw, bool usesPath) {
        cairo_surface_t* target = cairo_get_group_target(cr);
        // The blur works on pixels in memory, so other kinds of surface, such as PDF, get no
        // shadow.
        if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
        int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
        // Coverage alone is kept here: the drawing's colours do not matter, just how opaque it is
        // at each pixel. A new image surface starts fully transparent.
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return;
        }
        double dx = 0, dy = 0;
        cairo_surface_get_device_offset(target, &dx, &dy);
        cairo_surface_set_device_offset(mask, dx, dy);
        cairo_t* m = cairo_create(mask);
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        // This must come before the path is appended: cairo_copy_path gives user space
        // coordinates, which are read back through the mask context's matrix. Line width and
        // dashes are in user space too.
        cairo_set_matrix(m, &ctm);
        cairo_set_line_width(m, cairo_get_line_width(cr));
        cairo_set_line_cap(m, cairo_get_line_cap(cr));
        cairo_set_line_join(m, cairo_get_line_join(cr));
        cairo_set_miter_limit(m, cairo_get_miter_limit(cr));
        cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
        int dashes = cairo_get_dash_count(cr);
        if (dashes > 0) {
            std::vector<double> lengths(static_cast<std::size_t>(dashes));
            double phase = 0;
            cairo_get_dash(cr, lengths.data(), &phase);
            cairo_set_dash(m, lengths.data(), dashes, phase);
        }
        // Gradients, images and text need no path from the caller, so a path under construction
        // must not reach the mask.
        if (usesPath) {
            cairo_path_t* path = cairo_copy_path(cr);
            cairo_append_path(m, path);
            cairo_path_destroy(path);
        }
        draw(m);
        cairo_destroy(m);
        // Flush before touching the pixels directly, and mark the surface dirty afterwards, so
        // that Cairo neither holds back drawing nor uses stale contents.
        cairo_surface_flush(mask);
        double sigma = state.shadowBlur * baseScale / 2.0;
        // Solves r(r+1) = sigma squared for r, to match the variance of the three box passes. A
        // blur of 4 points at base scale 2 gives sigma 4, then sqrt(16.25) - 0.5 = 3.53, so r = 4.
        // Below a sigma of about 0.87 the radius is 0 and the mask stays sharp.
        int radius = static_cast<int>(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));
        if (radius > 0) {
            boxBlurA8(cairo_image_surface_get_data(mask), w, h,
                      cairo_image_surface_get_stride(mask), radius);
            cairo_surface_mark_dirty(mask);
        }
        cairo_save(cr);
        // With the matrix reset, the offset is in device pixels and later scales or rotations do
        // not move or turn the shadow. The clip still applies.
        cairo_identity_matrix(cr);
        const Color& c = state.shadowColor;
        // The shadow is painted outside paint's alpha group, so the alpha has to be multiplied in
        // here.
        cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha() * state.alpha);
        // The mask carries the target's device offset, so it lines up in device space.
        cairo_mask_surface(cr, mask, state.shadowOffset.width * baseScale + dx,
                           state.shadowOffset.height * baseScale + dy);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }

    // Runs fn with an empty path, then puts the caller's path back: rectangle helpers leave
    // the current path alone, as the platform's do.
    void keepingPath(const std::function<void()>& fn) {
        // The copy is in user space and is put back through the matrix in force then, so fn must
        // leave the transform as it found it.
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_new_path(cr);
        fn();
        cairo_new_path(cr);
        // Appending a path whose copy failed would put the whole context into an error state,
        // after which Cairo draws nothing more.
        if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
        cairo_path_destroy(path);
    }

    // Replaces the current path of t, so callers wrap it in keepingPath. The width and height of r
    // must not be zero, as both are divisors below.
    void drawPlainImage(cairo_t* t, const Image& image, const Rect& r) {
        cairo_surface_t* s = surfaceFor(image);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_filter(p, filterFor(state.quality));
        // Without padding, filtering at the border would mix in transparent pixels and leave soft,
        // see-through edges.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        UnitMap u = unitMap(image.orientation());
        double W = image.pixelWidth(), H = image.pixelHeight();
        double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
        cairo_matrix_t m;
        // Maps user space to stored pixels by putting u = (X - x) / w and v = (Y - y) / h into the
        // unit map. An Up image 200 pixels wide drawn at x = 10, w = 100 gets factor 2 and offset
        // -20, so X = 10 reads pixel 0 and X = 110 pixel 200.
        cairo_matrix_init(&m, W * u.pu / w, H * u.qu / w, W * u.pv / h, H * u.qv / h,
                          W * (u.p0 - u.pu * x / w - u.pv * y / h),
                          H * (u.q0 - u.qu * x / w - u.qv * y / h));
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(t, p);
        cairo_new_path(t);
        cairo_rectangle(t, x, y, w, h);
        cairo_fill(t);
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
    }

    // Cuts the image at its cap insets into a grid of three by three: corners keep their size,
    // edges stretch along one axis and the middle along both. Orientation is not looked at, so the
    // image must already be upright.
    void drawStretchable(cairo_t* t, const Image& image, const Rect& r) {
        const EdgeInsets& caps = image.capInsets();
        double s = image.scale();
        double W = image.pixelWidth(), H = image.pixelHeight();
        auto clampTo = [](double v, double hi) { return std::clamp(v, 0.0, hi); };
        // Cuts in the source are in pixels, hence the factor s, while those in the destination
        // below are in points.
        double sxs[4] = {0, clampTo(caps.left * s, W), clampTo(W - caps.right * s, W), W};
        double sys[4] = {0, clampTo(caps.top * s, H), clampTo(H - caps.bottom * s, H), H};
        double dl = caps.left, dr = caps.right, dt = caps.top, db = caps.bottom;
        // Caps too big for the rectangle shrink in proportion: caps of 10 and 30 in a width of 20
        // get k = 0.5 and become 5 and 15, leaving no middle.
        if (dl + dr > r.size.width) {
            double k = r.size.width / (dl + dr);
            dl *= k;
            dr *= k;
        }
        if (dt + db > r.size.height) {
            double k = r.size.height / (dt + db);
            dt *= k;
            db *= k;
        }
        double dxs[4] = {r.minX(), r.minX() + dl, r.maxX() - dr, r.maxX()};
        double dys[4] = {r.minY(), r.minY() + dt, r.maxY() - db, r.maxY()};
        // The nine pieces meet on whole device pixels: pieces whose edges cut through a pixel
        // would each cover it partly, and the two partial covers let the background show
        // through as a seam. (A turned or slanted drawing keeps its edges as they are.)
        cairo_matrix_t ctm;
        cairo_get_matrix(t, &ctm);
        if (ctm.xy == 0 && ctm.yx == 0) {
            // User space to the pixels of the surface drawn on: the matrix, then the
            // surface's own device scale and offset.
            cairo_surface_t* target = cairo_get_group_target(t);
            double sx = 1, sy = 1, ox = 0, oy = 0;
            cairo_surface_get_device_scale(target, &sx, &sy);
            cairo_surface_get_device_offset(target, &ox, &oy);
            double ax = ctm.xx * sx, bx = ctm.x0 * sx + ox;
            double ay = ctm.yy * sy, by = ctm.y0 * sy + oy;
            // A zero factor cannot be divided by, so the edges then stay unrounded.
            if (ax != 0 && ay != 0) {
                // Rounds in device pixels and maps back: with ax = 2 and bx = 0, an edge at 10.3
                // goes to 20.6, then 21, then back to 10.5. Neighbouring pieces share these array
                // entries, so they still meet exactly.
                for (double& x : dxs) x = (std::round(ax * x + bx) - bx) / ax;
                for (double& y : dys) y = (std::round(ay * y + by) - by) / ay;
            }
        }
        cairo_surface_t* surface = surfaceFor(image);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                double sx0 = sxs[i], sx1 = sxs[i + 1], sy0 = sys[j], sy1 = sys[j + 1];
                // Caps that meet leave no middle: stretch the one pixel where they meet.
                if (sx1 <= sx0 && i == 1) {
                    // With W = 20 and caps of 10 and 10 pixels, both cuts lie at 10 and the middle
                    // uses pixel 10 to 11. The min keeps that pixel inside the image when the left
                    // cap takes the full width.
                    sx0 = std::min(sx0, W - 1);
                    sx1 = sx0 + 1;
                }
                if (sy1 <= sy0 && j == 1) {
                    sy0 = std::min(sy0, H - 1);
                    sy1 = sy0 + 1;
                }
                double dw = dxs[i + 1] - dxs[i], dh = dys[j + 1] - dys[j];
                // Skips pieces without area, such as the side of a zero cap or a piece that
                // rounding has closed, and so keeps the divisions below from dividing by zero.
                if (sx1 <= sx0 || sy1 <= sy0 || dw <= 0 || dh <= 0) continue;
                // A surface of its own makes padding repeat the piece's own border pixels, so
                // filtering does not blend in colours from the neighbouring piece.
                cairo_surface_t* sub =
                    cairo_surface_create_for_rectangle(surface, sx0, sy0, sx1 - sx0, sy1 - sy0);
                cairo_pattern_t* p = cairo_pattern_create_for_surface(sub);
                cairo_pattern_set_filter(p, filterFor(state.quality));
                cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
                cairo_matrix_t m;
                double kx = (sx1 - sx0) / dw, ky = (sy1 - sy0) / dh;
                // The piece's surface has its origin at its own corner, so dxs[i], dys[j] must map
                // to (0, 0).
                cairo_matrix_init(&m, kx, 0, 0, ky, -dxs[i] * kx, -dys[j] * ky);
                cairo_pattern_set_matrix(p, &m);
                cairo_set_source(t, p);
                cairo_new_path(t);
                cairo_rectangle(t, dxs[i], dys[j], dw, dh);
                cairo_fill(t);
                cairo_pattern_destroy(p);
                cairo_surface_destroy(sub);
            }
        }
        cairo_surface_destroy(surface);
    }
};

namespace {
// Plain pointers that own nothing: a context must stay alive until it is popped.
thread_local std::vector<GraphicsContext*> currentStack;
}

// Takes the current matrix as the base, so the caller must set its scale beforehand. A baseScale
// that is zero, negative or NaN becomes 1. The line width is set because Cairo's own default is 2.
GraphicsContext::GraphicsContext(cairo_t* cr, double baseScale) : impl_(std::make_unique<Impl>()) {
    impl_->cr = cairo_reference(cr);
    impl_->baseScale = baseScale > 0 ? baseScale : 1.0;
    cairo_get_matrix(cr, &impl_->base);
    cairo_set_line_width(cr, 1.0);
}

GraphicsContext::~GraphicsContext() { cairo_destroy(impl_->cr); }

cairo_t* GraphicsContext::cairoContext() const { return impl_->cr; }

void GraphicsContext::saveState() {
    cairo_save(impl_->cr);
    impl_->saved.push_back(impl_->state);
}

void GraphicsContext::restoreState() {
    // An unmatched cairo_restore would also put the Cairo context into an error state.
    if (impl_->saved.empty()) return;  // unbalanced restore: ignored, as the platform does
    cairo_restore(impl_->cr);
    impl_->state = impl_->saved.back();
    impl_->saved.pop_back();
}

void GraphicsContext::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }
void GraphicsContext::scale(double sx, double sy) {
    // A zero factor makes the matrix singular, which Cairo answers with a lasting error, so the
    // call is dropped.
    if (sx != 0 && sy != 0) cairo_scale(impl_->cr, sx, sy);
}
void GraphicsContext::rotate(double radians) { cairo_rotate(impl_->cr, radians); }

void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // singular: ignored
    // The test above overwrote m with its inverse, so it has to be filled again.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(impl_->cr, &m);
}

AffineTransform GraphicsContext::transform() const {
    cairo_matrix_t ctm, inverseBase = impl_->base, result;
    cairo_get_matrix(impl_->cr, &ctm);
    cairo_matrix_invert(&inverseBase);
    // Cairo applies the first matrix first: user space to device, then device back to base. With a
    // base scale of 2 and a translate by 10, the device offset 20 comes back as 10 and the scale
    // as 1.
    cairo_matrix_multiply(&result, &ctm, &inverseBase);
    return {result.xx, result.yx, result.xy, result.yy, result.x0, result.y0};
}

void GraphicsContext::setFillColor(const Color& color) { impl_->state.fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { impl_->state.stroke = color; }
void GraphicsContext::setLineWidth(double width) {
    // A negative, infinite or NaN width leaves the earlier width in force.
    if (std::isfinite(width) && width >= 0) cairo_set_line_width(impl_->cr, width);
}

void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(impl_->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                  : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(impl_->cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                   : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
    bool usable = !lengths.empty();
    double total = 0;
    for (double l : lengths) {
        // Written as a negation so that NaN fails too. One bad length turns the whole pattern into
        // a solid line.
        if (!(l >= 0) || !std::isfinite(l)) usable = false;
        total += l;
    }
    // Cairo rejects a pattern of zeros with a lasting error, so that case is drawn solid as well.
    if (!usable || total <= 0) {
        cairo_set_dash(impl_->cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(impl_->cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void GraphicsContext::setAlpha(double alpha) {
    // Infinite or NaN values count as fully opaque.
    impl_->state.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
    impl_->state.shadow = true;
    impl_->state.shadowOffset = offset;
    // A negative, infinite or NaN blur gives a sharp shadow.
    impl_->state.shadowBlur = std::isfinite(blur) && blur > 0 ? blur : 0;
    impl_->state.shadowColor = color;
}

void GraphicsContext::clearShadow() { impl_->state.shadow = false; }

void GraphicsContext::setInterpolationQuality(InterpolationQuality quality) {
    impl_->state.quality = quality;
}

void GraphicsContext::beginPath() { cairo_new_path(impl_->cr); }
void GraphicsContext::moveTo(double x, double y) { cairo_move_to(impl_->cr, x, y); }

void GraphicsContext::addLineTo(double x, double y) {
    // A line with no current point starts there, as the platform allows.
    if (!cairo_has_current_point(impl_->cr)) cairo_move_to(impl_->cr, x, y);
    cairo_line_to(impl_->cr, x, y);
}

void GraphicsContext::addCurveTo(double cx1, double cy1, double cx2, double cy2, double x,
                                 double y) {
    // With no current point the curve starts at its first control point.
    if (!cairo_has_current_point(impl_->cr)) cairo_move_to(impl_->cr, cx1, cy1);
    cairo_curve_to(impl_->cr, cx1, cy1, cx2, cy2, x, y);
}

void GraphicsContext::addArc(double cx, double cy, double radius, double startAngle,
                             double endAngle, bool clockwise) {
    // Negative and NaN radii add nothing.
    if (!(radius >= 0)) return;
    if (clockwise) {
        // With y pointing down, growing angles turn clockwise on screen. From 0 to pi/2 this draws
        // a quarter circle, and the negative arc below the other three quarters. If there is a
        // current point, Cairo joins it to the arc's start with a line.
        cairo_arc(impl_->cr, cx, cy, radius, startAngle, endAngle);
    } else {
        cairo_arc_negative(impl_->cr, cx, cy, radius, startAngle, endAngle);
    }
}

void GraphicsContext::addRect(const Rect& rect) {
    if (rect.isNull()) return;
    Rect r = rect.standardized();
    cairo_rectangle(impl_->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) {
    if (rect.isEmpty()) return;
    Rect r = rect.standardized();
    cairo_t* cr = impl_->cr;
    // Scaling a unit circle gives the ellipse. Points are transformed as they are added, so
    // restoring the matrix keeps the shape while a later stroke gets an evenly wide pen.
    cairo_save(cr);
    cairo_translate(cr, r.midX(), r.midY());
    cairo_scale(cr, r.size.width / 2, r.size.height / 2);
    // Keeps Cairo from drawing a line from the current point to the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void GraphicsContext::addRoundedRect(const Rect& rect, double cornerRadius) {
    if (rect.isNull()) return;
    Rect r = rect.standardized();
    // At most half the shorter side: in a 100 by 20 rectangle a radius of 15 becomes 10, giving
    // round ends.
    double rad = std::clamp(cornerRadius, 0.0, std::min(r.size.width, r.size.height) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    cairo_t* cr = impl_->cr;
    cairo_new_sub_path(cr);
    // Corners run clockwise from the top right, and cairo_arc adds the straight sides by joining
    // each arc to the end of the one before.
    cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void GraphicsContext::closePath() { cairo_close_path(impl_->cr); }

bool GraphicsContext::isPathEmpty() const {
    double x0, y0, x1, y1;
    cairo_path_extents(impl_->cr, &x0, &y0, &x1, &y1);
    // A missing current point is not enough, since cairo_new_sub_path removes it while earlier
    // shapes remain; the extents catch those. A lone moveTo counts as not empty.
    return !cairo_has_current_point(impl_->cr) && x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0;
}

void GraphicsContext::fillPath(bool evenOdd) {
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    impl_->paint(
        [this](cairo_t* t) {
            impl_->setSource(t, impl_->state.fill);
            cairo_fill_preserve(t);
        },
        true);
    cairo_restore(cr);
    // The path is not part of what cairo_restore brings back, so it has to be cleared separately.
    cairo_new_path(cr);
}

void GraphicsContext::strokePath() {
    impl_->paint(
        [this](cairo_t* t) {
            impl_->setSource(t, impl_->state.stroke);
            cairo_stroke_preserve(t);
        },
        true);
    cairo_new_path(impl_->cr);
}

void GraphicsContext::fillRect(const Rect& rect) {
    if (rect.isNull()) return;
    impl_->keepingPath([&] {
        addRect(rect);
        fillPath();
    });
}

void GraphicsContext::strokeRect(const Rect& rect) {
    if (rect.isNull()) return;
    impl_->keepingPath([&] {
        addRect(rect);
        strokePath();
    });
}

void GraphicsContext::fillEllipseInRect(const Rect& rect) {
    // If the rectangle is empty no ellipse is added, and filling the empty path draws nothing.
    impl_->keepingPath([&] {
        addEllipseInRect(rect);
        fillPath();
    });
}

void GraphicsContext::strokeLine(Point from, Point to) {
    impl_->keepingPath([&] {
        moveTo(from.x, from.y);
        addLineTo(to.x, to.y);
        strokePath();
    });
}

void GraphicsContext::clearRect(const Rect& rect) {
    if (rect.isNull()) return;
    cairo_t* cr = impl_->cr;
    impl_->keepingPath([&] {
        // Goes around paint, so alpha and shadow play no part; the save and restore keep the clear
        // operator from leaking into later drawing.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        addRect(rect);
        cairo_fill(cr);
        cairo_restore(cr);
    });
}

void GraphicsContext::clipToRect(const Rect& rect) {
    // Clips can only shrink; the wider clip comes back through restoreState.
    impl_->keepingPath([&] {
        if (rect.isNull()) {
            cairo_rectangle(impl_->cr, 0, 0, 0, 0);  // nothing remains drawable
        } else {
            addRect(rect);
        }
        cairo_clip(impl_->cr);
    });
}

void GraphicsContext::clip(bool evenOdd) {
    cairo_t* cr = impl_->cr;
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // Returns to winding, Cairo's default, so that an even-odd clip does not affect later fills
    // made directly on the Cairo context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(impl_->cr, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void GraphicsContext::drawLinearGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations, Point start,
                                         Point end, bool extend) {
    if (colors.empty()) return;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Colours without a location fall back to even spacing: three colours get 0, 0.5 and 1. A
        // lone colour is handled apart because i / (size - 1) would be 0 / 0.
        double at = i < locations.size()
                        ? locations[i]
                        : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(p, std::clamp(at, 0.0, 1.0), c.red(), c.green(), c.blue(),
                                          c.alpha());
    }
    cairo_pattern_set_extend(p, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    impl_->paint(
        [p](cairo_t* t) {
            cairo_set_source(t, p);
            // Paints the whole clip without touching the current path, so keepingPath is not
            // needed here.
            cairo_paint(t);
        },
        false);
    cairo_pattern_destroy(p);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
    if (rect.isNull()) return;
    Rect r = rect.standardized();
    // Both drawing helpers divide by these sizes.
    if (r.size.width <= 0 || r.size.height <= 0) return;
    impl_->keepingPath([&] {
        if (image.isStretchable()) {
            // The stretch code ignores orientation, so a turned image is first redrawn upright and
            // given the caps again. The pointer stays null for images already upright, and
            // otherwise keeps the copy alive until painting ends.
            ImagePtr upright = image.orientation() == ImageOrientation::Up
                                   ? nullptr
                                   : ImageOps::upright(image)->withCapInsets(image.capInsets());
            const Image& source = upright ? *upright : image;
            impl_->paint([&](cairo_t* t) { impl_->drawStretchable(t, source, r); }, false);
        } else {
            impl_->paint([&](cairo_t* t) { impl_->drawPlainImage(t, image, r); }, false);
        }
    });
}

void GraphicsContext::drawImage(const Image& image, const Rect& bounds, ContentMode mode) {
    drawImage(image, contentRect(mode, image.size(), bounds));
}

void GraphicsContext::drawImageAtPoint(const Image& image, Point origin) {
    drawImage(image, Rect(origin, image.size()));
}

Size GraphicsContext::drawText(std::string_view text, const Rect& rect, const Font& font,
                               LineBreakMode mode, TextAlignment alignment) {
    return drawText(text, rect, font, mode, alignment, {});
}

Size GraphicsContext::drawText(std::string_view text, const Rect& rect, const Font& font,
                               LineBreakMode mode, TextAlignment alignment,
                               const std::vector<TextColorRun>& colorRuns) {
    Size drawn;
    impl_->keepingPath([&] {
        impl_->paint(
            [&](cairo_t* t) {
                impl_->setSource(t, impl_->state.fill);
                // With a shadow this runs twice, and the size from the real drawing, which comes
                // last, is the one returned.
                drawn = TextEngine::draw(t, text, font, rect, mode, alignment, colorRuns);
            },
            false);
    });
    return drawn;
}

void GraphicsContext::drawWrappedLines(std::string_view text, const Font& font, double width,
                                       TextAlignment alignment, Point origin, int first, int end) {
    impl_->keepingPath([&] {
        impl_->paint(
            [&](cairo_t* t) {
                impl_->setSource(t, impl_->state.fill);
                TextEngine::drawLines(t, text, font, width, alignment, origin, first, end);
            },
            false);
    });
}

Size GraphicsContext::drawTextAtPoint(std::string_view text, Point origin, const Font& font) {
    return drawText(text, Rect(origin, Size{kUnlimited, kUnlimited}), font, LineBreakMode::Clip,
                    TextAlignment::Left);
}

GraphicsContext* GraphicsContext::current() {
    return currentStack.empty() ? nullptr : currentStack.back();
}

void GraphicsContext::pushCurrent(GraphicsContext* context) { currentStack.push_back(context); }

void GraphicsContext::popCurrent() {
    // Popping an empty stack does nothing.
    if (!currentStack.empty()) currentStack.pop_back();
}

}  // namespace platform::graphics
