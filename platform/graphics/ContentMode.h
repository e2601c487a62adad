#pragma once
// Where content of a natural size goes inside a view's bounds (image views, drawn images).
// The values are the platform's.

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,  // laid out as ScaleToFill; the view redraws on a bounds change
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// The rectangle content of `contentSize` occupies in `bounds`. It may overflow the bounds
// (aspect fill, or content larger than the bounds in the positioning modes); clipping is the
// caller's choice. Empty content fills the bounds.
inline Rect contentRect(ContentMode mode, Size contentSize, const Rect& bounds) {
    Rect b = bounds.standardized();
    double cw = contentSize.width, ch = contentSize.height;
    if (cw <= 0 || ch <= 0) return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = b.size.width / cw, sy = b.size.height / ch;
            double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = cw * s, h = ch * s;
            return Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
        }
        default:
            break;
    }
    double x = b.midX() - cw / 2, y = b.midY() - ch / 2;
    switch (mode) {
        case ContentMode::Top:
            y = b.minY();
            break;
        case ContentMode::Bottom:
            y = b.maxY() - ch;
            break;
        case ContentMode::Left:
            x = b.minX();
            break;
        case ContentMode::Right:
            x = b.maxX() - cw;
            break;
        case ContentMode::TopLeft:
            x = b.minX();
            y = b.minY();
            break;
        case ContentMode::TopRight:
            x = b.maxX() - cw;
            y = b.minY();
            break;
        case ContentMode::BottomLeft:
            x = b.minX();
            y = b.maxY() - ch;
            break;
        case ContentMode::BottomRight:
            x = b.maxX() - cw;
            y = b.maxY() - ch;
            break;
        default:
            break;
    }
    return Rect(x, y, cw, ch);
}

}  // namespace platform::graphics
