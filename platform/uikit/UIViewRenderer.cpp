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
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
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
    if (p.animating) detail::requestFrameAt(Clock::now() + kFrameInterval);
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

void drawLayer(GraphicsContext& gc, const CALayer& layer);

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

// Plain layers hung on a view's layer (gradients made by hand, lines, pictures).
void drawLayer(GraphicsContext& gc, const CALayer& layer) {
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
    withGroupAlpha(gc, opacity, [&] {
        withMask(gc, layer, [&] {
            fillBackground(gc, b, p.background, p.cornerRadius);
            fillGradient(gc, b, layer, p.cornerRadius);
            gc.saveState();
            if (layer.masksToBounds()) clipRounded(gc, b, p.cornerRadius);
            if (p.transition == ContentTransition::Fade && p.oldContent) {
                // The picture it had gives way to the one it has.
                gc.drawImage(*p.oldContent, b);
                if (layer.contents()) {
                    withGroupAlpha(gc, p.transitionProgress,
                                   [&] { gc.drawImage(*layer.contents(), b); });
                }
            } else if (layer.contents()) {
                gc.drawImage(*layer.contents(), b);
            }
            for (auto& sub : layer.sublayers()) drawLayer(gc, *sub);
            gc.restoreState();
            strokeBorder(gc, b, layer, p.cornerRadius);
        });
    });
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

    // The view's shadow and body; during a fade with the content from before, the new
    // content comes in over the old.
    void faded(UIView& view, const LayerPresentation& p) {
        withMask(gc, view.layer(), [&] {
            if (p.transition == ContentTransition::Fade && p.oldContent) {
                if (!skipping()) gc.drawImage(*p.oldContent, p.bounds);
                withGroupAlpha(gc, p.transitionProgress, [&] {
                    shadow(view, p);
                    body(view, &p);
                });
                return;
            }
            shadow(view, p);
            body(view, &p);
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
                if (!sub->delegateView()) drawLayer(gc, *sub);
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
    Pass{context, effectiveScale(0)}.tree(view);
}

void UIViewRenderer::drawViewInBounds(UIView& view, GraphicsContext& context) {
    drawInBounds(view, context, effectiveScale(0));
}

namespace {
double g_requested = std::numeric_limits<double>::infinity();

// Collects the frame requests of one rendering: the earliest is the next frame's time.
struct CollectFrameRequests {
    CollectFrameRequests() { detail::takeFrameRequest(); }
    ~CollectFrameRequests() { g_requested = detail::takeFrameRequest(); }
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

ImagePtr UIViewRenderer::pictureOfView(UIView& view) {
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
    return detail::layerAnimationsInFlight() || detail::viewAnimationsInFlight() ||
           detail::screenSlidesInFlight() || detail::popupsComingIn() ||
           detail::popupsLeaving();
}

double UIViewRenderer::nextFrameTime() {
    double t = g_requested;
    if (isAnythingMoving()) t = std::min(t, Clock::now() + kFrameInterval);
    return t;
}

namespace {

// The screen from the back: the windows, then what stands over every window.
void drawScreen(Pass& pass) {
    GraphicsContext& gc = pass.gc;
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
    // The keyboard stands over the app's windows, under alerts and sheets; the edit menu over
    // the keyboard.
    if (UIKeyboard::isVisible()) detail::drawKeyboard(gc, UIKeyboard::shownFrame());
    UIMenuController::sharedMenuController().draw(gc);
    auto alerts = UIAlertView::visibleAlerts();
    auto sheets = UIActionSheet::visibleSheets();
    auto leavingAlerts = detail::leavingAlerts();
    auto leavingSheets = detail::leavingSheets();
    if (!leavingAlerts.empty() || !leavingSheets.empty())
        detail::requestFrameAt(Clock::now() + kFrameInterval);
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
    if (!app.isStatusBarHidden()) detail::drawStatusBar(gc, app.statusBarFrame(), detail::shownStatusBarStyle());
    auto drawSheet = [&](UIActionSheet& sheet, double down) {
        gc.saveState();
        gc.translate(0, down * detail::actionSheetLayout(sheet, screen).panel.size.height);
        detail::drawActionSheet(gc, sheet, screen);
        gc.restoreState();
    };
    // A dismissed sheet slides down under those still shown.
    for (auto& [sheet, out] : leavingSheets) drawSheet(*sheet, detail::easeCurve(1, out));
    for (auto& sheet : sheets) {
        // A sheet rises from the bottom edge.
        double in = detail::popupProgress(sheet.get());
        if (in < 1) detail::requestFrameAt(Clock::now() + kFrameInterval);
        drawSheet(*sheet, 1 - detail::easeCurve(2, in));
    }
    // A dismissed alert fades out where it stood.
    for (auto& [alert, out] : leavingAlerts) {
        withGroupAlpha(gc, 1 - detail::easeCurve(0, out),
                       [&] { detail::drawAlert(gc, *alert, screen); });
    }
    for (auto& alert : alerts) {
        // An alert fades in and settles from a little larger than its size.
        double in = detail::popupProgress(alert.get());
        if (in >= 1) {
            detail::drawAlert(gc, *alert, screen);
            continue;
        }
        detail::requestFrameAt(Clock::now() + kFrameInterval);
        double grow =
            in < 0.5 ? 1.2 + (1.05 - 1.2) * (in / 0.5) : 1.05 + (1 - 1.05) * ((in - 0.5) / 0.5);
        Point centre = detail::alertLayout(*alert, screen).box.center();
        gc.saveState();
        gc.translate(centre.x, centre.y);
        gc.concat(AffineTransform::scale(grow, grow));
        gc.translate(-centre.x, -centre.y);
        withGroupAlpha(gc, detail::easeCurve(0, in),
                       [&] { detail::drawAlert(gc, *alert, screen); });
        gc.restoreState();
    }
}

}  // namespace

ImagePtr UIViewRenderer::renderScreen(double scale, std::string* error) {
    CollectFrameRequests collect;
    Rect screen = UIScreen::mainScreen().bounds();
    double s = effectiveScale(scale);
    ImageContext canvas(screen.size, true, s);
    if (!canvas.isValid()) return failWith(error, "the screen's size cannot be drawn");
    Pass pass{canvas.context(), s};
    drawScreen(pass);
    return canvas.takeImage();
}

ImagePtr UIViewRenderer::renderScreenOver(const UIView& view, Rect area, double scale,
                                          std::string* error) {
    // The frame requests stay those of the last whole screen: this is a part of it.
    double s = effectiveScale(scale);
    ImageContext canvas(area.size, false, s);
    if (!canvas.isValid()) return failWith(error, "the area cannot be drawn");
    canvas.context().translate(-area.origin.x, -area.origin.y);
    Pass pass{canvas.context(), s, &view};
    drawScreen(pass);
    return canvas.takeImage();
}

bool UIViewRenderer::writeScreenPNG(const std::string& path, double scale, std::string* error) {
    auto image = renderScreen(scale, error);
    return image && graphics::ImageIO::writePNG(*image, path, error,
                                                graphics::PngCompression::Fast);
}

}  // namespace platform::ui
