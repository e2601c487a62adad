#pragma once
// An immutable bitmap with the platform image's extras: a scale (pixels per point), an
// orientation (how the stored pixels must be turned to show upright) and optional cap insets
// (a stretchable image: corners kept, middle stretched). Images are shared and never change;
// the "with..." members return new images that share the pixels.
//
// Pixels are 32-bit words 0xAARRGGBB in the machine's byte order with premultiplied alpha
// (each colour component already multiplied by alpha), rows packed without padding, top row
// first. This is the drawing layer's own format, so drawing an image never converts it.
// pixel() reads a pixel back as straight (not premultiplied) components.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Color;
class Image;
using ImagePtr = std::shared_ptr<const Image>;

// The platform's values: 0 up, 1 down (180°), 2 left (turn 90° counter-clockwise to show),
// 3 right (turn 90° clockwise to show), 4-7 the same, mirrored.
enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// One pixel with straight alpha, 0-255 per component.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

class Image {
  public:
    // Images beyond this many pixels are refused (decoders and contexts alike), so a hostile
    // header cannot make us allocate gigabytes.
    static constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

    // Takes premultiplied ARGB words (see above); nullptr when the sizes are not positive,
    // too large, or do not match the buffer. `opaque` promises every alpha is 255.
    static ImagePtr create(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels,
                           double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up,
                           bool opaque = false);
    // Pixels kept by their owner (a video decoder's picture buffer, say) instead of copied: the
    // image holds `pixels`, pixelWidth * pixelHeight words laid out as above, for as long as it
    // or an image made from it lives, and the pointer's deleter gives them back. The owner must
    // not change them meanwhile. nullptr on the same grounds as create().
    static ImagePtr wrap(int pixelWidth, int pixelHeight, std::shared_ptr<const std::uint32_t> pixels,
                         double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up,
                         bool opaque = false);
    // From straight RGBA bytes (4 per pixel, rows packed).
    static ImagePtr fromRGBA(int pixelWidth, int pixelHeight, const std::uint8_t* rgba,
                             double scale = 1.0);
    // An image of one colour (1 by 1 unless told).
    static ImagePtr filled(const Color& color, int pixelWidth = 1, int pixelHeight = 1,
                           double scale = 1.0);

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    bool isOpaque() const { return opaque_; }
    // Whether showing the image swaps its width and height (left and right orientations).
    bool isTransposed() const;
    // Size in points as shown: pixels divided by scale, width and height swapped when the
    // orientation turns the image by 90°.
    Size size() const;

    const std::uint32_t* pixels() const { return pixels_.get(); }
    std::uint32_t premultipliedARGB(int x, int y) const {
        return pixels_.get()[static_cast<std::size_t>(y) * width_ + x];
    }
    // Straight components of a stored pixel (orientation not applied); zero outside the bitmap.
    Rgba8 pixel(int x, int y) const;

    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isStretchable() const;

    ImagePtr withScale(double scale) const;
    ImagePtr withOrientation(ImageOrientation orientation) const;
    // Cap insets in points; a stretchable image keeps its corners when drawn at another size.
    ImagePtr withCapInsets(const EdgeInsets& insets) const;

  private:
    Image() = default;

    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
    bool opaque_ = false;
    EdgeInsets capInsets_;
    // The words, owned by a vector of create() or by the owner of wrap().
    std::shared_ptr<const std::uint32_t> pixels_;
};

}  // namespace platform::graphics
