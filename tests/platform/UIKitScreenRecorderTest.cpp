// Headless runs write what the screen shows as PNG files: one per new picture, the newest kept.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/ImageIO.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/TemporaryFolder.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Runs a screen recorder over a real window and checks the PNG files it leaves in a temporary
// folder. Each step posts a colour change to the main run loop, runs the loop until the recorder's
// file count moves, then reads the folder or a decoded file. The steps depend on each other, since
// file numbers and the count carry on from one colour to the next.
class UIKitScreenRecorderTest : public UIKitTest {};

// Sorted because directory iteration has no fixed order, and the test compares the whole list.
std::vector<std::string> pngs(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(UIKitScreenRecorderTest, EachNewPictureIsWrittenOnceAndOnlyTheNewestAreKept) {
    testing_support::TemporaryFolder folder;
    // Numbered above anything this run writes, so if it stayed it would sort as the newest.
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(folder / "screen-000009.png", "old"));
    auto window = UIWindow::create(UIScreen::mainScreen().bounds());
    auto screen = UIViewController::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto box = UIView::create(Rect(10, 10, 100, 100));
    screen->view()->addSubview(box);

    auto recorder = ScreenRecorder::start(folder.path(), 0, 2);
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(pngs(folder.path()).empty()) << "an earlier run's picture was kept";
    auto& loop = RunLoop::main();
    // The colour is captured by value because the posted task runs after this call has returned;
    // box is captured by reference and must outlive the loop's runs.
    auto paint = [&](const UIColor& colour) {
        loop.post([&box, colour] { box->setBackgroundColor(colour); });
    };

    paint(UIColor(1, 0, 0, 1));
    ASSERT_TRUE(loop.runUntil([&] { return recorder->filesWritten() == 1; }));
    auto written = graphics::ImageIO::decodeFile(folder / "screen-000001.png", 1);
    auto shown = UIViewRenderer::renderScreen();
    ASSERT_TRUE(written && shown);
    ASSERT_EQ(written->pixelWidth(), shown->pixelWidth());
    EXPECT_EQ(written->pixel(100, 120).r, 255);
    // White also has red at 255, so green at 0 is what proves the box's red.
    EXPECT_EQ(written->pixel(100, 120).g, 0);

    // The same picture again: no file.
    paint(UIColor(1, 0, 0, 1));
    // The condition is never met, so the loop runs for its whole limit and a wrong extra file has
    // time to appear.
    loop.runUntil([] { return false; }, 0.1);
    EXPECT_EQ(recorder->filesWritten(), 1u);

    paint(UIColor(0, 1, 0, 1));
    // Waiting here keeps green and blue from merging into one picture.
    ASSERT_TRUE(loop.runUntil([&] { return recorder->filesWritten() == 2; }));
    paint(UIColor(0, 0, 1, 1));
    ASSERT_TRUE(loop.runUntil([&] { return recorder->filesWritten() == 3; }));
    // With two kept, the third file pushes out screen-000001.png.
    EXPECT_EQ(pngs(folder.path()),
              (std::vector<std::string>{"screen-000002.png", "screen-000003.png"}));
}

}  // namespace
