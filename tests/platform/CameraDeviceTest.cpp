// The machine's camera: only a video capture device counts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services/CameraDevice.h"
#include "testing/TemporaryFolder.h"

namespace {

using platform::CameraDevice;

TEST(CameraDevice, NodesThatAreNoCaptureDeviceGiveNoCamera) {
    struct Case {
        const char* name;
        const char* node;    // the entry made in the devices folder
        const char* target;  // what it is: a file (null) or a link to this device
    } cases[] = {
        {"a plain file named like a device", "video0", nullptr},
        {"a character device that is no camera", "video0", "/dev/null"},
        {"a name of another family", "vbi0", "/dev/null"},
        {"no number", "video", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TemporaryFolder devices;
        const std::string node = devices / c.node;
        if (c.target) {
            ASSERT_EQ(::symlink(c.target, node.c_str()), 0);
        } else {
            ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(node, "not a device"));
        }
        EXPECT_FALSE(CameraDevice::machineHasCamera(devices.path()));
    }
    testing_support::TemporaryFolder empty;
    EXPECT_FALSE(CameraDevice::machineHasCamera(empty.path()));
    EXPECT_FALSE(CameraDevice::machineHasCamera(empty / "missing"));
}

// This machine: a camera exactly when one of its video nodes captures; a machine without any
// video node (a server, a container) has none.
TEST(CameraDevice, AMachineWithoutVideoNodesHasNoCamera) {
    bool anyVideoNode = false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev", ec), end; !ec && it != end;
         it.increment(ec))
        anyVideoNode |= it->path().filename().string().rfind("video", 0) == 0;
    if (anyVideoNode) GTEST_SKIP() << "this machine has video nodes";
    EXPECT_FALSE(CameraDevice::machineHasCamera());
}

}  // namespace
