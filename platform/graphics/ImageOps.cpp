#include "platform/graphics/ImageOps.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"

namespace platform::graphics {

namespace {

// Source pixel of a destination pixel when showing the image upright:
//   sx = ax*dx + bx*dy + cx,  sy = ay*dx + by*dy + cy.
struct PixelMap {
    long ax, bx, cx, ay, by, cy;
};

PixelMap uprightMap(ImageOrientation o, long w, long h) {
    switch (o) {
        case ImageOrientation::Up:
            return {1, 0, 0, 0, 1, 0};
        case ImageOrientation::Down:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case ImageOrientation::Right:
            return {0, 1, 0, -1, 0, h - 1};
        case ImageOrientation::Left:
            return {0, -1, w - 1, 1, 0, 0};
        case ImageOrientation::UpMirrored:
            return {-1, 0, w - 1, 0, 1, 0};
        case ImageOrientation::DownMirrored:
            return {1, 0, 0, 0, -1, h - 1};
        case ImageOrientation::LeftMirrored:
            return {0, 1, 0, 1, 0, 0};
        case ImageOrientation::RightMirrored:
            return {0, -1, w - 1, -1, 0, h - 1};
    }
    return {1, 0, 0, 0, 1, 0};
}

ImageOrientation rotationOrientation(int quarterTurns) {
    switch (quarterTurns) {
        case 1:
            return ImageOrientation::Right;
        case 2:
            return ImageOrientation::Down;
        case 3:
            return ImageOrientation::Left;
        default:
            return ImageOrientation::Up;
    }
}

template <class PixelFn>
ImagePtr mapPixels(const Image& image, PixelFn fn) {
    const std::uint32_t* src = image.pixels();
    std::size_t count = std::size_t(image.pixelWidth()) * image.pixelHeight();
    std::vector<std::uint32_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = fn(src[i]);
    ImagePtr result = Image::create(image.pixelWidth(), image.pixelHeight(), std::move(out),
                                    image.scale(), image.orientation(), image.isOpaque());
    return result ? result->withCapInsets(image.capInsets()) : nullptr;
}

constexpr std::uint32_t fixed(double v) { return static_cast<std::uint32_t>(v * 65536.0 + 0.5); }

}  // namespace

ImagePtr ImageOps::upright(const Image& image) {
    ImageOrientation o = image.orientation();
    if (o == ImageOrientation::Up) return image.withOrientation(o);
    long w = image.pixelWidth(), h = image.pixelHeight();
    long dw = image.isTransposed() ? h : w, dh = image.isTransposed() ? w : h;
    PixelMap m = uprightMap(o, w, h);
    const std::uint32_t* src = image.pixels();
    std::vector<std::uint32_t> out(std::size_t(dw) * dh);
    long step = m.ay * w + m.ax;
    for (long dy = 0; dy < dh; ++dy) {
        long index = (m.by * dy + m.cy) * w + m.bx * dy + m.cx;
        std::uint32_t* row = out.data() + std::size_t(dy) * dw;
        for (long dx = 0; dx < dw; ++dx, index += step) row[dx] = src[index];
    }
    return Image::create(static_cast<int>(dw), static_cast<int>(dh), std::move(out), image.scale(),
                         ImageOrientation::Up, image.isOpaque());
}

ImagePtr ImageOps::rotated(const Image& image, int degreesClockwise) {
    if (degreesClockwise % 90 != 0) return nullptr;
    int quarterTurns = ((degreesClockwise / 90) % 4 + 4) % 4;
    ImagePtr base = image.orientation() == ImageOrientation::Up
                        ? image.withOrientation(ImageOrientation::Up)
                        : upright(image);
    if (!base) return nullptr;
    if (quarterTurns == 0) return base;
    // Showing the upright bitmap with orientation right is turning it a quarter clockwise.
    return upright(*base->withOrientation(rotationOrientation(quarterTurns)));
}

ImagePtr ImageOps::cropped(const Image& image, const Rect& pixelRect) {
    Rect bounds(0, 0, image.pixelWidth(), image.pixelHeight());
    Rect r = pixelRect.integral().intersection(bounds);
    if (r.isNull() || r.isEmpty()) return nullptr;
    int x0 = static_cast<int>(r.minX()), y0 = static_cast<int>(r.minY());
    int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    std::vector<std::uint32_t> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = image.pixels() + std::size_t(y0 + y) * image.pixelWidth() + x0;
        std::copy(src, src + w, out.data() + std::size_t(y) * w);
    }
    return Image::create(w, h, std::move(out), 1.0, ImageOrientation::Up, image.isOpaque());
}

ImagePtr ImageOps::scaled(const Image& image, int pixelWidth, int pixelHeight, double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    if (!(scale > 0)) scale = 1.0;
    ImageContext canvas(Size{pixelWidth / scale, pixelHeight / scale}, image.isOpaque(), scale);
    if (!canvas.isValid()) return nullptr;
    GraphicsContext& gc = canvas.context();
    gc.setInterpolationQuality(InterpolationQuality::High);
    // Without cap insets: scaling a stretchable image scales all of it.
    ImagePtr plain = image.withCapInsets({});
    gc.drawImage(*plain, Rect(0, 0, pixelWidth / scale, pixelHeight / scale));
    return canvas.makeImage();
}

ImagePtr ImageOps::fitted(const Image& image, Size maxPixelSize) {
    ImagePtr up = upright(image);
    if (!up || !(maxPixelSize.width >= 1) || !(maxPixelSize.height >= 1)) return nullptr;
    double w = up->pixelWidth(), h = up->pixelHeight();
    double k = std::min({1.0, maxPixelSize.width / w, maxPixelSize.height / h});
    if (k >= 1.0) return up;
    int tw = std::max(1, static_cast<int>(std::lround(w * k)));
    int th = std::max(1, static_cast<int>(std::lround(h * k)));
    return scaled(*up, tw, th, image.scale());
}

ImagePtr ImageOps::grayscale(const Image& image) {
    // Luma is linear, so applying it to premultiplied components gives the premultiplied luma.
    constexpr std::uint32_t kr = fixed(0.299), kg = fixed(0.587), kb = fixed(0.114);
    return mapPixels(image, [](std::uint32_t p) {
        std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        std::uint32_t y = (kr * r + kg * g + kb * b + 0x8000) >> 16;
        return (p & 0xff000000u) | y << 16 | y << 8 | y;
    });
}

ImagePtr ImageOps::sepia(const Image& image) {
    constexpr std::uint32_t rr = fixed(0.393), rg = fixed(0.769), rb = fixed(0.189);
    constexpr std::uint32_t gr = fixed(0.349), gg = fixed(0.686), gb = fixed(0.168);
    constexpr std::uint32_t br = fixed(0.272), bg = fixed(0.534), bb = fixed(0.131);
    return mapPixels(image, [](std::uint32_t p) {
        std::uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // Limiting premultiplied components to alpha is limiting straight ones to 255.
        std::uint32_t nr = std::min(a, (rr * r + rg * g + rb * b + 0x8000) >> 16);
        std::uint32_t ng = std::min(a, (gr * r + gg * g + gb * b + 0x8000) >> 16);
        std::uint32_t nb = std::min(a, (br * r + bg * g + bb * b + 0x8000) >> 16);
        return a << 24 | nr << 16 | ng << 8 | nb;
    });
}

}  // namespace platform::graphics
