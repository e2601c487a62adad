#pragma once
// VocenMImageUtil: the picture helpers every sender of a picture uses.
//
// ConpressImageToJPEGData makes the JPEG that travels: a picture wider than 640 units is first
// scaled to 640 wide; it is then encoded at quality 0.75 and, while the bytes exceed the limit,
// the picture is shrunk by sqrt(limit / size) on each side (each pass shrinks the previous
// result) and encoded again. Quality never changes; only the dimensions do. Sides are cut to
// whole units, so the loop always ends; at worst the picture shrinks to nothing.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

namespace vocen {

class VocenMImageUtil {
  public:
    static constexpr double kMaxWidth = 640.0;
    static constexpr double kJPEGQuality = 0.75;

    // The image drawn at (width x factor, height x factor), each cut to a whole number, at
    // scale 1. nullptr for no image or a zero size.
    static platform::graphics::ImagePtr scaleImage(const platform::graphics::ImagePtr& image,
                                                   float factor);

    // JPEG bytes within maxSize (taken as unsigned, so a negative limit accepts the first
    // encoding), or nothing when there is no image or it shrank to nothing.
    static std::optional<platform::Bytes> ConpressImageToJPEGData(
        const platform::graphics::ImagePtr& image, std::int32_t maxSize);

    // The same with the encoder given, so each pass can be watched.
    using JPEGEncoder = std::function<std::optional<platform::Bytes>(
        const platform::graphics::Image& image, double quality)>;
    static std::optional<platform::Bytes> ConpressImageToJPEGData(
        const platform::graphics::ImagePtr& image, std::int32_t maxSize, const JPEGEncoder& encode);
};

}  // namespace vocen
