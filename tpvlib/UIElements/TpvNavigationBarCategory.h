#pragma once
// The app's look for every navigation bar: painted in the app's blue (RGB 54, 120, 181), with
// the same blue as tint. Its drawing takes the place of the platform's for every bar of the
// program (UINavigationBar::setDrawing) from the program's start, as the phone's category does
// once the library is loaded; a bar's background picture still lies over it.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UINavigationBar;
}

namespace tpvlib {

class TpvNavigationBarCategory {
  public:
    static platform::ui::UIColor appBlue();
    // Fills the rectangle with the app's blue and makes it the bar's tint.
    static void drawRect(platform::ui::UINavigationBar& bar, const platform::ui::Rect& rect);
    // Whether the drawing is in place (it is from the start; referring to this keeps the
    // category in a program that links the library statically).
    static bool installed();
};

}  // namespace tpvlib
