#include "Application/Project/Utils/HardwareInfo.h"

#include "platform/services/Device.h"

namespace application {

HardwareInfo& HardwareInfo::getInstance() {
    static HardwareInfo* shared = new HardwareInfo();
    return *shared;
}

HardwareInfo::HardwareInfo() {
    platform::Device::Size points = platform::Device::screenSize();
    platform::Device::Size pixels = platform::Device::screenPixels();
    screenSize_ = {points.width, points.height};
    resolution_ = {pixels.width, pixels.height};
}

std::string HardwareInfo::deviceModel() const { return platform::Device::modelName(); }

float HardwareInfo::currentOSVersion() const {
    return static_cast<float>(platform::Device::systemVersionNumber());
}

std::string HardwareInfo::deviceShortInfo() const {
    return deviceModel() + platform::Device::systemVersion();
}

}  // namespace application
