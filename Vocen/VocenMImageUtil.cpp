#include "Vocen/VocenMImageUtil.h"

#include <cmath>

#include "platform/graphics/ImageIO.h"
#include "platform/graphics/ImageOps.h"

namespace vocen {
namespace {

using platform::graphics::ImagePtr;

// Fractions dropped, negative values 0.
unsigned wholeUnits(double value) { return value > 0 ? static_cast<unsigned>(value) : 0u; }

}  // namespace

ImagePtr VocenMImageUtil::scaleImage(const ImagePtr& image, float factor) {
    if (!image) return nullptr;
    const auto size = image->size();
    const unsigned width = wholeUnits(size.width * factor);
    const unsigned height = wholeUnits(size.height * factor);
    if (width == 0 || height == 0) return nullptr;
    return platform::graphics::ImageOps::scaled(*image, static_cast<int>(width),
                                                static_cast<int>(height), 1.0);
}

std::optional<platform::Bytes> VocenMImageUtil::ConpressImageToJPEGData(const ImagePtr& image,
                                                                        std::int32_t maxSize) {
    return ConpressImageToJPEGData(image, maxSize,
                                   [](const platform::graphics::Image& img, double quality) {
                                       return platform::graphics::ImageIO::encodeJPEG(img, quality);
                                   });
}

std::optional<platform::Bytes> VocenMImageUtil::ConpressImageToJPEGData(const ImagePtr& image,
                                                                        std::int32_t maxSize,
                                                                        const JPEGEncoder& encode) {
    if (!image) return std::nullopt;
    const double width = image->size().width;
    const float startFactor = width > kMaxWidth ? static_cast<float>(kMaxWidth / width) : 1.0f;

    ImagePtr current = scaleImage(image, startFactor);
    auto encoded = [&](const ImagePtr& img) -> platform::Bytes {
        if (!img) return {};
        return encode(*img, kJPEGQuality).value_or(platform::Bytes());
    };
    platform::Bytes data = encoded(current);
    const auto limit = static_cast<std::uint32_t>(maxSize);
    while (static_cast<std::uint32_t>(data.size()) > limit) {
        const float factor = std::sqrt(static_cast<float>(limit) / static_cast<float>(data.size()));
        ImagePtr next = scaleImage(current, factor);
        // Near the float precision limit the factor can round to 1; a pass must still shrink,
        // or the loop would never end.
        if (next && current && next->pixelWidth() >= current->pixelWidth() &&
            next->pixelHeight() >= current->pixelHeight()) {
            const auto size = current->size();
            const unsigned w = wholeUnits(size.width) > 0 ? wholeUnits(size.width) - 1 : 0;
            const unsigned h = wholeUnits(size.height) > 0 ? wholeUnits(size.height) - 1 : 0;
            next = (w == 0 || h == 0)
                       ? nullptr
                       : platform::graphics::ImageOps::scaled(*current, static_cast<int>(w),
                                                              static_cast<int>(h), 1.0);
        }
        current = next;
        data = encoded(current);
    }
    if (data.empty()) return std::nullopt;
    return data;
}

}  // namespace vocen
