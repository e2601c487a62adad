#include "platform/services/CameraDevice.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

namespace {

bool capturesVideo(const std::filesystem::path& node) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    // Opened without blocking and without becoming anyone's terminal: only the query is made.
    int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    v4l2_capability caps{};
    int result;
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &caps);
    } while (result < 0 && errno == EINTR);
    ::close(fd);
    if (result < 0) return false;
    // A driver with several nodes says what this one does in its device capabilities.
    const std::uint32_t node_caps =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (node_caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

}  // namespace

bool CameraDevice::machineHasCamera(const std::filesystem::path& devices) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
        if (name.find_first_not_of("0123456789", 5) != std::string::npos) continue;
        if (capturesVideo(it->path())) return true;
    }
    return false;
}

}  // namespace platform
