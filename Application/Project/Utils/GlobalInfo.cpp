#include "Application/Project/Utils/GlobalInfo.h"

#include <cmath>

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIScreen.h"

namespace application {

namespace graphics = platform::graphics;

namespace {

// One axis of the centred placement: origin and length of the picture on a side of the canvas.
std::pair<double, double> centred(double side, double pictureSide) {
    if (side - pictureSide > 0.001) {
        return {std::trunc((side - pictureSide) / 2), std::trunc(pictureSide)};
    }
    return {0, std::trunc(side)};
}

}  // namespace

GlobalInfo& GlobalInfo::getInstance() {
    static GlobalInfo shared;
    return shared;
}

graphics::Size GlobalInfo::getDeviceSize() {
    return platform::ui::UIScreen::mainScreen().bounds().size;
}

GlobalInfo::ImageRef GlobalInfo::createImageWithColor(const graphics::Color& color,
                                                      const graphics::Rect& rect) {
    return CommonMethod::createImageWithColor(color, rect);
}

GlobalInfo::ImageRef GlobalInfo::getCenterImage(const graphics::Rect& rect,
                                                const std::string& name) {
    auto picture = platform::ui::imageNamed(name);
    const graphics::Rect canvas(graphics::Point{}, rect.size);
    if (!picture) return CommonMethod::drawImageToRect(nullptr, canvas);
    const graphics::Size own = picture->size();
    auto [x, width] = centred(rect.size.width, own.width);
    auto [y, height] = centred(rect.size.height, own.height);
    return CommonMethod::drawImageToRect(picture, graphics::Rect(x, y, width, height), canvas);
}

}  // namespace application
