#include "Application/Block/FrameworkElements/Widgets/ColofulNavigationBar.h"

#include "platform/graphics/GraphicsContext.h"

using namespace platform::ui;

namespace application {

void ColofulNavigationBar::changeBarImage(UIImagePtr image) {
    barImage_ = std::move(image);
    setNeedsDisplay();
}

void ColofulNavigationBar::drawRect(const Rect&) {
    auto* context = platform::graphics::GraphicsContext::current();
    if (!context || !barImage_) return;
    Size size = bounds().size;
    context->drawImage(*barImage_, Rect(0, 0, size.width, size.height));
}

}  // namespace application
