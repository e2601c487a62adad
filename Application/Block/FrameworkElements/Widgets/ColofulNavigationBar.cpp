#include "Application/Block/FrameworkElements/Widgets/ColofulNavigationBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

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

// The base screen's bar-picture service lives with the bar it installs.
void tpvlib::TpvRootViewController::adjustNavigationBarImage(
    const std::shared_ptr<const platform::graphics::Image>& image,
    const std::shared_ptr<UINavigationController>& navigationController) {
    if (!navigationController) return;
    auto bar = std::make_shared<application::ColofulNavigationBar>(Rect(0, 0, 320, 64));
    bar->changeBarImage(image);
    navigationController->setNavigationBar(bar);
}
