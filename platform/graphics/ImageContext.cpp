#include "platform/graphics/ImageContext.h"

#include <cairo.h>

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform::graphics {

struct ImageContext::Impl {
    Size size;
    double scale = 1.0;
    int width = 0;
    int height = 0;
    bool opaque = false;
    std::vector<std::uint32_t> pixels;
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<GraphicsContext> context;
};

ImageContext::ImageContext(Size size, bool opaque, double scale) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    d.size = size;
    d.opaque = opaque;
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height)) {
        return;
    }
    double w = std::ceil(size.width * d.scale - 1e-9), h = std::ceil(size.height * d.scale - 1e-9);
    if (w < 1 || h < 1 || w * h > double(Image::kMaxPixels)) return;
    d.width = static_cast<int>(w);
    d.height = static_cast<int>(h);
    d.pixels.assign(std::size_t(d.width) * d.height, opaque ? 0xff000000u : 0u);
    d.surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(d.pixels.data()),
        opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, d.width, d.height, d.width * 4);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(d.surface);
        d.surface = nullptr;
        return;
    }
    cairo_t* cr = cairo_create(d.surface);
    cairo_scale(cr, d.scale, d.scale);
    d.context = std::make_unique<GraphicsContext>(cr, d.scale);
    cairo_destroy(cr);
}

ImageContext::~ImageContext() {
    impl_->context.reset();
    if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

bool ImageContext::isValid() const { return impl_->surface != nullptr; }
Size ImageContext::size() const { return impl_->size; }
double ImageContext::scale() const { return impl_->scale; }
int ImageContext::pixelWidth() const { return impl_->width; }
int ImageContext::pixelHeight() const { return impl_->height; }
GraphicsContext& ImageContext::context() { return *impl_->context; }

ImagePtr ImageContext::makeImage() const {
    if (!impl_->surface) return nullptr;
    cairo_surface_flush(impl_->surface);
    std::vector<std::uint32_t> copy = impl_->pixels;
    // Cairo leaves the unused top byte of opaque pixels undefined.
    if (impl_->opaque) {
        for (std::uint32_t& p : copy) p |= 0xff000000u;
    }
    return Image::create(impl_->width, impl_->height, std::move(copy), impl_->scale,
                         ImageOrientation::Up, impl_->opaque);
}

ImagePtr ImageContext::takeImage() {
    if (!impl_->surface) return nullptr;
    cairo_surface_flush(impl_->surface);
    impl_->context.reset();
    cairo_surface_destroy(impl_->surface);
    impl_->surface = nullptr;
    std::vector<std::uint32_t> pixels = std::move(impl_->pixels);
    impl_->pixels.clear();
    if (impl_->opaque) {
        for (std::uint32_t& p : pixels) p |= 0xff000000u;
    }
    return Image::create(impl_->width, impl_->height, std::move(pixels), impl_->scale,
                         ImageOrientation::Up, impl_->opaque);
}

}  // namespace platform::graphics
