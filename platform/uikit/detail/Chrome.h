#pragma once
// Internal to the view layer: the standard look of the platform's own views (bars, bezels,
// the status bar, alerts and sheets) shared by their drawRect implementations and the
// renderer. All drawing goes to the context given, in the caller's user space.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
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

// The status bar in the style shown: light content is see-through with white text on system 7
// and later; every other style (and light content before 7) is black and opaque.
void drawStatusBar(GraphicsContext& gc, const Rect& frame, UIStatusBarStyle style);
// The style shown: the front screen's preferred style when it prefers one other than the
// default, else the application's.
UIStatusBarStyle shownStatusBarStyle();
// The phone's keyboard where it stands while up: a grey panel of keys.
void drawKeyboard(GraphicsContext& gc, const Rect& frame);
// Its keys, where they are drawn: for drawing and for pointer input.
struct KeyboardKey {
    enum class Kind { Letter, Shift, Delete, Numbers, Space, Return };
    Kind kind;
    Rect rect;
    std::string label;
};
std::vector<KeyboardKey> keyboardLayout(const Rect& frame);
// Where an alert's and a sheet's parts are on the screen, for drawing and for pointer input.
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

void drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen);
void drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet, const Rect& screen);

// Three passes of a box blur of the given radius over one byte per pixel, rows packed: close
// to a Gaussian blur.
void boxBlur(std::uint8_t* data, int width, int height, int radius);

}  // namespace detail
}  // namespace platform::ui
