// The chat picture viewer: where the picture is placed, and two fingers growing and shrinking it
// in steps, within its bounds, as a member's pinch on the screen does.
#include <cmath>
#include <memory>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIImageView.h"

using application::CommunicatScrollViewController;

namespace {

class PictureViewerTest : public AppScreenTest {
  protected:
    std::shared_ptr<CommunicatScrollViewController> open(int w, int h) {
        auto picture = platform::graphics::Image::filled(platform::graphics::Color::black(), w, h);
        auto screen = std::make_shared<CommunicatScrollViewController>(
            moc, std::vector<platform::ui::UIImagePtr>{picture});
        push(screen);
        return screen;
    }
};

TEST_F(PictureViewerTest, ThePictureKeepsItsRatioAcrossTheScreen) {
    struct Case {
        int w, h;
        double shownW, shownH;
    } cases[] = {{400, 300, 320, 240}, {300, 600, 208, 416}, {100, 100, 320, 320}};
    for (const Case& c : cases) {
        auto screen = open(c.w, c.h);
        screen->view()->setFrame(platform::ui::Rect(0, 0, 320, 416));
        screen->initImageView({platform::graphics::Image::filled(
            platform::graphics::Color::black(), c.w, c.h)});
        const auto frame = screen->imageView()->frame();
        EXPECT_EQ(frame.size.width, c.shownW) << c.w << "x" << c.h;
        EXPECT_EQ(frame.size.height, c.shownH) << c.w << "x" << c.h;
        EXPECT_EQ(frame.origin.x, std::floor((320 - c.shownW) / 2));
    }
    auto empty = std::make_shared<CommunicatScrollViewController>(
        moc, std::vector<platform::ui::UIImagePtr>{});
    push(empty);
    EXPECT_EQ(empty->imageView(), nullptr);
}

TEST_F(PictureViewerTest, SpreadingGrowsInStepsAroundTheCentreAndStopsAtItsBounds) {
    auto screen = open(400, 300);
    auto view = screen->imageView();
    ASSERT_TRUE(view);
    const auto start = view->frame();
    const double cx = start.origin.x + start.size.width / 2;
    const double cy = start.origin.y + start.size.height / 2;

    // 80 to 160 points apart in 20 moves: the first starts the pinch, each of the other 19
    // (4 points each) adds 10 points of width.
    ASSERT_TRUE(ui.pinch(view, 2.0, 20));
    auto f = view->frame();
    EXPECT_EQ(f.size.width, start.size.width + 190);
    EXPECT_DOUBLE_EQ(f.size.height, f.size.width * start.size.height / start.size.width);
    EXPECT_DOUBLE_EQ(f.origin.x + f.size.width / 2, cx);
    EXPECT_DOUBLE_EQ(f.origin.y + f.size.height / 2, cy);
    EXPECT_EQ(screen->lastDistance(), 0);  // lifting the fingers ends the pinch

    // Moves of 2 points or less do nothing.
    ASSERT_TRUE(ui.pinch(view, 1.02, 5));
    EXPECT_EQ(view->frame().size.width, f.size.width);

    // Spreading stops at 1000 points wide, pinching at 50, whatever the code's own limits say.
    for (int i = 0; i < 10; ++i) ui.pinch(view, 3.0, 60);
    EXPECT_EQ(view->frame().size.width, 1000);
    for (int i = 0; i < 20; ++i) ui.pinch(view, 0.2, 60);
    EXPECT_EQ(view->frame().size.width, 50);
}

}  // namespace
