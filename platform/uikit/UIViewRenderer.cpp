#include "platform/uikit/UIViewRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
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

// What the screen shows of the view's geometry and opacity: its own values, or those from
// before an animation that still waits out its delay.
Rect shownBounds(const UIView& view) {
    const auto* p = detail::presentedState(&view);
    return p ? p->bounds : view.bounds();
}
Point shownCenter(const UIView& view) {
    const auto* p = detail::presentedState(&view);
    return p ? p->center : view.center();
}
AffineTransform shownTransform(const UIView& view) {
    const auto* p = detail::presentedState(&view);
    return p ? p->transform : view.transform();
}
double shownAlpha(const UIView& view) {
    const auto* p = detail::presentedState(&view);
    return p ? p->alpha : view.alpha();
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
void fillGradient(GraphicsContext& gc, const Rect& b, const CALayer& layer) {
    const auto& gradient = layer.gradient();
    if (!gradient || gradient->colors.empty() || b.isEmpty()) return;
    std::vector<Color> colors(gradient->colors.begin(), gradient->colors.end());
    auto at = [&](Point unit) {
        return Point{b.minX() + unit.x * b.size.width, b.minY() + unit.y * b.size.height};
    };
    gc.saveState();
    clipRounded(gc, b, layer.cornerRadius());
    gc.drawLinearGradient(colors, gradient->locations, at(gradient->startPoint),
                          at(gradient->endPoint), true);
    gc.restoreState();
}

void strokeBorder(GraphicsContext& gc, const Rect& b, const CALayer& layer) {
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
        gc.addRoundedRect(b, layer.cornerRadius());
        gc.fillPath();
    } else {
        gc.addRoundedRect(inner, std::max(0.0, layer.cornerRadius() - w / 2));
        gc.strokePath();
    }
    gc.restoreState();
}

// Plain layers hung on a view's layer (gradients made by hand, lines, pictures).
void drawLayer(GraphicsContext& gc, const CALayer& layer) {
    if (layer.isHidden() || layer.opacity() <= 0) return;
    Rect b = layer.bounds();
    Point pos = layer.position();
    Point anchor = layer.anchorPoint();
    gc.saveState();
    gc.translate(pos.x, pos.y);
    if (!layer.affineTransform().isIdentity()) gc.concat(layer.affineTransform());
    gc.translate(-anchor.x * b.size.width - b.origin.x, -anchor.y * b.size.height - b.origin.y);
    withGroupAlpha(gc, layer.opacity(), [&] {
        fillBackground(gc, b, layer.backgroundColor(), layer.cornerRadius());
        fillGradient(gc, b, layer);
        gc.saveState();
        if (layer.masksToBounds()) clipRounded(gc, b, layer.cornerRadius());
        if (layer.contents()) gc.drawImage(*layer.contents(), b);
        for (auto& sub : layer.sublayers()) drawLayer(gc, *sub);
        gc.restoreState();
        strokeBorder(gc, b, layer);
    });
    gc.restoreState();
}

// One drawing pass; `scale` is the device pixels per point of the target, which offscreen
// work (shadows) is done at.
struct Pass {
    GraphicsContext& gc;
    double scale;

    void tree(UIView& view) {
        double alpha = shownAlpha(view);
        if (view.isHidden() || alpha <= 0) return;
        Rect b = shownBounds(view);
        Point c = shownCenter(view);
        AffineTransform t = shownTransform(view);
        gc.saveState();
        gc.translate(c.x, c.y);
        if (!t.isIdentity()) gc.concat(t);
        gc.translate(-b.size.width / 2 - b.origin.x, -b.size.height / 2 - b.origin.y);
        withGroupAlpha(gc, alpha, [&] {
            shadow(view);
            body(view);
        });
        gc.restoreState();
    }

    // The view's own content and its subviews, in its bounds coordinates.
    void body(UIView& view) {
        Rect b = shownBounds(view);
        CALayer& layer = view.layer();
        double radius = layer.cornerRadius();
        fillBackground(gc, b, view.backgroundColor(), radius);
        fillGradient(gc, b, layer);
        gc.saveState();
        if (view.clipsToBounds()) clipRounded(gc, b, radius);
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
        // A copy: a view that changes the tree while it draws must not upset the walk.
        auto subviews = view.subviews();
        for (auto& sub : subviews) tree(*sub);
        gc.saveState();
        detail::drawOverSubviews(view, gc);
        gc.restoreState();
        gc.restoreState();
        strokeBorder(gc, b, layer);
    }

    // The layer's shadow: the silhouette of what the view draws (or of its shadow path),
    // blurred by the shadow radius and moved by the offset, under the view.
    void shadow(UIView& view) {
        const CALayer& layer = view.layer();
        if (!(layer.shadowOpacity() > 0)) return;
        Color color = layer.shadowColor().value_or(Color::black());
        double opacity = color.alpha() * std::min(1.0, layer.shadowOpacity());
        if (opacity <= 0) return;
        double sigma = std::max(0.0, layer.shadowRadius());
        double margin = std::ceil(3 * sigma + 1);
        Rect area = shownBounds(view).insetBy(-margin, -margin);
        ImageContext silhouette(area.size, false, scale);
        if (!silhouette.isValid()) return;
        GraphicsContext& sc = silhouette.context();
        sc.translate(-area.origin.x, -area.origin.y);
        if (layer.shadowPath()) {
            sc.beginPath();
            sc.addRoundedRect(*layer.shadowPath(), layer.shadowPathCornerRadius());
            sc.fillPath();
        } else {
            Pass{sc, scale}.body(view);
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
    double alpha = shownAlpha(view);
    if (view.isHidden() || alpha <= 0) return;
    Pass pass{gc, scale};
    withGroupAlpha(gc, alpha, [&] {
        pass.shadow(view);
        pass.body(view);
    });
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

ImagePtr UIViewRenderer::renderToImage(UIView& view, double scale, std::string* error) {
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

ImagePtr UIViewRenderer::renderScreen(double scale, std::string* error) {
    Rect screen = UIScreen::mainScreen().bounds();
    double s = effectiveScale(scale);
    ImageContext canvas(screen.size, true, s);
    if (!canvas.isValid()) return failWith(error, "the screen's size cannot be drawn");
    GraphicsContext& gc = canvas.context();
    Pass pass{gc, s};
    auto& app = UIApplication::sharedApplication();
    auto windows = app.visibleWindowsFrontToBack();
    std::reverse(windows.begin(), windows.end());
    for (auto& window : windows) {
        window->layoutIfNeeded();
        pass.tree(*window);
    }
    detail::drawTextEditSelection(gc);
    // The keyboard stands over the app's windows, under alerts and sheets; the edit menu over
    // the keyboard.
    if (UIKeyboard::isVisible()) detail::drawKeyboard(gc, UIKeyboard::shownFrame());
    UIMenuController::sharedMenuController().draw(gc);
    auto alerts = UIAlertView::visibleAlerts();
    auto sheets = UIActionSheet::visibleSheets();
    if (!alerts.empty() || !sheets.empty()) {
        // The dimming that modal choices put over the screen (the status bar stays bright).
        gc.setFillColor(Color(0, 0, 0, 0.4));
        gc.fillRect(screen);
    }
    if (!app.isStatusBarHidden()) detail::drawStatusBar(gc, app.statusBarFrame());
    for (auto& sheet : sheets) detail::drawActionSheet(gc, *sheet, screen);
    for (auto& alert : alerts) detail::drawAlert(gc, *alert, screen);
    return canvas.takeImage();
}

bool UIViewRenderer::writeScreenPNG(const std::string& path, double scale, std::string* error) {
    auto image = renderScreen(scale, error);
    return image && graphics::ImageIO::writePNG(*image, path, error,
                                                graphics::PngCompression::Fast);
}

}  // namespace platform::ui
