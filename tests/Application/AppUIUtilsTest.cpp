// The shell's UI utilities: banner heights, position, colours and timing; the notice's text,
// position and kept display time; the loading bar; the activity box; pull-to-refresh and
// load-more decisions; text heights; the keyboard toolbar; lines drawn; frame adjusters.
// Text sizes come from the deterministic measurer (ASCII half the point size wide, lines 1.25 x
// the size, rounded up to whole points).

#include <functional>

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/UIUtils.h"
#include "TestWindowDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/PicturePixels.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace platform::ui;
using application::UIUtils;

namespace {

// Stands in for a real header view. It keeps the state it is given and counts date refreshes, so
// tests can read what UIUtils decided without any drawing.
class FakeHeader : public UIUtils::RefreshHeader {
  public:
    int refreshState() const override { return state; }
    void setRefreshState(int s) override { state = s; }
    void refreshLastUpdatedDate() override { ++dateRefreshes; }
    int state = kNormal;
    int dateRefreshes = 0;
};

// Four lines of bold 15 in 300 points: 75 high.
std::string fourLines() {
    std::string text;
    // At 7.5 points a character, 39 letters take 292.5 of the 300 points, so each word fills a
    // line and no two share one. Four lines of 18.75 make 75.
    for (int i = 0; i < 4; ++i) text += (i ? " " : "") + std::string(39, 'a');
    return text;
}

class AppUIUtilsTest : public AppTest {
  protected:
    // The clock, run loop, application and UIUtils hold state shared by the whole process, so they
    // are reset before the window exists. Time then moves when a test advances the loop, which
    // makes exact timing checks possible. The 320 x 480 window is the basis of the frames expected
    // below.
    void SetUp() override {
        AppTest::SetUp();
        platform::Clock::setManual(1386466867.0);
        loop().reset();
        UIApplication::resetForTesting();
        UIUtils::resetForTesting();
        tpvlib::TpvCommonUtils::setLanguage("en");
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
        delegate_ = std::make_shared<TestWindowDelegate>();
        delegate_->window_ = UIWindow::create(Rect(0, 0, 320, 480));
        UIApplication::sharedApplication().setDelegate(delegate_);
        delegate_->window_->makeKeyAndVisible();
    }
    // Undoes the shared state so nothing leaks into other tests: the measurer, any banner or box
    // still up, the application with its delegate, pending timers and the chosen language.
    void TearDown() override {
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        UIUtils::resetForTesting();
        UIApplication::resetForTesting();
        loop().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        AppTest::TearDown();
    }
    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
    const std::shared_ptr<UIWindow>& window() const { return delegate_->window_; }

    std::shared_ptr<TestWindowDelegate> delegate_;
};

TEST_F(AppUIUtilsTest, BannerHeightPositionAndColours) {
    UIUtils::showNotificationOnTopWithMsg(std::string("one line"), 0, true);
    auto banner = UIUtils::bannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), window());
    // The text is 15 x 1.25 = 18.75, rounded up to 19 high. The label is centred in the 42-point
    // banner, so its top lies at 21 - 9.5. The 64 equals a 20-point status bar plus a 44-point
    // navigation bar.
    EXPECT_EQ(banner->frame(), Rect(0, 64, 320, 42));
    EXPECT_EQ(UIUtils::messageLabel()->frame(), Rect(10, 21 - 19 / 2.0, 300, 19));
    EXPECT_EQ(banner->colors(),
              (std::vector<UIColor>{UIColor::white(230 / 255.0), UIColor::white(180 / 255.0)}));
    EXPECT_EQ(UIUtils::messageLabel()->textColor(), UIColor::white(0.5));
    // Outlasts the first banner, which is gone after 2.6 seconds. While one is showing, a new
    // request is dropped, and the second half of the test would then look at the old banner.
    loop().advance(3);

    UIApplication::sharedApplication().setStatusBarHidden(true);
    UIUtils::showNotificationOnTopWithMsg(fourLines(), 3, false);
    // Four lines are 75 high, and 10 points of padding make 85. With the status bar hidden and the
    // last argument false, the banner starts 20 points above the window's top edge.
    EXPECT_EQ(UIUtils::bannerView()->frame(), Rect(0, -20, 320, 85));
    EXPECT_EQ(UIUtils::bannerView()->colors(),
              (std::vector<UIColor>{UIColor::white(53 / 255.0), UIColor::white(115 / 255.0)}));
    EXPECT_EQ(UIUtils::messageLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(UIUtils::messageLabel()->shadowColor(), UIColor::black());
}

// For each type, shows that a second request is dropped while a banner is up, then pins the moment
// of removal to within a hundredth of a second. Each case ends with no banner left, which the next
// one needs in order to show its own.
TEST_F(AppUIUtilsTest, BannerTimingAndDroppedRequests) {
    struct Case {
        int type;
        double gone;
    } cases[] = {{1, 3.6}, {0, 2.6}, {3, 2.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UIUtils::showNotificationOnTopWithMsg(std::string("first"), c.type, true);
        UIUtils::showNotificationOnTopWithMsg(std::string("second"), c.type, true);
        EXPECT_EQ(UIUtils::messageLabel()->text(), "first");
        loop().advance(c.gone - 0.01);
        EXPECT_TRUE(UIUtils::showingNotification());
        loop().advance(0.01);
        EXPECT_FALSE(UIUtils::showingNotification());
        EXPECT_EQ(UIUtils::bannerView(), nullptr);
    }
    // An empty message falls back to the alternative; with no alternative either, nothing is
    // shown.
    UIUtils::showNotificationOnTopWithMsgAlternativeMsg(std::string(), std::string("alt"), 2,
                                                        false);
    EXPECT_EQ(UIUtils::messageLabel()->text(), "alt");
    // Clears the "alt" banner first, so that the null banner checked below proves the last call
    // showed nothing.
    loop().advance(3);
    UIUtils::showNotificationOnTopWithMsgAlternativeMsg(std::string(), std::nullopt, 2, false);
    EXPECT_EQ(UIUtils::bannerView(), nullptr);
}

TEST_F(AppUIUtilsTest, NoticeKeepsTheDisplayTimeOfTheLastBannerForSuccess) {
    // A type 1 banner sets the display time to 3.0 seconds. The success notice that follows
    // doesn't set one of its own, so it inherits this value.
    UIUtils::showNotificationOnTopWithMsg(std::string("info"), 1, true);
    loop().advance(3.6);
    ASSERT_FALSE(UIUtils::showingNotification());
    UIUtils::showNotificationWithMsg(std::string("done"), 0);
    // A 150-point box centred in the window: (320 - 150) / 2 = 85 and (480 - 150) / 2 = 165. The
    // icon's centre is in the box's coordinates, so in the window it lies at (160, 190).
    EXPECT_EQ(UIUtils::noticeBox()->frame(), Rect(85, 165, 150, 150));
    EXPECT_EQ(UIUtils::noticeIcon()->center(), (Point{75, 25}));
    EXPECT_EQ(UIUtils::displayTime(), 3.0);
    // Faded in, the box shows the success picture above the text.
    loop().advance(1.0);
    auto shot = UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    // The icon's 40 x 40 square, 50 points above the centre of the box in the middle of the
    // 320 x 480 window.
    const Rect square(140, 170, 40, 40);
    // Also measuring the error picture shows that the match tells the two icons apart and doesn't
    // merely find something drawn in the square.
    EXPECT_GT(testing::shownShareOfPicture(*shot, *imageNamed("success.png"), square), 0.95);
    EXPECT_LT(testing::shownShareOfPicture(*shot, *imageNamed("error.png"), square), 0.5);
    // With the second already advanced, the notice lasts 1.0 + 3.0 + 0.5 = 4.5 seconds. A display
    // time of 2.0 would have ended it a second earlier.
    loop().advance(3.0 + 0.5 - 0.01);
    EXPECT_TRUE(UIUtils::showingNotification());
    loop().advance(0.01);
    EXPECT_FALSE(UIUtils::showingNotification());
    EXPECT_EQ(UIUtils::noticeBox(), nullptr);
}

TEST_F(AppUIUtilsTest, TheNoticeShowsItsIconAtOnceWhereTheFrameworksFadesIn) {
    // The icon's 40 x 40 square, 50 points above the centre of the box in the middle of the
    // 320 x 480 window.
    const Rect square(140, 170, 40, 40);
    struct Case {
        const char* module;
        std::function<void()> show;
        bool shownAtOnce;
    } cases[] = {
        {"shell", [] { UIUtils::showNotificationWithMsg(std::string("done"), 0); }, true},
        {"framework",
         [] { tpvlib::TpvUIUtils::showNotificationWithMsg(std::string("done"), 0); }, false},
    };
    // The framework's utilities keep their own state, which the fixture doesn't reset. That is why
    // this test clears it both before and after.
    tpvlib::TpvUIUtils::resetForTesting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        c.show();
        // Early enough that an icon which fades in is still mostly transparent, while one shown at
        // once already matches its picture.
        loop().advance(0.05);
        auto shot = UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        const double shown = testing::shownShareOfPicture(*shot, *imageNamed("success.png"), square);
        if (c.shownAtOnce) {
            EXPECT_GT(shown, 0.95);
        } else {
            EXPECT_LT(shown, 0.5);
        }
        // Lets the notice run its full course before the next case. Both modules draw into the
        // same square, so a leftover would spoil the next screenshot.
        loop().advance(10);
    }
    tpvlib::TpvUIUtils::resetForTesting();
}

TEST_F(AppUIUtilsTest, NoticePrefersTheKeptErrorDescriptionAndSitsLowWhenTall) {
    // The description kept in AppManager wins over the message passed in. At 7.5 points a
    // character 20 letters fit in 150 points, so 100 letters make five lines: 5 x 18.75 = 93.75,
    // rounded up to 94.
    application::AppManager::instance().setErrDesc(std::string(100, 'e'));
    UIUtils::showNotificationWithMsg(std::string("ignored"), 3);
    EXPECT_EQ(UIUtils::messageLabel()->text(), std::string(100, 'e'));
    // Five lines of bold 15 in 150 points: 94 high, 5 points above the box's bottom edge.
    EXPECT_EQ(UIUtils::messageLabel()->frame(), Rect(0, 145 - 94, 150, 94));
    EXPECT_EQ(UIUtils::displayTime(), 2.0);
}

TEST_F(AppUIUtilsTest, LoadingBarSlidesUpBlocksAndSlidesAway) {
    auto blocked = UIView::create(Rect(0, 0, 320, 480));
    window()->addSubview(blocked);
    UIUtils::showAsyncLoadingView(std::string("Loading"), blocked);
    auto bar = UIUtils::loadingBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), window());
    // The frame reads as its final value at once, even though the bar is still sliding up: 480 -
    // 40 = 440.
    EXPECT_EQ(bar->frame(), Rect(0, 440, 320, 40));
    EXPECT_FALSE(blocked->isUserInteractionEnabled());
    // Bold 13, 7 characters: 46 x 17, 10 points from the right edge, centred.
    EXPECT_EQ(UIUtils::loadingLabel()->frame(), Rect(320 - 10 - 46, 20 - 17 / 2.0, 46, 17));
    EXPECT_EQ(UIUtils::maskView()->frame(), Rect(0, 1, 38, 38));
    EXPECT_EQ(UIUtils::maskView()->alpha(), 0);
    // A second show while it is up is ignored.
    UIUtils::showAsyncLoadingView(std::string("Other"), nullptr);
    EXPECT_EQ(UIUtils::loadingLabel()->text(), "Loading");

    UIUtils::closeAsyncLoadingView();
    // Touches come back as soon as closing starts, not when the bar has gone. The frame already
    // reads 480, just below the window, while the bar itself stays attached for the half second of
    // the slide.
    EXPECT_TRUE(blocked->isUserInteractionEnabled());
    EXPECT_EQ(bar->frame(), Rect(0, 480, 320, 40));
    loop().advance(0.49);
    EXPECT_TRUE(UIUtils::loadingBar());
    loop().advance(0.01);
    EXPECT_EQ(UIUtils::loadingBar(), nullptr);
    EXPECT_EQ(bar->superview(), nullptr);
    // Closing again touches nothing.
    blocked->setUserInteractionEnabled(false);
    UIUtils::closeAsyncLoadingView();
    EXPECT_FALSE(blocked->isUserInteractionEnabled());
}

TEST_F(AppUIUtilsTest, FlippedMaskShowsOneOfTheOperaPictures) {
    UIUtils::showAsyncLoadingView(std::string("Loading"), nullptr);
    auto mask = UIUtils::maskView();
    ASSERT_TRUE(mask);
    UIUtils::reverseFacebook();
    loop().advance(1.0 + 0.5 + 1.0);  // the delay, the flip, the fade
    // The mask stays transparent on the bar; drawn opaque it shows its picture, one of four.
    EXPECT_EQ(mask->alpha(), 0);
    // Opaque just for the rendering; the mask is set back to transparent before the bar is closed.
    mask->setAlpha(1);
    auto drawn = UIViewRenderer::renderToImage(*mask, 1.0);
    ASSERT_TRUE(drawn);
    double best = 0;
    // The test doesn't fix which of the four pictures the flip picks, so it compares the drawing
    // with each and keeps the best match. A missing picture stops the test instead of lowering the
    // score.
    for (int n = 0; n < 4; ++n) {
        auto picture = imageNamed("beijingOpera" + std::to_string(n) + ".png");
        ASSERT_TRUE(picture);
        best = std::max(best, testing::shownShareOfPicture(*drawn, *picture, Rect(0, 0, 38, 38)));
    }
    EXPECT_GT(best, 0.6);
    mask->setAlpha(0);
    UIUtils::closeAsyncLoadingView();
    loop().advance(2.0);
}

TEST_F(AppUIUtilsTest, ActivityBoxAndItsFlag) {
    auto owner = UIView::create(Rect(0, 0, 320, 480));
    // Besides blocking the owner, showing the box raises a flag in the user defaults, and closing
    // it must undo both. The box is centred: (320 - 120) / 2 = 100 and (480 - 120) / 2 = 180.
    UIUtils::showActivityView(owner, std::string("Wait"));
    EXPECT_FALSE(owner->isUserInteractionEnabled());
    EXPECT_EQ(UIUtils::activityBox()->frame(), Rect(100, 180, 120, 120));
    EXPECT_EQ(UIUtils::activitySpinner()->frame(), Rect(42, 30, 37, 37));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("LOADING_NOTIFY_LOCAL_KEY"));
    UIUtils::closeActivityView();
    EXPECT_TRUE(owner->isUserInteractionEnabled());
    EXPECT_FALSE(UIUtils::activityViewIsAnimating());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("LOADING_NOTIFY_LOCAL_KEY"));
    // Landscape right turns the box by a quarter.
    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeRight);
    // Neither an owner nor a text is required; the box still appears and takes its rotation from
    // the status bar's orientation.
    UIUtils::showActivityView(nullptr, std::nullopt);
    EXPECT_EQ(UIUtils::activityBox()->transform(), AffineTransform::rotation(M_PI / 2));
}

// The activity box over a page fades out as one: in every frame of the fade its spinner and
// its text stand out of its grey square as much as the square stands out of the page (never an
// empty grey square), until nothing of it is left.
TEST_F(AppUIUtilsTest, TheActivityBoxFadesOutWholeWithItsSpinnerAndText) {
    auto page = UIView::create(Rect(0, 0, 320, 480));
    page->setBackgroundColor(UIColor::whiteColor());
    window()->addSubview(page);
    UIUtils::showActivityView(page, std::string("Loading"));
    // Lets the box finish appearing, so that the baseline below is taken at full strength.
    loop().advance(1);
    auto box = UIUtils::activityBox();
    ASSERT_TRUE(box);
    // Copied while the box is up, because the same spots are still sampled after it has been
    // removed.
    const Rect boxFrame = box->frame();
    // The spinner's and label's frames are relative to the box, whereas the screenshot is in
    // window coordinates. The spinner at (42, 30) in a box at (100, 180) is therefore looked for
    // at (142, 210).
    auto inWindow = [&](Rect r) {
        return Rect(boxFrame.origin.x + r.origin.x, boxFrame.origin.y + r.origin.y, r.size.width,
                    r.size.height);
    };
    const Rect spinnerArea = inWindow(UIUtils::activitySpinner()->frame());
    ASSERT_TRUE(UIUtils::activityLabel());
    const Rect textArea = inWindow(UIUtils::activityLabel()->frame());
    auto luma = [](const platform::graphics::Rgba8& p) { return (p.r + p.g + p.b) / 3; };
    struct Frame {
        int square;   // how much darker the box's ground is than the page
        int spinner;  // how much lighter the spinner's brightest pixel is than the box's ground
        int text;     // the same for the text
    };
    // Takes one screenshot and measures three contrasts in it. It renders at scale 1.0, so a point
    // is a pixel and the sampling positions need no conversion. Without a screenshot it records a
    // failure and returns zeros, as ASSERT can't be used in a lambda that returns a value.
    auto look = [&]() {
        auto shot = UIViewRenderer::renderScreen(1.0);
        EXPECT_TRUE(shot);
        Frame f{0, 0, 0};
        if (!shot) return f;
        // A spot on the white page well left of the box, which begins at x = 100.
        const int page = luma(testing::pixelAtPoint(*shot, {10, 300}));
        // The box's ground left of its spinner, clear of its rounded corners.
        const int ground =
            luma(testing::pixelAtPoint(*shot, {boxFrame.origin.x + 6, boxFrame.origin.y + 50}));
        f.square = page - ground;
        // Scans the area pixel by pixel for its lightest one, since the glyphs and the spinner's
        // spokes cover just part of their frames.
        auto brightest = [&](Rect area) {
            int best = 0;
            for (double y = area.origin.y; y < area.origin.y + area.size.height; y += 1)
                for (double x = area.origin.x; x < area.origin.x + area.size.width; x += 1)
                    best = std::max(best, luma(testing::pixelAtPoint(*shot, {x, y})));
            return best - ground;
        };
        f.spinner = brightest(spinnerArea);
        f.text = brightest(textArea);
        return f;
    };
    Frame shown = look();
    // Proves that the measurements find the square, the spinner and the text before the fade
    // begins; otherwise the comparisons below would mean nothing.
    ASSERT_GT(shown.square, 100);
    ASSERT_GT(shown.spinner, 100);
    ASSERT_GT(shown.text, 100);

    UIUtils::closeActivityView();
    int fadingFrames = 0;
    // Takes 25 looks, 0.025 seconds apart, which covers 0.625 seconds from the start of the close.
    for (int step = 0; step <= 24; ++step) {
        SCOPED_TRACE(step);
        const Frame f = look();
        // Skips frames in which the square has all but vanished, where rounding to whole colour
        // steps would outweigh the contrast being compared.
        if (f.square > 6) {
            ++fadingFrames;
            // When the box fades as one, all three contrasts shrink in proportion, so the ratio
            // holds: a square 40 darker than the page needs a spinner at least 20 lighter than the
            // square. A spinner removed at the start would measure about 0 and fail.
            EXPECT_GE(f.spinner, f.square / 2) << "square " << f.square;
            EXPECT_GE(f.text, f.square / 2) << "square " << f.square;
        }
        loop().advance(0.025);
    }
    // Guards against passing without a fade: had the box vanished at once, the checks in the loop
    // would have been skipped.
    EXPECT_GE(fadingFrames, 10);
    // Gone whole.
    const Frame after = look();
    EXPECT_LE(after.square, 1);
    EXPECT_LE(after.spinner, 1);
    EXPECT_LE(after.text, 1);
}

TEST_F(AppUIUtilsTest, PullToRefreshArmsAndDisarms) {
    auto table = std::make_shared<UIScrollView>(Rect(0, 0, 320, 400));
    table->setContentSize({320, 2000});
    FakeHeader header;
    // Not dragging: never.
    table->setContentOffset({0, -70});
    EXPECT_FALSE(UIUtils::shouldLoadNewItems(*table, header, false));
    table->beginDragging();
    table->setContentOffset({0, -70});
    // Pulled 70 points while dragging, the list arms the header, and easing back to 30 disarms it,
    // so the trigger distance lies between the two.
    EXPECT_TRUE(UIUtils::shouldLoadNewItems(*table, header, false));
    EXPECT_EQ(header.state, FakeHeader::kArmed);
    table->setContentOffset({0, -30});
    EXPECT_FALSE(UIUtils::shouldLoadNewItems(*table, header, false));
    EXPECT_EQ(header.state, FakeHeader::kNormal);
    // While reloading nothing changes.
    table->setContentOffset({0, -70});
    // The same 70-point pull that armed the header above now leaves it alone, because the last
    // argument says a reload is running.
    EXPECT_FALSE(UIUtils::shouldLoadNewItems(*table, header, true));
    EXPECT_EQ(header.state, FakeHeader::kNormal);

    // Letting go puts the header in its loading state and adds a 60-point top inset, which keeps
    // it in view during the load. Finishing the load takes both back and refreshes the header's
    // date once.
    UIUtils::animationForScrollViewDidEndDraggingHeader(table.get(), *table, header);
    EXPECT_EQ(header.state, FakeHeader::kLoading);
    EXPECT_EQ(table->contentInset(), (EdgeInsets{60, 0, 0, 0}));
    UIUtils::dataSourceDidFinishLoadingNewData(*table, header);
    EXPECT_EQ(header.state, FakeHeader::kNormal);
    EXPECT_EQ(header.dateRefreshes, 1);
    EXPECT_EQ(table->contentInset(), (EdgeInsets{0, 0, 0, 0}));
}

TEST_F(AppUIUtilsTest, LoadMoreNearTheEndOfTheList) {
    auto table = std::make_shared<UIScrollView>(Rect(0, 0, 320, 400));
    table->setContentSize({320, 1000});
    auto footer = tpvlib::TpvPullRefreshTableFooterView::create(Rect(0, 0, 320, 40));
    table->beginDragging();
    // The decision compares the content height left below the offset with a limit that depends on
    // the window's height.
    table->setContentOffset({0, 600});  // 1000 - 600 = 400 > 390 on a 3.5-inch window
    EXPECT_FALSE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, false));
    EXPECT_EQ(footer->state(), 1);
    // Leaves 1000 - 620 = 380, under the limit of 390. A reload in progress still blocks loading;
    // the next call, without one, succeeds and moves the footer from state 1 to 2.
    table->setContentOffset({0, 620});
    EXPECT_FALSE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, true));
    EXPECT_TRUE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, false));
    EXPECT_EQ(footer->state(), 2);
    // Already loading: no.
    EXPECT_FALSE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, false));
    // Returns the footer to state 1. In state 2 it refuses further loads, so the next check would
    // fail without this.
    UIUtils::dataSourceDidFinishLoadingOldData(*table, *footer);
    EXPECT_EQ(footer->state(), 1);
    // A 4-inch window allows 490.
    window()->setFrame(Rect(0, 0, 320, 568));
    // Leaves 480, which is under the 490 of the taller window but over the 390 of the shorter one,
    // so the changed frame must have been taken into account.
    table->setContentOffset({0, 520});
    EXPECT_TRUE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, false));
    UIUtils::animationForScrollViewDidEndDraggingFooter(nullptr, *table, *footer);
    EXPECT_EQ(table->contentInset(), (EdgeInsets{60, 0, 0, 0}));
    // The screen size is the shell's own answer, which takes a missing window for a 4-inch one.
    UIUtils::dataSourceDidFinishLoadingOldData(*table, *footer);
    auto window = delegate_->window_;
    // Takes the window away from the delegate, keeping it in a local so it can be put back at the
    // end. The 420 points left lie between 390 and 490, so loading is allowed here just because a
    // missing window counts as a 4-inch one.
    delegate_->window_ = nullptr;
    table->setContentOffset({0, 580});  // 1000 - 580 = 420
    EXPECT_TRUE(UIUtils::shouldLoadOlderItems(*table, 1000, *footer, false));
    delegate_->window_ = window;
}

TEST_F(AppUIUtilsTest, TextHeights) {
    // Regular 17 in 300: 35 ASCII characters per line, 21.25 (22) high.
    EXPECT_EQ(UIUtils::reportTitleHeight(std::string("title")), 22 + 10);
    // A missing or empty title gives 0, without the 10 points of padding, so it takes up no room
    // in a layout.
    EXPECT_EQ(UIUtils::reportTitleHeight(std::nullopt), 0);
    EXPECT_EQ(UIUtils::reportTitleHeight(std::string()), 0);
    // Regular 15 in 75 points: 10 characters per line, so two words of 9 take two lines.
    EXPECT_EQ(UIUtils::contentHeight(std::string("aaaaaaaaa bbbbbbbbb"), 75), 38 + 10);
}

TEST_F(AppUIUtilsTest, KeyboardToolbarItems) {
    EXPECT_EQ(UIUtils::createKeyboardToolbarWithTarget({}, nullptr, nullptr), nullptr);
    // The target's type doesn't matter; a shared int is enough to make it non-null, which the
    // first call above was not.
    auto target = std::make_shared<int>(0);
    int hides = 0, nexts = 0;
    auto onlyHide = UIUtils::createKeyboardToolbarWithTarget(target, nullptr, [&] { ++hides; });
    ASSERT_TRUE(onlyHide);
    EXPECT_EQ(onlyHide->frame(), Rect(0, 0, 320, 40));
    EXPECT_EQ(onlyHide->barStyle(), UIBarStyle::Black);
    auto items = onlyHide->items();
    // Without a "next" action its place is taken by a flexible space, so the toolbar keeps three
    // items and the hide button stays at index 2.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->systemItem() == UIBarButtonSystemItem::FlexibleSpace);
    EXPECT_TRUE(items[1]->systemItem() == UIBarButtonSystemItem::FlexibleSpace);
    EXPECT_EQ(items[2]->title(), "Hide keyboard");
    items[2]->performAction();
    EXPECT_EQ(hides, 1);

    auto both = UIUtils::createKeyboardToolbarWithTarget(
        target, [&] { ++nexts; }, [&] { ++hides; });
    items = both->items();
    // With both actions given, "Next" fills the first slot. Performing it must run its own
    // callback, which the separate counters would tell from the other.
    EXPECT_EQ(items[0]->title(), "Next");
    EXPECT_EQ(items[0]->style(), UIBarButtonItemStyle::Done);
    items[0]->performAction();
    EXPECT_EQ(nexts, 1);
}

TEST_F(AppUIUtilsTest, LinesAtTopBottomOrTheTopEdge) {
    struct Case {
        int position;
        int row;  // the pixel row fully covered
    } cases[] = {{0, 5}, {1, 14}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        platform::graphics::ImageContext image(Size{20, 20});
        // The line is drawn into whichever context is current, so the image's own is pushed first
        // and popped again to leave the stack as it was.
        platform::graphics::GraphicsContext::pushCurrent(&image.context());
        UIUtils::drawLineAtPosition(c.position, Rect(0, 5, 20, 10), UIColor::black());
        platform::graphics::GraphicsContext::popCurrent();
        auto drawn = image.makeImage();
        int rows = 0;
        // Counts the touched rows in one column. Up to three are accepted, which leaves room for a
        // soft edge on either side of the line but not for a filled rectangle.
        for (int y = 0; y < 20; ++y) rows += drawn->pixel(10, y).a > 0;
        EXPECT_GT(drawn->pixel(10, c.row).a, 0);
        EXPECT_LE(rows, 3);
    }
}

TEST_F(AppUIUtilsTest, FrameAdjustersChangeOneValue) {
    // Four different starting values, each replaced by a different new one, so an adjuster that
    // changed the wrong value would show in the final frame.
    auto view = UIView::create(Rect(1, 2, 3, 4));
    UIUtils::adjustFrameForViewNewHeight(view.get(), 40);
    UIUtils::adjustFrameForViewNewWidth(view.get(), 30);
    UIUtils::adjustFrameForViewNewX(view.get(), 10);
    UIUtils::adjustFrameForViewNewY(view.get(), 20);
    EXPECT_EQ(view->frame(), Rect(10, 20, 30, 40));
    UIUtils::adjustFrameForViewNewY(nullptr, 5);  // no view: nothing
}

TEST_F(AppUIUtilsTest, AlertAndSearchBarBackground) {
    UIUtils::alert(std::string("T"), std::string("M"));
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The title is the English one, as the fixture sets the language to "en".
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Close");

    auto bar = UISearchBar::create();
    std::size_t before = bar->subviews().size();
    UIUtils::clearSearchBarBackgroundColor(*bar);
    EXPECT_EQ(bar->backgroundColor(), UIColor::clear());
    // The background view must be taken out of the bar, not just made clear, so the test checks
    // both that its class is gone and that fewer subviews remain.
    for (const auto& view : bar->subviews()) EXPECT_NE(view->className(), "UISearchBarBackground");
    EXPECT_LT(bar->subviews().size(), before);
}

}  // namespace
