#include "tpvlib/UIElements/TpvNavigationBarCategory.h"

#include "platform/uikit/UINavigationBar.h"

namespace tpvlib {

platform::ui::UIColor TpvNavigationBarCategory::appBlue() {
    return platform::ui::UIColor::fromRGB8(54, 120, 181);
}

void TpvNavigationBarCategory::drawRect(platform::ui::UINavigationBar& bar,
                                        const platform::ui::Rect& rect) {
    (void)rect;
    bar.setBackgroundColor(appBlue());
    bar.setTintColor(appBlue());
}

}  // namespace tpvlib
