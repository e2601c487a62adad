// The framework's message views: banner height from the measured text, its position, timing
// and showing flag in both forms; the alternative text; hiding for a modal screen; the notice;
// the alert; the activity box; the bare spinner and the page pill. Text sizes come from the
// deterministic measurer (an ASCII character half the point size wide, lines 1.25 x the size).

#include "TpvUITestEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/PicturePixels.h"
#include "tpvlib/UIElements/TpvGradientView.h"

using namespace platform::ui;
using tpvlib::TpvUIUtils;

namespace {

// Bold 15: one line is 18.75 high (sizes round up to whole points) and 300 points hold 40
// ASCII characters.
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(39, 'a');
    return text;
}

class TpvUIUtilsTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
    }
    void TearDown() override {
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        TpvUITest::TearDown();
    }
    static std::string shownText() {
        auto label = TpvUIUtils::messageLabel();
        return label ? label->text() : "<none>";
    }
    static bool inWindow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& w) {
        return view && view->superview() == w;
    }
    // How much of the picture the screen shows in the notice icon's square: 40 x 40, its centre
    // 50 points above the centre of the box in the middle of the 320 x 480 window.
    static double iconShare(const std::string& picture) {
        auto shot = UIViewRenderer::renderScreen(1.0);
        auto image = imageNamed(picture);
        if (!shot || !image) return 0;
        return testing::shownShareOfPicture(*shot, *image, Rect(140, 170, 40, 40));
    }
};

TEST_F(TpvUIUtilsTest, BannerHeightFollowsTheMeasuredText) {
    struct Case {
        int lines;
        double textHeight;
        double bannerHeight;
    } cases[] = {{1, 19, 42}, {2, 38, 42}, {3, 57, 67}, {4, 75, 85}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TpvUIUtils::showNotificationOnTopWithMsg(lines(c.lines), 3, true);
        auto banner = TpvUIUtils::bannerView();
        ASSERT_TRUE(inWindow(banner, window()));
        EXPECT_EQ(banner->frame(), Rect(0, 64, 320, c.bannerHeight));
        EXPECT_EQ(TpvUIUtils::messageLabel()->frame(),
                  Rect(10, c.bannerHeight / 2 - c.textHeight / 2, 300, c.textHeight));
        EXPECT_EQ(TpvUIUtils::messageLabel()->superview(), banner);
        loop().advance(3);
        EXPECT_FALSE(TpvUIUtils::showingNotification());
    }
    // No text measures nothing: the bar is still 42 high.
    TpvUIUtils::showNotificationOnTopWithMsg(std::nullopt, 0, false);
    EXPECT_EQ(TpvUIUtils::bannerView()->frame().size.height, 42);
}

TEST_F(TpvUIUtilsTest, BannerTopEdgeFollowsStatusAndNavigationBars) {
    struct Case {
        const char* name;
        bool statusHidden, below, navigationHidden;
        double y;
    } cases[] = {{"status bar and navigation bar", false, true, false, 64},
                 {"status bar only", false, false, false, 20},
                 {"navigation bar hidden", false, true, true, 20},
                 {"status bar hidden", true, true, false, 44},
                 {"nothing above", true, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIApplication::sharedApplication().setStatusBarHidden(c.statusHidden);
        tpvlib::TpvSystemInfoManager::instance().setNavigationBarHidden(c.navigationHidden);
        TpvUIUtils::showNotificationOnTopWithMsg("x", 2, c.below);
        EXPECT_EQ(TpvUIUtils::bannerView()->frame().origin.y, c.y);
        loop().advance(3);
    }
}

TEST_F(TpvUIUtilsTest, PlainBannerTimingDropsSecondRequests) {
    struct Case {
        int type;
        double shown;  // seconds from the call until the banner is removed
    } cases[] = {{0, 2.6}, {1, 3.6}, {2, 2.6}, {3, 2.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TpvUIUtils::showNotificationOnTopWithMsg("first", c.type, true);
        EXPECT_TRUE(TpvUIUtils::showingNotification());
        TpvUIUtils::showNotificationOnTopWithMsg("second", 3, true);  // dropped, not queued
        EXPECT_EQ(shownText(), "first");
        loop().advance(c.shown - 0.01);
        EXPECT_TRUE(TpvUIUtils::showingNotification());
        EXPECT_TRUE(inWindow(TpvUIUtils::bannerView(), window()));
        loop().advance(0.01);
        EXPECT_FALSE(TpvUIUtils::showingNotification());
        EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
        EXPECT_TRUE(window()->subviews().empty());
        loop().advance(10);
        EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);  // the second never came
    }
    // The plain form's colours, whatever the type.
    TpvUIUtils::showNotificationOnTopWithMsg("x", 3, true);
    EXPECT_EQ(TpvUIUtils::bannerView()->colors(),
              (std::vector<UIColor>{UIColor::whiteColor(), UIColor::whiteColor()}));
    EXPECT_EQ(TpvUIUtils::messageLabel()->textColor(), UIColor::fromRGB8(245, 93, 34));
}

TEST_F(TpvUIUtilsTest, BannerCoversTheScreenBehindItWithItsColours) {
    using platform::graphics::Rgba8;
    struct Case {
        const char* name;
        bool blockForm;
        int type;
        UIColor screen;
        Rgba8 top, bottom;
    } cases[] = {
        {"plain error, white on a black screen", false, 3, UIColor::black(), {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"block error, red on a white screen", true, 3, UIColor::whiteColor(), {194, 15, 15, 255},
         {145, 14, 14, 255}},
        {"block success, orange into white", true, 0, UIColor::black(), {245, 93, 34, 255},
         {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window()->setBackgroundColor(c.screen);
        if (c.blockForm)
            TpvUIUtils::showNotificationOnTopWithMsg("x", c.type, true, [] {});
        else
            TpvUIUtils::showNotificationOnTopWithMsg("x", c.type, true);
        loop().advance(0.3);
        auto shot = UIViewRenderer::renderScreen(1.0);
        ASSERT_TRUE(shot);
        // Left of the text: the banner (64 to 106) over its upper half, then its last row.
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {5, 66}), c.top, 1));
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {300, 84}), c.top, 1));
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {5, 105.5}), c.bottom, 8));
        loop().advance(3);
        ASSERT_FALSE(TpvUIUtils::showingNotification());
    }
}

// Banners asked for while the session is marked expired are dropped: clearing the mark later
// brings none of them, and the next banner asked for after it shows as usual.
TEST_F(TpvUIUtilsTest, BannersAreDroppedWhileTheSessionIsMarkedExpired) {
    window()->setBackgroundColor(UIColor::whiteColor());
    const platform::graphics::Rgba8 white{255, 255, 255, 255}, red{194, 15, 15, 255};
    auto bannerCorner = [] {
        auto shot = UIViewRenderer::renderScreen(1.0);
        return shot ? testing::pixelAtPoint(*shot, {5, 66}) : platform::graphics::Rgba8{};
    };
    tpvlib::TpvSystemInfoManager::instance().setSessionExpired(true);
    TpvUIUtils::showNotificationOnTopWithMsg("plain", 3, true);
    TpvUIUtils::showNotificationOnTopWithMsg("block", 3, true, [] {});
    loop().advance(0.3);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    EXPECT_FALSE(TpvUIUtils::showingNotification());
    EXPECT_TRUE(testing::near(bannerCorner(), white, 1));

    tpvlib::TpvSystemInfoManager::instance().setSessionExpired(false);
    for (int step = 0; step < 10; ++step) {
        loop().advance(0.3);
        EXPECT_EQ(TpvUIUtils::bannerView(), nullptr) << "a dropped banner came at " << step;
        EXPECT_TRUE(testing::near(bannerCorner(), white, 1));
    }

    TpvUIUtils::showNotificationOnTopWithMsg("after", 3, true, [] {});
    loop().advance(0.3);
    EXPECT_EQ(shownText(), "after");
    EXPECT_TRUE(testing::near(bannerCorner(), red, 1));
    loop().advance(3);
}

TEST_F(TpvUIUtilsTest, BlockBannerSetsTheFlagAfterItsShowAndRunsTheBlockOnce) {
    int ended = 0;
    int secondEnded = 0;
    TpvUIUtils::showNotificationOnTopWithMsg("first", 3, true, [&] { ++ended; });
    EXPECT_FALSE(TpvUIUtils::showingNotification());
    EXPECT_EQ(
        TpvUIUtils::bannerView()->colors(),
        (std::vector<UIColor>{UIColor::fromRGB8(194, 15, 15), UIColor::fromRGB8(145, 14, 14)}));
    EXPECT_EQ(TpvUIUtils::messageLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(TpvUIUtils::messageLabel()->shadowColor(), UIColor::black());
    loop().advance(0.1);
    // Within the show animation a second call reuses the views and replaces the text.
    auto banner = TpvUIUtils::bannerView();
    TpvUIUtils::showNotificationOnTopWithMsg("second", 1, true, [&] { ++secondEnded; });
    EXPECT_EQ(TpvUIUtils::bannerView(), banner);
    EXPECT_EQ(shownText(), "second");
    loop().advance(0.2);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    EXPECT_EQ(TpvUIUtils::displayDelay(), 1.0);
    loop().advance(1.29);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    loop().advance(0.01);  // 0.3 s in, 1 s shown, 0.3 s out
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(TpvUIUtils::showingNotification());
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    loop().advance(0.1);
    EXPECT_EQ(secondEnded, 1);
    loop().advance(5);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(secondEnded, 1);
}

TEST_F(TpvUIUtilsTest, AlternativeTextIsUsedOnlyWhenTheMessageIsEmpty) {
    TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(std::string(), std::string("alt"), 3,
                                                           true);
    EXPECT_EQ(shownText(), "alt");
    loop().advance(3);
    TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(std::string("msg"), std::string("alt"),
                                                           3, true);
    EXPECT_EQ(shownText(), "msg");
    loop().advance(3);
    bool ran = false;
    TpvUIUtils::showNotificationOnTopWithMsgAlternativeMsg(std::nullopt, std::string(), 3, true,
                                                           [&] { ran = true; });
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    loop().advance(3);
    EXPECT_FALSE(ran);
}

TEST_F(TpvUIUtilsTest, HiddenBannerFinishesUnseenAndBlocksNewOnesUntilRemoved) {
    TpvUIUtils::showNotificationOnTopWithMsg("one", 3, true);
    TpvUIUtils::hideNotification();
    EXPECT_TRUE(TpvUIUtils::bannerView()->isHidden());
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    loop().advance(1);
    TpvUIUtils::showNotificationOnTopWithMsg("two", 3, true);
    EXPECT_EQ(shownText(), "one");
    loop().advance(1.6);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    TpvUIUtils::showNotificationOnTopWithMsg("three", 3, true);
    EXPECT_FALSE(TpvUIUtils::bannerView()->isHidden());
    EXPECT_EQ(shownText(), "three");
}

TEST_F(TpvUIUtilsTest, CentredNoticeLayoutIconAndTiming) {
    TpvUIUtils::showNotificationWithMsg(std::string("short"), 3);
    auto box = TpvUIUtils::noticeBox();
    ASSERT_TRUE(inWindow(box, window()));
    EXPECT_EQ(box->frame(), Rect(85, 165, 150, 150));
    EXPECT_EQ(TpvUIUtils::messageLabel()->frame(), Rect(0, 75 - 19 / 2.0, 150, 19));
    auto icon = TpvUIUtils::noticeIcon();
    EXPECT_EQ(icon->center(), (Point{75, 25}));
    EXPECT_EQ(icon->superview(), box);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    // Once faded in, the box shows the error picture in its 40 x 40 square above the text.
    loop().advance(1.0);
    EXPECT_GT(iconShare("error.png"), 0.95);
    EXPECT_LT(iconShare("success.png"), 0.5);
    // The notice shares the flag with the banner.
    TpvUIUtils::showNotificationOnTopWithMsg("banner", 3, true);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    loop().advance(2.49);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    loop().advance(0.01);
    EXPECT_FALSE(TpvUIUtils::showingNotification());
    EXPECT_EQ(TpvUIUtils::noticeBox(), nullptr);
    EXPECT_TRUE(window()->subviews().empty());

    // Text taller than half the box sits 5 points above its bottom edge; info stays 3 s.
    std::string tall(100, 'a');  // bold 15 in 150 wide: 20 per line, 5 lines, 94 high
    TpvUIUtils::showNotificationWithMsg(tall, 1);
    EXPECT_EQ(TpvUIUtils::messageLabel()->frame(), Rect(0, 150 - 94 - 5, 150, 94));
    loop().advance(1.0);
    EXPECT_GT(iconShare("info.png"), 0.95);
    loop().advance(3.49);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    loop().advance(0.01);
    EXPECT_FALSE(TpvUIUtils::showingNotification());
}

TEST_F(TpvUIUtilsTest, EveryAlertCallShowsAnAlertWithTheCloseButton) {
    TpvUIUtils::alert(std::string("Title"), std::string("Body"));
    TpvUIUtils::alert(std::string("Again"), std::string("More"));
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0]->title(), "Title");
    EXPECT_EQ(alerts[0]->message(), "Body");
    EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->cancelButtonIndex()), "Close");
    EXPECT_EQ(alerts[1]->title(), "Again");
}

TEST_F(TpvUIUtilsTest, ActivityBoxBlocksItsOwnerUntilClosed) {
    auto owner = UIView::create(Rect(0, 0, 320, 480));
    window()->addSubview(owner);
    TpvUIUtils::showActivityView(owner, std::nullopt);
    auto box = TpvUIUtils::activityBox();
    ASSERT_TRUE(inWindow(box, window()));
    EXPECT_EQ(box->frame(), Rect(100, 180, 120, 120));
    EXPECT_FALSE(owner->isUserInteractionEnabled());
    auto spinner = TpvUIUtils::activitySpinner();
    EXPECT_EQ(spinner->frame(), Rect(42, 40, 37, 37));
    EXPECT_TRUE(TpvUIUtils::activityViewIsAnimating());
    EXPECT_EQ(TpvUIUtils::activityLabel(), nullptr);
    EXPECT_EQ(box->subviews().size(), 1u);
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("LOADING_NOTIFY_LOCAL_KEY"));

    TpvUIUtils::closeActivityView();
    EXPECT_TRUE(owner->isUserInteractionEnabled());
    EXPECT_FALSE(TpvUIUtils::activityViewIsAnimating());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("LOADING_NOTIFY_LOCAL_KEY"));
    EXPECT_EQ(box->alpha(), 0);
    loop().advance(1);
    // The box stays for the next show.
    EXPECT_TRUE(inWindow(box, window()));

    // With a text the spinner sits 10 points higher and the text is centred below it.
    TpvUIUtils::showActivityView(owner, std::string("Loading"));
    EXPECT_EQ(TpvUIUtils::activityBox(), box);
    EXPECT_EQ(TpvUIUtils::activitySpinner()->frame(), Rect(42, 30, 37, 37));
    auto label = TpvUIUtils::activityLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Loading");
    // Bold 13, 7 characters: 46 x 17, in the 53 points below the spinner.
    EXPECT_EQ(label->frame(), Rect((120 - 46) / 2.0, 67 + (53 - 17) / 2.0, 46, 17));
    EXPECT_EQ(label->superview(), box);
    TpvUIUtils::closeActivityView();
    EXPECT_EQ(TpvUIUtils::activityLabel(), nullptr);
    // The text fades out with the box and leaves it, emptied, once the fade has ended; so does
    // the spinner.
    EXPECT_EQ(label->text(), "Loading");
    loop().advance(1);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->superview(), nullptr);
    EXPECT_TRUE(box->subviews().empty());
}

TEST_F(TpvUIUtilsTest, ActivityBoxTurnsWithTheInterface) {
    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeLeft);
    TpvUIUtils::showActivityView(nullptr, std::nullopt);
    EXPECT_EQ(TpvUIUtils::activityBox()->transform(), AffineTransform::rotation(M_PI / 2));
    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::PortraitUpsideDown);
    TpvUIUtils::arrangeActivityViewRotation();
    EXPECT_EQ(TpvUIUtils::activityBox()->transform(), AffineTransform::rotation(M_PI));
    TpvUIUtils::closeActivityView();
    // Closing when nothing shows only clears the flag.
    TpvUIUtils::closeActivityView();
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("LOADING_NOTIFY_LOCAL_KEY"));
}

TEST_F(TpvUIUtilsTest, BareSpinnerSitsAtTheViewsCentre) {
    auto view = UIView::create(Rect(10, 20, 100, 60));
    TpvUIUtils::showNoBackgroundActivityView(view);
    ASSERT_EQ(view->subviews().size(), 1u);
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view->subviews()[0]);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->center(), (Point{60, 50}));
    EXPECT_TRUE(spinner->isAnimating());
    TpvUIUtils::closeNoBackgroundActivityView();
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(spinner->isAnimating());
    TpvUIUtils::closeNoBackgroundActivityView();  // nothing remembered: nothing happens
}

TEST_F(TpvUIUtilsTest, PagePillUpdatesWithoutRestartingItsFade) {
    TpvUIUtils::showPageIndex(3, 10);
    auto pill = TpvUIUtils::pageIndexContainer();
    ASSERT_TRUE(inWindow(pill, window()));
    // Bold 12, "3/10": 24 x 15.
    EXPECT_EQ(pill->frame(), Rect((320 - 44) / 2.0, 450, 44, 15));
    EXPECT_EQ(pill->layer().cornerRadius(), 7.5);
    EXPECT_DOUBLE_EQ(pill->alpha(), 0.7);
    loop().advance(1);
    TpvUIUtils::showPageIndex(10, 100);
    EXPECT_EQ(TpvUIUtils::pageIndexContainer(), pill);
    EXPECT_EQ(pill->frame(), Rect((320 - 56) / 2.0, 450, 56, 15));
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(pill->subviews()[0])->text(), "10/100");
    loop().advance(1.99);
    EXPECT_TRUE(inWindow(pill, window()));
    loop().advance(0.01);
    EXPECT_EQ(TpvUIUtils::pageIndexContainer(), nullptr);
    EXPECT_TRUE(window()->subviews().empty());
}

}  // namespace
