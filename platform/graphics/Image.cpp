#include "platform/graphics/Image.h"

#include <cmath>

#include "platform/graphics/Color.h"

namespace platform::graphics {

ImagePtr Image::create(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels,
                       double scale, ImageOrientation orientation, bool opaque) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    std::int64_t count = static_cast<std::int64_t>(pixelWidth) * pixelHeight;
    if (count > kMaxPixels || pixels.size() != static_cast<std::size_t>(count)) return nullptr;
    auto owner = std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels));
    // The words, sharing the vector's ownership.
    std::shared_ptr<const std::uint32_t> words(owner, owner->data());
    return wrap(pixelWidth, pixelHeight, std::move(words), scale, orientation, opaque);
}

ImagePtr Image::wrap(int pixelWidth, int pixelHeight, std::shared_ptr<const std::uint32_t> pixels,
                     double scale, ImageOrientation orientation, bool opaque) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !pixels) return nullptr;
    std::int64_t count = static_cast<std::int64_t>(pixelWidth) * pixelHeight;
    if (count > kMaxPixels) return nullptr;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    int o = static_cast<int>(orientation);
    if (o < 0 || o > 7) orientation = ImageOrientation::Up;
    std::shared_ptr<Image> image(new Image());
    image->width_ = pixelWidth;
    image->height_ = pixelHeight;
    image->scale_ = scale;
    image->orientation_ = orientation;
    image->opaque_ = opaque;
    image->pixels_ = std::move(pixels);
    return image;
}

ImagePtr Image::fromRGBA(int pixelWidth, int pixelHeight, const std::uint8_t* rgba, double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !rgba) return nullptr;
    std::int64_t count = static_cast<std::int64_t>(pixelWidth) * pixelHeight;
    if (count > kMaxPixels) return nullptr;
    std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
    bool opaque = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t* p = rgba + i * 4;
        std::uint32_t a = p[3];
        auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        words[i] = a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
        opaque = opaque && a == 255;
    }
    return create(pixelWidth, pixelHeight, std::move(words), scale, ImageOrientation::Up, opaque);
}

ImagePtr Image::filled(const Color& color, int pixelWidth, int pixelHeight, double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    std::int64_t count = static_cast<std::int64_t>(pixelWidth) * pixelHeight;
    if (count > kMaxPixels) return nullptr;
    auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
    double a = color.alpha();
    std::uint32_t word =
        q(a) << 24 | q(color.red() * a) << 16 | q(color.green() * a) << 8 | q(color.blue() * a);
    return create(pixelWidth, pixelHeight,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(count), word), scale,
                  ImageOrientation::Up, q(a) == 255);
}

bool Image::isTransposed() const {
    switch (orientation_) {
        case ImageOrientation::Left:
        case ImageOrientation::Right:
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored:
            return true;
        default:
            return false;
    }
}

Size Image::size() const {
    Size s{width_ / scale_, height_ / scale_};
    if (isTransposed()) std::swap(s.width, s.height);
    return s;
}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    std::uint32_t w = premultipliedARGB(x, y);
    std::uint32_t a = w >> 24;
    if (a == 0) return {};
    auto un = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return {un((w >> 16) & 0xff), un((w >> 8) & 0xff), un(w & 0xff), static_cast<std::uint8_t>(a)};
}

bool Image::isStretchable() const {
    return capInsets_.top > 0 || capInsets_.left > 0 || capInsets_.bottom > 0 ||
           capInsets_.right > 0;
}

ImagePtr Image::withScale(double scale) const {
    if (!(scale > 0) || !std::isfinite(scale)) return nullptr;
    std::shared_ptr<Image> copy(new Image(*this));
    copy->scale_ = scale;
    return copy;
}

ImagePtr Image::withOrientation(ImageOrientation orientation) const {
    int o = static_cast<int>(orientation);
    if (o < 0 || o > 7) return nullptr;
    std::shared_ptr<Image> copy(new Image(*this));
    copy->orientation_ = orientation;
    return copy;
}

ImagePtr Image::withCapInsets(const EdgeInsets& insets) const {
    std::shared_ptr<Image> copy(new Image(*this));
    auto nonNegative = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    copy->capInsets_ = {nonNegative(insets.top), nonNegative(insets.left),
                        nonNegative(insets.bottom), nonNegative(insets.right)};
    return copy;
}

}  // namespace platform::graphics
