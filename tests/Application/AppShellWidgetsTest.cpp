/*
 * Checks the app's small UI widgets by building them directly, driving them with simulated touches
 * and simulated time, and reading back frames, colours, reports and drawn pixels. One fixture
 * gives each test a fresh window, clock and run loop; a second, derived from it, adds picture
 * files and swipe helpers for the banner. Small listener structs stand in for the widgets'
 * delegates and record the calls they get, so a test can compare what was reported, and in what
 * order, with what the widget shows. Time moves through the driver's settle calls, so a test must
 * settle before it checks anything an animation or timer finishes later. The last test puts most
 * of the widgets on one screen and compares chosen pixels of the saved picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/ColofulNavigationBar.h"
#include "Application/Block/FrameworkElements/Widgets/EScrollerView.h"
#include "Application/Block/FrameworkElements/Widgets/HomeCellView.h"
#include "Application/Block/FrameworkElements/Widgets/InsertLabel.h"
#include "Application/Block/FrameworkElements/Widgets/PlainTabButton.h"
#include "Application/Block/FrameworkElements/Widgets/PmCustomTabBar.h"
#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Block/FrameworkElements/Widgets/PmPageControl.h"
#include "Application/Block/FrameworkElements/Widgets/PopupView.h"
#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleBase.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleButton.h"
#include "Application/Block/FrameworkElements/Widgets/UIColorZoKit.h"
#include "Application/Block/FrameworkElements/Widgets/UIImageResizableImage.h"
#include "Application/Block/FrameworkElements/Widgets/UIViewSharedObject.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/UIElements/TpvLabel.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
namespace fs = std::filesystem;

namespace {

// Shared state for the widget tests: a key window of 320 by 480 points and a driver that sends
// touches to it. The expected frames below are worked out from that size, for example 480 - 49 =
// 431 for a bar at the bottom, so changing the window means recalculating them.
class ShellWidgetsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // With the clock set by hand, timers and animations advance by exact amounts. The banner
        // test depends on this when it looks at 2.9 seconds and again at 3.0.
        platform::Clock::setManual(1'700'000'000);
        // The run loop, the application and the named images are shared by the whole process. They
        // are reset before the window is made, so nothing left by an earlier test can reach this
        // one.
        platform::RunLoop::main().reset();
        UIApplication::resetForTesting();
        clearNamedImages();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window goes before the application and the run loop are reset, and the base class is
        // torn down last, the reverse of the order in SetUp.
        window.reset();
        UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        clearNamedImages();
        AppTest::TearDown();
    }

    // Makes a picture of one flat colour, so that a single pixel is enough to recognise it after
    // it has been scaled or drawn.
    static UIImagePtr solid(int w, int h, int r, int g, int b) {
        return platform::graphics::Image::filled(UIColor::fromRGB8(r, g, b), w, h);
    }

    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

// A missing colour never matches. Both sides are compared as 8-bit ARGB, so small differences in
// the floating-point components do not matter.
bool sameColor(const std::optional<UIColor>& a, const char* hex) {
    return a && a->argb8() == UIColor::fromHex(hex).argb8();
}

// ---------------------------------------------------------------- small widgets

TEST_F(ShellWidgetsTest, ColorWithHexReadsTheLowTwentyFourBits) {
    struct Case {
        std::uint32_t hex;
        int r, g, b;
    };
    // The second case has 0xFF above the 24 colour bits and must give the same result as the
    // first: the top byte is dropped and not read as alpha. The third, with a top byte of 0, must
    // still come out opaque.
    for (const Case& c : {Case{0xE83E0B, 232, 62, 11}, Case{0xFFE83E0B, 232, 62, 11},
                          Case{0x000000, 0, 0, 0}, Case{0x0000FF, 0, 0, 255}}) {
        UIColor color = ZoKit::colorWithHex(c.hex);
        EXPECT_DOUBLE_EQ(color.red(), c.r / 255.0) << std::hex << c.hex;
        EXPECT_DOUBLE_EQ(color.green(), c.g / 255.0) << std::hex << c.hex;
        EXPECT_DOUBLE_EQ(color.blue(), c.b / 255.0) << std::hex << c.hex;
        EXPECT_EQ(color.alpha(), 1.0);
    }
}

TEST_F(ShellWidgetsTest, ResizableImageCapsDependOnTheSystem) {
    UIImagePtr image = solid(60, 40, 10, 20, 30);
    // The insets are given as top, left, bottom, right. The fractions in 10.7 and 20.4 are there
    // to show which system version cuts them to whole points.
    const EdgeInsets insets{10.7, 20.4, 10, 20};

    platform::Device::setProfile(Value::dictionary({{"systemVersion", "5.1"}}));
    UIImagePtr old = ResizableImage::resizableImage(image, insets);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->capInsets().left, 20);
    EXPECT_EQ(old->capInsets().top, 10);
    // On 5.1 the right and bottom values passed in are not used. They are computed to leave a
    // single stretchable point: 20 + 1 + 39 = 60 across and 10 + 1 + 29 = 40 down.
    EXPECT_EQ(old->capInsets().right, 60 - 20 - 1);
    EXPECT_EQ(old->capInsets().bottom, 40 - 10 - 1);

    platform::Device::setProfile(Value::dictionary({{"systemVersion", "7.0"}}));
    UIImagePtr modern = ResizableImage::resizableImage(image, insets);
    ASSERT_NE(modern, nullptr);
    // From the 7.0 profile on show here, the insets are passed through unchanged, fractions
    // included.
    EXPECT_EQ(modern->capInsets(), insets);
    EXPECT_EQ(ResizableImage::resizableImage(nullptr, insets), nullptr);
}

TEST_F(ShellWidgetsTest, FrameShortcutsReadTheFrame) {
    auto view = UIView::create(Rect(12, 30, 100, 44));
    EXPECT_EQ(SharedObject::originX(*view), 12);
    EXPECT_EQ(SharedObject::originY(*view), 30);
    EXPECT_EQ(SharedObject::sizeWidth(*view), 100);
    EXPECT_EQ(SharedObject::sizeHeight(*view), 44);
    EXPECT_EQ(SharedObject::frameRight(*view), 112);
    EXPECT_EQ(SharedObject::frameBottom(*view), 74);
}

// The box around every pixel darker than mid grey, in points (scale 1).
Rect inkBox(const platform::graphics::Image& image) {
    // The minimums start past the last pixel and the maximums before the first, so the first dark
    // pixel sets all four. If none is found maxX stays -1, and the function returns an empty box.
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            auto p = image.pixel(x, y);
            // The alpha test keeps clear pixels out, since a transparent black pixel also has a
            // red value of 0. Only red is compared, so black text counts as ink while white or
            // pure red, both with red at 255, does not.
            if (p.a > 128 && p.r < 128) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) return Rect();
    // The bounds are inclusive, hence the + 1: ink in columns 10 to 12 is 3 wide, not 2.
    return Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

TEST_F(ShellWidgetsTest, InsertLabelDrawsItsTextInsideTheInsets) {
    InsertLabel label(Rect(0, 0, 100, 40), EdgeInsets{5, 10, 5, 10});
    EXPECT_EQ(label.insetRect(label.bounds()), Rect(10, 5, 80, 30));
    // Twenty-four wide letters at 30 points bold need far more than the 80 points left between the
    // insets, so text that ignored the insets would show up outside them.
    label.setText("MMMMMMMMMMMMMMMMMMMMMMMM");
    label.setFont(UIFont::boldSystemFont(30));
    label.setTextColor(UIColor::black());

    platform::graphics::ImageContext canvas(Size{100, 40});
    // drawRect paints into whichever context is current, so the canvas is pushed around the call.
    // The pop must follow, or later drawing would go to a context that no longer exists once this
    // test returns.
    platform::graphics::GraphicsContext::pushCurrent(&canvas.context());
    label.drawRect(label.bounds());
    platform::graphics::GraphicsContext::popCurrent();
    Rect ink = inkBox(*canvas.makeImage());
    ASSERT_GT(ink.size.width, 0);
    EXPECT_GE(ink.origin.x, 10);
    // The right limit is 100 - 10 = 90 and the bottom limit further down is 40 - 5 = 35, the far
    // edges of the inset rectangle (10, 5, 80, 30).
    EXPECT_LE(ink.origin.x + ink.size.width, 90);
    EXPECT_GE(ink.origin.y, 5);
    EXPECT_LE(ink.origin.y + ink.size.height, 35);
    // A long text fills the width it is given.
    EXPECT_GT(ink.size.width, 60);
}

// The tile is given a target and an action, but it does not keep the target alive: once the last
// outside owner lets go, a tap does nothing. This guards against calling into a screen that has
// already been destroyed.
TEST_F(ShellWidgetsTest, HomeTileRunsItsActionWhileItsTargetLives) {
    auto target = std::make_shared<int>(0);
    int calls = 0;
    auto tile = HomeCellView::create(Rect(10, 100, 145, 90), target, [&] { ++calls; }, "0xee6e47",
                                     Rect(10, 10, 40, 40), "information_news_logo.png",
                                     Rect(0, 55, 145, 30), EdgeInsets{0, 10, 0, 0}, "新闻资讯",
                                     "0xffffff");
    window->addSubview(tile);
    EXPECT_TRUE(sameColor(tile->backgroundColor(), "0xee6e47"));
    EXPECT_EQ(tile->logoView()->accessibilityIdentifier(), "information_news_logo.png");
    EXPECT_EQ(tile->logoView()->image(), nullptr);  // not in the bundle: nothing drawn
    EXPECT_EQ(tile->label()->font().pointSize(), 15);
    EXPECT_EQ(tile->label()->insets().left, 10);
    EXPECT_EQ(tile->label()->textColor().argb8(), 0xffffffffu);

    // The first tap is aimed at the title and the second at the tile itself. Both must count once,
    // which shows that the label on top does not swallow the touch.
    driver.tapText("新闻资讯");
    EXPECT_EQ(calls, 1);
    driver.tap(tile);
    EXPECT_EQ(calls, 2);
    target.reset();
    driver.tap(tile);
    EXPECT_EQ(calls, 2);

    // An empty target is treated like one that has gone, so the action is not run even though one
    // was supplied. Callers that want taps must pass a live target.
    auto orphan = HomeCellView::create(Rect(165, 100, 145, 90), {}, [&] { ++calls; }, "0x3399cc",
                                       Rect(), "x.png", Rect(0, 55, 145, 30), EdgeInsets{},
                                       "orphan", "0x000000");
    window->addSubview(orphan);
    driver.tap(orphan);
    EXPECT_EQ(calls, 2);
}

// The second constructor argument chooses the behaviour. Type 1 replaces the given picture with a
// left or right one, starting on the left; the other values tried here, 0 and 2, keep the caller's
// picture through every selection.
TEST_F(ShellWidgetsTest, TogglePartsShowTheirSidePicturesOnlyForTypeOne) {
    UIImagePtr own = solid(4, 4, 1, 2, 3);
    ToggleButton knob(own, 1);
    EXPECT_EQ(knob.accessibilityIdentifier(), "toggle_button_l.png");
    knob.selectedRightToggleButton();
    EXPECT_EQ(knob.accessibilityIdentifier(), "toggle_button_r.png");
    knob.selectedLeftToggleButton();
    EXPECT_EQ(knob.accessibilityIdentifier(), "toggle_button_l.png");

    ToggleButton plainKnob(own, 0);
    plainKnob.selectedLeftToggleButton();
    plainKnob.selectedRightToggleButton();
    // Pointer equality shows that the very picture passed in is still set, not a copy or a
    // replacement.
    EXPECT_EQ(plainKnob.image(), own);
    EXPECT_EQ(plainKnob.accessibilityIdentifier(), "");

    ToggleBase track(own, 1);
    EXPECT_EQ(track.accessibilityIdentifier(), "toggle_base_l.png");
    track.selectedRightToggleBase();
    EXPECT_EQ(track.accessibilityIdentifier(), "toggle_base_r.png");
    ToggleBase plainTrack(own, 2);
    plainTrack.selectedRightToggleBase();
    EXPECT_EQ(plainTrack.image(), own);
}

TEST_F(ShellWidgetsTest, AScreenCanGiveItsNavigationControllerAPaintedBar) {
    auto first = std::make_shared<tpvlib::TpvRootViewController>(nullptr);
    auto nav = std::make_shared<tpvlib::TpvNavigationController>(first);
    first->navigationItem()->setTitle("Painted");
    nav->view();
    ASSERT_EQ(nav->navigationBar()->topItem(), first->navigationItem());
    auto picture = solid(2, 2, 0, 0, 200);
    // The controller's bar is replaced by a painted one. The cast below gives null for an ordinary
    // bar, and the item check after it makes sure the navigation stack's title survived the
    // exchange.
    tpvlib::TpvRootViewController::adjustNavigationBarImage(picture, nav);
    auto bar = std::dynamic_pointer_cast<ColofulNavigationBar>(nav->navigationBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->barImage(), picture);
    EXPECT_EQ(bar->topItem(), first->navigationItem()) << "the items stay";
    tpvlib::TpvRootViewController::adjustNavigationBarImage(picture, nullptr);  // nothing to do
}

TEST_F(ShellWidgetsTest, NavigationBarIsPaintedWithItsPictureAlone) {
    ColofulNavigationBar bar(Rect(0, 0, 64, 44));
    // A bar colour is set on purpose and must not appear: without a picture the canvas stays fully
    // clear, so drawRect paints the picture and nothing else.
    bar.setBarColor(UIColor::fromHex("0x00ff00"));
    // Draws the bar into a fresh, clear canvas each time, so the second result cannot contain
    // anything left from the first.
    auto paint = [&] {
        platform::graphics::ImageContext canvas(Size{64, 44});
        platform::graphics::GraphicsContext::pushCurrent(&canvas.context());
        bar.drawRect(bar.bounds());
        platform::graphics::GraphicsContext::popCurrent();
        return canvas.makeImage();
    };
    auto empty = paint();
    EXPECT_EQ(empty->pixel(32, 22).a, 0);

    bar.changeBarImage(solid(2, 2, 200, 0, 0));
    // Changing the picture has to mark the bar as needing display, because the system calls
    // drawRect again only for views marked that way.
    EXPECT_TRUE(bar.needsDisplay());
    auto painted = paint();
    // Two opposite corners and the centre are sampled. A 2 by 2 picture can reach all three only
    // if it is stretched over the whole 64 by 44 bar.
    for (auto [x, y] : {std::pair{0, 0}, {63, 43}, {32, 22}}) {
        EXPECT_EQ(painted->pixel(x, y).r, 200) << x << "," << y;
        EXPECT_EQ(painted->pixel(x, y).g, 0);
    }
}

// ---------------------------------------------------------------- tab bars

struct TabBarSource : PmCustomTabBarDelegate {
    // The badge numbers for the four items. infoCount reads this list with no range check, so a
    // bar built on this source must have at most four items unless the list grows too.
    std::vector<int> counts{0, 12, 3, 0};
    std::vector<unsigned> downs, ups;
    // Counts the requests for a background, and the field below keeps the last rectangle asked
    // for. Together they show that a bar asks once while being built, and for its full size.
    int backgroundAsks = 0;
    Rect backgroundRect;
    Size imageSize(PmCustomTabBar&, unsigned) override { return {24, 24}; }
    std::string nameFor(PmCustomTabBar&, unsigned i) override {
        static const char* names[] = {"全部", "图片", "视频", "文档"};
        // The modulo keeps any index inside the table, so item 4 would be named like item 0.
        return names[i % 4];
    }
    UIImagePtr imageFor(PmCustomTabBar&, unsigned) override {
        return platform::graphics::Image::filled(UIColor::black(), 8, 8);
    }
    // No selected pictures are supplied here or in selectedItemBackgroundImage, so the tests also
    // cover a bar whose delegate leaves these out.
    UIImagePtr imageForSelected(PmCustomTabBar&, unsigned) override { return nullptr; }
    UIImagePtr backgroundImage(const Rect& r) override {
        ++backgroundAsks;
        backgroundRect = r;
        return platform::graphics::Image::filled(UIColor::fromHex("0x333333"), 4, 4);
    }
    UIImagePtr selectedItemBackgroundImage() override { return nullptr; }
    UIImagePtr glowImage() override {
        return platform::graphics::Image::filled(UIColor(1, 1, 0), 30, 10);
    }
    UIImagePtr selectedItemImage(int) override {
        return platform::graphics::Image::filled(UIColor::fromHex("0xe83e0b"), 2, 2);
    }
    // The picture's size, 12 by 8, becomes the size of the arrow that the selection test expects.
    UIImagePtr tabBarArrowImage() override {
        return platform::graphics::Image::filled(UIColor::fromHex("0xe83e0b"), 12, 8);
    }
    Size buttonSize() override { return {80, 49}; }
    int infoCount(int i) override { return counts[i]; }
    // Presses and releases are kept in separate lists because choosing a tab from code reports
    // only the press, while a finger reports both.
    void touchUpInsideItemAtIndex(unsigned i) override { ups.push_back(i); }
    void touchDownAtItemAtIndex(unsigned i) override { downs.push_back(i); }
};

TEST_F(ShellWidgetsTest, CustomTabBarLaysOutItsButtons) {
    auto source = std::make_shared<TabBarSource>();
    struct Case {
        double buttonWidth;
        std::vector<double> xs;
    };
    // Items take 80 points each, so the bar is 4 * 80 = 320 wide in both cases. Buttons of 80 fill
    // it. Buttons of 70 leave 320 - 280 = 40 over, split as a margin of 20 on each side, and then
    // follow one another without gaps: 20, 90, 160, 230.
    for (const Case& c : {Case{80, {0, 80, 160, 240}}, Case{70, {20, 90, 160, 230}}}) {
        auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{c.buttonWidth, 49}, 7, source);
        EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 49));
        EXPECT_EQ(bar->tag(), 7);
        ASSERT_EQ(bar->buttons().size(), 4u);
        ASSERT_EQ(bar->texts().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bar->buttons()[i]->frame(), Rect(c.xs[i], 0, c.buttonWidth, 49));
            // Before anything is selected, each button's tag is its index. Selecting a tab
            // overwrites the tags, so they cannot be used as indexes afterwards.
            EXPECT_EQ(bar->buttons()[i]->tag(), i);
            EXPECT_EQ(bar->buttons()[i]->titleForState(UIControlStateNormal),
                      source->nameFor(*bar, i));
            EXPECT_EQ(bar->horizontalLocationFor(i), c.xs[i]);
            // The title labels are kept for colouring, never shown.
            EXPECT_EQ(bar->texts()[i]->superview(), nullptr);
        }
        EXPECT_EQ(bar->titleSize().height, 49.0 / 4);
        // The first subview is the background picture over the whole bar.
        auto background = std::dynamic_pointer_cast<UIImageView>(bar->subviews().front());
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->frame(), bar->bounds());
        EXPECT_NE(background->image(), nullptr);
    }
    // Two bars have been built by now, one request each. The count is read before the empty bar is
    // made, so that one has no part in it.
    EXPECT_EQ(source->backgroundAsks, 2);
    EXPECT_EQ(source->backgroundRect, Rect(0, 0, 320, 49));

    // Zero items is a legal input and gives a bar with no width and no buttons.
    auto empty = PmCustomTabBar::create(0, Size{80, 49}, Size{80, 49}, 0, source);
    EXPECT_EQ(empty->frame().size.width, 0);
    EXPECT_TRUE(empty->buttons().empty());
}

TEST_F(ShellWidgetsTest, CustomTabBarShowsCountBadges) {
    auto source = std::make_shared<TabBarSource>();
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    bar->setFrame(Rect(0, 431, 320, 49));
    window->addSubview(bar);
    // One badge per item, 20 points left of the item's right edge; 0 hides it.
    auto twelve = std::dynamic_pointer_cast<UILabel>(driver.findByText("12"));
    ASSERT_NE(twelve, nullptr);
    // The second item spans 80 to 160, so its badge starts at 160 - 20 = 140.
    EXPECT_EQ(twelve->frame(), Rect(140, 7, 15, 15));
    EXPECT_EQ(twelve->backgroundColor()->argb8(), 0xffff0000u);
    EXPECT_NE(driver.findByText("3"), nullptr);
    // A label reading 0 does exist, as the loop below finds, but the driver looks only at what can
    // be seen, so hiding the badge is enough to make this null.
    EXPECT_EQ(driver.findByText("0"), nullptr);
    std::vector<std::shared_ptr<UILabel>> hidden;
    // The subviews are walked directly because the driver cannot find hidden labels. Items 0 and 3
    // have a count of 0, which makes two.
    for (auto& v : bar->subviews()) {
        auto l = std::dynamic_pointer_cast<UILabel>(v);
        if (l && l->isHidden()) hidden.push_back(l);
    }
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0]->text(), "0");
    // countLabel refers to the badge of the last item: 4 * 80 - 20 = 300. It is placed there even
    // though its count of 0 keeps it hidden.
    EXPECT_EQ(bar->countLabel()->frame().origin.x, 300);
}

TEST_F(ShellWidgetsTest, TappingACustomTabSelectsItAndMovesTheArrow) {
    auto source = std::make_shared<TabBarSource>();
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    bar->setFrame(Rect(0, 431, 320, 49));
    window->addSubview(bar);
    // The arrow does not exist until the first selection creates it, and from then on it is looked
    // up by its tag.
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kArrowTag), nullptr);

    driver.tap(bar->buttons()[2]);
    EXPECT_EQ(source->downs, std::vector<unsigned>{2});
    EXPECT_EQ(source->ups, std::vector<unsigned>{2});
    EXPECT_TRUE(bar->buttons()[2]->isSelected());
    // Selection marks the chosen button with a special tag and sets the others to 0, so from here
    // on the tags tell which tab is chosen and no longer give positions.
    EXPECT_EQ(bar->buttons()[2]->tag(), PmCustomTabBar::kSelectedButtonTag);
    for (int i : {0, 1, 3}) {
        EXPECT_FALSE(bar->buttons()[i]->isSelected());
        EXPECT_EQ(bar->buttons()[i]->tag(), 0);
    }
    // The colours are kept on the title labels, which are not in the view tree. The chosen one
    // turns orange and the others go back to white.
    EXPECT_EQ(bar->texts()[2]->textColor().argb8(), UIColor::fromHex("0xe83e0b").argb8());
    EXPECT_EQ(bar->texts()[0]->textColor().argb8(), 0xffffffffu);
    auto arrow = bar->viewWithTag(PmCustomTabBar::kArrowTag);
    ASSERT_NE(arrow, nullptr);
    // The arrow starts at the left edge of its item, 2 * 80 = 160. Its top is 4 - 8 = -4, so half
    // of its 8 points stick out above the bar.
    EXPECT_EQ(arrow->frame(), Rect(160, 4 - 8, 12, 8));
    // Lets what the first tap started come to an end, so that the animation count further down
    // belongs to the second selection.
    driver.settle(0.5);

    bar->selectItemAtIndex(3);
    // A selection made from code reports a press but no release, which is why ups still holds only
    // the tapped tab.
    EXPECT_EQ(source->downs, (std::vector<unsigned>{2, 3}));
    EXPECT_EQ(source->ups, std::vector<unsigned>{2});
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kArrowTag), arrow);  // moved, not added again
    // The frame holds the final position, 3 * 80 = 240, as soon as the move begins. The animation
    // only affects what is seen on the way, so the running count is checked before and after
    // settling.
    EXPECT_EQ(arrow->frame().origin.x, 240);
    EXPECT_EQ(arrow->frame().origin.y, -4);
    EXPECT_GE(UIView::runningAnimationCount(), 1u);
    driver.settle(PmCustomTabBar::kArrowDuration);
    EXPECT_EQ(UIView::runningAnimationCount(), 0u);
    EXPECT_EQ(bar->texts()[3]->textColor().argb8(), UIColor::fromHex("0xe83e0b").argb8());
    EXPECT_EQ(bar->texts()[2]->textColor().argb8(), 0xffffffffu);
}

TEST_F(ShellWidgetsTest, CustomTabGlowComesAndGoes) {
    auto source = std::make_shared<TabBarSource>();
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    bar->glowItemAtIndex(1);
    auto glow = bar->viewWithTag(PmCustomTabBar::kGlowTag);
    ASSERT_NE(glow, nullptr);
    // Item 1 ends at 160, so the glow starts at 160 - 30 + 3 = 133. It is 24 wide although the
    // picture is 30, and its top at 49 - 10 = 39 puts its lower edge on the bar's.
    EXPECT_EQ(glow->frame(), Rect(80 + 80 - 30 + 3, 49 - 10, 24, 10));
    // Just below its button.
    auto& subs = bar->subviews();
    // Gives a view's position in the drawing order, or the number of subviews if it is not there.
    // subs is a reference, so the result follows later changes to the bar.
    auto at = [&](const std::shared_ptr<UIView>& v) {
        return std::find(subs.begin(), subs.end(), v) - subs.begin();
    };
    EXPECT_EQ(at(glow) + 1, at(bar->buttons()[1]));
    // The glow was put on item 1 and is removed by asking for item 3: the index does not choose
    // which glow goes.
    bar->removeGlowAtIndex(3);
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kGlowTag), nullptr);
}

TEST_F(ShellWidgetsTest, CustomTabIndexesPastTheButtonsDoNothing) {
    auto source = std::make_shared<TabBarSource>();
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    const std::size_t views = bar->subviews().size();
    // 4 is the first index past the end and catches a comparison that is off by one. -1 becomes a
    // very large number when converted to unsigned, so it has to be rejected as well.
    for (int index : {4, 5, -1, 1000}) {
        bar->selectItemAtIndex(index);
        bar->glowItemAtIndex(index);
        EXPECT_EQ(bar->horizontalLocationFor(static_cast<unsigned>(index)), 0) << index;
    }
    EXPECT_TRUE(source->downs.empty());
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kArrowTag), nullptr);
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kGlowTag), nullptr);
    EXPECT_EQ(bar->subviews().size(), views);
    // Unchanged tags show that a refused index did not clear the old selection state on the way,
    // as a real selection would.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->buttons()[i]->tag(), i);
}

TEST_F(ShellWidgetsTest, CustomTabBarRespacesOnRotation) {
    auto source = std::make_shared<TabBarSource>();
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    window->addSubview(bar);
    bar->selectItemAtIndex(1);
    // The bar takes its new spacing from the orientation: 480 / 4 = 120 in landscape and 320 / 4 =
    // 80 in portrait. The arrow must move along with the chosen item, so at index 1 it lands on
    // 120.
    bar->willRotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bar->buttons()[k]->frame().origin.x, k * 120);
    EXPECT_EQ(bar->viewWithTag(PmCustomTabBar::kArrowTag)->frame().origin.x, 120);
    bar->willRotateToInterfaceOrientation(UIInterfaceOrientation::Portrait, 0.3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bar->buttons()[k]->frame().origin.x, k * 80);
}

TEST_F(ShellWidgetsTest, TabBarPictureHelpers) {
    auto icon = platform::graphics::Image::filled(UIColor::black(), 10, 10);
    auto adjusted = PmCustomTabBar::adjustImage(Size{80, 48}, icon);
    ASSERT_NE(adjusted, nullptr);
    // Drawn into (6, 12, 24, 24).
    EXPECT_EQ(adjusted->pixel(5, 13).a, 0);
    // The icon covers x from 6 to 29 and y from 12 to 35. The four samples are the first and last
    // pixels inside and their diagonal neighbours outside, so a shift of one pixel or a wrong size
    // fails.
    EXPECT_EQ(adjusted->pixel(6, 12).a, 255);
    EXPECT_EQ(adjusted->pixel(29, 35).a, 255);
    EXPECT_EQ(adjusted->pixel(30, 36).a, 0);

    std::vector<std::uint8_t> rgba(4 * 4 * 4, 0);
    // Pixel (i, i) is number i * 4 + i, each pixel has 4 bytes and alpha is the last of them. For
    // i = 1 that is 5 * 4 + 3 = 23. The colour bytes stay 0.
    for (int i = 0; i < 4; ++i) rgba[(i * 4 + i) * 4 + 3] = 255;  // diagonal painted
    auto mask = platform::graphics::Image::fromRGBA(4, 4, rgba.data(), 2.0);
    auto filled = PmCustomTabBar::blackFilledImageWithWhiteBackgroundUsing(mask);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->scale(), 2.0);
    // Opaque parts of the mask turn black and clear parts white: (1, 1) lies on the diagonal, (1,
    // 2) does not. The scale of 2 has to be carried over, or the result would count as twice the
    // size in points.
    EXPECT_EQ(filled->pixel(1, 1), (platform::graphics::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(filled->pixel(1, 2), (platform::graphics::Rgba8{255, 255, 255, 255}));

    // Only whether a picture is given matters to the ground colour here: with one it is white,
    // with null it is a grey somewhere between black and white.
    auto white = PmCustomTabBar::tabBarBackgroundImageWithSize(Size{20, 10}, icon);
    auto grey = PmCustomTabBar::tabBarBackgroundImageWithSize(Size{20, 10}, nullptr);
    EXPECT_EQ(white->pixel(5, 5).r, 255);
    EXPECT_LT(grey->pixel(5, 5).r, 255);
    EXPECT_GT(grey->pixel(5, 5).r, 0);

    auto canvas = platform::graphics::Image::filled(UIColor::whiteColor(), 120, 60);
    auto texted = PmCustomTabBar::addText(canvas, "Tab", UIColor(1, 0, 0));
    ASSERT_NE(texted, nullptr);
    Rect ink = inkBox(*texted);
    // The text must begin at least 10 points in from the left and top. An empty box lies at 0, 0
    // and would fail here, so these checks also need some ink to have been drawn.
    EXPECT_GE(ink.origin.x, 10);
    EXPECT_GE(ink.origin.y, 10);
    EXPECT_GT(ink.size.width, 0);
    EXPECT_EQ(PmCustomTabBar::addText(nullptr, "x", UIColor()), nullptr);
}

// Records the choices a switch bar reports and answers its two colour questions. Both colours
// start out empty, which makes the bar use its own; a test sets one before creating the bar,
// because the colours are already in place once it is created.
struct SwitchListener : SwitchTabBarDelegate {
    std::vector<int> chosen;
    std::optional<UIColor> text, button;
    void tabBarSelectedAtIndex(int index) override { chosen.push_back(index); }
    std::optional<UIColor> selectedButtonTextColor() override { return text; }
    std::optional<UIColor> selectedButtonColor() override { return button; }
};

TEST_F(ShellWidgetsTest, SwitchTabBarButtonWidths) {
    struct Case {
        bool separators;
        double width;
        double secondX;
        std::size_t subviews;
    };
    // With a separator between two buttons, one point is taken off first: (320 - 1) / 2 = 159.5,
    // and the second button starts at 159.5 + 1 = 160.5. The five subviews are two buttons, two
    // separators and the underline; without separators three remain.
    for (const Case& c : {Case{true, 159.5, 160.5, 5}, Case{false, 160, 160, 3}}) {
        auto bar = SwitchTabBar::create(Rect(0, 0, 320, 40), {"待处理", "已完成"}, c.separators);
        ASSERT_EQ(bar->buttons().size(), 2u);
        EXPECT_EQ(bar->numberOfItems(), 2);
        EXPECT_EQ(bar->buttons()[0]->frame(), Rect(0, 0, c.width, 39));
        EXPECT_EQ(bar->buttons()[1]->frame(), Rect(c.secondX, 0, c.width, 39));
        EXPECT_EQ(bar->subviews().size(), c.subviews);
        // Buttons are 39 high in a bar of 40. The underline covers 38 to 40, so it overlaps the
        // last point of the button above it.
        EXPECT_EQ(bar->colorLabel()->frame(), Rect(0, 38, c.width, 2));
        EXPECT_EQ(bar->currentButton(), bar->buttons()[0]);
        EXPECT_TRUE(bar->buttons()[0]->isSelected());
        EXPECT_EQ(bar->accessibilityIdentifier(), "tabBar_bg.png");
    }
}

// The separators as drawn: the system's light grey (two thirds white) after each button. At
// 321 points two buttons are 160 wide, so the first separator fills a whole column of pixels.
TEST_F(ShellWidgetsTest, SwitchTabBarSeparatorsAreLightGrey) {
    auto bar = SwitchTabBar::create(Rect(0, 0, 321, 40), {"下载中", "已下载"}, true);
    // The sampled column depends on this width: the button covers columns 0 to 159, so column 160
    // belongs to the separator alone. With a half-point width the colour would be blended with its
    // neighbours.
    ASSERT_EQ(bar->buttons()[0]->frame().size.width, 160);
    auto image = UIViewRenderer::renderToImage(*bar, 1.0);
    ASSERT_TRUE(image);
    // The rows stay above 38, where the underline begins. Two thirds of 255 is 170.
    for (int y : {2, 20, 36}) {
        const auto p = image->pixel(160, y);
        EXPECT_NEAR(p.r, 170, 2) << y;
        EXPECT_NEAR(p.g, 170, 2) << y;
        EXPECT_NEAR(p.b, 170, 2) << y;
    }
}

TEST_F(ShellWidgetsTest, SwitchTabBarTellsOnlyRealChanges) {
    auto listener = std::make_shared<SwitchListener>();
    listener->text = UIColor::fromHex("0xe83e0b");
    auto bar = SwitchTabBar::create(Rect(0, 64, 320, 40), {"订单", "客服", "评价"}, true, listener);
    window->addSubview(bar);
    auto first = bar->buttons()[0];
    EXPECT_TRUE(sameColor(first->titleColorForState(UIControlStateSelected), "0xe83e0b"));
    // Without the delegate's colour the other buttons' background is the grey, and their
    // titles white on it, not grey on grey.
    EXPECT_EQ(first->backgroundImageForState(UIControlStateNormal)->pixel(0, 0),
              (platform::graphics::Rgba8{0x66, 0x66, 0x66, 255}));
    EXPECT_TRUE(sameColor(first->titleColorForState(UIControlStateNormal), "0xffffff"));
    EXPECT_EQ(first->backgroundImageForState(UIControlStateSelected)->pixel(0, 0),
              (platform::graphics::Rgba8{255, 255, 255, 255}));

    // The first button is already chosen, so tapping it must not reach the delegate. A listener
    // may load data on each report, and repeating it would be wasted work.
    driver.tapText("订单");
    EXPECT_TRUE(listener->chosen.empty());

    driver.tapText("评价");
    EXPECT_EQ(listener->chosen, std::vector<int>{2});
    EXPECT_TRUE(bar->buttons()[2]->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(bar->currentButton(), bar->buttons()[2]);
    // The underline's frame is at its destination straight after the tap, before the delay and the
    // animation have passed. It is also the last subview, so no button can cover it.
    EXPECT_EQ(bar->colorLabel()->frame().origin.x, bar->buttons()[2]->frame().origin.x);
    EXPECT_EQ(bar->subviews().back(), bar->colorLabel());
    // The animation begins after a delay, so both times have to pass before the running count can
    // be 0.
    driver.settle(SwitchTabBar::kUnderlineDelay + SwitchTabBar::kUnderlineDuration);
    EXPECT_EQ(UIView::runningAnimationCount(), 0u);

    driver.tapText("客服");
    EXPECT_EQ(listener->chosen, (std::vector<int>{2, 1}));
    EXPECT_FALSE(bar->buttons()[2]->isSelected());
}

TEST_F(ShellWidgetsTest, SwitchTabBarTitlesReadOnEveryButton) {
    // The title of a button not chosen stands out from its background: with the bar's own grey
    // and with the white a screen may give.
    struct Case {
        std::optional<UIColor> button;
        const char* title;
    };
    // The title colour follows the background: white on the bar's grey, and grey when the delegate
    // gives white. In both cases the distance is 255 - 102 = 153 per channel.
    for (const Case& c : {Case{std::nullopt, "0xffffff"}, Case{UIColor::whiteColor(), "0x666666"}}) {
        auto listener = std::make_shared<SwitchListener>();
        listener->button = c.button;
        auto bar = SwitchTabBar::create(Rect(0, 0, 320, 40), {"下载中", "已下载"}, true, listener);
        auto other = bar->buttons()[1];
        EXPECT_TRUE(sameColor(other->titleColorForState(UIControlStateNormal), c.title));
        auto image = UIViewRenderer::renderToImage(*bar, 1.0);
        ASSERT_TRUE(image);
        // Within the unselected title's box, some pixels differ strongly from the background.
        const Rect title = other->convertRectToView(other->titleLabel()->frame(), bar.get());
        // Makes sure the title has a real box. With an empty one the loops below would not run and
        // the strongest difference would stay 0 for the wrong reason.
        ASSERT_GT(title.width(), 20);
        // The background is sampled 10 points left of the title and near the top, where no letter
        // reaches.
        const auto back = image->pixel(static_cast<int>(title.minX()) - 10, 5);
        int strongest = 0;
        for (int y = static_cast<int>(title.minY()); y < static_cast<int>(title.maxY()); ++y) {
            for (int x = static_cast<int>(title.minX()); x < static_cast<int>(title.maxX()); ++x) {
                const auto p = image->pixel(x, y);
                // Comparing red is enough because the colours involved are greys and white. The
                // limit of 100 lies below the full difference of 153, which leaves room for
                // softened letter edges.
                strongest = std::max(strongest, std::abs(int(p.r) - int(back.r)));
            }
        }
        EXPECT_GT(strongest, 100) << c.title;
    }
}

// The button hands its index to an action as long as its row is alive. It holds neither the row
// nor its own selected state on behalf of others: the row is expected to call select and deselect.
TEST_F(ShellWidgetsTest, PlainTabButtonReportsItsIndexToItsRow) {
    auto row = std::make_shared<int>(0);
    std::vector<Value> got;
    auto tab = PlainTabButton::create(Rect(0, 0, 100, 40), true, "群组", row,
                                                [&](const Value& v) { got.push_back(v); }, 1);
    window->addSubview(tab);
    // Starts with white text and no background until the row colours it.
    EXPECT_FALSE(tab->backgroundColor().has_value());
    EXPECT_EQ(tab->titleLabel()->textColor().argb8(), 0xffffffffu);
    EXPECT_TRUE(tab->titleLabel()->isNoShadow());
    EXPECT_EQ(tab->titleLabel()->numberOfLines(), 2);
    EXPECT_EQ(tab->titleLabel()->center(), (Point{50, 20}));
    // The label may be at most 90 wide in a button of 100, and with its centre at 50 that leaves
    // at least 5 points on either side.
    EXPECT_LE(tab->titleLabel()->frame().size.width, 90);
    EXPECT_GT(tab->titleLabel()->frame().size.width, 0);

    driver.tapText("群组");
    ASSERT_EQ(got.size(), 1u) << driver.dumpTree();
    EXPECT_EQ(got[0].intValue(), 1);

    tab->select();
    EXPECT_TRUE(tab->isSelected());
    // Selecting and deselecting exchange the colours: white on orange when chosen, orange on white
    // when not. Before either call there is no background at all.
    EXPECT_TRUE(sameColor(tab->backgroundColor(), "0xe83e0b"));
    EXPECT_EQ(tab->titleLabel()->textColor().argb8(), 0xffffffffu);
    tab->deselect();
    EXPECT_TRUE(sameColor(tab->backgroundColor(), "0xffffff"));
    EXPECT_EQ(tab->titleLabel()->textColor().argb8(), UIColor::fromHex("0xe83e0b").argb8());

    // Dropping the last owner proves that the button did not keep the row alive; the tap that
    // follows adds nothing to the list.
    row.reset();
    driver.tap(tab);
    EXPECT_EQ(got.size(), 1u);

    int orphanCalls = 0;
    auto withoutParent = PlainTabButton::create(
        Rect(100, 0, 100, 40), false, "好友", std::weak_ptr<const void>(),
        [&](const Value&) { ++orphanCalls; }, 2);
    auto parent = std::make_shared<int>(0);
    // The opposite case to the one above, a living parent but no action. Tapping must be harmless,
    // so a null action has to be checked before it is called.
    auto withoutAction =
        PlainTabButton::create(Rect(200, 0, 100, 40), false, "讨论", parent, nullptr, 3);
    window->addSubview(withoutParent);
    window->addSubview(withoutAction);
    driver.tap(withoutParent);
    driver.tap(withoutAction);
    EXPECT_EQ(orphanCalls, 0);
}


// ---------------------------------------------------------------- popup list

PopupView::OptionDic filterOptions() {
    // The keys run from 0 in row order, so in these tests a row number and its key are the same
    // value.
    return {{0, "全部"}, {1, "供应"}, {2, "需求"}, {3, "关注"}};
}

TEST_F(ShellWidgetsTest, PopupOpensBelowATopRightButton) {
    auto popup = PopupView::create({}, nullptr);
    EXPECT_EQ(popup->frame(), Rect(0, 0, 320, 480));
    // The anchor ends at 20 + 44 = 64 and the arrow's tip sits 2 below, at 66. After an arrow of
    // 10 the body starts at 76 and is 4 * 40 = 160 high, giving a centre of 156. Its x is halfway
    // between the screen's middle and the tip: (160 + 270) / 2 = 215, with 70 on each side.
    popup->presentFromFrame(Rect(270, 20, 50, 44), filterOptions(), 1);
    EXPECT_FALSE(popup->displayAbove());
    EXPECT_TRUE(popup->displayLeft());
    EXPECT_EQ(popup->arrowVertex(), (Point{270, 66}));
    EXPECT_EQ(popup->bodyCenter(), (Point{215, 156}));
    EXPECT_EQ(popup->topLeftPoint(), (Point{145, 76}));
    EXPECT_EQ(popup->bottomRightPoint(), (Point{285, 236}));
    EXPECT_EQ(popup->arrowBottomLeftPoint(), (Point{260, 76}));
    EXPECT_EQ(popup->arrowBottomRightPoint(), (Point{280, 76}));
    // The table lies one point inside the body on each side, which leaves room for the border: 145
    // + 1 = 146 and 140 - 2 = 138.
    EXPECT_EQ(popup->tableView()->frame(), Rect(146, 77, 138, 158));
    EXPECT_EQ(popup->superview(), window);
    EXPECT_EQ(popup->backgroundColor()->alpha(), 0.5);
}

TEST_F(ShellWidgetsTest, PopupOpensAboveAnAnchorInTheLowerHalf) {
    auto popup = PopupView::create({}, nullptr);
    popup->presentFromFrame(Rect(10, 400, 60, 30), {{0, "a"}, {1, "b"}}, 0);
    EXPECT_TRUE(popup->displayAbove());
    EXPECT_FALSE(popup->displayLeft());
    // This anchor is on the left, so the tip uses its right edge, 10 + 60 = 70, where the earlier
    // test used the left edge. Opening upwards, it stops 2 above the anchor: 400 - 2 = 398.
    EXPECT_EQ(popup->arrowVertex(), (Point{70, 398}));
    // Two rows make a body 80 high. From the tip, go up 10 for the arrow and 40 for half the body:
    // 348. The lower edge is then 348 + 40 = 388.
    EXPECT_EQ(popup->bodyCenter(), (Point{(160 + 70) / 2.0, 398 - 10 - 40}));
    // The arrow's base lies on the body's bottom edge.
    EXPECT_EQ(popup->arrowBottomLeftPoint(), (Point{60, 388}));
    EXPECT_EQ(popup->bottomRightPoint().y, 388);
}

TEST_F(ShellWidgetsTest, PickingFromThePopupReportsTheRowAndCloses) {
    auto screen = std::make_shared<int>(0);
    std::vector<int> picks;
    int currentFilter = 0;
    auto filterButton = UIButton::buttonWithType(UIButtonType::Custom);
    filterButton->setFrame(Rect(270, 20, 50, 44));
    filterButton->setTitle("筛选", UIControlStateNormal);
    // Declared outside the button's action so that the test can look at whichever list was opened
    // last. Each opening replaces the pointer.
    std::shared_ptr<PopupView> popup;
    filterButton->addAction(
        [&](UIControl& sender) {
            // A new list each time, as the list screen does.
            popup = PopupView::create(screen, [&](const Value& row) {
                picks.push_back(static_cast<int>(row.intValue()));
                // Remembering the choice here is what lets the next opening start on the right
                // row, since a new list knows nothing of the one before.
                currentFilter = static_cast<int>(row.intValue());
            });
            popup->presentFromFrame(sender.frame(), filterOptions(), currentFilter);
        },
        UIControlEventTouchUpInside);
    window->addSubview(filterButton);

    driver.tapText("筛选");
    ASSERT_NE(popup, nullptr);
    // Alpha reads 1 at once because the view holds its final value while the fade is still
    // running.
    EXPECT_EQ(popup->alpha(), 1);
    driver.settle(PopupView::kFadeDuration);
    for (const char* text : {"全部", "供应", "需求", "关注"}) EXPECT_TRUE(driver.isTextVisible(text));
    // currentFilter is still 0, so the first row must carry the tick and the blue text. Row 2 is
    // compared as an ordinary row.
    auto chosen = popup->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(chosen->accessoryView(), nullptr);
    EXPECT_EQ(chosen->accessoryView()->accessibilityIdentifier(), "redHook.png");
    EXPECT_EQ(chosen->accessoryView()->frame().size, (Size{18, 13}));
    EXPECT_EQ(chosen->textLabel()->textColor().argb8(), UIColor::fromRGB8(54, 120, 181).argb8());
    auto other = popup->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(other->accessoryView(), nullptr);
    EXPECT_EQ(other->textLabel()->textColor().argb8(), UIColor::fromRGB8(130, 130, 140).argb8());
    EXPECT_EQ(other->textLabel()->font().pointSize(), 15);

    ::testing::ScreenShots::captureIfRequested("ShellWidgets_PopupOpen");
    driver.tapText("需求");
    EXPECT_EQ(picks, std::vector<int>{2});
    EXPECT_EQ(popup->selectedIndex(), 2);
    // The list stays in the window while it fades out and is removed only when the fade has ended.
    driver.settle(PopupView::kFadeDuration);
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_FALSE(driver.isTextVisible("供应"));

    // Opened again, the tick follows the choice; the current row can be picked again.
    driver.tapText("筛选");
    driver.settle(PopupView::kFadeDuration);
    auto again = popup->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    EXPECT_NE(again->accessoryView(), nullptr);
    // Choosing the row that already has the tick still reports it, unlike the switch bar, which
    // stays silent for its current button.
    ASSERT_TRUE(driver.selectRow(popup->tableView(), NSIndexPath::indexPathForRow(2, 0)));
    EXPECT_EQ(picks, (std::vector<int>{2, 2}));
}

TEST_F(ShellWidgetsTest, TouchOnTheDimmedAreaClosesThePopupQuietly) {
    auto target = std::make_shared<int>(0);
    int calls = 0;
    auto popup = PopupView::create(target, [&](const Value&) { ++calls; });
    popup->presentFromFrame(Rect(270, 20, 50, 44), filterOptions(), 0);
    driver.settle(PopupView::kFadeDuration);
    // The body of this list covers 145 to 285 across and 76 to 236 down, so (40, 400) is well out
    // on the dimmed area.
    driver.tapAt(Point{40, 400});
    driver.settle(PopupView::kFadeDuration);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(popup->superview(), nullptr);
}

TEST_F(ShellWidgetsTest, EmptyOptionsShowNoPopup) {
    auto popup = PopupView::create({}, nullptr);
    // With nothing to list, neither the table nor the overlay is put up, so a screen without
    // filters is not left behind a dark layer it has no reason to show.
    popup->presentFromFrame(Rect(270, 20, 50, 44), {}, 0);
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_EQ(popup->tableView(), nullptr);
    // A touch before there is a list does nothing.
    window->addSubview(popup);
    driver.tapAt(Point{10, 10});
    driver.settle(PopupView::kFadeDuration);
    // Still in the window: the test added the view by hand, and a touch on it does not begin a
    // dismissal while there is no table.
    EXPECT_EQ(popup->superview(), window);
}

TEST_F(ShellWidgetsTest, TargetGoneMeansNoReportButTheListStillCloses) {
    auto target = std::make_shared<int>(0);
    int calls = 0;
    auto popup = PopupView::create(target, [&](const Value&) { ++calls; });
    popup->presentFromFrame(Rect(0, 20, 50, 44), filterOptions(), 0);
    // The target goes after the list is already on screen, as when its screen is destroyed
    // underneath it. Closing must not depend on the report being delivered.
    target.reset();
    ASSERT_TRUE(driver.selectRow(popup->tableView(), NSIndexPath::indexPathForRow(1, 0)));
    driver.settle(PopupView::kFadeDuration);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(popup->superview(), nullptr);
}

// ---------------------------------------------------------------- banner

struct BannerListener : EScrollerViewDelegate {
    // Both lists keep the order of the calls. shown also receives the first page when the pictures
    // are set, so it starts with 0 before any swipe.
    std::vector<int> shown, clicked;
    void scrollViewScrollAtIndex(EScrollerView&, int page) override { shown.push_back(page); }
    void scrollViewClickedAtIndex(EScrollerView&, int page) override { clicked.push_back(page); }
};

// Adds what the banner tests need: picture files stored where the app looks for finished
// downloads, and swipes strong enough to turn a page. The banner shows its pages through three
// image views, with the current page in the middle one.
class ShellBannerTest : public ShellWidgetsTest {
  protected:
    // Pictures already in the image folder show at once, without a download.
    std::vector<std::string> urls(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            std::string url = "http://127.0.0.1:9/banner/" + std::to_string(i) + ".png";
            // The file name comes from the app's own function. Writing the file under any other
            // name would make the banner miss it and try to download.
            auto path = CommonMethod::getLocalDownloadFileName(Value(url), "");
            EXPECT_TRUE(path.has_value());
            fs::create_directories(fs::path(*path).parent_path());
            // Each page gets its own colour. The formula holds for up to six pages: page 5 gives
            // red 240 and blue 0, and a seventh would make blue negative.
            auto png = platform::graphics::ImageIO::encodePNG(
                *solid(32, 16, 40 * i + 40, 120, 200 - 40 * i));
            // The stream is a temporary, so it is closed at the end of the statement and the file
            // is complete before a banner reads it.
            std::ofstream(*path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()),
                       static_cast<std::streamsize>(png->size()));
            out.push_back(url);
        }
        return out;
    }
    // A fling past the middle page, as a finger gives it.
    void swipeNext(const std::shared_ptr<EScrollerView>& banner) {
        // The middle page rests at 320 and the next at 640. Letting go at 560, 240 points along
        // and still moving right, is past halfway, so paging settles on the next page.
        driver.scrollTo(banner->scrollView(), Point{560, 0}, Point{1, 0});
    }
    void swipeBack(const std::shared_ptr<EScrollerView>& banner) {
        // The mirror of swipeNext: 320 - 240 = 80, moving towards the page at 0.
        driver.scrollTo(banner->scrollView(), Point{80, 0}, Point{-1, 0});
    }
    // The image view carries its URL as its accessibility label, which lets a test name the page
    // it shows. A missing view gives "none", so a comparison fails cleanly and nothing null is
    // read.
    static std::string urlOf(const std::shared_ptr<PmImageView>& v) {
        return v ? v->accessibilityLabel() : std::string("none");
    }
    static std::string page(const std::vector<std::string>& u, int i) { return u[i]; }
};

TEST_F(ShellBannerTest, StartsWithTheLoadingPictureAndNoScrolling) {
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    window->addSubview(banner);
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    EXPECT_TRUE(banner->scrollView()->isPagingEnabled());
    // Three slots of 320 make 960. The width is there before any picture is set, because the slots
    // are reused and do not grow with the number of pages.
    EXPECT_EQ(banner->scrollView()->contentSize(), (Size{960, 150}));
    EXPECT_EQ(banner->bgImageView()->accessibilityIdentifier(), "defaultLoadingImage.png");
    EXPECT_EQ(banner->bgImageView()->superview(), banner->scrollView());
    EXPECT_EQ(banner->pageControl()->frame(), Rect(0, 125, 320, 20));
    EXPECT_EQ(banner->pageControl()->superview(), nullptr);
    EXPECT_TRUE(banner->pageControl()->hidesForSinglePage());
    EXPECT_NE(banner->pageControl()->imagePageStateNormal(), nullptr);

    // An empty list is accepted and leaves the loading picture in place.
    banner->setImageUrls(std::vector<std::string>{});
    EXPECT_EQ(banner->bgImageView()->superview(), banner->scrollView());
    banner->autoShowNext();  // no pages: nothing happens
    EXPECT_EQ(banner->currentPage(), 0);
}

TEST_F(ShellBannerTest, ThreePagesWrapBothWays) {
    auto listener = std::make_shared<BannerListener>();
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    // The listener is attached before the pictures are set, or the report of the first page would
    // be missed.
    banner->setDelegate(listener);
    window->addSubview(banner);
    auto u = urls(3);
    banner->setImageUrls(u);

    EXPECT_TRUE(banner->scrollView()->isScrollEnabled());
    EXPECT_EQ(banner->bgImageView()->superview(), nullptr);
    ASSERT_EQ(banner->viewsArray().size(), 3u);
    EXPECT_EQ(banner->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(listener->shown, std::vector<int>{0});
    // The neighbours wrap around: before page 0 comes page 2 and after it page 1. With both
    // already loaded, a swipe either way has a picture to show.
    EXPECT_EQ(urlOf(banner->firstImageView()), u[2]);
    EXPECT_EQ(urlOf(banner->middleImageView()), u[0]);
    EXPECT_EQ(urlOf(banner->lastImageView()), u[1]);
    EXPECT_EQ(banner->middleImageView()->frame(), Rect(320, 0, 320, 150));
    EXPECT_EQ(banner->scrollView()->contentOffset(), (Point{320, 0}));
    // The picture already downloaded is shown at once.
    ASSERT_NE(banner->middleImageView()->image(), nullptr);
    EXPECT_EQ(banner->middleImageView()->image()->pixelWidth(), 32);

    // A swipe to the left shows the next page; from the last one it wraps to the first.
    swipeNext(banner);
    driver.settle(1);
    EXPECT_EQ(banner->currentPage(), 1);
    swipeNext(banner);
    driver.settle(1);
    EXPECT_EQ(banner->currentPage(), 2);
    EXPECT_EQ(urlOf(banner->lastImageView()), u[0]);
    swipeNext(banner);
    driver.settle(1);
    EXPECT_EQ(banner->currentPage(), 0);
    EXPECT_EQ(banner->pageControl()->currentPage(), 0);
    // After each turn the views are reassigned and the offset returns to the middle slot. That is
    // what makes the wrapping endless: there is always a slot on both sides.
    EXPECT_EQ(banner->scrollView()->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(listener->shown, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(ShellBannerTest, SwipingBackFromTheFirstOfFourShowsTheLast) {
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    window->addSubview(banner);
    // With four pages one of them is always outside the three slots, so this also checks that the
    // right neighbours are picked: around page 3 they are 2 and 0.
    auto u = urls(4);
    banner->setImageUrls(u);
    swipeBack(banner);
    driver.settle(1);
    EXPECT_EQ(banner->currentPage(), 3);
    EXPECT_EQ(banner->pageControl()->currentPage(), 3);
    EXPECT_EQ(urlOf(banner->middleImageView()), u[3]);
    EXPECT_EQ(urlOf(banner->firstImageView()), u[2]);
    EXPECT_EQ(urlOf(banner->lastImageView()), u[0]);
}

TEST_F(ShellBannerTest, AdvancesOnTheTimerUntilTheUserSwipes) {
    auto listener = std::make_shared<BannerListener>();
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    banner->setDelegate(listener);
    window->addSubview(banner);
    banner->setImageUrls(urls(3));
    // The delay is set before the timer starts, so the first step already uses it.
    banner->setAutoScrollDelayTime(3);
    banner->startAutoShow();
    EXPECT_TRUE(banner->isAutoShowing());

    // Just short of the 3 second delay, so the page must not have turned yet; the next 0.1
    // completes it.
    driver.settle(2.9);
    EXPECT_EQ(banner->currentPage(), 0);
    driver.settle(0.1);
    // The step moves the page at once and scrolls there; the recentring follows the scroll.
    EXPECT_EQ(banner->currentPage(), 1);
    EXPECT_EQ(banner->scrollView()->contentOffset(), (Point{640, 0}));
    driver.settle(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(banner->scrollView()->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    // The clock stands at 3 seconds plus one scroll. Six more pass the steps at 6 and 9 seconds
    // and leave enough time for the second scroll to finish.
    driver.settle(6);
    EXPECT_EQ(banner->currentPage(), 0);  // wrapped: 1 -> 2 -> 0
    EXPECT_EQ(listener->shown, (std::vector<int>{0, 1, 2, 0}));

    driver.tap(banner->scrollView());
    EXPECT_EQ(listener->clicked, std::vector<int>{0});

    swipeNext(banner);
    driver.settle(0.5);
    // A swipe by the user ends the automatic advance for good. The 10 seconds below would hold
    // three steps if the timer were still running.
    EXPECT_FALSE(banner->isAutoShowing());
    EXPECT_EQ(banner->currentPage(), 1);
    driver.settle(10);
    EXPECT_EQ(banner->currentPage(), 1);

    banner->startAutoShow();
    driver.settle(3 + UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(banner->currentPage(), 2);
    banner->shouldAutoShow(false);
    driver.settle(10);
    EXPECT_EQ(banner->currentPage(), 2);
    banner->shouldAutoShow(true);
    banner->shouldAutoShow(true);  // a running timer is kept, not doubled
    driver.settle(3 + UIScrollView::kScrollAnimationDuration);
    // One step from page 2 wraps to 0. A second timer started by the repeated call would have gone
    // on to page 1.
    EXPECT_EQ(banner->currentPage(), 0);
    // Stops the timer started above, so it is not left running when the test ends.
    banner->pauseAutoShow();
}

// A value change of the page control puts the dot pictures back (the current page's orange,
// the others' grey) over the system's own repainting, as drawn, and turns no page.
TEST_F(ShellBannerTest, PageControlChangeOnlyRedrawsTheDots) {
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    window->addSubview(banner);
    banner->setImageUrls(urls(3));
    auto dots = banner->pageControl();
    // Puts the control straight into the window, where it can be drawn and sampled without the
    // banner's pictures behind it.
    window->addSubview(dots);
    // The dots are set to 2 while the banner stays on page 0. If the value change turned the page,
    // the banner would move and the last checks would notice.
    dots->setCurrentPage(2);
    // The system lays its dots out again in its own colours (its layout alone, not the app's).
    dots->UIPageControl::layoutSubviews();
    auto drawnDots = [&] {
        const auto shot = UIViewRenderer::renderScreen(1.0);
        std::vector<platform::graphics::Rgba8> out;
        // A failed rendering gives an empty list, which the size check catches before any element
        // is read.
        if (!shot) return out;
        for (const auto& dot : dots->subviews()) {
            // Converting to no view gives window coordinates. With the screen drawn at scale 1,
            // these are also pixel positions.
            const Rect r = dot->convertRectToView(dot->bounds(), nullptr);
            out.push_back(shot->pixel(static_cast<int>(r.midX()), static_cast<int>(r.midY())));
        }
        return out;
    };
    const platform::graphics::Rgba8 orange{255, 102, 0, 255}, grey{204, 204, 204, 255};
    // Each dot's paint: its picture (a pattern) or a plain colour.
    auto dotPictures = [&] {
        std::vector<platform::ui::UIImagePtr> out;
        for (const auto& dot : dots->subviews()) {
            const auto& colour = dot->backgroundColor();
            // Null stands for a plain colour or for no background, so three nulls mean the dot
            // pictures have been painted over.
            out.push_back(colour && colour->isPattern() ? colour->patternImage() : nullptr);
        }
        return out;
    };
    // The comparison further down is by pointer and relies on asking for a name again returning
    // the same picture object.
    const auto selected = imageNamed(EScrollerView::kCurrentDotImage);
    const auto other = imageNamed(EScrollerView::kDotImage);
    ASSERT_TRUE(selected && other);
    EXPECT_EQ(dotPictures(), (std::vector<platform::ui::UIImagePtr>{nullptr, nullptr, nullptr}))
        << "the system's colours first";

    // The event is sent without a touch, so whatever changes comes from the handler for a value
    // change alone.
    dots->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(dotPictures(), (std::vector<platform::ui::UIImagePtr>{other, other, selected}));
    auto after = drawnDots();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(testing::near(after[0], grey, 10));
    EXPECT_TRUE(testing::near(after[1], grey, 10));
    EXPECT_TRUE(testing::near(after[2], orange, 10));
    EXPECT_EQ(banner->currentPage(), 0);
    EXPECT_EQ(urlOf(banner->middleImageView()), banner->imageUrls()[0]);
}

TEST_F(ShellBannerTest, OnePageStandsAloneInTheMiddle) {
    auto banner = EScrollerView::create(Rect(0, 64, 320, 150));
    window->addSubview(banner);
    auto u = urls(1);
    banner->setImageUrls(u);
    // With a single page there is nothing to scroll to, so the neighbours are not made and
    // scrolling stays off. The picture still uses the middle slot at 320, like the current page of
    // a longer banner.
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    EXPECT_EQ(urlOf(banner->middleImageView()), u[0]);
    EXPECT_EQ(banner->firstImageView(), nullptr);
    EXPECT_EQ(banner->lastImageView(), nullptr);
    // Stepping by hand must have no effect either, or the banner would scroll to an empty slot.
    banner->autoShowNext();
    EXPECT_EQ(banner->currentPage(), 0);
    EXPECT_EQ(banner->middleImageView()->frame(), Rect(320, 0, 320, 150));
}

// ---------------------------------------------------------------- one screen to look at

TEST_F(ShellWidgetsTest, ScreenWithEveryWidget) {
    auto source = std::make_shared<TabBarSource>();
    auto switchBar = SwitchTabBar::create(Rect(0, 20, 320, 40), {"订单", "客服", "评价"}, true);
    window->addSubview(switchBar);
    // The tiles and plain tabs here have no target and no action. They are only looked at, and
    // this shows that they can be built and drawn without either.
    auto tile = HomeCellView::create(Rect(10, 70, 145, 90), {}, nullptr, "0xee6e47",
                                     Rect(10, 10, 40, 40), "logo.png", Rect(0, 55, 145, 30),
                                     EdgeInsets{0, 10, 0, 0}, "新闻资讯", "0xffffff");
    window->addSubview(tile);
    auto tile2 = HomeCellView::create(Rect(165, 70, 145, 90), {}, nullptr, "0x3399cc",
                                      Rect(10, 10, 40, 40), "logo.png", Rect(0, 55, 145, 30),
                                      EdgeInsets{0, 10, 0, 0}, "商机项目", "0xffffff");
    window->addSubview(tile2);
    auto plain = PlainTabButton::create(Rect(10, 170, 100, 36), false, "群组",
                                                  std::weak_ptr<const void>(), nullptr, 0);
    plain->select();
    window->addSubview(plain);
    auto plain2 = PlainTabButton::create(Rect(110, 170, 100, 36), false, "好友",
                                                   std::weak_ptr<const void>(), nullptr, 1);
    plain2->deselect();
    window->addSubview(plain2);
    auto bar = PmCustomTabBar::create(4, Size{80, 49}, Size{80, 49}, 0, source);
    bar->setFrame(Rect(0, 431, 320, 49));
    window->addSubview(bar);
    bar->selectItemAtIndex(1);
    auto popup = PopupView::create({}, nullptr);
    // Presented last, so its backdrop covers the widgets added before it and the expected colours
    // have to be halved. From an anchor ending at 60, the body runs from 72 to 232, with rows 40
    // high.
    popup->presentFromFrame(Rect(270, 20, 50, 40), filterOptions(), 1);
    // Waits for the fade and the arrow's move to finish, as a picture taken halfway would have
    // colours in between.
    driver.settle(0.5);

    std::string dir = ::testing::ScreenShots::requestedDirectory();
    // Without a requested directory the picture goes into the test's own home folder, so a normal
    // run leaves nothing elsewhere.
    std::string path = (dir.empty() ? home_.root() : fs::path(dir)) /
                       ::testing::ScreenShots::fileNameFor("ShellWidgets_Screen");
    std::string error;
    ASSERT_TRUE(::testing::ScreenShots::writeScreen(path, &error)) << error;
    auto picture = platform::graphics::ImageIO::decodeFile(path);
    ASSERT_NE(picture, nullptr);
    // The points below go up to 300 across, and the scale is derived from this width, so a smaller
    // picture would make the samples meaningless.
    ASSERT_GE(picture->pixelWidth(), 320);
    // The picture shows every widget where it was put, in its colours, all under the popup's
    // half-dark backdrop except the popup's own white rows.
    const double scale = picture->pixelWidth() / 320.0;
    // Each expected colour is the widget's own at half strength, from a black backdrop with alpha
    // 0.5. White 255 becomes 127, the grey 102 becomes 51, and the orange tile (238, 110, 71)
    // becomes (119, 55, 35). The popup's rows lie above the backdrop and keep full white. The
    // points are chosen to miss text and logos.
    struct Spot {
        const char* what;
        Point at;
        platform::graphics::Rgba8 colour;
    } spots[] = {
        {"switch bar, chosen segment", {20, 50}, {127, 127, 127, 255}},
        {"switch bar, other segment", {200, 50}, {51, 51, 51, 255}},
        {"orange tile", {35, 120}, {119, 55, 35, 255}},
        {"blue tile", {300, 100}, {25, 76, 102, 255}},
        {"chosen plain tab", {12, 175}, {116, 31, 5, 255}},
        {"popup row", {200, 100}, {255, 255, 255, 255}},
        {"popup row below", {200, 140}, {255, 255, 255, 255}},
        {"backdrop", {150, 300}, {127, 127, 127, 255}},
        {"tab bar, chosen item", {90, 445}, {116, 31, 5, 255}},
        {"tab bar, other item", {20, 445}, {25, 25, 25, 255}},
    };
    // Points are multiplied by the scale, so the same table serves a picture of double size: (20,
    // 50) is then read at (40, 100). A tolerance of 6 allows for rounding when colours are
    // blended.
    for (const Spot& s : spots) {
        const platform::graphics::Rgba8 got =
            picture->pixel(static_cast<int>(s.at.x * scale), static_cast<int>(s.at.y * scale));
        EXPECT_TRUE(::testing::near(got, s.colour, 6))
            << s.what << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}
}  // namespace
