#pragma once
// The geometry vocabulary of the view layer: the drawing layer's points, sizes, rectangles,
// insets and transforms under the names screens use, plus the conversions to and from Value
// that notification user info needs (a keyboard's frame travels as a Value dictionary with
// "x", "y", "width" and "height").

#include "platform/foundation/Value.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"

namespace platform::ui {

using graphics::AffineTransform;
using graphics::ContentMode;
using graphics::EdgeInsets;
using graphics::LineBreakMode;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using graphics::TextAlignment;

inline Value valueWithRect(const Rect& r) {
    return Value::dictionary(
        {{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}});
}
inline Rect rectFromValue(const Value& v) {
    return Rect(v["x"].doubleValue(), v["y"].doubleValue(), v["width"].doubleValue(),
                v["height"].doubleValue());
}
inline Value valueWithPoint(const Point& p) { return Value::dictionary({{"x", p.x}, {"y", p.y}}); }
inline Point pointFromValue(const Value& v) { return {v["x"].doubleValue(), v["y"].doubleValue()}; }

// A run of UTF-16 code units, as the platform's text ranges count them: one Chinese character
// is one unit, an emoji two.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

}  // namespace platform::ui
