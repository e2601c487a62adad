#pragma once
// GlobalInfo: picture and size helpers of the marketing and business screens: plain-colour
// pictures for tab and button backgrounds, a bundle picture centred on a canvas, and the main
// screen's size. The shared instance carries one float that nothing reads yet.

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}

namespace application {

class GlobalInfo {
  public:
    using ImageRef = std::shared_ptr<const platform::graphics::Image>;

    static GlobalInfo& getInstance();

    // The main screen's bounds size, in points.
    static platform::graphics::Size getDeviceSize();
    // A picture of the rectangle's size (scale 1) with the rectangle filled with the colour.
    static ImageRef createImageWithColor(const platform::graphics::Color& color,
                                         const platform::graphics::Rect& rect);
    // A picture of the rectangle's size (scale 1) with the named bundle picture centred in it;
    // on an axis where the picture is not smaller it is drawn over the whole side. Transparent
    // elsewhere; nothing drawn for a name that names no picture.
    static ImageRef getCenterImage(const platform::graphics::Rect& rect, const std::string& name);

    float monthlySchedule() const { return monthlySchedule_; }
    void setMonthlySchedule(float value) { monthlySchedule_ = value; }

  private:
    GlobalInfo() = default;
    float monthlySchedule_ = 0;
};

}  // namespace application
