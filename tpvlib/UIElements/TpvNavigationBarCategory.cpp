#include "tpvlib/UIElements/TpvNavigationBarCategory.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UINavigationBar.h"

namespace tpvlib {

namespace {
bool install() {
    platform::ui::UINavigationBar::setDrawing(&TpvNavigationBarCategory::drawRect);
    return true;
}
[[maybe_unused]] const bool kInstalled = TpvNavigationBarCategory::installed();
}  // namespace

platform::ui::UIColor TpvNavigationBarCategory::appBlue() {
    return platform::ui::UIColor::fromRGB8(54, 120, 181);
}

void TpvNavigationBarCategory::drawRect(platform::ui::UINavigationBar& bar,
                                        const platform::ui::Rect& rect) {
    if (auto* gc = platform::graphics::GraphicsContext::current()) {
        gc->setFillColor(appBlue());
        gc->fillRect(rect);
    }
    bar.setTintColor(appBlue());
}

bool TpvNavigationBarCategory::installed() {
    static const bool done = install();
    return done;
}

}  // namespace tpvlib
