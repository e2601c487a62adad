/*
 * Exercises the app's notice, alerts, progress overlay, toggle, tab row, tab items, badges and
 * some smaller helpers against a real view tree. A fixture puts a white 320 x 480 window on
 * screen; tests add views to it, or let the code under test put up its own, then send touches and
 * step time through the driver. Results are read back from frames, texts, layer animations and
 * small recording delegates. The application object, run loop, clock and named images are shared
 * by the whole process, so the fixture resets them around the tests. The last test renders a whole
 * screen to a picture and compares chosen pixels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/BadgeView.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimation.h"
#include "Application/Block/FrameworkElements/Widgets/FilterableArray.h"
#include "Application/Block/FrameworkElements/Widgets/PlainTabButton.h"
#include "Application/Block/FrameworkElements/Widgets/PlainTabView.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Block/FrameworkElements/Widgets/TapSwitchDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleBase.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleButton.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleView.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleViewDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/UnderlinedButton.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/UI/UIViewControllerSharedObject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/ProgressOverlay.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvNumberBadge.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
namespace fs = std::filesystem;

namespace {

// Common ground for the tests here: a clean application with one key window, and a driver that
// finds views, touches them and steps time.
class ShellViewsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The clock is set by hand, so slides, fades and delays are stepped through driver.settle
        // instead of by real time passing.
        platform::Clock::setManual(1'700'000'000);
        platform::RunLoop::main().reset();
        UIApplication::resetForTesting();
        clearNamedImages();
        // The alert tests compare with English texts such as "Confirm" and "Cancel". The notice's
        // button is still expected to read 确定 under this setting.
        tpvlib::TpvCommonUtils::setLanguage("en");
        // Created after the resets, because UIApplication::resetForTesting hides the windows that
        // exist when it runs.
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    // Undoes SetUp in a fixed order. The global queues are drained first, so no worker block is
    // still running when the window, the application object and the run loop are taken away.
    void TearDown() override {
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        platform::dispatch::waitForGlobalQueues();
        window.reset();
        UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        clearNamedImages();
        AppTest::TearDown();
    }
    // Swaps in a measurer with fixed metrics, so expected frames can be worked out by hand: a
    // character is half the point size wide and a line is 1.25 times the point size high. Tests
    // that compare such frames must call it before the views lay out their text; TearDown takes it
    // out again.
    void useFixedMeasurer() {
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
    }

    // The app's own window. Tests that show a notice use it to check that key status comes back
    // once the notice is gone.
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

// ---------------------------------------------------------------- the one-button notice

class NoticeOwner : public CustomeAlertViewDelegate {
  public:
    // Takes its readings before letting go of the notice, because dropping the held reference may
    // destroy it and its card.
    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override {
        ++dismissals;
        cardStillOnAlertAtReport = alert->myView()->superview() != nullptr;
        animationsRunningAtReport = alert->myView()->layer().animationForKey("bounce") != nullptr;
        if (release) held.reset();
    }
    int dismissals = 0;
    // When true, the owner drops its reference inside the callback, which ends the notice at once.
    // When false, the notice lives on and its closing animation can be watched to the end.
    bool release = true;
    bool cardStillOnAlertAtReport = false;
    bool animationsRunningAtReport = false;
    // The owner's strong reference to the notice. It has to be filled in by the test, as showAlert
    // only returns the notice.
    std::shared_ptr<CustomeAlertView> held;
};

TEST_F(ShellViewsTest, NoticeShowsItsTextsAndClosesOnceOnOk) {
    auto owner = std::make_shared<NoticeOwner>();
    owner->held = CommonMethod::showAlert(owner, "Sent", "Thanks for the feedback");
    // The weak pointer tells when the notice is destroyed without itself keeping it alive.
    std::weak_ptr<CustomeAlertView> weak = owner->held;
    auto alert = weak.lock();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowLevel(), UIWindowLevelAlert);
    EXPECT_TRUE(alert->isKeyWindow());
    EXPECT_TRUE(driver.isTextVisible("Sent"));
    EXPECT_TRUE(driver.isTextVisible("Thanks for the feedback"));
    EXPECT_TRUE(driver.isTextVisible("确定"));
    EXPECT_FALSE(alert->activityIndicator()->isAnimating());

    // Touches off the button, on the dimmed backdrop or the card, leave it open.
    driver.tapAt(Point{10, 10});
    driver.tap(alert->tipLabel());
    EXPECT_EQ(owner->dismissals, 0);
    EXPECT_TRUE(driver.isTextVisible("Sent"));

    auto card = alert->myView();
    auto ok = alert->okButton();
    // The test's own strong reference has to go before the tap, or the notice would outlive its
    // owner's release and the expiry check below would fail. The card and button pointers hold
    // subviews, not the notice.
    alert.reset();
    driver.tap(ok);
    EXPECT_EQ(owner->dismissals, 1);
    // Told at the start of the closing animation, with the card still on the notice.
    EXPECT_TRUE(owner->cardStillOnAlertAtReport);
    EXPECT_TRUE(owner->animationsRunningAtReport);
    // Released by its owner, the notice and its dimming are gone at once.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(driver.isTextVisible("Sent"));
    EXPECT_TRUE(window->isKeyWindow());
    // Runs time well past the closing animation to show that its end does not bring a second
    // report.
    driver.settle(1.0);
    EXPECT_EQ(owner->dismissals, 1);
}

TEST_F(ShellViewsTest, NoticeCardShrinksAwayWhenItsOwnerKeepsIt) {
    auto owner = std::make_shared<NoticeOwner>();
    owner->release = false;
    owner->held = CommonMethod::showAlert(owner, "t", "tip");
    auto card = owner->held->myView();
    driver.tap(owner->held->okButton());
    ASSERT_EQ(owner->dismissals, 1);
    // Alpha already reads its final value of 0 while the card is still in the tree: the property
    // is set when the animation starts, and removal waits for its end.
    EXPECT_EQ(card->alpha(), 0);
    EXPECT_TRUE(card->superview());
    // Stops 0.01 short of the end and then steps 0.02, so the two checks stand 0.01 on either side
    // of the moment of removal.
    driver.settle(CustomizedAlertAnimation::kDuration - 0.01);
    EXPECT_TRUE(card->superview()) << "removed before the bounce ended";
    driver.settle(0.02);
    EXPECT_FALSE(card->superview());
    EXPECT_EQ(owner->dismissals, 1);
}

// A notice keeps itself while it is up; once its window is hidden (the view layer's reset hides
// every window, as at a test's end) it lets itself go, without an answer to its owner.
TEST_F(ShellViewsTest, ANoticeLeftUpGoesOnceItsWindowIsHidden) {
    auto owner = std::make_shared<NoticeOwner>();
    // Only a weak reference is kept, so the returned shared pointer dies with this statement. That
    // the notice is still there on the next line shows it does not depend on its caller.
    std::weak_ptr<CustomeAlertView> weak = CommonMethod::showAlert(owner, "Sent", "tip");
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(driver.isTextVisible("Sent"));
    UIApplication::resetForTesting();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(owner->dismissals, 0);
}

TEST_F(ShellViewsTest, NoticeCardFitsItsTipAndIsCentred) {
    useFixedMeasurer();
    auto alert = CustomeAlertView::create();
    // Without an app window the notice takes the screen's size.
    const Size screen = UIScreen::mainScreen().bounds().size;
    Rect start = alert->myView()->frame();
    EXPECT_DOUBLE_EQ(start.origin.x, 0.1 * screen.width);
    EXPECT_DOUBLE_EQ(start.origin.y, 0.2 * screen.height);
    EXPECT_DOUBLE_EQ(start.size.width, 0.8 * screen.width);
    EXPECT_DOUBLE_EQ(start.size.height, 0.4 * screen.height);
    alert->updateInfo(Value::dictionary({{"title", "T"}, {"tip", "one line"}}));
    const double line = 17 * 1.25;  // the tip font's line height under the fixed measurer
    Rect tip = alert->tipLabel()->frame();
    // The parts stack up as follows: the tip starts at 51 and is ceil(21.25) = 22 high, so it ends
    // at 73; the button starts 10 below at 83 and ends at 122; 10 more gives the card height of
    // 132, which is 110 + 22. The button's width of 236 is the card's 256 less 10 on each side.
    EXPECT_EQ(tip.origin, (Point{10, 51}));
    EXPECT_EQ(tip.size.height, std::ceil(line));
    EXPECT_EQ(alert->okButton()->frame(), Rect(10, tip.maxY() + 10, 236, 39));
    Rect card = alert->myView()->frame();
    EXPECT_EQ(card.size.height, 110 + std::ceil(line));
    EXPECT_DOUBLE_EQ(card.origin.y, (screen.height - card.size.height) / 2);
    // The white backdrop lies behind everything on the card and covers it.
    auto backdrop = alert->myView()->subviews().front();
    EXPECT_EQ(backdrop->frame(), alert->myView()->bounds());

    // A long tip wraps within the card: more lines, a taller card.
    alert->updateInfo(Value::dictionary(
        {{"title", "T"}, {"tip", std::string(60, 'a') + " " + std::string(30, 'b')}}));
    EXPECT_GT(alert->myView()->frame().size.height, card.size.height);
    EXPECT_LE(alert->tipLabel()->frame().size.width, 0.8 * screen.width - 20);
    EXPECT_EQ(alert->myView()->subviews().front()->frame(), alert->myView()->bounds());
    // updateInfo has run twice by now. Each fit must resize the existing backdrop; adding a new
    // one would leave white layers piling up behind the texts.
    EXPECT_EQ(alert->myView()->subviews().size(), 5u) << "one backdrop, not one per fit";
}

TEST_F(ShellViewsTest, ColouredTipPaintsFirstOccurrencesLaterPieceWinning) {
    auto alert = CustomeAlertView::create();
    // The pieces are joined to "ab中abx", then each colour is applied to the first place its text
    // is found, searching from the start. The third piece therefore finds indices 0 and 1 again
    // and paints blue over the red. The 0x prefix is optional, an unreadable colour paints
    // nothing, and an empty piece adds nothing.
    alert->updateInfoWithColor(*Value::fromJSON(R"({"title":"报名成功","tipArray":[
        {"tip":"ab","color":"0xff0000"},
        {"tip":"中","color":"00ff00"},
        {"tip":"ab","color":"0x0000ff"},
        {"tip":"x","color":"not a colour"},
        {"tip":"","color":"0x123456"}]})"));
    EXPECT_EQ(alert->messageLabel()->text(), "报名成功");
    auto label = alert->tipLabel();
    EXPECT_EQ(label->text(), "ab中abx");
    // Indices count characters, not bytes: 中 takes three bytes in UTF-8 but is the single index 2,
    // and the second "ab" starts at 3.
    auto colourAt = [&](std::size_t index) { return label->colorAtIndex(index).argb8(); };
    EXPECT_EQ(colourAt(0), UIColor::fromHex("0x0000ff").argb8());
    EXPECT_EQ(colourAt(1), UIColor::fromHex("0x0000ff").argb8());
    EXPECT_EQ(colourAt(2), UIColor::fromHex("0x00ff00").argb8());
    // The second "ab" and the uncoloured piece keep the label's own colour.
    for (std::size_t i : {3u, 4u, 5u}) EXPECT_EQ(colourAt(i), UIColor::fromHex("0x797979").argb8());

    // A missing tipArray or title empties its label, so texts from an earlier update do not
    // linger.
    alert->updateInfoWithColor(Value::dictionary({{"title", "t"}}));
    EXPECT_EQ(label->text(), "");
    alert->updateInfoWithColor(Value::dictionary({}));
    EXPECT_EQ(alert->messageLabel()->text(), "");
}

TEST_F(ShellViewsTest, OrientationRotations) {
    struct Case {
        UIInterfaceOrientation orientation;
        double angle;
    };
    // The last angle is three quarters of a turn rounded to six decimals, and the rounding
    // matters. It is about 2e-8 away from the exact value, which shifts the cosine by as much,
    // while the checks allow 1e-9. Writing 3 * M_PI_2 here would expect a different transform.
    for (const Case& c : {Case{UIInterfaceOrientation::Portrait, 0},
                          Case{UIInterfaceOrientation::PortraitUpsideDown, -M_PI},
                          Case{UIInterfaceOrientation::LandscapeRight, M_PI_2},
                          Case{UIInterfaceOrientation::LandscapeLeft, 4.712389}}) {
        UIApplication::sharedApplication().setStatusBarOrientation(c.orientation);
        AffineTransform t = CustomizedAlertAnimation::transformForOrientation();
        EXPECT_NEAR(t.a, std::cos(c.angle), 1e-9);
        EXPECT_NEAR(t.b, std::sin(c.angle), 1e-9);
        EXPECT_NEAR(t.tx, 0, 1e-9);
    }
}

// Records the end-of-animation reports. The dismissed type starts at -1, so a report that never
// came cannot pass for one carrying a real type.
class SettleListener : public CustomizedAlertAnimationDelegate {
  public:
    void showCustomizedAlertAnimationIsOverWithUIView(UIView&) override { ++shown; }
    void dismissCustomizedAlertAnimationIsOverWithUIView(UIView*, int type) override {
        dismissedType = type;
    }
    int shown = 0;
    int dismissedType = -1;
};

TEST_F(ShellViewsTest, SettleRunsTwoStepsAndBounceInIsKept) {
    auto view = UIView::create(Rect(0, 0, 100, 100));
    window->addSubview(view);
    auto listener = std::make_shared<SettleListener>();
    auto animation = CustomizedAlertAnimation::customizedAlertAnimationWithUIview(view);
    animation->setDelegate(listener);
    animation->showAlertAnimation();
    EXPECT_TRUE(view->layer().animationForKey("showAlert"));
    driver.settle(1);
    EXPECT_TRUE(view->layer().animationForKey("showAlert")) << "kept after completion";

    // Called directly to start the settling part on its own. The view is scaled to 0.9 at once,
    // the listener hears of the showing after the first step, and by the end of the second the
    // scale is back at 1.
    animation->firstBouncesDidStop();
    EXPECT_NEAR(view->transform().a, 0.9, 1e-9);
    EXPECT_EQ(listener->shown, 0);
    driver.settle(CustomizedAlertAnimation::kSettleStep);
    EXPECT_EQ(listener->shown, 1);
    driver.settle(CustomizedAlertAnimation::kSettleStep);
    EXPECT_NEAR(view->transform().a, 1, 1e-9);

    // The number is handed through to the listener unchanged, and the report is made within the
    // call: no time is stepped before the check.
    animation->dismissAlertAnimation(4);
    EXPECT_EQ(listener->dismissedType, 4);
}

// ---------------------------------------------------------------- screen alerts and progress

class SearchScreen : public UIViewController, public UIAlertViewDelegate {
  public:
    void alertViewClickedButtonAtIndex(UIAlertView& alert, int index) override {
        answers.emplace_back(static_cast<int>(alert.tag()), index);
    }
    std::vector<std::pair<int, int>> answers;
};

TEST_F(ShellViewsTest, SystemAlertsUseThePoolTextsAndReportIndices) {
    auto screen = std::make_shared<SearchScreen>();
    window->setRootViewController(screen);

    SharedObject::askWithMessage(screen, "Delete the group?", 7);
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Confirm");
    EXPECT_EQ(alert->message(), "Delete the group?");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");
    EXPECT_TRUE(driver.pressAlertButton(1));
    SharedObject::askWithMessage(screen, "Again?", 8);
    EXPECT_TRUE(driver.pressAlertButton("Cancel"));

    // The message comes before the title in this call, so "Done" ends up as the title. With a
    // single button, the answer's index is 0.
    SharedObject::confirmWithMessage(screen, "Saved", "Done", 3);
    alert = driver.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->title(), "Done");
    EXPECT_TRUE(driver.pressAlertButton("OK"));
    SharedObject::confirmWithMessage(screen, "Plain", "No tag");
    EXPECT_TRUE(driver.pressAlertButton(0));

    // One pair per answer in the order given: OK on tag 7 is index 1, Cancel on tag 8 is index 0,
    // and the two confirmations give 0. The last one was shown without a tag and reports 0 for it.
    std::vector<std::pair<int, int>> expected{{7, 1}, {8, 0}, {3, 0}, {0, 0}};
    EXPECT_EQ(screen->answers, expected);

    // A screen that does not listen still shows the alert.
    auto silent = UIViewController::create();
    SharedObject::confirmWithMessage(silent, "m", "t");
    EXPECT_TRUE(driver.pressAlertButton(0));
}

TEST_F(ShellViewsTest, TaskUnderOverlayRunsOnAWorkerAndCompletesOnMain) {
    auto screen = std::make_shared<SearchScreen>();
    window->setRootViewController(screen);
    // Starts as true, the wrong answer, so a task that never ran fails the check below.
    // completionOnMain starts as false for the same reason.
    std::atomic<bool> ranOnMain{true};
    // Keeps the worker inside the task until the overlay has been inspected. It is atomic, like
    // ranOnMain, because both threads use it; result and completions are plain because the
    // completion runs on the main thread.
    std::atomic<bool> release{false};
    bool completionOnMain = false;
    Value result;
    int completions = 0;

    auto overlay = SharedObject::showProgressWithLabel(
        screen, "Searching",
        [&](ProgressOverlay& o) {
            ranOnMain = platform::RunLoop::isMainThread();
            o.setLabelText("Almost there");
            while (!release) std::this_thread::yield();
            return Value("found 3");
        },
        [&](const Value& r) {
            completionOnMain = platform::RunLoop::isMainThread();
            result = r;
            ++completions;
            // The overlay has been asked to go before the completion runs.
            EXPECT_TRUE(ProgressOverlay::overlaysForView(*screen->view()).empty());
        });
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), screen->view());
    EXPECT_EQ(overlay->labelFont().pointSize(), 13);
    EXPECT_EQ(overlay->margin(), 10);
    // The worker may already have asked for "Almost there", but the change is carried to the main
    // thread and the main run loop has not run yet. The first text is therefore still showing,
    // whatever the timing.
    EXPECT_TRUE(driver.isTextVisible("Searching"));

    // Must come before the wait below. The completion cannot run until the task returns, and the
    // task spins until this is set.
    release = true;
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return completions == 1; }, 10));
    EXPECT_FALSE(ranOnMain);
    EXPECT_TRUE(completionOnMain);
    EXPECT_EQ(result, Value("found 3"));
    EXPECT_EQ(overlay->labelText(), "Almost there") << "label change carried to main";
    // The overlay leaves overlaysForView as soon as it is told to hide, but it is taken out of the
    // view tree by the end of its fade, so both states are checked separately.
    driver.settle(ProgressOverlay::kFadeDuration);
    EXPECT_FALSE(overlay->superview());
}

TEST_F(ShellViewsTest, OverlayHidesWithoutCompletionAndMainThreadTaskWaitsTenMs) {
    auto screen = std::make_shared<SearchScreen>();
    window->setRootViewController(screen);
    std::atomic<int> runs{0};
    auto overlay = SharedObject::showProgressWithLabel(screen, "Work", [&](ProgressOverlay&) {
        ++runs;
        return Value();
    });
    // With no completion to wait for, the end of the task shows in the overlay dropping off the
    // screen's list. The limit of 10 keeps a hung task from blocking the run for ever.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return ProgressOverlay::overlaysForView(*screen->view()).empty(); }, 10));
    EXPECT_EQ(runs, 1);
    driver.settle(ProgressOverlay::kFadeDuration);
    EXPECT_FALSE(overlay->superview());

    bool ran = false;
    bool onMain = false;
    auto second =
        SharedObject::showProgressWithLabelMainThreadTask(screen, "Now", [&](ProgressOverlay& o) {
            ran = true;
            onMain = platform::RunLoop::isMainThread();
            EXPECT_EQ(o.margin(), 50);
        });
    // Running until idle does not reach the task, because it is queued with a delay of 10 ms.
    // Stepping 0.011 s just passes that delay. The wait gives the overlay a chance to be drawn
    // before the task takes up the main thread.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ran);
    driver.settle(0.011);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
    driver.settle(ProgressOverlay::kFadeDuration);
    EXPECT_FALSE(second->superview());

    // Without a task there is nothing to wait for, so no overlay is made and the result is null.
    EXPECT_EQ(SharedObject::showProgressWithLabel(screen, "none", nullptr), nullptr);
}

TEST_F(ShellViewsTest, NibsAreNamedFactoriesAndAppDelegateIsTheApplications) {
    auto screen = std::make_shared<SearchScreen>();
    UIViewController* owner = nullptr;
    SharedObject::registerNib("SearchHeader", [&](UIViewController& o) {
        owner = &o;
        return UIView::create(Rect(5, 5, 100, 40));
    });
    // The given point replaces the origin the factory chose while the size stays: (5, 5, 100, 40)
    // becomes (0, 64, 100, 40).
    auto view = SharedObject::viewFromNib(screen, "SearchHeader", Point{0, 64});
    ASSERT_TRUE(view);
    EXPECT_EQ(owner, screen.get());
    EXPECT_EQ(view->frame(), Rect(0, 64, 100, 40));
    EXPECT_EQ(SharedObject::viewFromNib(screen, "Missing"), nullptr);
    EXPECT_EQ(SharedObject::viewFromNib(screen, ""), nullptr);
    // The factory captures a local of this test by reference, so it is replaced with null before
    // that local goes out of scope.
    SharedObject::registerNib("SearchHeader", nullptr);
    EXPECT_EQ(SharedObject::appDelegate(), UIApplication::sharedApplication().delegate());
}

// ---------------------------------------------------------------- the toggle

class ToggleListener : public ToggleViewDelegate {
  public:
    void selectLeftButton() override { reports.push_back("left"); }
    void selectRightButton() override { reports.push_back("right"); }
    std::vector<std::string> reports;
};

// Adds a toggle across the window's width and a listener that keeps its reports in order.
class ToggleTest : public ShellViewsTest {
  protected:
    // View type 0 builds the toggle with a button on each side, type 1 without them. The listener
    // is attached after creation, so it hears only what happens from then on.
    void make(int viewType) {
        toggle = ToggleView::create(Rect(0, 100, 320, 72), viewType, 1, 1);
        listener = std::make_shared<ToggleListener>();
        toggle->setToggleDelegate(listener);
        window->addSubview(toggle);
    }
    // The knob's centre in the toggle's coordinates. As the toggle starts at x = 0 this is also
    // its x in the window: 120 at the left end, 200 at the right.
    double knobX() const { return toggle->toggleButton()->center().x; }
    std::shared_ptr<ToggleView> toggle;
    std::shared_ptr<ToggleListener> listener;
};

TEST_F(ToggleTest, BuildsWithTheKnobLeftAndSideButtons) {
    make(0);
    // Track 120 x 40 centred, knob 40 wide.
    EXPECT_EQ(toggle->toggleBase()->frame(), Rect(100, 16, 120, 40));
    // The edges are the limits for the knob's centre, half a knob inside the track: 100 + 20 = 120
    // and 220 - 20 = 200. The travel of 80 between them is what the drag tests divide by.
    EXPECT_EQ(toggle->leftEdge(), 120);
    EXPECT_EQ(toggle->rightEdge(), 200);
    EXPECT_EQ(toggle->baseView()->frame(), Rect(120, 16, 80, 40));
    EXPECT_EQ(toggle->toggleButton()->center(), (Point{120, 36}));
    EXPECT_EQ(toggle->leftButton()->center(), (Point{48, 36}));
    EXPECT_EQ(toggle->rightButton()->center(), (Point{272, 36}));
    EXPECT_TRUE(toggle->leftButton()->isSelected());
    EXPECT_FALSE(toggle->rightButton()->isSelected());
    EXPECT_EQ(toggle->toggleButton()->accessibilityIdentifier(), ToggleButton::kLeftImage);
    EXPECT_TRUE(listener->reports.empty());
}

TEST_F(ToggleTest, SideButtonsReportAtOnceAndSwitchSelection) {
    make(0);
    // No time is stepped before the checks: a side button places the knob and reports within the
    // tap, unlike a tap on the knob or track, which waits for the slide.
    driver.tap(toggle->rightButton());
    EXPECT_EQ(listener->reports, std::vector<std::string>{"right"});
    EXPECT_EQ(knobX(), 200);
    EXPECT_TRUE(toggle->rightButton()->isSelected());
    EXPECT_FALSE(toggle->leftButton()->isSelected());
    EXPECT_EQ(toggle->toggleBase()->accessibilityIdentifier(), ToggleBase::kRightImage);
    EXPECT_EQ(toggle->toggleButton()->accessibilityIdentifier(), ToggleButton::kRightImage);
    driver.tap(toggle->rightButton());  // the same side is reported again
    driver.tap(toggle->leftButton());
    EXPECT_EQ(listener->reports, (std::vector<std::string>{"right", "right", "left"}));
    EXPECT_EQ(toggle->toggleBase()->accessibilityIdentifier(), ToggleBase::kLeftImage);
}

TEST_F(ToggleTest, DragReleasedHalfWaySlidesRightAndReportsWhenTheSlideEnds) {
    make(0);
    driver.pan(toggle->toggleButton(), Point{40, 0});  // t = 40 / 80
    // The knob's centre already reads its destination, since the slide animates towards a value
    // set at its start. The report is what waits for the end. Exactly half way counts as right.
    EXPECT_EQ(knobX(), 200);
    EXPECT_TRUE(listener->reports.empty()) << "reported before the slide completed";
    driver.settle(ToggleView::kSlideDuration);
    EXPECT_EQ(listener->reports, std::vector<std::string>{"right"});
    EXPECT_EQ(toggle->toggleButton()->accessibilityIdentifier(), ToggleButton::kRightImage);
    // A drag leaves the side buttons as they were.
    EXPECT_TRUE(toggle->leftButton()->isSelected());

    driver.pan(toggle->toggleButton(), Point{-30, 0});  // t = 0.625: back to the right
    driver.settle(ToggleView::kSlideDuration);
    driver.pan(toggle->toggleButton(), Point{-50, 0});  // t = 0.375: to the left
    driver.settle(ToggleView::kSlideDuration);
    // Letting go on the side the knob came from is reported too, which gives the second "right".
    EXPECT_EQ(listener->reports, (std::vector<std::string>{"right", "right", "left"}));
    EXPECT_EQ(knobX(), 120);
}

TEST_F(ToggleTest, DragPastTheLeftEndSettlesAtOnce) {
    make(0);
    // Brings the knob to 200 without a drag. That itself reports "right", so the list is cleared
    // before the part under test.
    toggle->setSelectedButton(1);
    listener->reports.clear();
    // From 200 this would put the centre at 50, well past the left limit. It is held at 120, so on
    // release there is no distance left to slide and the report comes at once.
    driver.pan(toggle->toggleButton(), Point{-150, 0});
    EXPECT_EQ(listener->reports, std::vector<std::string>{"left"}) << "no slide to wait for";
    EXPECT_EQ(knobX(), 120);
}

TEST_F(ToggleTest, CancelledDragLeavesTheKnobAndTapsDoNothingUntilSettled) {
    make(0);
    // The middle of the 40 x 40 knob, converted to window coordinates because the raw touch calls
    // below are made on the window.
    Point start = toggle->toggleButton()->convertPointToView(Point{20, 20}, nullptr);
    window->touchesBeganAt({start});
    window->touchesMovedTo({Point{start.x + 15, start.y}});
    window->touchesMovedTo({Point{start.x + 25, start.y}});
    window->touchesCancelledNow();
    // The exact resting place is not fixed here, only that it lies strictly between the ends. In
    // that state taps on the knob and the track are ignored, and a side button brings the knob
    // back to an end.
    const double left = knobX();
    EXPECT_GT(left, 120);
    EXPECT_LT(left, 200);
    driver.tap(toggle->toggleButton());
    driver.tap(toggle->toggleBase());
    driver.settle(1);
    EXPECT_EQ(knobX(), left);
    EXPECT_TRUE(listener->reports.empty());
    driver.tap(toggle->leftButton());
    EXPECT_EQ(knobX(), 120);
    EXPECT_EQ(listener->reports, std::vector<std::string>{"left"});
}

TEST_F(ToggleTest, TapsFlipTheKnobAfterTheSlide) {
    make(0);
    driver.tap(toggle->toggleButton());
    EXPECT_TRUE(listener->reports.empty());
    driver.settle(ToggleView::kSlideDuration);
    EXPECT_EQ(listener->reports, std::vector<std::string>{"right"});
    // The track's tap: the knob now sits over the track's right half, so tap its left part.
    driver.tapAt(toggle->toggleBase()->convertPointToView(Point{10, 20}, nullptr));
    driver.settle(ToggleView::kSlideDuration);
    EXPECT_EQ(listener->reports, (std::vector<std::string>{"right", "left"}));
    EXPECT_EQ(knobX(), 120);
}

TEST_F(ToggleTest, WithoutSideButtonsSelectionStillMovesAndReports) {
    make(1);
    EXPECT_FALSE(toggle->leftButton());
    EXPECT_FALSE(toggle->rightButton());
    toggle->setSelectedButton(1);
    EXPECT_EQ(knobX(), 200);
    // Indices other than 0 and 1 neither move the knob nor report, so "right" is still the single
    // entry afterwards.
    toggle->setSelectedButton(5);
    toggle->setSelectedButton(-1);
    EXPECT_EQ(listener->reports, std::vector<std::string>{"right"});
    toggle->setSelectedButton(0);
    EXPECT_EQ(knobX(), 120);
    EXPECT_EQ(listener->reports, (std::vector<std::string>{"right", "left"}));
}

// ---------------------------------------------------------------- tabs and badges

TEST_F(ShellViewsTest, TabBarItemPlacesTitleIconAndBadge) {
    useFixedMeasurer();
    std::vector<Value> tapped;
    // Serves purely as a lifetime token: the item calls its action for as long as this object is
    // alive, which resetting it below puts to the test.
    auto owner = std::make_shared<int>(0);
    auto item = TabBarItem::create(
        Rect(0, 431, 64, 49), owner, [&](const Value& tag) { tapped.push_back(tag); }, 3);
    window->addSubview(item);
    EXPECT_EQ(item->imageView()->frame(), Rect(20, 0, 24, 24));
    item->setTitle("Chat", imageNamed("toggle_button.png"));
    // "Chat" at 10 points is 4 x 5 wide and 12.5 -> 13 high; bottom 3 above the item's.
    EXPECT_EQ(item->titleLabel()->frame(), Rect(22, 49 - 3 - 13, 20, 13));
    // The title's top is at 49 - 3 - 13 = 33 and the icon stands 28 above that, at 5. Horizontally
    // both are centred: (64 - 20) / 2 = 22 and (64 - 24) / 2 = 20.
    EXPECT_EQ(item->imageView()->frame(), Rect(20, 33 - 28, 24, 24));
    EXPECT_TRUE(driver.isTextVisible("Chat"));

    EXPECT_FALSE(item->numberBadge());
    // A count of 0 creates the badge but gives it no width, so nothing shows. A negative count is
    // ignored and leaves the earlier number in place.
    item->setNumberBadgeWithCount(0);
    ASSERT_TRUE(item->numberBadge());
    EXPECT_EQ(item->numberBadge()->frame().size.width, 0);
    item->setNumberBadgeWithCount(3);
    EXPECT_EQ(item->numberBadge()->frame(), Rect(39, 5, 20, 16));
    EXPECT_EQ(item->numberBadge()->numberLabel()->text(), "3");
    item->setNumberBadgeWithCount(-2);
    EXPECT_EQ(item->numberBadge()->numberLabel()->text(), "3") << "an older count stays";
    item->setNumberBadgeWithCount(1234);
    EXPECT_EQ(item->numberBadge()->numberLabel()->text(), "1234");
    // The right edge stays 5 inside the item, at 59, as it was for "3" (39 + 20). A longer number
    // makes the badge grow to the left.
    EXPECT_EQ(item->numberBadge()->frame().maxX(), 64 - 5);

    driver.tap(item);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], Value(3));

    owner.reset();
    driver.tap(item);
    EXPECT_EQ(tapped.size(), 1u) << "an owner that has gone is not called";
    // An item without an action takes the touch and does nothing with it: the view it stands
    // on hears nothing of it (a touch on that view beside the item it does hear).
    struct TouchRecorder : UIView {
        using UIView::UIView;
        void touchesEnded(const UITouchList&, const UIEvent&) override { ++ended; }
        int ended = 0;
    };
    auto under = std::make_shared<TouchRecorder>(Rect(64, 431, 128, 49));
    under->setUserInteractionEnabled(true);
    window->addSubview(under);
    auto alive = std::make_shared<int>(0);
    // Covers the left half of the recorder, 64 to 128 in the window. The later touch at 64 + 96 =
    // 160 falls on the uncovered half and proves that the recorder does hear touches, so the zero
    // before it means something.
    auto silent = TabBarItem::create(Rect(0, 0, 64, 49), alive, nullptr, 4);
    under->addSubview(silent);
    driver.tap(silent);
    EXPECT_EQ(tapped.size(), 1u);
    EXPECT_EQ(under->ended, 0) << "the touch went on past the item";
    ASSERT_TRUE(driver.tapAt(Point(64 + 96, 431 + 24)));
    EXPECT_EQ(under->ended, 1);
}

TEST_F(ShellViewsTest, BadgeViewShowsDotsAboveNinetyNine) {
    auto badge = BadgeView::create(Rect(0, 0, 30, 18), UIColor::fromRGB8(231, 50, 47),
                                   UIFont::boldSystemFont(12));
    EXPECT_EQ(badge->layer().cornerRadius(), 9);
    struct Case {
        std::optional<std::string> text;
        const char* shown;
    };
    // A number is read from the start of the text, after blanks, and anything above 99 becomes
    // dots. So " 250 msgs" counts as 250, "new" has no number and stays as it is, -500 is not
    // above 99, and a value too large for an integer still gives dots. No text at all clears the
    // label.
    for (const Case& c :
         {Case{"100", "..."}, Case{"99", "99"}, Case{"new", "new"}, Case{" 250 msgs", "..."},
          Case{"-500", "-500"}, Case{"99999999999999999999999", "..."}, Case{std::nullopt, ""}}) {
        badge->setNumberWithTitle(c.text);
        EXPECT_EQ(badge->numberLabel()->text(), c.shown) << c.text.value_or("(none)");
        EXPECT_EQ(badge->frame().size, (Size{30, 18}));
    }
    badge->addShadow();
    // Clipping has to be off, because a shadow is drawn outside the view's bounds and would be cut
    // away.
    EXPECT_FALSE(badge->clipsToBounds());
    EXPECT_EQ(badge->layer().shadowOpacity(), 0.9);
    EXPECT_EQ(badge->layer().shadowPath(), Rect(1, 1, 30, 18));
}

class TabListener : public TapSwitchDelegate {
  public:
    void selectTapByIndex(int index) override { reports.push_back(index); }
    std::vector<int> reports;
};

TEST_F(ShellViewsTest, PlainTabRowLaysOutSelectsAndReports) {
    auto listener = std::make_shared<TabListener>();
    auto row = PlainTabView::create(Rect(0, 64, 320, 36), {"Mine", "All", "New"}, listener);
    window->addSubview(row);
    ASSERT_EQ(row->buttonDic().size(), 3u);
    // A third of 320 is 106.67, rounded up to 107. The last tab takes what remains, 320 - 214 =
    // 106, so the row ends exactly at its own edge.
    EXPECT_EQ(row->buttonDic().at(0)->frame(), Rect(0, 0, 107, 36));
    EXPECT_EQ(row->buttonDic().at(1)->frame(), Rect(107, 0, 107, 36));
    EXPECT_EQ(row->buttonDic().at(2)->frame(), Rect(214, 0, 106, 36));
    EXPECT_TRUE(row->buttonDic().at(0)->needLeftBorder());
    EXPECT_FALSE(row->buttonDic().at(2)->needLeftBorder());
    for (auto& [i, tab] : row->buttonDic()) EXPECT_FALSE(tab->isSelected()) << i;
    EXPECT_EQ(row->layer().borderWidth(), 1);
    EXPECT_EQ(row->layer().cornerRadius(), 6);

    driver.tapText("All");
    EXPECT_TRUE(row->buttonDic().at(1)->isSelected());
    EXPECT_FALSE(row->buttonDic().at(0)->isSelected());
    row->selectButtonWithIndex(5);
    EXPECT_TRUE(row->buttonDic().at(1)->isSelected()) << "an index out of range changes nothing";
    row->selectButtonWithIndexWithoutTriggerEvent(2);
    EXPECT_TRUE(row->buttonDic().at(2)->isSelected());
    EXPECT_FALSE(row->buttonDic().at(1)->isSelected());
    // The index 5 was passed on to the listener although it selected nothing, so a listener must
    // be ready for indices outside the row. The quiet selection of 2 is missing from the list, as
    // intended.
    EXPECT_EQ(listener->reports, (std::vector<int>{1, 5}));

    auto two = PlainTabView::create(Rect(0, 0, 200, 30), {"a", "b"}, listener);
    two->selectButtonWithIndex(5);
    EXPECT_EQ(listener->reports.back(), 5);
    auto empty = PlainTabView::create(Rect(0, 0, 200, 30), {}, listener);
    EXPECT_TRUE(empty->buttonDic().empty());
}

// ---------------------------------------------------------------- minor classes

TEST_F(ShellViewsTest, FilterableArrayFiltersFromTheWholeSource) {
    auto list = FilterableArray::filterableArrayWithArray(
        {Value("apple"), Value("kiwi"), Value("avocado"), Value("banana")});
    EXPECT_TRUE(list->isResetted());
    EXPECT_EQ(list->count(), 4u);
    auto startsWithA = [](const Value& v) { return v.string() && v.string()->front() == 'a'; };
    list->filterUsingPredicate(startsWithA);
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(list->objectAtIndex(1), Value("avocado"));
    EXPECT_TRUE(list->objectAtIndex(2).isAbsent()) << "nothing past the end";
    // Apple, avocado and banana are longer than four characters. Had this filter worked on the
    // previous result, which holds just apple and avocado, the count would be 2.
    list->filterUsingPredicate([](const Value& v) { return v.string()->size() > 4; });
    EXPECT_EQ(list->count(), 3u) << "filters do not accumulate";
    list->filterUsingPredicate([](const Value&) { return true; });
    EXPECT_EQ(list->count(), 4u);
    // The list counts as filtered even though the filter let everything through: the flag follows
    // the call, not the number of items.
    EXPECT_FALSE(list->isResetted());
    list->reset();
    EXPECT_TRUE(list->isResetted());

    list->filterUsingPredicate(startsWithA);
    // Apple and avocado both give x, which appears once in the result, in order of first
    // appearance. Returning no value leaves an item out.
    auto keys = list->arrayOfKeysUsingBlock([](const Value& v) -> std::optional<Value> {
        char c = v.string()->front();
        if (c == 'k') return std::nullopt;
        return Value(std::string(1, c == 'b' ? 'y' : 'x'));
    });
    // Keys x, y from the whole source (banana is outside the filter), kiwi has none.
    EXPECT_EQ(keys, (std::vector<Value>{Value("x"), Value("y")}));
}

TEST_F(ShellViewsTest, UnderlineSitsUnderTheTitle) {
    auto button = UnderlinedButton::create(Rect(10, 10, 120, 40));
    button->setTitle("Read more", UIControlStateNormal);
    button->setTitleColor(UIColor::fromHex("0x0000ff"), UIControlStateNormal);
    window->addSubview(button);
    // The title label gets its frame during layout, and the underline's ends are taken from that
    // frame.
    button->layoutIfNeeded();
    auto label = button->titleLabel();
    const double descender = label->font().descender();
    EXPECT_LT(descender, 0);
    EXPECT_GT(descender, -label->font().pointSize());
    Point a = button->underlineStart();
    Point b = button->underlineEnd();
    EXPECT_EQ(a.x, label->frame().minX());
    EXPECT_EQ(b.x, label->frame().maxX());
    // The descender is negative, so adding it to the label's bottom edge goes up to the text's
    // baseline level; the line is then placed 3 points below that.
    EXPECT_DOUBLE_EQ(a.y, label->frame().maxY() + descender + 3);
    EXPECT_GT(b.x, a.x);
}

// ---------------------------------------------------------------- one screen to look at

TEST_F(ShellViewsTest, ScreenWithToggleTabsAndNoticeWritesAPicture) {
    // An empty listener is allowed: the row can still be selected, there is just nobody to tell.
    auto row = PlainTabView::create(Rect(10, 30, 300, 36), {"我的课程", "全部课程"},
                                    std::weak_ptr<TapSwitchDelegate>());
    row->selectButtonWithIndex(0);
    window->addSubview(row);
    auto toggle = ToggleView::create(Rect(0, 90, 320, 72), 0, 1, 1);
    window->addSubview(toggle);
    auto owner = std::make_shared<int>(0);
    for (int i = 0; i < 4; ++i) {
        auto item = TabBarItem::create(Rect(i * 80, 431, 80, 49), owner, nullptr, i);
        item->setTitle("Tab " + std::to_string(i), imageNamed("toggle_button_r.png"));
        if (i == 1) item->setNumberBadgeWithCount(12);
        window->addSubview(item);
    }
    auto badge = BadgeView::create(Rect(260, 180, 30, 18), UIColor::fromRGB8(231, 50, 47),
                                   UIFont::boldSystemFont(12));
    badge->setNumberWithTitle("120");
    window->addSubview(badge);
    auto notice = CustomeAlertView::create();
    notice->updateInfoWithColor(*Value::fromJSON(R"({"title":"报名成功","tipArray":[
        {"tip":"您已成功报名","color":"0x979797"},{"tip":"市场活动","color":"0xe83e0b"},
        {"tip":"，请准时参加。","color":"0x979797"}]})"));
    // Shown last, so that its dimming backdrop covers the views already placed.
    notice->show();

    const fs::path path = home_.root() / "shell_views.png";
    std::string error;
    ASSERT_TRUE(testing::ScreenShots::writeScreen(path.string(), &error)) << error;
    auto picture = platform::graphics::ImageIO::decodeFile(path.string());
    ASSERT_NE(picture, nullptr);
    ASSERT_GE(picture->pixelWidth(), 320);
    // The picture shows each view where it was put, in its colours, under the notice's dark
    // backdrop, and the notice itself.
    const double scale = picture->pixelWidth() / 320.0;
    struct Spot {
        const char* what;
        Point at;
        platform::graphics::Rgba8 colour;
    } spots[] = {
        {"chosen tab of the row", {20, 45}, {163, 44, 8, 255}},
        {"other tab of the row", {240, 45}, {179, 179, 179, 255}},
        {"toggle's grey end", {50, 125}, {140, 140, 140, 255}},
        {"toggle's switch", {160, 125}, {0, 86, 179, 255}},
        {"toggle's red end", {270, 125}, {163, 44, 8, 255}},
        {"badge", {270, 185}, {162, 35, 33, 255}},
        {"notice's title bar", {40, 215}, {0, 0, 0, 255}},
        {"notice's body", {160, 250}, {255, 255, 255, 255}},
        {"backdrop", {10, 300}, {179, 179, 179, 255}},
    };
    for (const Spot& s : spots) {
        const platform::graphics::Rgba8 got =
            picture->pixel(static_cast<int>(s.at.x * scale), static_cast<int>(s.at.y * scale));
        // The allowance of 6 takes up rounding in blending and in the picture. Failures here do
        // not stop the test, so each wrong spot is listed with the colour found.
        EXPECT_TRUE(testing::near(got, s.colour, 6))
            << s.what << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
    testing::ScreenShots::captureIfRequested("ShellViews_NoticeOverToggle");
    // Setting this variable to a path keeps a copy of the picture there, replacing an existing
    // file. The copy is made even when a spot above did not match, which is when the picture is
    // most useful.
    if (const char* keep = std::getenv("SHELL_VIEWS_PNG"))
        fs::copy_file(path, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
