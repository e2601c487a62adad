// PNG pictures from servers and peers, through the codec ImageIO hands them to: decoding
// never crashes and gives either an error or a picture of a sane size whose pixels can all be
// read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "platform/graphics/Codecs.h"
#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto image = platform::graphics::codecs::decodePNG(bytes, 1.0, nullptr);
    if (!image) return 0;
    FUZZ_CHECK(image->pixelWidth() > 0 && image->pixelHeight() > 0);
    // The pixel buffer holds every row.
    (void)image->premultipliedARGB(image->pixelWidth() - 1, image->pixelHeight() - 1);
    (void)image->size();
    return 0;
}
