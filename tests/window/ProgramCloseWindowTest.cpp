// The window's close button while the picture chooser is up: the program, in its own process
// against the sandbox, ends as it does on SIGTERM, and its chooser goes with it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "app/DefaultSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "testing/TemporaryFolder.h"
#include "testing/sandbox/Sandbox.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/ProgramScreen.h"
#include "tests/window/WindowTestDisplay.h"

namespace {

using windowtest::Place;

// The group chat's camera button, and 从相册选择 on the sheet it brings up (the second of its
// two choices above 取消).
constexpr Place kCameraButton{24, 548}, kFromTheAlbum{160, 486};

class ProgramCloseWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        auto& settings = platform::Settings::instance();
        settings.reset();
        settings.registerDefaults(app::defaultSettings());
        sandbox_ = std::make_unique<testing::Sandbox>();
        ASSERT_TRUE(sandbox_->isRunning());
        const std::string file = home_ / "settings.json";
        ASSERT_TRUE(
            testing_support::TemporaryFolder::writeFile(file, sandbox_->settings().toJSON()));
        program_ = windowtest::startProgram(home_, {"--settings", file});
        ASSERT_GT(program_, 0);
        window_ = windowtest::waitForDrawnProgramWindow(program_, 60);
        ASSERT_NE(window_, 0u) << "the program showed no window";
        screen_ = windowtest::ProgramScreen(window_);
        ASSERT_GT(screen_.width(), 0);
    }
    void TearDown() override {
        if (program_ > 0) windowtest::endProgram(program_);
        sandbox_.reset();
        platform::Settings::instance().reset();
    }

    testing_support::TemporaryFolder home_;
    std::unique_ptr<testing::Sandbox> sandbox_;
    pid_t program_ = -1;
    unsigned long window_ = 0;
    windowtest::ProgramScreen screen_;
};

// Group chat, camera, 从相册选择: the chooser is up over the window. The window manager's close
// request to the window (its close button) ends the program within a few seconds, cleanly,
// without an answer to the chooser.
TEST_F(ProgramCloseWindowTest, ClosingTheWindowWhileTheChooserIsUpEndsTheProgram) {
    const std::string missing =
        screen_.openTheMembersGroup([&] { return screen_.showsTheChatsCameraButton(); });
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.tapAt(kCameraButton));
    // The sheet has come up (its buttons take taps at their places from the start; below it
    // the camera button still shows, dimmed).
    ASSERT_TRUE(screen_.waitFor([&] { return screen_.showsASheetsCancelButton(); }));
    ASSERT_TRUE(screen_.tapAt(kFromTheAlbum));
    const unsigned long chooser = windowtest::waitForProgramDialog(program_, 30);
    ASSERT_NE(chooser, 0u) << "no chooser came up";

    ASSERT_TRUE(windowtest::requestClose(window_));
    int status = 0;
    ASSERT_TRUE(windowtest::waitForEnd(program_, 10, status))
        << "the program still runs 10 s after its window was closed";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
