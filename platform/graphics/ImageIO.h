#pragma once
// Reading and writing pictures: JPEG and PNG from bytes or files, JPEG at a quality from 0
// (smallest) to 1 (best), PNG lossless. Corrupt, truncated or unsupported input is an error
// (nullptr, with a reason when asked), never a crash.
//
// JPEG quality 0 is the smallest file that still shows the picture, colours and all, as a
// phone's is: libjpeg's quality 20 (0..0.5 runs evenly from 20 to 50, and from 0.5 up the scale
// is libjpeg's, 0.75 being its 75).
//
// JPEG keeps the camera's orientation: decoding reads the EXIF orientation tag into the image's
// orientation and leaves the pixels as stored; encoding writes the stored pixels and the tag, so
// a photo survives a round trip unturned. JPEG has no alpha: translucent pixels come out as if
// drawn over black. PNG carries no orientation, so PNG encoding writes the image upright.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::graphics {

enum class ImageFormat { Unknown, JPEG, PNG };
// How hard a PNG is squeezed: the smallest file for a time, or quickly written (pictures of
// the screen, written as it changes, which only a developer looks at).
enum class PngCompression { Small, Fast };

class ImageIO {
  public:
    using ByteView = std::span<const std::uint8_t>;
    using Bytes = std::vector<std::uint8_t>;

    static ImageFormat sniff(ByteView bytes);

    static ImagePtr decode(ByteView bytes, double scale = 1.0, std::string* error = nullptr);
    // Scale 0 means: from the file name, 2 for "name@2x.png", 3 for "@3x", else 1.
    static ImagePtr decodeFile(const std::string& path, double scale = 0,
                               std::string* error = nullptr);

    static std::optional<Bytes> encodeJPEG(const Image& image, double quality);
    static std::optional<Bytes> encodePNG(const Image& image,
                                          PngCompression compression = PngCompression::Small);
    // The best-quality JPEG (quality at most `highestQuality`) of at most maxBytes bytes, found
    // by lowering the quality; nullopt when even quality 0 is larger.
    static std::optional<Bytes> encodeJPEGWithinLimit(const Image& image, std::size_t maxBytes,
                                                      double highestQuality = 1.0);

    // Written whole or not at all (a temporary file renamed into place).
    static bool writeFile(const std::string& path, ByteView bytes, std::string* error = nullptr);
    static bool writePNG(const Image& image, const std::string& path, std::string* error = nullptr,
                         PngCompression compression = PngCompression::Small);
    static bool writeJPEG(const Image& image, double quality, const std::string& path,
                          std::string* error = nullptr);

    // The EXIF orientation of JPEG bytes (Up when there is none or it cannot be read).
    static ImageOrientation exifOrientation(ByteView jpegBytes);
};

}  // namespace platform::graphics
