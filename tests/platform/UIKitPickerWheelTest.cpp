// The picker's wheel as drawn: the selected row in the band between two hairlines, the rows
// above and below it on the turning wheel, a drag that turns the wheel and settles it on a row,
// a fling that carries it on after the finger lifts, a tap on a row that turns it into the
// band, and the rows reported to the delegate once the wheel has stopped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::ImagePtr;

namespace {

struct Cities : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<std::string> rows{"Beijing",  "Shanghai", "Guangzhou", "Shenzhen", "Chengdu",
                                  "Hangzhou", "Wuhan",    "Nanjing",   "Xi'an",    "Tianjin"};
    std::vector<int> picks;
    int numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(UIPickerView&, int) override {
        return static_cast<int>(rows.size());
    }
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int row, int) override {
        return rows[std::size_t(row)];
    }
    void pickerViewDidSelectRow(UIPickerView&, int row, int) override { picks.push_back(row); }
};

// The picker's 320 x 216 points, 216 high: its middle is at y 108, the band 32 high.
constexpr double kMiddle = 108;

class UIKitPickerWheelTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        picker = std::make_shared<UIPickerView>(Rect(0, 264, 320, 216));
        picker->setDataSource(source);
        picker->setDelegate(source);
        window->addSubview(picker);
        picker->reloadAllComponents();
    }
    void TearDown() override {
        picker.reset();
        window.reset();
        UIKitTest::TearDown();
    }

    // The picker as drawn on the white window.
    ImagePtr drawnPicker() {
        driver.layout();
        auto screen = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(screen);
        return screen;
    }
    // The picker drawn alone (no background: the wheel's rows and band only).
    static ImagePtr alone(UIPickerView& p) { return UIViewRenderer::renderToImage(p, 1); }
    // A picker of the same rows turned to `row` from code, drawn alone.
    ImagePtr referenceAt(int row) {
        auto other = std::make_shared<UIPickerView>(Rect(0, 264, 320, 216));
        other->setDataSource(source);
        other->setDelegate(source);
        other->reloadAllComponents();
        other->selectRow(row, 0);
        return alone(*other);
    }
    // Dark pixels in a band of rows of the picker (picker coordinates), across its middle half.
    static int inked(const Image& shot, double top, double bottom, int below = 160) {
        int count = 0;
        for (int y = static_cast<int>(264 + top); y < static_cast<int>(264 + bottom); ++y)
            for (int x = 80; x < 240; ++x) {
                auto p = shot.pixel(x, y);
                if (p.r < below && p.g < below && p.b < below) ++count;
            }
        return count;
    }
    static void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
    // A finger put on the wheel's middle drags it `dy` points in `steps` moves `interval`
    // seconds apart, stands still for `hold` seconds and lifts.
    void drag(double dy, int steps, double interval, double hold) {
        const Point start{160, 264 + kMiddle};
        window->touchesBeganAt({start}, 1);
        for (int i = 1; i <= steps; ++i) {
            advance(interval);
            window->touchesMovedTo({Point{start.x, start.y + dy * i / steps}});
        }
        advance(hold);
        window->touchesEndedAt({});
    }
    static int differing(const Image& a, const Image& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
        int count = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                count += a.premultipliedARGB(x, y) != b.premultipliedARGB(x, y);
        return count;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Cities> source = std::make_shared<Cities>();
    std::shared_ptr<UIPickerView> picker;
    ::testing::UiDriver driver;
};

TEST_F(UIKitPickerWheelTest, TheWheelShowsTheRowsAboveAndBelowTheBand) {
    picker->selectRow(4, 0);
    auto shot = drawnPicker();
    ASSERT_TRUE(shot);
    testing::ScreenShots::captureIfRequested("PickerWheel_Row4");
    // The selected row's title in black inside the band.
    EXPECT_GT(inked(*shot, kMiddle - 12, kMiddle + 12, 80), 20);
    // The rows next to it, above and below, are drawn too, fainter.
    EXPECT_GT(inked(*shot, kMiddle - 48, kMiddle - 20, 235), 20);
    EXPECT_GT(inked(*shot, kMiddle + 20, kMiddle + 48, 235), 20);
    EXPECT_EQ(inked(*shot, kMiddle - 48, kMiddle - 20, 80), 0);
    // The band: a hairline above it and one below, across the whole picker, grey on white.
    for (double y : {kMiddle - 16.5, kMiddle + 16}) {
        for (int x : {2, 160, 317}) {
            auto p = shot->pixel(x, static_cast<int>(264 + y));
            EXPECT_LT(p.r, 250) << "x " << x << " y " << y;
            EXPECT_GT(p.r, 150) << "x " << x << " y " << y;
        }
    }
    // The first row has nothing above it.
    picker->selectRow(0, 0);
    auto top = drawnPicker();
    EXPECT_GT(inked(*top, kMiddle + 20, kMiddle + 48, 235), 20);
    EXPECT_EQ(inked(*top, 0, kMiddle - 20, 235), 0);
}

TEST_F(UIKitPickerWheelTest, ADragTurnsTheWheelAndItSettlesOnARow) {
    picker->selectRow(2, 0);
    auto before = alone(*picker);
    struct Case {
        const char* name;
        double drag;
        int row;
    } cases[] = {
        {"two rows up", -64, 4},
        {"a row and a half up settles two further", -50, 6},
        {"a third of a row down stays", 10, 6},
        {"down three rows", 96, 3},
        {"far past the end stops at the last row", -1000, 9},
        {"far past the start stops at the first row", 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->picks.clear();
        // Dragged, held still, lifted: the wheel turns on to the nearest row, nothing further.
        drag(c.drag, 8, 0.01, 0.2);
        driver.settle(1);
        EXPECT_EQ(source->picks, std::vector<int>{c.row});
        EXPECT_EQ(picker->selectedRowInComponent(0), c.row);
        auto shot = alone(*picker);
        auto reference = referenceAt(c.row);
        ASSERT_TRUE(shot && reference);
        EXPECT_EQ(differing(*shot, *reference), 0);
    }
    EXPECT_GT(differing(*alone(*picker), *before), 100);
}

TEST_F(UIKitPickerWheelTest, WhileDraggedTheWheelStandsBetweenRows) {
    picker->selectRow(2, 0);
    auto still = alone(*picker);
    const Point start{160, 264 + kMiddle};
    window->touchesBeganAt({start}, 1);
    window->touchesMovedTo({Point{160, 264 + kMiddle - 8}});
    window->touchesMovedTo({Point{160, 264 + kMiddle - 16}});
    // Half a row turned: neither row 2 nor row 3 stands in the band.
    auto between = alone(*picker);
    EXPECT_GT(differing(*between, *still), 100);
    EXPECT_GT(differing(*between, *referenceAt(3)), 100);
    EXPECT_TRUE(source->picks.empty());
    window->touchesEndedAt({});
    // It turns on to the row and is picked once it stands.
    EXPECT_TRUE(source->picks.empty());
    driver.settle(1);
    EXPECT_EQ(source->picks, std::vector<int>{3});
    EXPECT_EQ(differing(*alone(*picker), *referenceAt(3)), 0);
}

TEST_F(UIKitPickerWheelTest, ATapOnARowTurnsItIntoTheBand) {
    picker->selectRow(5, 0);
    // One row below the band, then two rows above it.
    ASSERT_TRUE(driver.tapAt(Point{160, 264 + kMiddle + 32}));
    driver.settle(1);
    EXPECT_EQ(source->picks, std::vector<int>{6});
    ASSERT_TRUE(driver.tapAt(Point{160, 264 + kMiddle - 60}));
    driver.settle(1);
    EXPECT_EQ(source->picks, (std::vector<int>{6, 4}));
    EXPECT_EQ(differing(*alone(*picker), *referenceAt(4)), 0);
}

// Let go while moving, the wheel flings on with the finger's speed: it is still turning a
// moment after the finger lifts (the drawn wheel differs between 0.05 s and 0.15 s after),
// nothing is picked until it stands, and it stands on a row further than the one the finger
// left nearest the band. Let go still, it turns on to the nearest row, with motion too.
TEST_F(UIKitPickerWheelTest, AFlungWheelTurnsOnAfterTheFingerLiftsAndStandsOnARow) {
    struct Case {
        const char* name;
        int from;
        double drag;  // points, in 10 moves
        double interval;  // seconds between moves
        double hold;  // seconds still before lifting
        int row;
    } cases[] = {
        // 20 points up at 100 points a second: left at 2.6 rows, flung on to 4.
        {"a flick up carries it past the nearest row", 2, -20, 0.02, 0, 4},
        // 30 points down at 150 points a second: left at 6.1 rows, flung back to 4.
        {"a flick down", 7, 30, 0.02, 0, 4},
        {"a fast flick spins it to the last row", 2, -160, 0.01, 0, 9},
        {"held still before lifting: the nearest row", 2, -20, 0.02, 0.2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker->selectRow(c.from, 0);
        source->picks.clear();
        drag(c.drag, 10, c.interval, c.hold);
        advance(0.05);
        auto early = alone(*picker);
        advance(0.1);
        auto later = alone(*picker);
        EXPECT_GT(differing(*early, *later), 100) << "the wheel stands still after the lift";
        EXPECT_TRUE(source->picks.empty());
        EXPECT_EQ(picker->selectedRowInComponent(0), c.from);
        driver.settle(3);
        EXPECT_EQ(source->picks, std::vector<int>{c.row});
        EXPECT_EQ(picker->selectedRowInComponent(0), c.row);
        EXPECT_EQ(differing(*alone(*picker), *referenceAt(c.row)), 0);
    }
}

// A finger put on a turning wheel stops it: lifted without a drag, the wheel turns on only to
// the row nearest the band then, short of where the fling was taking it.
TEST_F(UIKitPickerWheelTest, AFingerOnATurningWheelStopsIt) {
    picker->selectRow(2, 0);
    drag(-20, 10, 0.02, 0);  // flung on towards row 4 over more than a second
    advance(0.3);            // a third of a row past row 3
    ASSERT_TRUE(source->picks.empty());
    ASSERT_TRUE(driver.tapAt(Point{160, 264 + kMiddle + 64}));  // two rows below the band
    driver.settle(2);
    EXPECT_EQ(source->picks, std::vector<int>{3});
    EXPECT_EQ(differing(*alone(*picker), *referenceAt(3)), 0);
}

}  // namespace
