/*
 * Exercises PulseAudioDevice against servers that are absent or silent, so no sound server is
 * needed to run these tests. A missing server is a socket path inside a fresh temporary folder,
 * and a hung one is a loopback listener. Where libpulse's defaults matter, PulseServerVariable
 * redirects them through the environment until the test ends. The queue tests install their device
 * in the shared AudioSession and reset it before and after, so that state doesn't pass between
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/PulseAudioDevice.h"
#include "testing/AudioSignals.h"
#include "testing/LoopbackTcpServer.h"
#include "testing/TemporaryFolder.h"

using testing_support::TemporaryFolder;

namespace platform::audio {
namespace {

using testing_support::pcm8k;

// Sets an environment variable for the test's duration.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive this
    // object; the callers here pass string literals.
    const char* name_;
    // Empty means the variable was not set, which is restored with unsetenv; a variable set to ""
    // is put back as "".
    std::optional<std::string> previous_;
};

// Points libpulse's default server somewhere, and keeps what libpulse writes for a client (its
// cookie, its runtime folder) inside the test's folder rather than the user's home.
class PulseServerVariable {
  public:
    explicit PulseServerVariable(const std::string& value)
        : server_("PULSE_SERVER", value),
          config_("XDG_CONFIG_HOME", folder_ / "config"),
          runtime_("XDG_RUNTIME_DIR", folder_.path()) {}

  private:
    // Must stay the first member: config_ and runtime_ take their paths from it during
    // construction, and being destroyed last, it outlives the variables that point into it.
    TemporaryFolder folder_;
    EnvironmentVariable server_;
    EnvironmentVariable config_;
    EnvironmentVariable runtime_;
};

TEST(PulseAudioDevice, WithoutASoundServerTheSystemDeviceIsTheNullDeviceAndNothingIsPrinted) {
    TemporaryFolder folder;
    PulseServerVariable server("unix:" + (folder / "no-server-here"));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    std::string why;
    auto device = PulseAudioDevice::systemDevice(&why);
    // Both captures end before the first assertion, so failure messages reach the real streams and
    // an early return can't leave a capture open.
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<NullAudioDevice*>(device.get()), nullptr);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // reason in the parentheses is left open.
    EXPECT_EQ(why.rfind("no sound server (", 0), 0u) << why;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");

    // The app keeps working on it: a recording starts, hears nothing and stops.
    AudioSession::shared().reset();
    AudioSession::shared().setDevice(device);
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(
                  pcm8k(), [](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) {}, queue),
              kStatusOK);
    AudioQueueBuffer* buffer = nullptr;
    ASSERT_EQ(queue->allocateBuffer(1600, &buffer), kStatusOK);
    ASSERT_EQ(queue->enqueueBuffer(buffer), kStatusOK);
    EXPECT_EQ(queue->start(), kStatusOK);
    EXPECT_EQ(queue->stop(), kStatusOK);
    AudioSession::shared().reset();
}

TEST(PulseAudioDevice, AServerThatNeverAnswersIsGivenUpWithinTheBound) {
    // Accepts the connection and then says nothing, as a hung server would.
    testing::LoopbackTcpServer silent({});
    ASSERT_TRUE(silent.isRunning());
    PulseServerVariable server("tcp:127.0.0.1:" + std::to_string(silent.port()));
    std::string name;
    std::string error;
    // Connecting succeeds here, so only the 0.2 limit on waiting for a reply can end the probe. It
    // must then report an error and leave the name empty.
    EXPECT_FALSE(PulseAudioDevice::probeServer(0.2, name, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(name, "");
}

TEST(PulseAudioDevice, StreamsOnAMissingServerRefuseToOpenAndTheQueuesSaySo) {
    TemporaryFolder folder;
    // The server is given to the constructor directly, so this test leaves the environment alone.
    auto device = std::make_shared<PulseAudioDevice>("unix:" + (folder / "gone"));
    EXPECT_EQ(device->openInput(pcm8k()), kStatusDeviceError);
    EXPECT_EQ(device->openOutput(pcm8k()), kStatusDeviceError);
    std::uint8_t bytes[320] = {};
    // After the failed opens, read, write and both closes must still return, with read reporting
    // zero bytes.
    EXPECT_EQ(device->read(bytes, sizeof bytes), 0u);
    device->write(bytes, sizeof bytes);  // dropped, not waited on
    device->closeInput();
    device->closeOutput();

    AudioStreamBasicDescription stereoFloat = pcm8k();
    // Only the flags differ from pcm8k(). The server is still missing, so getting the format
    // status instead of the device error shows that the format is checked before connecting.
    stereoFloat.formatFlags = kFormatFlagIsFloat;
    EXPECT_EQ(device->openInput(stereoFloat), kStatusUnsupportedFormat);
    EXPECT_EQ(device->openOutput(stereoFloat), kStatusUnsupportedFormat);

    AudioSession::shared().reset();
    AudioSession::shared().setDevice(device);
    std::unique_ptr<AudioInputQueue> input;
    // Creating the queue succeeds even with this device; the error surfaces in start(), which must
    // leave the queue not running.
    ASSERT_EQ(AudioInputQueue::create(
                  pcm8k(), [](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) {}, input),
              kStatusOK);
    EXPECT_EQ(input->start(), kStatusDeviceError);
    EXPECT_FALSE(input->isRunning());
    AudioSession::shared().reset();
}

}  // namespace
}  // namespace platform::audio
