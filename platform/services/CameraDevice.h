#pragma once
// CameraDevice: whether this machine has a camera the phone's camera could stand for. A camera
// is a video capture device of the kernel's video interface (V4L2): a character device named
// video<N> in the devices folder that answers the capability query with video capture. Output
// devices, codecs and metadata nodes of the same family are no cameras, nor is a folder
// without such a node (a server, a container, a virtual machine without a webcam).

#include <filesystem>

namespace platform {

class CameraDevice {
  public:
    static bool machineHasCamera(const std::filesystem::path& devices = "/dev");
};

}  // namespace platform
