// The two faces of the standard controls, read from what is drawn: system 7's flat grouped
// tables, light alerts and sheets, flat switches, segmented controls and thin tracks, and the
// older face kept as it was for profiles below 7.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/services/Device.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UIKit.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Chrome.h"
#include "testing/PicturePixels.h"
#include "testing/UiDriver.h"
#include "tests/platform/UIKitTestFixture.h"

using namespace platform;
using namespace platform::ui;
using graphics::ImagePtr;
using graphics::Rgba8;

// Named, so that its helpers stay its own in a batch of test sources.
namespace system_face {

Rgba8 px(const ImagePtr& image, double x, double y) {
    return ::testing::pixelAtPoint(*image, Point{x, y});
}

std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

bool light(Rgba8 p) { return p.r > 225 && p.g > 225 && p.b > 225; }
bool blue(Rgba8 p) { return p.b > 180 && p.r < 90 && p.b > p.g + 40; }
bool dark(Rgba8 p) { return p.r < 90 && p.g < 90 && p.b < 90; }

template <typename Pred>
int count(const ImagePtr& image, const Rect& r, Pred&& is) {
    int n = 0;
    for (double y = r.minY() + 0.5; y < r.maxY(); y += 1)
        for (double x = r.minX() + 0.5; x < r.maxX(); x += 1)
            if (is(px(image, x, y))) ++n;
    return n;
}

class Rows : public UITableViewDataSource {
  public:
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath&) override {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 3; }
};

class UIKitSystemFaceTest : public UIKitTest {
  protected:
    UIKitSystemFaceTest() : UIKitTest(false) {}
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setBackgroundColor(UIColor(1, 0, 0));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        for (auto& sheet : UIActionSheet::visibleSheets()) sheet->dismissWithClickedButtonIndex(0, false);
        window->touchesEndedAt({});
        window.reset();
        UIKitTest::TearDown();
    }
    static void useSystem(const char* version) {
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
    }
    ImagePtr draw() {
        auto image = UIViewRenderer::renderToImage(*window, 1);
        EXPECT_TRUE(image);
        return image;
    }
    // The whole screen once the pop-ups' motion has ended.
    ImagePtr settledScreen() {
        RunLoop::main().advance(1.0);
        auto image = UIViewRenderer::renderScreen(1);
        EXPECT_TRUE(image);
        return image;
    }
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitSystemFaceTest, GroupedSectionsRunFullWidthFromSystem7AndAreInsetRoundedBelow) {
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto rows = std::make_shared<Rows>();
        auto table = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Grouped);
        table->setDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
        auto first = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
        auto second = table->cellForRowAtIndexPath(NSIndexPath{0, 1});
        ASSERT_TRUE(first && second);
        const Rect a = first->convertRectToView(first->bounds(), window.get());
        const Rect b = second->convertRectToView(second->bounds(), window.get());
        auto image = draw();
        // The row's left edge: white on 7; the table's pinstripe ground outside the inset
        // rounded section below.
        Rgba8 edge = px(image, 3, b.midY());
        EXPECT_EQ(light(edge), seven) << show(edge);
        // No outline on 7 where the older face draws the section's border.
        Rgba8 border = px(image, 9.5, b.midY());
        EXPECT_EQ(light(border), seven) << show(border);
        // On 7 the line between two rows starts 15 points in: white at 5, the hairline at 100.
        const double between = a.maxY() - 0.25;
        if (seven) {
            EXPECT_TRUE(light(px(image, 5, between))) << show(px(image, 5, between));
            Rgba8 line = px(image, 100, between);
            EXPECT_LT(int(line.r), 240) << show(line);
        }
        table->removeFromSuperview();
    }
}

// A row whose cell lays a red line of its own along its bottom, from its left edge to its
// right edge, as apps do, beside a title and a disclosure indicator.
class LinedCell : public UITableViewCell {
  public:
    LinedCell() : UITableViewCell(UITableViewCellStyle::Default, "lined") {}
    static std::shared_ptr<LinedCell> make() {
        auto cell = std::make_shared<LinedCell>();
        cell->line_->setBackgroundColor(UIColor(1, 0, 0));
        cell->addSubview(cell->line_);
        cell->textLabel()->setText("标题");
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    void layoutSubviews() override {
        UITableViewCell::layoutSubviews();
        line_->setFrame(Rect(0, bounds().size.height - 4, bounds().size.width, 4));
    }

  private:
    std::shared_ptr<UIView> line_ = std::make_shared<UIView>();
};

class LinedRows : public UITableViewDataSource {
  public:
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath&) override {
        return LinedCell::make();
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 3; }
};

// Below 7 a grouped cell is its card: as wide as the card inset from the table's sides, so
// what it holds (the app's own line, its title, its indicator) lies on the card, and the
// table's ground beside the card shows nothing of the rows. From 7 on the cell and its line
// run the table's whole width.
TEST_F(UIKitSystemFaceTest, AGroupedCellIsAsWideAsItsCardBelowSystem7) {
    const Rgba8 ground{197, 204, 212, 255};  // the older face's pinstripe
    auto red = [](Rgba8 p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto rows = std::make_shared<LinedRows>();
        auto table = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Grouped);
        table->setDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
        auto image = draw();
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            const Rect row = table->rectForRowAtIndexPath(NSIndexPath{0, r});
            const double line = row.maxY() - 2.5;  // clear of the outline along the edge
            const double card = seven ? 0 : 9;
            // The line spans the card from edge to edge.
            EXPECT_TRUE(red(px(image, card + 0.5, line))) << show(px(image, card + 0.5, line));
            EXPECT_TRUE(red(px(image, 320 - card - 0.5, line)))
                << show(px(image, 320 - card - 0.5, line));
            if (seven) continue;
            // Beside the card, down the whole row, only the table's ground.
            for (const Rect& margin : {Rect(0, row.minY(), 9, row.size.height),
                                       Rect(311, row.minY(), 9, row.size.height)}) {
                EXPECT_EQ(count(image, margin,
                                [&](Rgba8 p) { return !::testing::near(p, ground, 3); }),
                          0)
                    << "beside the card at x " << margin.minX();
            }
            // The indicator stands on the card, clear of its right edge.
            EXPECT_GT(count(image, Rect(280, row.minY() + 4, 31, row.size.height - 8),
                            [](Rgba8 p) { return p.r < 160 && p.g < 160 && p.b < 160; }),
                      4);
        }
        table->removeFromSuperview();
    }
}

TEST_F(UIKitSystemFaceTest, AnAlertIsALightBoxOfBlueTextsOnSystem7AndADarkGlossyBoxBelow) {
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto alert = UIAlertView::create("提示", "确定删除吗？", {}, "取消", {"确定"});
        alert->show();
        auto screen = settledScreen();
        const auto layout = UIStyle::current().alertLayout(*alert, UIScreen::mainScreen().bounds());
        ASSERT_EQ(layout.buttons.size(), 2u);
        const Rect box = layout.box;
        Rgba8 face = px(screen, box.minX() + 6, box.midY());
        EXPECT_EQ(light(face), seven) << show(face);
        if (seven) {
            EXPECT_NEAR(box.size.width, 270, 0.5);
            // Buttons side by side as blue text on the box's own face: no bezel.
            for (const Rect& r : layout.buttons) {
                EXPECT_GT(count(screen, r, blue), 10);
                EXPECT_TRUE(light(px(screen, r.minX() + 4, r.midY())));
            }
            // A hairline over the buttons and one between them.
            Rgba8 over = px(screen, layout.buttons[0].midX() - 40, layout.buttons[0].minY() + 0.25);
            EXPECT_FALSE(light(over)) << show(over);
            Rgba8 between = px(screen, layout.buttons[1].minX() + 0.25, layout.buttons[1].midY());
            EXPECT_FALSE(light(between)) << show(between);
        } else {
            EXPECT_GT(face.b, face.r + 40) << show(face);
        }
        // What is drawn is what a finger presses.
        ASSERT_TRUE(driver.pressAlertButton("确定"));
        RunLoop::main().advance(1.0);
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    }
}

class SheetChoice : public UIActionSheetDelegate {
  public:
    int clicked = -1;
    void actionSheetClickedButtonAtIndex(UIActionSheet&, int index) override { clicked = index; }
};

TEST_F(UIKitSystemFaceTest, ASheetOnSystem7IsLightGroupsWithCancelApart) {
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto choice = std::make_shared<SheetChoice>();
        auto sheet = UIActionSheet::create({}, choice, "取消", {}, {"拍照", "照片库"});
        sheet->showInView(window);
        auto screen = settledScreen();
        const auto layout =
            UIStyle::current().actionSheetLayout(*sheet, UIScreen::mainScreen().bounds());
        ASSERT_EQ(layout.buttons.size(), 3u);
        const int cancel = sheet->cancelButtonIndex();
        const Rect cancelRect = layout.buttons[std::size_t(cancel)];
        const Rect choiceRect = layout.buttons[cancel == 0 ? 1 : 0];
        // Beside the choices: the dimmed red window on 7, where the sheets are inset groups;
        // the older sheet's dark panel across the whole width below.
        Rgba8 side = px(screen, 3, choiceRect.midY());
        EXPECT_EQ(side.r > side.g + 60, seven) << show(side);
        if (seven) {
            EXPECT_GT(count(screen, choiceRect, blue), 10);
            EXPECT_GT(count(screen, cancelRect, blue), 10);
            // Between the choices and 取消 the dimmed screen shows: the cancel group stands apart.
            double lastChoice = 0;
            for (std::size_t i = 0; i < layout.buttons.size(); ++i)
                if (int(i) != cancel) lastChoice = std::max(lastChoice, layout.buttons[i].maxY());
            ASSERT_GT(cancelRect.minY(), lastChoice + 4);
            Rgba8 gap = px(screen, 160, (lastChoice + cancelRect.minY()) / 2);
            EXPECT_GT(gap.r, gap.g + 60) << show(gap);  // the red window under the dimming
            EXPECT_TRUE(light(px(screen, choiceRect.minX() + 12, choiceRect.midY())));
        }
        ASSERT_TRUE(driver.pressSheetButton("拍照"));
        RunLoop::main().advance(1.0);
        EXPECT_EQ(choice->clicked, cancel == 0 ? 1 : 0);
    }
}

// Lines of large black words over the whole window, read through a sheet's face.
TEST_F(UIKitSystemFaceTest, TextBehindASheetOnSystem7CannotBeReadThroughIt) {
    window->setBackgroundColor(UIColor::whiteColor());
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        std::vector<std::shared_ptr<UILabel>> lines;
        for (double y = 0; y < 480; y += 34) {
            auto line = std::make_shared<UILabel>(Rect(0, y, 320, 34));
            line->setText("阅读这行字阅读这行字阅读这行字");
            line->setFont(UIFont::boldSystemFont(28));
            line->setTextColor(UIColor::black());
            window->addSubview(line);
            lines.push_back(line);
        }
        auto choice = std::make_shared<SheetChoice>();
        auto sheet = UIActionSheet::create({}, choice, "取消", {}, {"拍照", "从相册选择"});
        sheet->showInView(window);
        auto screen = settledScreen();
        const auto layout =
            UIStyle::current().actionSheetLayout(*sheet, UIScreen::mainScreen().bounds());
        const Rect row = layout.buttons[sheet->cancelButtonIndex() == 0 ? 1 : 0];
        // On 7 the part of the row left of its centred title; below 7, where the buttons are
        // opaque bezels, the panel beside them.
        const Rect spot = seven ? Rect(row.minX() + 4, row.minY() + 3, 80, row.size.height - 6)
                                : Rect(layout.panel.minX() + 2, row.minY() + 3, 14,
                                       row.size.height - 6);
        // The strokes of the words behind: steps between neighbouring pixels.
        int steepest = 0;
        for (double y = spot.minY() + 0.5; y < spot.maxY(); y += 1)
            for (double x = spot.minX() + 0.5; x + 1 < spot.maxX(); x += 1)
                steepest = std::max(steepest, std::abs(int(px(screen, x, y).g) -
                                                       int(px(screen, x + 1, y).g)));
        if (seven) {
            // Frosted: light, and the words behind smoothed past reading.
            EXPECT_TRUE(light(px(screen, spot.midX(), spot.midY())));
            EXPECT_LE(steepest, 1);
        } else {
            // The older sheet's translucent black panel, as before.
            EXPECT_GT(steepest, 4);
        }
        sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        RunLoop::main().advance(1.0);
        for (auto& line : lines) line->removeFromSuperview();
    }
}

TEST_F(UIKitSystemFaceTest, SmallControlsAreFlatOnSystem7) {
    window->setBackgroundColor(UIColor::whiteColor());
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        // A switch: 51 x 31 with a green track when on; the older one is 79 x 27 and blue.
        auto toggle = std::make_shared<UISwitch>(Rect(20, 20, 0, 0));
        toggle->setOn(true);
        window->addSubview(toggle);
        EXPECT_EQ(toggle->frame().size, seven ? Size(51, 31) : Size(79, 27));
        // A segmented control, its second segment selected.
        auto segments =
            std::make_shared<UISegmentedControl>(std::vector<std::string>{"全部", "未读"});
        segments->setFrame(Rect(20, 80, 200, 30));
        segments->setSelectedSegmentIndex(1);
        window->addSubview(segments);
        // A slider half-way and a progress view half-full, both 20 points high.
        auto slider = std::make_shared<UISlider>(Rect(20, 140, 200, 20));
        slider->setValue(0.5);
        window->addSubview(slider);
        auto progress = std::make_shared<UIProgressView>();
        progress->setFrame(Rect(20, 190, 200, 20));
        progress->setProgress(0.5);
        window->addSubview(progress);
        window->layoutIfNeeded();
        auto image = draw();

        Rgba8 track = px(image, 20 + 12, 20 + toggle->frame().size.height / 2);
        const bool green = track.g > 180 && track.r < 140 && track.b < 140;
        EXPECT_EQ(green, seven) << show(track);

        // The unselected segment: white inside a tinted outline on 7; the older gradient below.
        Rect first = segments->convertRectToView(segments->rectForSegment(0), window.get());
        Rgba8 inside = px(image, first.minX() + 6, first.midY());
        EXPECT_EQ(inside.r > 252 && inside.b > 252, seven) << show(inside);
        Rect second = segments->convertRectToView(segments->rectForSegment(1), window.get());
        Rgba8 selected = px(image, second.minX() + 6, second.minY() + 4);
        EXPECT_TRUE(blue(selected) || (!seven && selected.b > selected.r + 40)) << show(selected);
        // On 7 the unselected title is the tint's blue.
        if (seven) {
            EXPECT_GT(count(image, first.insetBy(4, 4), blue), 5);
        }

        // Thin tracks on 7: 4 points above the middle is the window's white; the older 9-point
        // track covers it.
        for (auto view : std::vector<std::shared_ptr<UIView>>{slider, progress}) {
            Rect f = view->frame();
            Rgba8 above = px(image, f.minX() + 40, f.midY() - 3.5);
            EXPECT_EQ(light(above) && above.r > 250, seven) << show(above);
            Rgba8 filled = px(image, f.minX() + 40, f.midY());
            EXPECT_TRUE(blue(filled) || filled.b > filled.r + 60) << show(filled);
        }
        const auto shown = window->subviews();
        for (auto& v : shown) v->removeFromSuperview();
    }
}

TEST_F(UIKitSystemFaceTest, TheDeleteKeyIsDrawnAsItsSymbolAndTheSpaceBarSpeaksTheDevicesLanguage) {
    window->setBackgroundColor(UIColor::whiteColor());
    auto field = UITextField::create(Rect(10, 20, 300, 30));
    window->addSubview(field);
    driver.tap(field);
    ASSERT_TRUE(UIKeyboard::isVisible());
    driver.settle(UIKeyboard::kAnimationDuration);  // slid in
    auto key = [](detail::KeyboardKey::Kind kind) {
        for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame()))
            if (k.kind == kind) return k;
        ADD_FAILURE() << "no such key";
        return detail::KeyboardKey{};
    };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        Device::setProfile(Value::dictionary({{"screenWidth", 320},
                                              {"screenHeight", 480},
                                              {"systemVersion", version},
                                              {"preferredLanguages", Value::array({"zh-Hans"})}}));
        auto screen = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(screen);
        // The delete key's tag: its top edge is a dark line across much of the key, where a
        // missing glyph's "…" would be three dots on the middle row only.
        // (Dark on 7's grey key, white on the older slate one.)
        const auto del = key(detail::KeyboardKey::Kind::Delete);
        const bool seven = std::string(version) == "7.0";
        int longestRun = 0;
        for (double y = del.rect.minY() + 1.5; y < del.rect.midY() - 1; y += 1) {
            int run = 0;
            for (double x = del.rect.minX() + 0.5; x < del.rect.maxX(); x += 1) {
                const Rgba8 p = px(screen, x, y);
                run = (seven ? dark(p) : light(p)) ? run + 1 : 0;
                longestRun = std::max(longestRun, run);
            }
        }
        EXPECT_GT(longestRun, del.rect.size.width * 0.3);

        // The space bar reads 空格: its ink matches the word drawn on its own in the key's
        // font, not "space".
        const auto space = key(detail::KeyboardKey::Kind::Space);
        // The size of the ink in a picture's area: a word's shape, whatever its sub-pixel place.
        auto inkSize = [](const ImagePtr& image, const Rect& area) {
            double left = area.maxX(), right = area.minX(), top = area.maxY(), bottom = area.minY();
            for (double y = area.minY() + 0.5; y < area.maxY(); y += 1)
                for (double x = area.minX() + 0.5; x < area.maxX(); x += 1)
                    if (dark(px(image, x, y))) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            return Size(std::max(0.0, right - left), std::max(0.0, bottom - top));
        };
        auto alone = [&](const std::string& word) {
            graphics::ImageContext ctx(space.rect.size, true, 1);
            graphics::GraphicsContext& gc = ctx.context();
            gc.setFillColor(UIColor::whiteColor());
            gc.fillRect(Rect(Point{}, space.rect.size));
            const double rowHeight = UIKeyboard::shownFrame().size.height * 0.19;
            detail::drawLine(gc, word, Rect(Point{}, space.rect.size).insetBy(2, 0),
                             graphics::Font::systemFont(std::max(10.0, rowHeight * 0.5)),
                             UIColor::black(), TextAlignment::Center);
            return inkSize(ctx.takeImage(), Rect(Point{}, space.rect.size));
        };
        // (Inside the key: the older keys stand on a dark edge.)
        const Size shown = inkSize(screen, space.rect.insetBy(3, 3)), chinese = alone("空格"),
                   english = alone("space");
        EXPECT_NEAR(shown.width, chinese.width, 2);
        EXPECT_NEAR(shown.height, chinese.height, 2);
        EXPECT_GT(std::abs(shown.width - english.width) + std::abs(shown.height - english.height), 4);
    }
}


// A toolbar on 7 is a flat bar (light, dark in the black style, the bar's own colour where it
// has one) with a hairline along its top; its tint colours its items' titles, which have no
// bezel. Below 7 the glossy bar, coloured by the tint, with bezelled items.
TEST_F(UIKitSystemFaceTest, ToolbarsAreFlatWithTintedItemsOnSystem7AndGlossyBelow) {
    struct Case {
        const char* what;
        const char* version;
        UIBarStyle style;
        std::optional<UIColor> tint, barColour;
        bool (*face)(Rgba8 top, Rgba8 bottom);
        bool (*item)(Rgba8);  // some of the item's pixels
    };
    auto red = [](Rgba8 p) { return p.r > 180 && p.g < 90 && p.b < 90; };
    const Case cases[] = {
        {"the default style on 7", "7.0", UIBarStyle::Default, std::nullopt, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t == b && t.r > 240 && t.r < 255 && t.r == t.b; }, blue},
        {"the black style on 7", "7.0", UIBarStyle::Black, std::nullopt, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t == b && t.r < 40 && t.r == t.b; }, blue},
        {"a tint on 7", "7.0", UIBarStyle::Default, UIColor(1, 0, 0), std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t == b && t.r > 240 && t.r == t.g && t.r == t.b; }, red},
        {"a bar colour on 7", "7.0", UIBarStyle::Default, std::nullopt, UIColor(0, 0.5, 0),
         [](Rgba8 t, Rgba8 b) { return t == b && t.g > 120 && t.r < 5 && t.b < 5; }, blue},
        {"the default style below 7", "6.1", UIBarStyle::Default, std::nullopt, std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t != b && t.b > t.r && b.b > b.r; }, light},
        {"a tint below 7", "6.1", UIBarStyle::Default, UIColor(1, 0, 0), std::nullopt,
         [](Rgba8 t, Rgba8 b) { return t != b && t.r > t.b + 60 && b.r > b.b + 60; }, light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSystem(c.version);
        const bool seven = std::string(c.version) == "7.0";
        auto toolbar = std::make_shared<UIToolbar>(Rect(0, 200, 320, 44));
        toolbar->setBarStyle(c.style);
        toolbar->setTintColor(c.tint);
        toolbar->setBarTintColor(c.barColour);
        auto edit = UIBarButtonItem::withTitle("编辑", UIBarButtonItemStyle::Bordered, {}, nullptr);
        toolbar->setItems({edit, UIBarButtonItem::withSystemItem(
                                     UIBarButtonSystemItem::FlexibleSpace, {}, nullptr)});
        window->addSubview(toolbar);
        window->layoutIfNeeded();
        auto image = draw();
        Rgba8 top = px(image, 200, 203), bottom = px(image, 200, 240);
        EXPECT_TRUE(c.face(top, bottom)) << show(top) << show(bottom);
        // On 7 a hairline along the top edge, darker than the face under it.
        Rgba8 edge = px(image, 200, 200.25);
        if (seven && light(top)) {
            EXPECT_LT(int(edge.g) + 10, int(top.g)) << show(edge) << show(top);
        }

        auto button = toolbar->viewForItem(edit.get());
        ASSERT_TRUE(button);
        Rect f = button->convertRectToView(button->bounds(), window.get());
        EXPECT_GT(count(image, f, c.item), 5);
        // No bezel on 7: the button's corner is the bar's face.
        Rgba8 corner = px(image, f.minX() + 3, f.midY());
        EXPECT_EQ(corner == bottom, seven) << show(corner) << show(bottom);
        toolbar->removeFromSuperview();
    }
}

// A tab bar on 7 is flat and light with a hairline along its top; the selected tab's picture
// and title are in the tint (the system's blue, the bar's tint or its own selected colour),
// the others grey; a finished picture shows as it is. Below 7 the dark bar with white titles
// and the pictures as they are.
TEST_F(UIKitSystemFaceTest, TabBarsAreLightWithTheSelectedTabInTheTintOnSystem7) {
    auto green = [](Rgba8 p) { return p.g > 100 && p.r < 40 && p.b < 40; };
    auto red = [](Rgba8 p) { return p.r > 200 && p.g < 40 && p.b < 40; };
    auto grey = [](Rgba8 p) {
        return std::abs(p.r - p.g) < 6 && std::abs(p.g - p.b) < 6 && p.r > 110 && p.r < 175;
    };
    auto white = [](Rgba8 p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    struct Case {
        const char* what;
        const char* version;
        std::optional<UIColor> tint;  // the bar's
        bool finished;                // the pictures given as finished ones
        bool (*selected)(Rgba8);      // the selected tab's picture and some of its title
        bool (*unselected)(Rgba8);    // the other tab's picture
    };
    const Case cases[] = {
        {"on 7", "7.0", std::nullopt, false, blue, grey},
        {"a tint on 7", "7.0", UIColor(0, 0.6, 0), false, green, grey},
        {"finished pictures on 7", "7.0", std::nullopt, true, red, red},
        {"below 7", "6.1", std::nullopt, false, red, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSystem(c.version);
        const bool seven = std::string(c.version) == "7.0";
        auto bar = std::make_shared<UITabBar>(Rect(0, 300, 320, 49));
        bar->setTintColor(c.tint);
        std::vector<std::shared_ptr<UITabBarItem>> items;
        for (const char* title : {"消息", "我"}) {
            auto picture = graphics::Image::filled(UIColor(1, 0, 0), 26, 26);
            auto item = std::make_shared<UITabBarItem>(title, picture, 0);
            if (c.finished) item->setFinishedSelectedImage(picture, picture);
            items.push_back(item);
        }
        bar->setItems(items);
        bar->setSelectedItem(items[0]);
        window->addSubview(bar);
        window->layoutIfNeeded();
        auto image = draw();

        // The face beside the tabs' pictures, and the hairline over it on 7.
        Rgba8 face = px(image, 20, 320), edge = px(image, 20, 300.25);
        if (seven) {
            EXPECT_TRUE(face.r > 240 && face.r < 255 && face.r == face.b) << show(face);
            EXPECT_LT(int(edge.g) + 10, int(face.g)) << show(edge);
        } else {
            EXPECT_LT(int(face.r), 70) << show(face);
        }
        // The pictures: 26 points square in the middle of each half, 2 points down.
        EXPECT_TRUE(c.selected(px(image, 80, 315))) << show(px(image, 80, 315));
        EXPECT_TRUE(c.unselected(px(image, 240, 315))) << show(px(image, 240, 315));
        // The titles along the bottom: the selected one in the tint (white below 7), the other
        // grey on 7.
        const Rect selectedTitle(0, 335, 160, 12), otherTitle(160, 335, 160, 12);
        if (c.finished) {
            EXPECT_GT(count(image, selectedTitle, blue), 5);
        } else if (seven) {
            EXPECT_GT(count(image, selectedTitle, c.selected), 5);
        } else {
            EXPECT_GT(count(image, selectedTitle, white), 5);
        }
        if (seven) {
            EXPECT_GT(count(image, otherTitle, grey), 5);
            EXPECT_EQ(count(image, otherTitle, blue), 0);
        }
        bar->removeFromSuperview();
    }
}

// The movie player's bars on 7 are light bars over the picture with a blue Done without an
// outline and dark play/pause and times; below 7 dark veils with white controls.
TEST_F(UIKitSystemFaceTest, TheMoviePlayersBarsAreLightOnSystem7AndDarkBelow) {
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        // No media: the player shows its black view with its controls.
        auto player = MPMoviePlayerController::create("");
        auto view = player->view();
        view->setFrame(Rect(0, 0, 320, 480));
        window->addSubview(view);
        window->layoutIfNeeded();
        auto image = draw();

        // The bars' faces, away from their controls: light on 7, the black under a dark veil
        // below.
        for (Point p : {Point{2, 2}, Point{160, 3}, Point{20, 440}, Point{300, 470}}) {
            Rgba8 face = px(image, p.x, p.y);
            if (seven) {
                EXPECT_TRUE(face.r > 200 && face.r == face.g && face.g == face.b)
                    << p.x << "," << p.y << show(face);
            } else {
                EXPECT_TRUE(dark(face)) << p.x << "," << p.y << show(face);
            }
        }
        // Done: a blue title on 7 (no outline), a white one in a white outline below.
        auto done = driver.findByText(Device::localized("Done", "完成"));
        ASSERT_TRUE(done);
        auto doneButton = std::dynamic_pointer_cast<UIButton>(done);
        if (!doneButton) doneButton = std::dynamic_pointer_cast<UIButton>(done->superview());
        ASSERT_TRUE(doneButton);
        Rect d = doneButton->convertRectToView(doneButton->bounds(), window.get());
        auto whiteish = [](Rgba8 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
        if (seven) {
            EXPECT_GT(count(image, d, blue), 5);
            // Where the outline ran, the bar's face.
            EXPECT_EQ(px(image, d.midX(), d.minY() + 0.5), px(image, 2, 2));
        } else {
            EXPECT_GT(count(image, d.insetBy(3, 3), whiteish), 5);
            EXPECT_EQ(count(image, d.insetBy(3, 3), blue), 0);
            EXPECT_TRUE(whiteish(px(image, d.midX(), d.minY() + 0.5)));
        }
        // Play: dark on the light bar on 7, white below.
        auto play = driver.findByAccessibilityLabel("Play/Pause");
        ASSERT_TRUE(play);
        Rect pr = play->convertRectToView(play->bounds(), window.get());
        Rgba8 mark = px(image, pr.midX(), pr.midY());
        EXPECT_TRUE(seven ? dark(mark) : light(mark)) << show(mark);
        view->removeFromSuperview();
    }
}

// The lines of ink in an area of a picture, top to bottom: rows holding ink, joined across
// gaps of up to `gap` points, each with its ink's left and right ends.
struct InkBand {
    double top = 0, bottom = 0, left = 0, right = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

template <typename Pred>
std::vector<InkBand> inkBands(const ImagePtr& image, const Rect& area, Pred&& ink, double gap = 4) {
    std::vector<InkBand> bands;
    for (double y = area.minY() + 0.5; y < area.maxY(); y += 1) {
        double left = area.maxX(), right = area.minX();
        for (double x = area.minX() + 0.5; x < area.maxX(); x += 1)
            if (ink(px(image, x, y))) left = std::min(left, x), right = std::max(right, x + 1);
        if (right <= left) continue;
        if (!bands.empty() && y - bands.back().bottom <= gap) {
            InkBand& b = bands.back();
            b.bottom = y + 0.5;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
        } else {
            bands.push_back({y - 0.5, y + 0.5, left, right});
        }
    }
    return bands;
}

// On 7 a search bar without pictures of its own is a light grey bar holding a white field with
// rounded corners and no outline; its tint leaves the bar alone. Below 7 the glossy bar in its
// tint. The app's own pictures for the bar and its field stand in both faces.
TEST_F(UIKitSystemFaceTest, ASearchBarIsLightGreyWithAWhiteRoundedFieldOnSystem7) {
    auto green = [](Rgba8 p) { return p.g > 150 && p.r < 40 && p.b < 40; };
    for (const char* version : {"6.1", "7.0"}) {
        for (bool pictures : {false, true}) {
            SCOPED_TRACE(std::string(version) + (pictures ? " with pictures" : ""));
            useSystem(version);
            const bool seven = std::string(version) == "7.0";
            auto bar = UISearchBar::create(Rect(0, 100, 320, 44));
            bar->setTintColor(UIColor::fromHex("0xe64125"));
            if (pictures) {
                bar->setBackgroundImage(graphics::Image::filled(UIColor(0, 0.8, 0), 8, 44));
                bar->setSearchFieldBackgroundImage(
                    graphics::Image::filled(UIColor(0, 0, 1), 8, 30));
            }
            window->addSubview(bar);
            window->layoutIfNeeded();
            auto image = draw();
            auto field = bar->textField();
            const Rect f = field->convertRectToView(field->bounds(), window.get());
            // The bar beside and above the field, the field's middle and its left edge.
            const Rgba8 beside = px(image, 2, f.midY()), above = px(image, 160, f.minY() - 3),
                        inside = px(image, f.minX() + 40, f.midY()),
                        edge = px(image, f.minX() + 0.5, f.midY()),
                        corner = px(image, f.minX() + 0.5, f.minY() + 0.5);
            if (pictures) {
                EXPECT_TRUE(green(beside) && green(above)) << show(beside) << show(above);
                EXPECT_TRUE(blue(inside)) << show(inside);
            } else if (seven) {
                for (Rgba8 p : {beside, above}) {
                    EXPECT_TRUE(::testing::near(p, Rgba8{201, 201, 206, 255}, 3)) << show(p);
                }
                EXPECT_TRUE(inside.r == 255 && inside.g == 255 && inside.b == 255) << show(inside);
                EXPECT_EQ(edge, inside) << show(edge);      // no outline
                EXPECT_EQ(corner, beside) << show(corner);  // a rounded corner
            } else {
                // The glossy bar in the tint's red, a white field in a grey outline.
                EXPECT_GT(int(beside.r), int(beside.b) + 60) << show(beside);
                EXPECT_TRUE(light(inside)) << show(inside);
                EXPECT_FALSE(light(edge)) << show(edge);
            }
            bar->removeFromSuperview();
        }
    }
}

// A grouped section's header title is on as many lines as it takes, and the header grows so
// that the rows follow it: regular grey text on 7, bold slate below.
TEST_F(UIKitSystemFaceTest, AGroupedSectionsTitleIsWholeGreyOnSystem7AndSlateBelow) {
    class Titled : public UITableViewDataSource {
      public:
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
            UITableView&, const NSIndexPath&) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        }
        int numberOfSectionsInTableView(UITableView&) override { return 2; }
        int tableViewNumberOfRowsInSection(UITableView&, int) override { return 2; }
        std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&,
                                                                    int section) override {
            if (section == 1) return std::string("请留下您的联系方式，我们将尽快回复您的反馈！");
            return std::nullopt;
        }
    };
    // The grey of 7's titles, and the older slate.
    auto grey = [](Rgba8 p) {
        return p.r < 200 && std::abs(int(p.r) - int(p.g)) < 8 && int(p.b) - int(p.r) < 12;
    };
    auto slate = [](Rgba8 p) { return p.r < 170 && int(p.b) > int(p.r) + 18; };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto rows = std::make_shared<Titled>();
        auto table =
            std::make_shared<UITableView>(Rect(12, 0, 296, 460), UITableViewStyle::Grouped);
        table->setDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
        auto image = draw();
        const Rect header =
            table->convertRectToView(table->rectForHeaderInSection(1), window.get());
        const Rect row =
            table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath{1, 0}), window.get());
        EXPECT_EQ(row.minY(), header.maxY());
        // Lines a few points apart: rows of ink joined across single blank rows only.
        const auto greyLines = inkBands(image, header, grey, 1);
        const auto slateLines = inkBands(image, header, slate, 1);
        // Two whole lines of the face's colour above the first row (on 7 none of the slate).
        const auto& lines = seven ? greyLines : slateLines;
        ASSERT_EQ(lines.size(), 2u) << header.size.height;
        if (seven) {
            EXPECT_TRUE(slateLines.empty());
        }
        for (const InkBand& line : lines) EXPECT_GT(line.height(), 8);
        // The second line holds the end of the title: no "…" cut it short, and it starts at
        // the first line's left.
        EXPECT_NEAR(lines[1].left, lines[0].left, 2);
        EXPECT_GT(lines[0].width(), 200);
        EXPECT_LT(lines.back().bottom, row.minY());
        // The row is white from its top edge on: none of it is cut off under the title.
        EXPECT_TRUE(light(px(image, row.midX(), row.minY() + 2)));
        table->removeFromSuperview();
    }
}

// A navigation bar's title without title attributes: dark on 7's light bar, white on the
// older glossy one.
TEST_F(UIKitSystemFaceTest, ANavigationBarsDefaultTitleIsDarkOnSystem7AndWhiteBelow) {
    // Whiter than 7's light bar.
    auto white = [](Rgba8 p) { return p.r > 251 && p.g > 251 && p.b > 251; };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto bar = std::make_shared<UINavigationBar>(Rect(0, 100, 320, 44));
        window->addSubview(bar);
        bar->pushNavigationItem(std::make_shared<UINavigationItem>("群组信息"), false);
        window->layoutIfNeeded();
        auto image = draw();
        auto title = std::dynamic_pointer_cast<UILabel>(bar->subviews().back());
        ASSERT_TRUE(title);
        ASSERT_EQ(title->text(), "群组信息");
        const Rect t = title->convertRectToView(title->bounds(), window.get());
        EXPECT_EQ(count(image, t, dark) > 20, seven);
        EXPECT_EQ(count(image, t, white) > 20, !seven);
        bar->removeFromSuperview();
    }
}

// On 7 a bar item without a tint of its own takes its bar's tint, else the one of a view
// holding the bar, up to the window's; the system's blue only where none is set.
TEST_F(UIKitSystemFaceTest, ABarItemTakesTheTintFromTheViewsAboveItOnSystem7) {
    useSystem("7.0");
    window->setBackgroundColor(UIColor::whiteColor());
    const UIColor windowTint = UIColor::fromRGB8(30, 112, 224);
    struct Case {
        const char* what;
        bool toolbar;
        std::optional<UIColor> window, holder, bar, item;
        Rgba8 ink;
    };
    const UIColor red(1, 0, 0), green(0, 0.6, 0);
    const Case cases[] = {
        {"the window's, navigation bar", false, windowTint, {}, {}, {}, {30, 112, 224, 255}},
        {"the window's, toolbar", true, windowTint, {}, {}, {}, {30, 112, 224, 255}},
        {"a holder's", false, windowTint, green, {}, {}, {0, 153, 0, 255}},
        {"the bar's own", false, windowTint, green, red, {}, {255, 0, 0, 255}},
        {"the item's own", true, windowTint, {}, red, green, {0, 153, 0, 255}},
        {"none", false, {}, {}, {}, {}, {0, 122, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->setTintColor(c.window);
        auto holder = std::make_shared<UIView>(Rect(0, 100, 320, 44));
        holder->setTintColor(c.holder);
        window->addSubview(holder);
        auto item = UIBarButtonItem::withTitle("编辑", UIBarButtonItemStyle::Bordered, {}, nullptr);
        item->setTintColor(c.item);
        std::shared_ptr<UIView> button;
        if (c.toolbar) {
            auto bar = std::make_shared<UIToolbar>(Rect(0, 0, 320, 44));
            bar->setTintColor(c.bar);
            holder->addSubview(bar);
            bar->setItems({item});
            button = bar->viewForItem(item.get());
        } else {
            auto bar = std::make_shared<UINavigationBar>(Rect(0, 0, 320, 44));
            bar->setTintColor(c.bar);
            holder->addSubview(bar);
            auto top = std::make_shared<UINavigationItem>("");
            top->setRightBarButtonItem(item);
            bar->pushNavigationItem(top, false);
            button = bar->subviews().empty() ? nullptr : bar->subviews().front();
        }
        ASSERT_TRUE(button);
        window->layoutIfNeeded();
        // At the phone's scale, where the title's strokes cover whole pixels.
        auto image = UIViewRenderer::renderToImage(*window, 2);
        ASSERT_TRUE(image);
        // The title's full ink: the pixel farthest from the light bar under it.
        const Rect f = button->convertRectToView(button->bounds(), window.get());
        Rgba8 ink{255, 255, 255, 255};
        for (double y = f.minY() + 0.25; y < f.maxY(); y += 0.5)
            for (double x = f.minX() + 0.25; x < f.maxX(); x += 0.5) {
                const Rgba8 p = px(image, x, y);
                if (p.r + p.g + p.b < ink.r + ink.g + ink.b) ink = p;
            }
        EXPECT_TRUE(::testing::near(ink, c.ink, 8)) << show(ink);
        holder->removeFromSuperview();
    }
    window->setTintColor(std::nullopt);
}

// On 7 an alert of three or more buttons stacks them with its cancel button last, where it
// is also pressed; below 7 the buttons keep their order. Both read from the titles drawn.
TEST_F(UIKitSystemFaceTest, AnAlertOfThreeButtonsPutsItsCancelButtonLastOnSystem7) {
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        useSystem(version);
        const bool seven = std::string(version) == "7.0";
        auto alert =
            UIAlertView::create("头像", std::nullopt, {}, "取消", {"拍摄照片", "从手机相册中选择"});
        alert->show();
        auto screen = settledScreen();
        const auto layout = UIStyle::current().alertLayout(*alert, UIScreen::mainScreen().bounds());
        ASSERT_EQ(layout.buttons.size(), 3u);
        if (!seven) {
            // The white texts drawn top to bottom inside the box's rim: the alert's title,
            // then 取消 (the narrowest of the buttons' titles) and the two choices in their
            // order, each on its own button.
            const auto lines = inkBands(screen, layout.box.insetBy(4, 4), light);
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_LT(lines[1].width(), lines[2].width());
            EXPECT_LT(lines[2].width(), lines[3].width());
            // Each button as laid out for pointer input holds the title drawn for it.
            for (int i = 0; i < 3; ++i) {
                const Rect r = layout.buttons[std::size_t(i)];
                const InkBand& line = lines[std::size_t(i + 1)];
                EXPECT_TRUE(r.minY() < line.top && line.bottom < r.maxY()) << i;
            }
            alert->dismissWithClickedButtonIndex(0, false);
            continue;
        }
        // The titles drawn top to bottom: the two choices in their order, then 取消 (the
        // narrowest ink), each in its own stacked row.
        const auto lines = inkBands(screen, layout.box, blue);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_GT(lines[1].width(), lines[0].width());
        EXPECT_LT(lines[2].width(), lines[0].width());
        // Each row as laid out for pointer input holds the title drawn for its button.
        for (int i = 0; i < 3; ++i) {
            const Rect r = layout.buttons[std::size_t(i)];
            const InkBand& line = lines[std::size_t(i == 0 ? 2 : i - 1)];
            EXPECT_TRUE(r.minY() < line.top && line.bottom < r.maxY()) << i;
        }
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

}  // namespace system_face
