#pragma once
// Checks on drawn pictures: whether a screen picture shows a given picture where a view puts
// it, the colour at a point, and how well drawn text stands out from what it lies on.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace testing {

// The share (0 to 1) of the picture's opaque pixels that `shot` shows, each within
// `tolerance` per colour component, when the picture is drawn stretched into `where`
// (points of the shot). A picture without opaque pixels gives 0.
double shownShareOfPicture(const platform::graphics::Image& shot,
                           const platform::graphics::Image& picture,
                           const platform::graphics::Rect& where, int tolerance = 12);

// The shot's pixel at a point (points of the shot, scaled to its pixels).
platform::graphics::Rgba8 pixelAtPoint(const platform::graphics::Image& shot,
                                       platform::graphics::Point point);

// Whether two colours are within `tolerance` per colour component (alpha not compared).
bool near(const platform::graphics::Rgba8& a, const platform::graphics::Rgba8& b, int tolerance);

// The contrast ratio of two colours (1 to 21), from their relative luminance as the web's
// accessibility guidelines reckon it: 4.5 is their least for text, 3 for large text.
double contrastRatio(const platform::graphics::Rgba8& a, const platform::graphics::Rgba8& b);

// The contrast of the text drawn in `area` (points of the shot) with its ground: the ground is
// the colour most of the area's pixels have, the text's colour that of the pixel furthest from
// it in luminance (the core of a glyph). 1 when the area holds one colour only.
double drawnTextContrast(const platform::graphics::Image& shot,
                         const platform::graphics::Rect& area);

// How a table row is drawn across its left half (points of the shot): where its white face
// begins on the row's middle line, and the first column inside the face, from a point past its
// edge, where anything else than white is drawn between the row's top and bottom (its content:
// a picture, a text). -1 for what is not found.
struct RowAcross {
    double faceFrom = -1;
    double inkFrom = -1;
};
RowAcross rowAcross(const platform::graphics::Image& shot, const platform::graphics::Rect& row);

}  // namespace testing
