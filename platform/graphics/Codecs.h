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
// libjpeg's quality (1 to 100) for a quality of 0 (smallest file) to 1 (best): 20 + 60q below
// 0.5, 100q from there (rounded); rising with q throughout.
inline constexpr int kLowestLibjpegQuality = 20;
int libjpegQuality(double quality);
ImageOrientation exifOrientation(std::span<const std::uint8_t> jpegBytes);

ImagePtr decodePNG(std::span<const std::uint8_t> bytes, double scale, std::string* error);
// Writes the stored pixels as they are (the caller turns the image upright first).
std::optional<std::vector<std::uint8_t>> encodePNG(
    const Image& image, PngCompression compression = PngCompression::Small);

}  // namespace platform::graphics::codecs
