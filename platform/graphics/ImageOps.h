#pragma once
// Operations that make new images from an image: turning upright, rotating, cropping, scaling
// and the two photo effects. All return nullptr for unusable arguments and never change their
// input. Full-size photos (8 megapixels and more) are handled in a single pass over the pixels.
//
// Photo effects, on each pixel's red, green and blue (alpha unchanged):
//   grayscale: Y = 0.299 R + 0.587 G + 0.114 B in all three (ITU-R BT.601 luma);
//   sepia (the classic matrix): R' = 0.393 R + 0.769 G + 0.189 B,
//                               G' = 0.349 R + 0.686 G + 0.168 B,
//                               B' = 0.272 R + 0.534 G + 0.131 B, each limited to 255.
// Both are computed in 16.16 fixed point and rounded, so a result is within one step of the
// formula. The effects keep the image's scale and orientation.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

class ImageOps {
  public:
    // The pixels turned (and mirrored) as the orientation says; orientation Up, same scale.
    static ImagePtr upright(const Image& image);
    // The image as shown, turned clockwise by a multiple of 90° (nullptr for other angles);
    // orientation Up, same scale.
    static ImagePtr rotated(const Image& image, int degreesClockwise);
    // The part of the stored bitmap inside `pixelRect` (orientation and scale not applied),
    // clipped to the bitmap and widened to whole pixels; scale 1, orientation Up. nullptr when
    // nothing of the bitmap is inside.
    static ImagePtr cropped(const Image& image, const Rect& pixelRect);
    // The image drawn upright at pixelWidth x pixelHeight with high-quality filtering; the
    // result has the given scale.
    static ImagePtr scaled(const Image& image, int pixelWidth, int pixelHeight, double scale = 1.0);
    // Scaled proportionally to fit within the bounds (in pixels) without enlarging.
    static ImagePtr fitted(const Image& image, Size maxPixelSize);

    static ImagePtr grayscale(const Image& image);
    static ImagePtr sepia(const Image& image);
};

}  // namespace platform::graphics
