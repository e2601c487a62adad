#pragma once
// Internal to the view layer: pieces of the platform's own look shared by the styles (see
// UIStyle.h), the views' drawRect implementations and the renderer. All drawing goes to the
// context given, in the caller's user space.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class Font;
class GraphicsContext;
}

namespace platform::ui {

class UIActionSheet;
class UIAlertView;
class UITextField;
class UIView;
enum class UIBarStyle;
enum class UIStatusBarStyle;

namespace detail {

using graphics::Color;
using graphics::GraphicsContext;

// a + (b - a) * t per component, alpha included.
Color mixColors(const Color& a, const Color& b, double t);
void fillVerticalGradient(GraphicsContext& gc, const Rect& rect, const Color& top,
                          const Color& bottom);
// A rounded rectangle whose top and bottom corners may differ (grouped table cells).
void addRoundedRectPath(GraphicsContext& gc, const Rect& rect, double topRadius,
                        double bottomRadius);

// Text on one line in a rectangle, centred vertically.
void drawLine(GraphicsContext& gc, const std::string& text, const Rect& rect,
              const graphics::Font& font, const Color& color, TextAlignment alignment,
              LineBreakMode mode = LineBreakMode::TailTruncation);
// Wrapped text from the top of `rect`; returns its height.
double drawWrapped(GraphicsContext& gc, const std::string& text, const Rect& rect,
                   const graphics::Font& font, const Color& color, TextAlignment alignment);
// The height of `text` wrapped to `width`.
double wrappedHeight(const std::string& text, const graphics::Font& font, double width);
// A chevron pointing right with its tip at `tip`.
void strokeChevron(GraphicsContext& gc, Point tip, double size, const Color& color, double width);

// The colour a navigation bar or toolbar is built from: the tint when there is one, else the
// style's.
Color barBaseColor(UIBarStyle style, const std::optional<Color>& tint);
// The glossy bar face over `rect`, with its dark bottom edge.
void fillBar(GraphicsContext& gc, const Rect& rect, const Color& base);
// A bordered bar button's bezel; `back` gives it the pointed left end of a back button.
void drawBarButtonBezel(GraphicsContext& gc, const Rect& rect, const Color& base, bool back,
                        bool highlighted);
// A rounded-rectangle button's face.
void drawRoundedButton(GraphicsContext& gc, const Rect& rect, bool highlighted);

// The tint a view draws with: its own, else the nearest one set on a view above it (a window's
// included), else none.
std::optional<Color> inheritedTint(const UIView& view);

// A text field's clear button: whether it shows now, and where.
bool textFieldShowsClearButton(const UITextField& field);
Rect textFieldClearButtonRect(const UITextField& field, const Rect& bounds);

// The return key's word for the input that has the keyboard, in the device's language.
std::string returnKeyTitle();

// Drawn after a view's subviews (what the platform lays over content: cell separators and
// accessories).
void drawOverSubviews(UIView& view, GraphicsContext& gc);

// The style shown: the front screen's preferred style when it prefers one other than the
// default, else the application's.
UIStatusBarStyle shownStatusBarStyle();
// The keyboard's keys, where the current style draws them: for drawing and for pointer input.
struct KeyboardKey {
    enum class Kind { Letter, Shift, Delete, Numbers, Space, Return };
    Kind kind;
    Rect rect;
    std::string label;
};
std::vector<KeyboardKey> keyboardLayout(const Rect& frame);
// Where an alert's and a sheet's parts are on the screen in the current style, for drawing and
// for pointer input.
struct AlertLayout {
    Rect box;
    double textTop = 0;
    std::vector<Rect> fields;
    std::vector<Rect> buttons;
};
AlertLayout alertLayout(UIAlertView& alert, const Rect& screen);
struct SheetLayout {
    Rect panel;
    std::vector<Rect> buttons;
};
SheetLayout actionSheetLayout(UIActionSheet& sheet, const Rect& screen);

// Three passes of a box blur of the given radius over one byte per pixel, rows packed: close
// to a Gaussian blur.
void boxBlur(std::uint8_t* data, int width, int height, int radius);

}  // namespace detail
}  // namespace platform::ui
