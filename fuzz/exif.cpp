// The EXIF reader that finds a JPEG's orientation: never crashes or reads outside the bytes,
// on any JPEG segment layout and any TIFF directory inside it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)platform::graphics::codecs::exifOrientation(std::span<const std::uint8_t>(data, size));
    return 0;
}
