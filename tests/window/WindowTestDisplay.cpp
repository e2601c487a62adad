#include "tests/window/WindowTestDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/window/DesktopWindow.h"
#include "tests/window/DisplaySetup.h"
#include "tests/window/XInput.h"
#include "testing/TemporaryFolder.h"
#include "testing/VirtualDisplay.h"

namespace windowtest {

namespace {

// One X server for the process; the window and the input's connection are closed before the
// server goes.
class DisplayEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        runtime = std::make_unique<testing_support::TemporaryFolder>();
        prepareDisplayEnvironment(runtime->path());
        std::string error;
        // The screen's size: the tests' own, or the one a test that runs this program again
        // for a smaller desktop screen asks for.
        const char* screen = std::getenv(kScreenVariable);
        started = display.start(screen && *screen ? screen : "1280x1400x24", 20, &error);
        if (!started) reason = error;
    }
    // The test framework never destroys its environments: the server is stopped here.
    void TearDown() override {
        delete platform::window::DesktopWindow::current();
        xinput::disconnect();
        display.stop();
        runtime.reset();
    }

    std::unique_ptr<testing_support::TemporaryFolder> runtime;
    testing::VirtualDisplay display;
    bool started = false;
    std::string reason;
};

DisplayEnvironment* const gDisplay =
    static_cast<DisplayEnvironment*>(::testing::AddGlobalTestEnvironment(new DisplayEnvironment));

}  // namespace

bool displayStarted() { return gDisplay->started; }
const std::string& displayFailure() { return gDisplay->reason; }

}  // namespace windowtest
