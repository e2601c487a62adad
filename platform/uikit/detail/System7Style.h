#pragma once
// System 7's face of the standard controls. What it does not draw its own way it draws as the
// older face does.

#include "platform/uikit/detail/OlderStyle.h"

namespace platform::ui::detail {

class System7Style : public OlderStyle {
  public:
    // A tint colours a button's title (an item's tint its button's title, not a bezel).
    bool tintColoursTitles() const override;

  protected:
    // Light content is see-through with white text; the other styles stay black and opaque.
    bool statusBarIsSeeThrough(UIStatusBarStyle style) const override;
};

}  // namespace platform::ui::detail
