#pragma once
// The app's look for every navigation bar: painted in the app's blue (RGB 54, 120, 181), with
// the same blue as tint. The screens' bars call drawRect from their own drawing.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UINavigationBar;
}

namespace tpvlib {

class TpvNavigationBarCategory {
  public:
    static platform::ui::UIColor appBlue();
    static void drawRect(platform::ui::UINavigationBar& bar, const platform::ui::Rect& rect);
};

}  // namespace tpvlib
