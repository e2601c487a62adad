#pragma once
// A bitmap to draw into and take images out of (the platform's image context). Its size is in
// points; the bitmap has size x scale pixels (rounded up) and starts transparent, or black
// when opaque. context() draws in points.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

class GraphicsContext;

class ImageContext {
  public:
    // A zero, negative or too large size makes an invalid context (isValid() false).
    ImageContext(Size size, bool opaque = false, double scale = 1.0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    bool isValid() const;
    Size size() const;
    double scale() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // Only on a valid context.
    GraphicsContext& context();
    // A snapshot of what has been drawn so far (nullptr on an invalid context).
    ImagePtr makeImage() const;
    // What has been drawn, handed over without a copy; the context is invalid afterwards (for
    // the last image of a drawing).
    ImagePtr takeImage();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::graphics
