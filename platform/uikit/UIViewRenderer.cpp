#include "platform/uikit/UIViewRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/ScrollIndicators.h"
#include "platform/uikit/detail/TextEditMenu.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui {

namespace {

using graphics::Color;
using graphics::GraphicsContext;
using graphics::ImageContext;
using graphics::ImagePtr;

double effectiveScale(double scale) {
    if (scale > 0 && std::isfinite(scale)) return scale;
    double s = UIScreen::mainScreen().scale();
    return s > 0 ? s : 1.0;
}

using detail::ContentTransition;
using detail::LayerPresentation;
using detail::Transform3D;

// The display's rate: a screen with something moving on it is drawn this often.
constexpr double kFrameInterval = 1.0 / 60;

// What the screen shows of a layer now; something moving asks for the next frame.
LayerPresentation shown(const CALayer& layer) {
    LayerPresentation p = detail::presentationOf(layer);
    if (p.animating) detail::requestFrameAt(detail::presentationTime() + kFrameInterval);
    return p;
}

// The transform a running transition adds: a flip turns the layer edge-on and back with the
// new content, a push brings it in from its side.
Transform3D withTransition(const LayerPresentation& p) {
    Transform3D t = p.transform;
    if (p.transition == ContentTransition::Flip) {
        double q = p.transitionProgress;
        double angle = (q < 0.5 ? q : q - 1) * M_PI * p.flipSign;
        if (p.flipAboutX) {
            t.rx += angle;
        } else {
            t.ry += angle;
        }
        if (t.m34 == 0) t.m34 = -1.0 / 1000;
    } else if (p.transition == ContentTransition::Push) {
        double left = 1 - p.transitionProgress;
        t.tx += p.pushFrom.x * left * p.bounds.size.width;
        t.ty += p.pushFrom.y * left * p.bounds.size.height;
    }
    return t;
}

// A fade without the content from before brings the new one in from transparent.
double transitionAlpha(const LayerPresentation& p) {
    return p.transition == ContentTransition::Fade && !p.oldContent ? p.transitionProgress : 1.0;
}

// Runs `draw` so that what it paints is laid down with `alpha` as one piece.
template <class F>
void withGroupAlpha(GraphicsContext& gc, double alpha, F&& draw) {
    if (alpha >= 1.0) {
        draw();
        return;
    }
    cairo_t* cr = gc.cairoContext();
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// Lays down the picture from before a fade and the new content (what `drawNew` paints) mixed
// as one piece, before x (1 - p) + new x p: where the new content is transparent the old picture
// goes out with the fade instead of staying to its end.
template <class F>
void crossDissolve(GraphicsContext& gc, const graphics::Image& before, const Rect& b, double p,
                   F&& drawNew) {
    cairo_t* cr = gc.cairoContext();
    cairo_push_group(cr);
    withGroupAlpha(gc, 1 - p, [&] { gc.drawImage(before, b); });
    cairo_push_group(cr);
    drawNew();
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_paint_with_alpha(cr, p);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// Where a push's picture from before stands, in the coordinates the new content is drawn in
// (moved in from its side by what is left of the push): pushed out ahead of the new content,
// or, for a move-in, left where it was.
Rect pushedOut(const LayerPresentation& p) {
    double by = p.oldContentStays ? 1 - p.transitionProgress : 1;
    return p.bounds.offsetBy(-p.pushFrom.x * by * p.bounds.size.width,
                             -p.pushFrom.y * by * p.bounds.size.height);
}

// Notes, while the screen's picture number `picture` is drawn, where the layer whose bounds
// are `b` in the current user space lands in its pixels and what the clip leaves of them. A
// layer turned or mirrored on the way is not noted: a transition on it comes in from nothing.
void notePlace(GraphicsContext& gc, CALayer& layer, const Rect& b, std::uint64_t picture) {
    cairo_t* cr = gc.cairoContext();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return;
    auto toDevice = [cr](double x0, double y0, double x1, double y1) {
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    };
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    layer.setScreenPlace(
        {picture, toDevice(b.minX(), b.minY(), b.maxX(), b.maxY()), toDevice(cx0, cy0, cx1, cy1)});
}

void clipRounded(GraphicsContext& gc, const Rect& b, double radius) {
    gc.beginPath();
    gc.addRoundedRect(b, radius);
    gc.clip();
}

void fillBackground(GraphicsContext& gc, const Rect& b, const std::optional<Color>& color,
                    double radius) {
    if (!color || (!color->isPattern() && color->alpha() <= 0)) return;
    gc.saveState();
    gc.setFillColor(*color);
    gc.beginPath();
    gc.addRoundedRect(b, radius);
    gc.fillPath();
    gc.restoreState();
}

// Whether the view's background colour fills its bounds. A grouped table's cell in the older
// face colours only its card's rounded shape, which the face draws with the cell.
bool fillsBoundsWithBackground(const UIView& view) {
    const auto* cell = dynamic_cast<const UITableViewCell*>(&view);
    return !cell || !detail::isGroupedCard(*cell);
}

// The layer's gradient over its background, inside the (rounded) bounds.
void fillGradient(GraphicsContext& gc, const Rect& b, const CALayer& layer, double radius) {
    const auto& gradient = layer.gradient();
    if (!gradient || gradient->colors.empty() || b.isEmpty()) return;
    std::vector<Color> colors(gradient->colors.begin(), gradient->colors.end());
    auto at = [&](Point unit) {
        return Point{b.minX() + unit.x * b.size.width, b.minY() + unit.y * b.size.height};
    };
    gc.saveState();
    clipRounded(gc, b, radius);
    gc.drawLinearGradient(colors, gradient->locations, at(gradient->startPoint),
                          at(gradient->endPoint), true);
    gc.restoreState();
}

void strokeBorder(GraphicsContext& gc, const Rect& b, const CALayer& layer, double radius) {
    double w = layer.borderWidth();
    if (!(w > 0)) return;
    // The layer's default border colour is opaque black.
    Color color = layer.borderColor().value_or(Color::black());
    Rect inner = b.insetBy(w / 2, w / 2);
    gc.saveState();
    gc.setStrokeColor(color);
    gc.setLineWidth(w);
    gc.beginPath();
    if (inner.isNull()) {
        // Thicker than the view is wide: the border covers it all.
        gc.setFillColor(color);
        gc.addRoundedRect(b, radius);
        gc.fillPath();
    } else {
        gc.addRoundedRect(inner, std::max(0.0, radius - w / 2));
        gc.strokePath();
    }
    gc.restoreState();
}

void drawLayer(GraphicsContext& gc, CALayer& layer, std::uint64_t record = 0);

// Runs `draw` so that what it paints shows only where the layer's mask (drawn in the layer's
// own coordinates, the current ones) is opaque, in the measure of the mask's alpha.
template <class F>
void withMask(GraphicsContext& gc, const CALayer& layer, F&& draw) {
    const auto& mask = layer.mask();
    if (!mask) {
        draw();
        return;
    }
    cairo_t* cr = gc.cairoContext();
    cairo_push_group(cr);
    draw();
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    drawLayer(gc, *mask);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, shape);
    cairo_pattern_destroy(shape);
    cairo_pattern_destroy(content);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// A plain layer in its own bounds coordinates (the current ones), as presented by `p`: its
// background, gradient, contents and sublayers and its border, during a fade mixed with its
// picture from before, during a push with that picture moving out.
void layerInBounds(GraphicsContext& gc, CALayer& layer, const LayerPresentation& p,
                   std::uint64_t record) {
    const Rect& b = p.bounds;
    withMask(gc, layer, [&] {
        auto paint = [&] {
            fillBackground(gc, b, p.background, p.cornerRadius);
            fillGradient(gc, b, layer, p.cornerRadius);
            gc.saveState();
            if (layer.masksToBounds()) clipRounded(gc, b, p.cornerRadius);
            if (layer.contents()) gc.drawImage(*layer.contents(), b);
            for (auto& sub : layer.sublayers()) drawLayer(gc, *sub, record);
            gc.restoreState();
            strokeBorder(gc, b, layer, p.cornerRadius);
        };
        if (p.transition == ContentTransition::Fade && p.oldContent) {
            // The picture it had gives way to the one it has.
            crossDissolve(gc, *p.oldContent, b, p.transitionProgress, paint);
            return;
        }
        if (p.transition == ContentTransition::Push && p.oldContent)
            gc.drawImage(*p.oldContent, pushedOut(p));
        paint();
    });
}

// Plain layers hung on a view's layer (gradients made by hand, lines, pictures).
void drawLayer(GraphicsContext& gc, CALayer& layer, std::uint64_t record) {
    if (layer.isHidden()) return;
    LayerPresentation p = shown(layer);
    double opacity = p.opacity * transitionAlpha(p);
    if (opacity <= 0) return;
    Rect b = p.bounds;
    Point pos = p.position;
    Point anchor = layer.anchorPoint();
    AffineTransform t = withTransition(p).flat();
    gc.saveState();
    gc.translate(pos.x, pos.y);
    if (!t.isIdentity()) gc.concat(t);
    gc.translate(-anchor.x * b.size.width - b.origin.x, -anchor.y * b.size.height - b.origin.y);
    if (record) notePlace(gc, layer, b, record);
    withGroupAlpha(gc, opacity, [&] { layerInBounds(gc, layer, p, record); });
    gc.restoreState();
}

// One drawing pass; `scale` is the device pixels per point of the target, which offscreen
// work (shadows) is done at.
struct Pass {
    GraphicsContext& gc;
    double scale;
    // When set, only what is drawn after this view and its subviews is painted (what stands
    // over it): until the walk has passed it, views that are not its ancestors are skipped and
    // its ancestors lend only their placing, clipping and opacity.
    const UIView* above = nullptr;
    bool reached = false;

    // The number of the screen's picture this pass draws, whose layers note where they land
    // in it (0: a picture of something else, or an offscreen part of one).
    std::uint64_t record = 0;

    bool skipping() const { return above && !reached; }

    void tree(UIView& view) {
        if (view.isHidden()) return;
        if (skipping()) {
            if (&view == above) {
                reached = true;
                return;
            }
            if (!above->isDescendantOfView(&view)) return;
        }
        LayerPresentation p = shown(view.layer());
        double alpha = p.opacity * transitionAlpha(p);
        if (alpha <= 0) return;
        Rect b = p.bounds;
        Point c = p.position;
        Transform3D t = withTransition(p);
        gc.saveState();
        gc.translate(c.x, c.y);
        if (t.isFlat()) {
            AffineTransform flat = t.flat();
            if (!flat.isIdentity()) gc.concat(flat);
            gc.translate(-b.size.width / 2 - b.origin.x, -b.size.height / 2 - b.origin.y);
            if (record) notePlace(gc, view.layer(), b, record);
            withGroupAlpha(gc, alpha, [&] { faded(view, p); });
        } else {
            projected(view, p, t, alpha);
        }
        gc.restoreState();
    }

    // A layer turned in depth: its picture, drawn flat, laid down in strips along the axis it
    // turns about, each strip at its depth (the user space is at the layer's position).
    void projected(UIView& view, const LayerPresentation& p, const Transform3D& t, double alpha) {
        Rect b = p.bounds;
        ImageContext flat(b.size, false, scale);
        if (!flat.isValid()) return;
        GraphicsContext& fc = flat.context();
        fc.translate(-b.origin.x, -b.origin.y);
        Pass inner{fc, scale, above, reached};
        withMask(fc, view.layer(), [&] {
            inner.shadow(view, p);
            inner.body(view, &p);
        });
        reached = inner.reached;
        auto picture = flat.makeImage();
        if (!picture) return;
        int w = picture->pixelWidth(), h = picture->pixelHeight();
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture->pixels())),
            CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cairo_t* cr = gc.cairoContext();
        AffineTransform f = t.flat();
        if (!f.isIdentity()) gc.concat(f);
        const double halfW = b.size.width / 2, halfH = b.size.height / 2;
        const bool rows = t.rx != 0;
        const int count = rows ? h : w;
        const int step = 2;
        // Where each strip's edges fall on the target: an edge two strips share is one row (or
        // column) of pixels, rounded once, so the strips tile the pixels with neither a gap nor
        // an overlap (a gap shows what is behind as a line across the layer; an overlap paints
        // a translucent picture twice). Edges are rounded on the target's own pixels whenever
        // the target is not turned; a turned target clips each strip in the layer's space.
        cairo_matrix_t toDevice;
        cairo_get_matrix(cr, &toDevice);
        const bool upright = toDevice.xy == 0 && toDevice.yx == 0;
        auto edgeOnTarget = [&](int i) {
            double s = std::min(i, count) / scale - (rows ? halfH : halfW);
            Point at = rows ? t.project({0, s}) : t.project({s, 0});
            double x = at.x, y = at.y;
            cairo_user_to_device(cr, &x, &y);
            return std::lround(rows ? y : x);
        };
        // The strips go down as one piece with the layer's opacity.
        cairo_push_group(cr);
        cairo_antialias_t smoothing = cairo_get_antialias(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        long edge = upright ? edgeOnTarget(0) : 0;
        for (int i = 0; i < count; i += step) {
            double s0 = i / scale - (rows ? halfH : halfW);
            double s1 = std::min(i + step, count) / scale - (rows ? halfH : halfW);
            double mid = (s0 + s1) / 2;
            long nextEdge = upright ? edgeOnTarget(i + step) : 0;
            const long from = std::min(edge, nextEdge), to = std::max(edge, nextEdge);
            edge = nextEdge;
            // A strip squeezed below one pixel covers none of its own.
            if (upright && from == to) continue;
            cairo_matrix_t m;
            if (rows) {
                Point a = t.project({0, s0}), z = t.project({0, s1});
                double across = t.project({1, mid}).x - t.project({0, mid}).x;
                double along = (z.y - a.y) / (s1 - s0);
                cairo_matrix_init(&m, across, 0, 0, along, 0, a.y - s0 * along);
            } else {
                Point a = t.project({s0, 0}), z = t.project({s1, 0});
                double across = t.project({mid, 1}).y - t.project({mid, 0}).y;
                double along = (z.x - a.x) / (s1 - s0);
                cairo_matrix_init(&m, along, 0, 0, across, a.x - s0 * along, 0);
            }
            cairo_save(cr);
            if (upright) {
                // The strip's own rows (columns) of the target, across the whole target: the
                // picture's extent bounds it the other way.
                constexpr double kAcross = 1 << 20;
                cairo_identity_matrix(cr);
                if (rows) {
                    cairo_rectangle(cr, -kAcross, double(from), 2 * kAcross, double(to - from));
                } else {
                    cairo_rectangle(cr, double(from), -kAcross, double(to - from), 2 * kAcross);
                }
                cairo_clip(cr);
                cairo_set_matrix(cr, &toDevice);
                cairo_transform(cr, &m);
            } else {
                cairo_transform(cr, &m);
                if (rows) {
                    cairo_rectangle(cr, -halfW, s0, b.size.width, s1 - s0);
                } else {
                    cairo_rectangle(cr, s0, -halfH, s1 - s0, b.size.height);
                }
                cairo_clip(cr);
            }
            cairo_translate(cr, -halfW, -halfH);
            cairo_scale(cr, 1 / scale, 1 / scale);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_set_antialias(cr, smoothing);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_surface_destroy(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }

    // The view's shadow and body; during a fade with the content from before, the old content
    // gives way to the new; during a push it moves out as the new comes in.
    void faded(UIView& view, const LayerPresentation& p) {
        withMask(gc, view.layer(), [&] {
            auto paint = [&] {
                shadow(view, p);
                body(view, &p);
            };
            if (p.transition == ContentTransition::Fade && p.oldContent) {
                if (skipping()) {
                    withGroupAlpha(gc, p.transitionProgress, paint);
                } else {
                    crossDissolve(gc, *p.oldContent, p.bounds, p.transitionProgress, paint);
                }
                return;
            }
            if (p.transition == ContentTransition::Push && p.oldContent && !skipping())
                gc.drawImage(*p.oldContent, pushedOut(p));
            paint();
        });
    }

    // The view's own content and its subviews, in its bounds coordinates.
    void body(UIView& view, const LayerPresentation* p = nullptr) {
        Rect b = p ? p->bounds : view.bounds();
        CALayer& layer = view.layer();
        double radius = p ? p->cornerRadius : layer.cornerRadius();
        // An ancestor of the view that what is drawn stands over: its own drawing lies under it.
        const bool own = !skipping();
        if (own) {
            if (fillsBoundsWithBackground(view))
                fillBackground(gc, b, p ? p->background : view.backgroundColor(), radius);
            fillGradient(gc, b, layer, radius);
        }
        gc.saveState();
        if (view.clipsToBounds()) clipRounded(gc, b, radius);
        if (own) {
            if (layer.contents()) gc.drawImage(*layer.contents(), b);
            // Custom drawing gets a state of its own and cannot leave anything behind.
            gc.saveState();
            GraphicsContext::pushCurrent(&gc);
            view.drawRect(b);
            GraphicsContext::popCurrent();
            gc.restoreState();
            for (auto& sub : layer.sublayers()) {
                if (!sub->delegateView()) drawLayer(gc, *sub, record);
            }
        }
        // A copy: a view that changes the tree while it draws must not upset the walk.
        auto subviews = view.subviews();
        for (auto& sub : subviews) tree(*sub);
        if (!skipping()) {
            gc.saveState();
            detail::drawOverSubviews(view, gc);
            gc.restoreState();
            if (auto* scroll = dynamic_cast<UIScrollView*>(&view))
                detail::drawScrollIndicators(*scroll, gc);
        }
        gc.restoreState();
        if (!skipping()) strokeBorder(gc, b, layer, radius);
    }

    // The layer's shadow: the silhouette of what the view draws (or of its shadow path),
    // blurred by the shadow radius and moved by the offset, under the view.
    void shadow(UIView& view, const LayerPresentation& p) {
        if (skipping()) return;
        const CALayer& layer = view.layer();
        if (!(layer.shadowOpacity() > 0)) return;
        Color color = layer.shadowColor().value_or(Color::black());
        double opacity = color.alpha() * std::min(1.0, layer.shadowOpacity());
        if (opacity <= 0) return;
        double sigma = std::max(0.0, layer.shadowRadius());
        double margin = std::ceil(3 * sigma + 1);
        Rect area = p.bounds.insetBy(-margin, -margin);
        ImageContext silhouette(area.size, false, scale);
        if (!silhouette.isValid()) return;
        GraphicsContext& sc = silhouette.context();
        sc.translate(-area.origin.x, -area.origin.y);
        if (layer.shadowPath()) {
            sc.beginPath();
            sc.addRoundedRect(*layer.shadowPath(), layer.shadowPathCornerRadius());
            sc.fillPath();
        } else {
            Pass{sc, scale}.body(view, &p);
        }
        auto shape = silhouette.makeImage();
        if (!shape) return;
        int w = shape->pixelWidth(), h = shape->pixelHeight();
        std::vector<std::uint8_t> alpha(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                alpha[std::size_t(y) * w + x] =
                    static_cast<std::uint8_t>(shape->premultipliedARGB(x, y) >> 24);
            }
        }
        double pixelSigma = sigma * scale;
        int radius = static_cast<int>(std::lround(std::sqrt(pixelSigma * pixelSigma + 0.25) - 0.5));
        if (radius > 0) detail::boxBlur(alpha.data(), w, h, radius);
        std::vector<std::uint32_t> pixels(alpha.size());
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            double a = alpha[i] / 255.0 * opacity;
            auto comp = [&](double v) { return std::uint32_t(std::lround(v * a * 255)); };
            pixels[i] = comp(1.0) << 24 | comp(color.red()) << 16 | comp(color.green()) << 8 |
                        comp(color.blue());
        }
        auto shadowImage = graphics::Image::create(w, h, std::move(pixels), scale);
        if (!shadowImage) return;
        Size offset = layer.shadowOffset();
        gc.drawImage(*shadowImage, area.offsetBy(offset.width, offset.height));
    }
};

void drawInBounds(UIView& view, GraphicsContext& gc, double scale) {
    if (view.isHidden()) return;
    LayerPresentation p = shown(view.layer());
    double alpha = p.opacity * transitionAlpha(p);
    if (alpha <= 0) return;
    // The root is drawn in its own bounds: its position and transform are not applied.
    p.bounds = view.bounds();
    Pass pass{gc, scale};
    withGroupAlpha(gc, alpha, [&] { pass.faded(view, p); });
}

ImagePtr failWith(std::string* error, const std::string& why) {
    if (error) *error = why;
    return nullptr;
}

}  // namespace

void UIViewRenderer::drawView(UIView& view, GraphicsContext& context) {
    detail::Frame frame;
    Pass{context, effectiveScale(0)}.tree(view);
}

void UIViewRenderer::drawViewInBounds(UIView& view, GraphicsContext& context) {
    detail::Frame frame;
    drawInBounds(view, context, effectiveScale(0));
}

namespace {
double g_requested = std::numeric_limits<double>::infinity();

// One rendering: drawn at one time, read as it begins, whatever the drawing takes; its frame
// requests are collected, the earliest is the next frame's time.
struct CollectFrameRequests {
    CollectFrameRequests() { detail::takeFrameRequest(); }
    ~CollectFrameRequests() { g_requested = detail::takeFrameRequest(); }
    detail::Frame frame;
};
}  // namespace

ImagePtr UIViewRenderer::renderToImage(UIView& view, double scale, std::string* error) {
    CollectFrameRequests collect;
    view.layoutIfNeeded();
    Rect b = view.bounds();
    double s = effectiveScale(scale);
    ImageContext canvas(b.size, false, s);
    if (!canvas.isValid()) return failWith(error, "the view's size cannot be drawn");
    GraphicsContext& gc = canvas.context();
    gc.translate(-b.origin.x, -b.origin.y);
    drawInBounds(view, gc, s);
    return canvas.takeImage();
}

bool UIViewRenderer::writePNG(UIView& view, const std::string& path, double scale,
                              std::string* error) {
    auto image = renderToImage(view, scale, error);
    return image && graphics::ImageIO::writePNG(*image, path, error);
}

ImagePtr UIViewRenderer::pictureOfLayer(CALayer& layer) {
    detail::Frame frame;
    double s = effectiveScale(0);
    LayerPresentation p = detail::presentationOf(layer);
    Rect b = layer.bounds();
    p.bounds = b;
    ImageContext canvas(b.size, false, s);
    if (!canvas.isValid()) return nullptr;
    GraphicsContext& gc = canvas.context();
    gc.translate(-b.origin.x, -b.origin.y);
    layerInBounds(gc, layer, p, 0);
    return canvas.takeImage();
}

ImagePtr UIViewRenderer::pictureOfView(UIView& view) {
    detail::Frame frame;
    double s = effectiveScale(0);
    Rect b = view.bounds();
    ImageContext canvas(b.size, false, s);
    if (!canvas.isValid()) return nullptr;
    GraphicsContext& gc = canvas.context();
    gc.translate(-b.origin.x, -b.origin.y);
    drawInBounds(view, gc, s);
    return canvas.takeImage();
}

bool UIViewRenderer::isAnythingMoving() {
    // What this turn asked for begins when it ends.
    return detail::hasUncommitted() || detail::layerAnimationsInFlight() || detail::viewAnimationsInFlight() ||
           detail::screenSlidesInFlight() || detail::popupsComingIn() || detail::popupsLeaving() ||
           UIKeyboard::isMoving();
}

double UIViewRenderer::nextFrameTime() {
    double t = g_requested;
    if (isAnythingMoving()) t = std::min(t, detail::presentationTime() + kFrameInterval);
    return t;
}

namespace {

// The last picture of the screen and the windows' pixels under what stood over them.
struct ScreenPicture {
    struct Patch {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::uint64_t number = 0;
    ImagePtr image;
    std::vector<Patch> under;
};

ScreenPicture& screenPicture() {
    static auto* picture = new ScreenPicture();
    return *picture;
}

std::uint64_t g_screenPictures = 0;

// Copies the pixels of the picture being drawn (the canvas of `gc`, `scale` pixels per point)
// inside each rectangle (in points), before something is drawn over them.
std::vector<ScreenPicture::Patch> copyUnder(GraphicsContext& gc, double scale,
                                            const std::vector<Rect>& rects) {
    std::vector<ScreenPicture::Patch> patches;
    if (rects.empty()) return patches;
    cairo_surface_t* target = cairo_get_target(gc.cairoContext());
    cairo_surface_flush(target);
    const auto* data = cairo_image_surface_get_data(target);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    // An opaque canvas leaves the top byte of its pixels undefined.
    const bool opaque = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
    if (!data) return patches;
    for (const Rect& r : rects) {
        ScreenPicture::Patch patch;
        patch.x = std::clamp(static_cast<int>(std::floor(r.minX() * scale)), 0, width);
        patch.y = std::clamp(static_cast<int>(std::floor(r.minY() * scale)), 0, height);
        patch.width = std::clamp(static_cast<int>(std::ceil(r.maxX() * scale)), 0, width) - patch.x;
        patch.height =
            std::clamp(static_cast<int>(std::ceil(r.maxY() * scale)), 0, height) - patch.y;
        if (patch.width <= 0 || patch.height <= 0) continue;
        patch.pixels.resize(std::size_t(patch.width) * patch.height);
        for (int y = 0; y < patch.height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + std::size_t(patch.y + y) * stride) +
                patch.x;
            std::uint32_t* out = patch.pixels.data() + std::size_t(y) * patch.width;
            std::copy(row, row + patch.width, out);
            if (opaque)
                for (int x = 0; x < patch.width; ++x) out[x] |= 0xff000000u;
        }
        patches.push_back(std::move(patch));
    }
    return patches;
}

}  // namespace

namespace detail {

bool screenPictureDrawn() { return screenPicture().image != nullptr; }

void forgetScreenPicture() {
    auto& last = screenPicture();
    last.image.reset();
    last.under.clear();
}

ImagePtr lastShownPictureOf(const CALayer& layer) {
    const auto& last = screenPicture();
    const auto& place = layer.screenPlace();
    if (!last.image || place.picture == 0 || place.picture != last.number) return nullptr;
    const graphics::Image& frame = *last.image;
    const int x0 = static_cast<int>(std::lround(place.pixels.minX()));
    const int y0 = static_cast<int>(std::lround(place.pixels.minY()));
    const int w = static_cast<int>(std::lround(place.pixels.maxX())) - x0;
    const int h = static_cast<int>(std::lround(place.pixels.maxY())) - y0;
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > graphics::Image::kMaxPixels) return nullptr;
    // What the member saw of it: inside the picture and what its superlayers left unclipped.
    const int vx0 = std::max({x0, static_cast<int>(std::lround(place.visible.minX())), 0});
    const int vy0 = std::max({y0, static_cast<int>(std::lround(place.visible.minY())), 0});
    const int vx1 =
        std::min({x0 + w, static_cast<int>(std::lround(place.visible.maxX())), frame.pixelWidth()});
    const int vy1 = std::min(
        {y0 + h, static_cast<int>(std::lround(place.visible.maxY())), frame.pixelHeight()});
    if (vx0 >= vx1 || vy0 >= vy1) return nullptr;
    std::vector<std::uint32_t> pixels(std::size_t(w) * h, 0);
    auto put = [&](const std::uint32_t* source, int sourceX, int sourceY, int sourceWidth,
                   int sourceHeight) {
        const int ax = std::max(vx0, sourceX), ay = std::max(vy0, sourceY);
        const int bx = std::min(vx1, sourceX + sourceWidth),
                  by = std::min(vy1, sourceY + sourceHeight);
        for (int y = ay; y < by; ++y) {
            const std::uint32_t* row =
                source + std::size_t(y - sourceY) * sourceWidth + (ax - sourceX);
            std::copy(row, row + (bx - ax), pixels.data() + std::size_t(y - y0) * w + (ax - x0));
        }
    };
    put(frame.pixels(), 0, 0, frame.pixelWidth(), frame.pixelHeight());
    for (const auto& patch : last.under)
        put(patch.pixels.data(), patch.x, patch.y, patch.width, patch.height);
    const bool whole = vx0 == x0 && vy0 == y0 && vx1 == x0 + w && vy1 == y0 + h;
    return graphics::Image::create(w, h, std::move(pixels), frame.scale(),
                                   graphics::ImageOrientation::Up, whole && frame.isOpaque());
}

}  // namespace detail

namespace {

// The screen from the back: the windows, then what stands over every window. Where `under`
// is given, the windows' pixels that something then covers are copied into it first.
void drawScreen(Pass& pass, std::vector<ScreenPicture::Patch>* under) {
    GraphicsContext& gc = pass.gc;
    const UIStyle& style = UIStyle::current();
    Rect screen = UIScreen::mainScreen().bounds();
    auto& app = UIApplication::sharedApplication();
    auto windows = app.visibleWindowsFrontToBack();
    std::reverse(windows.begin(), windows.end());
    for (auto& window : windows) {
        window->layoutIfNeeded();
        pass.tree(*window);
    }
    // The view asked about is on no visible window: nothing stands over it.
    if (pass.skipping()) return;
    detail::drawTextEditSelection(gc);
    auto alerts = UIAlertView::visibleAlerts();
    auto sheets = UIActionSheet::visibleSheets();
    auto leavingAlerts = detail::leavingAlerts();
    auto leavingSheets = detail::leavingSheets();
    auto& menu = UIMenuController::sharedMenuController();
    // What stands over the windows hides their pixels: those are kept for the transitions
    // that start from this picture (an alert's dimming covers them all).
    std::vector<Rect> covered;
    if (!alerts.empty() || !sheets.empty() || !leavingAlerts.empty() || !leavingSheets.empty()) {
        covered.push_back(screen);
    } else {
        if (UIKeyboard::isShown()) covered.push_back(UIKeyboard::presentedFrame());
        Rect bar = menu.menuFrame();
        if (!bar.isEmpty()) covered.push_back(bar.insetBy(0, -UIMenuController::kArrowHeight));
        if (!app.isStatusBarHidden()) covered.push_back(app.statusBarFrame());
    }
    if (under) *under = copyUnder(gc, pass.scale, covered);
    // The keyboard stands over the app's windows, under alerts and sheets; the edit menu over
    // the keyboard. It is drawn where it is on its way in or out.
    if (UIKeyboard::isShown()) style.drawKeyboard(gc, UIKeyboard::presentedFrame());
    if (UIKeyboard::isMoving()) detail::requestFrameAt(detail::presentationTime() + kFrameInterval);
    menu.draw(gc);
    if (!leavingAlerts.empty() || !leavingSheets.empty())
        detail::requestFrameAt(detail::presentationTime() + kFrameInterval);
    {
        // The dimming that modal choices put over the screen (the status bar stays bright);
        // it fades in with the first of them and out with the last.
        double in = 0;
        for (auto& a : alerts) in = std::max(in, detail::popupProgress(a.get()));
        for (auto& s : sheets) in = std::max(in, detail::popupProgress(s.get()));
        for (auto& [a, out] : leavingAlerts) in = std::max(in, 1 - detail::easeCurve(0, out));
        for (auto& [s, out] : leavingSheets) in = std::max(in, 1 - detail::easeCurve(0, out));
        if (in > 0) {
            gc.setFillColor(Color(0, 0, 0, 0.4 * in));
            gc.fillRect(screen);
        }
    }
    if (!app.isStatusBarHidden()) {
        style.drawStatusBar(gc, app.statusBarFrame(), detail::shownStatusBarStyle());
    }
    auto drawSheet = [&](UIActionSheet& sheet, double down) {
        gc.saveState();
        gc.translate(0, down * style.actionSheetLayout(sheet, screen).panel.size.height);
        style.drawActionSheet(gc, sheet, screen);
        gc.restoreState();
    };
    // A dismissed sheet slides down under those still shown.
    for (auto& [sheet, out] : leavingSheets) drawSheet(*sheet, detail::easeCurve(1, out));
    for (auto& sheet : sheets) {
        // A sheet rises from the bottom edge.
        double in = detail::popupProgress(sheet.get());
        if (in < 1) detail::requestFrameAt(detail::presentationTime() + kFrameInterval);
        drawSheet(*sheet, 1 - detail::easeCurve(2, in));
    }
    // A dismissed alert fades out where it stood.
    for (auto& [alert, out] : leavingAlerts) {
        withGroupAlpha(gc, 1 - detail::easeCurve(0, out),
                       [&, &alert = alert] { style.drawAlert(gc, *alert, screen); });
    }
    for (auto& alert : alerts) {
        // An alert fades in and settles from a little larger than its size.
        double in = detail::popupProgress(alert.get());
        if (in >= 1) {
            style.drawAlert(gc, *alert, screen);
            continue;
        }
        detail::requestFrameAt(detail::presentationTime() + kFrameInterval);
        double grow =
            in < 0.5 ? 1.2 + (1.05 - 1.2) * (in / 0.5) : 1.05 + (1 - 1.05) * ((in - 0.5) / 0.5);
        Point centre = style.alertLayout(*alert, screen).box.center();
        gc.saveState();
        gc.translate(centre.x, centre.y);
        gc.concat(AffineTransform::scale(grow, grow));
        gc.translate(-centre.x, -centre.y);
        withGroupAlpha(gc, detail::easeCurve(0, in), [&] { style.drawAlert(gc, *alert, screen); });
        gc.restoreState();
    }
}

}  // namespace

ImagePtr UIViewRenderer::renderScreen(double scale, std::string* error) {
    CollectFrameRequests collect;
    detail::noteScreenFrame(collect.frame.time());
    Rect screen = UIScreen::mainScreen().bounds();
    double s = effectiveScale(scale);
    ImageContext canvas(screen.size, true, s);
    if (!canvas.isValid()) return failWith(error, "the screen's size cannot be drawn");
    Pass pass{canvas.context(), s};
    // Each layer drawn notes where it stands in this picture.
    const std::uint64_t number = ++g_screenPictures;
    pass.record = number;
    std::vector<ScreenPicture::Patch> under;
    drawScreen(pass, &under);
    auto image = canvas.takeImage();
    if (image) {
        auto& last = screenPicture();
        last.number = number;
        last.image = image;
        last.under = std::move(under);
    }
    return image;
}

ImagePtr UIViewRenderer::renderScreenOver(const UIView& view, Rect area, double scale,
                                          std::string* error) {
    // The frame requests stay those of the last whole screen: this is a part of it, drawn at
    // its time when it was drawn in this turn.
    const auto screenTime = detail::screenFrameOfThisTurn();
    detail::Frame frame(screenTime ? *screenTime : Clock::now());
    double s = effectiveScale(scale);
    ImageContext canvas(area.size, false, s);
    if (!canvas.isValid()) return failWith(error, "the area cannot be drawn");
    canvas.context().translate(-area.origin.x, -area.origin.y);
    Pass pass{canvas.context(), s, &view};
    drawScreen(pass, nullptr);
    return canvas.takeImage();
}

bool UIViewRenderer::writeScreenPNG(const std::string& path, double scale, std::string* error) {
    auto image = renderScreen(scale, error);
    return image &&
           graphics::ImageIO::writePNG(*image, path, error, graphics::PngCompression::Fast);
}

}  // namespace platform::ui
