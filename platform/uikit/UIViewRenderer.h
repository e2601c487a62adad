#pragma once
// UIViewRenderer: draws a view tree into a bitmap, the way the screen would show it, so that
// what a screen shows can be looked at (PNG files) and checked by pixels in tests.
//
// For each view, back to front: hidden views and views with alpha 0 are skipped; the view is
// placed by its centre, transform and bounds origin; a view with alpha below 1 is drawn into a
// group that is then laid down with that alpha (so overlapping subviews do not show through
// each other); the layer's shadow, the background colour (a rounded rectangle when the layer
// has a corner radius), the layer's gradient, the layer's contents image, then, clipped to the
// (rounded) bounds when the view clips, the view's own drawing (drawRect, which the standard
// views override to show their text, images and look), the layer's plain sublayers and the
// subviews in order; the border comes last, inside the bounds.
//
// Motion: every layer is drawn with its presentation values at the clock's present time, not
// its model values: the view animations and layer animations in flight move it from where it
// was to where the screen's code put it, by their timing functions; transitions fade, push or
// flip its content; a layer turned in depth (a tilt with perspective) is drawn in strips, each
// at its depth. Spinners and other drawing that changes with time draw their present step.
//
// The root view is drawn in its own bounds: its position and transform are not applied, its
// alpha is. Rendering lays the root out first (layoutIfNeeded), as the screen does before it
// shows a frame. A scale of 0 means the main screen's scale.
//
// The screen is every visible window from the back to the front over black, with the keyboard
// where it is drawn now (UIKeyboard::presentedFrame: it slides in and out), the status bar
// when it is shown and the alerts and action sheets on top.
//
// Rendering runs on the main thread, like everything else in the view layer.

#include <string>

#include "platform/graphics/Image.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {

class CALayer;
class UIView;

class UIViewRenderer {
  public:
    // The view's bounds in a bitmap of bounds size x scale pixels (nullptr when the size is
    // empty or too large; `error` says why).
    static graphics::ImagePtr renderToImage(UIView& view, double scale = 0,
                                            std::string* error = nullptr);
    static bool writePNG(UIView& view, const std::string& path, double scale = 0,
                         std::string* error = nullptr);

    // The whole screen as the user sees it.
    static graphics::ImagePtr renderScreen(double scale = 0, std::string* error = nullptr);
    // What the screen draws over the view, within `area` (screen points), on a transparent
    // bitmap: whatever comes after the view and its subviews from the back (later views and
    // windows, the keyboard, the status bar, alerts and sheets), clipped and faded as on the
    // screen. For a native widget that shows in the view's place and must not hide what
    // stands over it. Empty (transparent) when nothing does or the view is not on screen.
    static graphics::ImagePtr renderScreenOver(const UIView& view, Rect area, double scale = 0,
                                               std::string* error = nullptr);
    // Written quickly rather than at its smallest: it is a picture for the developer.
    static bool writeScreenPNG(const std::string& path, double scale = 0,
                               std::string* error = nullptr);

    // The view as the screen shows it now, in its own bounds at the main screen's scale
    // (without a layout pass): what a fade that starts now fades out. Null when empty.
    static graphics::ImagePtr pictureOfView(UIView& view);
    // A plain layer the same way (its background, contents, sublayers and border).
    static graphics::ImagePtr pictureOfLayer(CALayer& layer);

    // Whether an animation, a screen transition or the keyboard's slide is moving something
    // now (a turning spinner does not count: a screen with one has settled).
    static bool isAnythingMoving();
    // The clock time at which the screen will look different from its last rendering (the
    // display's next frame while something moves, a spinner's next step), or infinity when
    // nothing on it changes by itself.
    static double nextFrameTime();

    // Draws the view (and its subviews) into a context whose user space is the view's
    // superview's coordinates, as a parent view's drawing does. Does not lay out.
    static void drawView(UIView& view, graphics::GraphicsContext& context);
    // Draws the view in its own bounds coordinates (its position and transform not applied).
    static void drawViewInBounds(UIView& view, graphics::GraphicsContext& context);
};

}  // namespace platform::ui
