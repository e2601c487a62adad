#include "platform/uikit/detail/System7Style.h"

#include "platform/uikit/UIApplication.h"

namespace platform::ui::detail {

bool System7Style::tintColoursTitles() const { return true; }

bool System7Style::statusBarIsSeeThrough(UIStatusBarStyle style) const {
    return style == UIStatusBarStyle::LightContent;
}

}  // namespace platform::ui::detail
