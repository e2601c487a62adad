#pragma once
// HardwareInfo: the screen's sizes, recorded once when the shared instance is made, and the
// device's model name and OS version.

#include <string>

#include "platform/graphics/Geometry.h"

namespace application {

class HardwareInfo {
  public:
    // Made on first use under a lock; never destroyed.
    static HardwareInfo& getInstance();

    // The main screen in pixels (points times scale) and in points, as at creation.
    platform::graphics::Size getHardwareResolution() const { return resolution_; }
    platform::graphics::Size getScreenSize() const { return screenSize_; }
    // The model name from the device-model lookup ("iPhone 5S").
    std::string deviceModel() const;
    // The OS version text's leading number (7.0 for "7.0.4").
    float currentOSVersion() const;
    // The model name and the OS version text, without separator ("iPhone 5S7.0").
    std::string deviceShortInfo() const;

    HardwareInfo(const HardwareInfo&) = delete;
    HardwareInfo& operator=(const HardwareInfo&) = delete;

  private:
    HardwareInfo();
    platform::graphics::Size resolution_;
    platform::graphics::Size screenSize_;
};

}  // namespace application
