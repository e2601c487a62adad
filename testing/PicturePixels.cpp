#include "testing/PicturePixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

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

namespace {

double relativeLuminance(const Rgba8& c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

double contrastRatio(const Rgba8& a, const Rgba8& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double drawnTextContrast(const Image& shot, const Rect& area) {
    const double s = shot.scale();
    const int x0 = std::max(0, int(std::floor(area.minX() * s)));
    const int y0 = std::max(0, int(std::floor(area.minY() * s)));
    const int x1 = std::min(shot.pixelWidth(), int(std::ceil(area.maxX() * s)));
    const int y1 = std::min(shot.pixelHeight(), int(std::ceil(area.maxY() * s)));
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba8 p = shot.pixel(x, y);
            ++counts[{p.r, p.g, p.b}];
        }
    if (counts.empty()) return 1;
    auto ground = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > ground->second) ground = it;
    const Rgba8 g{std::uint8_t(std::get<0>(ground->first)),
                  std::uint8_t(std::get<1>(ground->first)),
                  std::uint8_t(std::get<2>(ground->first)), 255};
    double best = 1;
    for (const auto& [colour, n] : counts) {
        const Rgba8 c{std::uint8_t(std::get<0>(colour)), std::uint8_t(std::get<1>(colour)),
                      std::uint8_t(std::get<2>(colour)), 255};
        best = std::max(best, contrastRatio(c, g));
    }
    return best;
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

RowAcross rowAcross(const Image& shot, const Rect& row) {
    RowAcross found;
    auto white = [](const Rgba8& p) { return p.r > 250 && p.g > 250 && p.b > 250; };
    const double right = row.minX() + row.size.width / 2;
    for (double x = row.minX() + 0.5; x < right; x += 1) {
        if (white(pixelAtPoint(shot, {x, row.midY()}))) {
            found.faceFrom = x - 0.5;
            break;
        }
    }
    if (found.faceFrom < 0) return found;
    // Two points in: past the face's outline, where the older face draws one.
    for (double x = found.faceFrom + 2.5; x < right && found.inkFrom < 0; x += 1) {
        for (double y = row.minY() + 2.5; y < row.maxY() - 2; y += 1) {
            if (!white(pixelAtPoint(shot, {x, y}))) {
                found.inkFrom = x - 0.5;
                break;
            }
        }
    }
    return found;
}

}  // namespace testing
