#include "testing/PicturePixels.h"

#include <cmath>
#include <cstdlib>

namespace testing {

using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Rgba8;

bool near(const Rgba8& a, const Rgba8& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgba8 pixelAtPoint(const Image& shot, Point point) {
    double s = shot.scale();
    return shot.pixel(static_cast<int>(std::floor(point.x * s)),
                      static_cast<int>(std::floor(point.y * s)));
}

double shownShareOfPicture(const Image& shot, const Image& picture, const Rect& where,
                           int tolerance) {
    int W = picture.pixelWidth(), H = picture.pixelHeight();
    if (W <= 0 || H <= 0) return 0;
    int opaque = 0, shown = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            Rgba8 p = picture.pixel(x, y);
            if (p.a != 255) continue;
            ++opaque;
            Point at{where.minX() + (x + 0.5) * where.size.width / W,
                     where.minY() + (y + 0.5) * where.size.height / H};
            if (near(pixelAtPoint(shot, at), p, tolerance)) ++shown;
        }
    }
    return opaque ? double(shown) / opaque : 0;
}

}  // namespace testing
