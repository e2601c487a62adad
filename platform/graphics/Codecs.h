#pragma once
// Internal to the graphics folder: the codec entry points behind ImageIO, one source file per
// library so that each library's headers and error handling stay in one place.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"

namespace platform::graphics::codecs {

ImagePtr decodeJPEG(std::span<const std::uint8_t> bytes, double scale, std::string* error);
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality);
ImageOrientation exifOrientation(std::span<const std::uint8_t> jpegBytes);

ImagePtr decodePNG(std::span<const std::uint8_t> bytes, double scale, std::string* error);
// Writes the stored pixels as they are (the caller turns the image upright first).
std::optional<std::vector<std::uint8_t>> encodePNG(
    const Image& image, PngCompression compression = PngCompression::Small);

}  // namespace platform::graphics::codecs
