// Pictures written for people to look at from a screen laid out by the tests' fixed text
// measurer: each text fills the box that measurer gave it, whole, instead of being cut short
// with "…" by the real fonts' other widths; pictures that tests read stay at the real fonts'
// size.
#include <memory>
#include <string>

#include "UIKitTestFixture.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"

using namespace platform::ui;

namespace {

class ScreenShotsTest : public UIKitTest {};

// Where the letters' ink ends along the text's line, in points of a 320-point-wide screen
// picture: only the upper half of the line is looked at, so the low dots of an ellipsis do not
// count.
double inkEnd(const platform::graphics::Image& shot, const Rect& line) {
    const double scale = shot.pixelWidth() / 320.0;
    double end = line.minX();
    for (int x = static_cast<int>(line.minX() * scale);
         x < static_cast<int>((line.maxX() + 20) * scale); ++x)
        for (int y = static_cast<int>(line.minY() * scale);
             y < static_cast<int>(line.midY() * scale); ++y) {
            const auto p = shot.pixel(x, y);
            if (p.r < 128 && p.g < 128 && p.b < 128) end = (x + 1) / scale;
        }
    return end;
}

TEST_F(ScreenShotsTest, APictureForPeopleDrawsEachTextWholeInItsLaidOutBox) {
    auto window = UIWindow::create(Rect(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    // Six wide capitals the fixed measurer counts half a point size wide each: far wider in
    // the real font, so that drawn at the real size they do not fit the label.
    auto label = UILabel::create(Rect(20, 100, 0, 0));
    label->setFont(platform::graphics::Font::boldSystemFont(24));
    label->setTextColor(UIColor::black());
    label->setBackgroundColor(UIColor::whiteColor());
    label->setText("W W W W W W");
    label->sizeToFit();
    window->addSubview(label);
    const Rect line = label->frame();

    testing_support::TemporaryFolder folder;
    const std::string path = folder / "screen.png";
    std::string error;
    ASSERT_TRUE(testing::ScreenShots::writeScreen(path, &error)) << error;
    auto written = platform::graphics::ImageIO::decodeFile(path, 1.0);
    ASSERT_TRUE(written);
    // The last letter reaches the end of the label's box.
    EXPECT_GE(inkEnd(*written, line), line.maxX() - 8);
    EXPECT_LE(inkEnd(*written, line), line.maxX() + 1);
    EXPECT_FALSE(platform::graphics::TextMeasurer::drawsToInstalledMeasurer());

    // Read by a test, the screen is drawn at the real fonts' size, where the line is cut.
    auto read = UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(read);
    EXPECT_LT(inkEnd(*read, line), line.maxX() - 20);
}

}  // namespace
