/*
 * Drives views, controls, gestures, the keyboard, alerts and scroll views by hand and checks what
 * their callbacks report. Tests put views into a 320 by 480 window, send touches through the
 * driver or straight to the window, and step the main run loop's clock. Callbacks append to local
 * logs, which are compared as whole sequences, so order and repeats count too. Deadlines are often
 * checked from both sides, just before and exactly when they fall due. Weak pointers taken before
 * the owners let go show whether views, recognisers, touches and delegates are really freed.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Gives each test a visible key window, which receives the touches and hosts the views, and a
// driver that turns taps, pans and typing into touch sequences.
class UIKitInteractionTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    // Undoes SetUp in reverse: the window reference goes before the base class tears down what the
    // window was built on.
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitInteractionTest, BlockAnimationAppliesAtOnceAndCompletesOnlyAfterItsDuration) {
    auto v = UIView::create(Rect(0, 0, 10, 10));
    window->addSubview(v);
    std::vector<bool> completions;
    // The block runs inside this call, so alpha reads 0 immediately although the animation counts
    // as running for another 0.2 seconds.
    UIView::animateWithDuration(
        0.2, [&] { v->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(v->alpha(), 0);  // end value at once
    EXPECT_EQ(UIView::runningAnimationCount(), 1u);
    // 0.1999 and then 0.0001 add up to the duration, so the completion must wait for the full 0.2
    // seconds and come exactly then.
    RunLoop::main().advance(0.1999);
    EXPECT_TRUE(completions.empty());
    RunLoop::main().advance(0.0001);
    EXPECT_EQ(completions, (std::vector<bool>{true}));

    // Delay adds to the duration; dropping the layer's animations ends it unfinished.
    completions.clear();
    // Duration first, then delay: the end lies at 1.0 + 0.3 = 1.3 seconds, so after 1.0 nothing
    // has completed yet.
    UIView::animateWithDuration(
        0.3, 1.0, UIViewAnimationOptionBeginFromCurrentState,
        [&] { v->setFrame(Rect(0, 100, 10, 10)); },
        [&](bool finished) { completions.push_back(finished); });
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(completions.empty());
    v->layer().removeAllAnimations();
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    // Passes the 1.3 second mark at which the removed animation would have ended; the completion
    // must not be called a second time.
    RunLoop::main().advance(1.0);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(UIKitInteractionTest, BeginCommitAnimationReportsItsContextAfterDelayAndDuration) {
    auto banner = UIView::create(Rect(0, 20, 320, 0));
    window->addSubview(banner);
    std::vector<std::string> stops;
    // Settings made between begin and commit belong to this block, and they come before the frame
    // change they are to govern.
    UIView::beginAnimations("ASYNC_LOADING_KEY");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDelay(2.0);
    UIView::setAnimationDidStopSelector([&](const std::string& id, bool finished, void*) {
        stops.push_back(id + (finished ? ":done" : ":cut"));
    });
    banner->setFrame(Rect(0, 20, 320, 42));
    UIView::commitAnimations();
    EXPECT_EQ(banner->frame().size.height, 42);
    // The stop is due at 2.0 + 0.3 = 2.3 seconds: silent at 2.29, heard after another 0.01.
    RunLoop::main().advance(2.29);
    EXPECT_TRUE(stops.empty());
    RunLoop::main().advance(0.01);
    EXPECT_EQ(stops, (std::vector<std::string>{"ASYNC_LOADING_KEY:done"}));
}

TEST_F(UIKitInteractionTest, LayerKeyframeAnimationStopsOnTheClockAndKeepsItsDelegateAlive) {
    struct Popup : UIView, CAAnimationDelegate {
        using UIView::UIView;
        // Borrowed, not owned. The log is declared before the popup and so outlives it.
        std::vector<std::string>* log = nullptr;
        void animationDidStart(CAAnimation&) override { log->push_back("start"); }
        void animationDidStop(CAAnimation&, bool finished) override {
            log->push_back(finished ? "stop" : "cut");
            // Gives up the superview's reference. The test has already dropped its own, so once
            // the animation lets its delegate go nothing holds the popup.
            removeFromSuperview();
        }
    };
    std::vector<std::string> log;
    auto popup = std::make_shared<Popup>(Rect(0, 0, 100, 100));
    popup->log = &log;
    window->addSubview(popup);
    std::weak_ptr<Popup> weak = popup;
    auto bounce = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    bounce->values = {1, 1.1, 0.5, 0};
    bounce->setDuration(0.3);
    // The animation is told to stay on the layer after it finishes, and still it must not hold on
    // to its delegate past the stop.
    bounce->setRemovedOnCompletion(false);
    bounce->setFillMode(kCAFillModeForwards);
    bounce->setDelegate(popup);
    popup->layer().addAnimation(bounce, "bounce");
    popup.reset();  // the owner lets go at once; the animation keeps its delegate
    // Lets the start be delivered; the stop waits until the clock has moved by the full 0.3
    // seconds.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    RunLoop::main().advance(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
    EXPECT_TRUE(weak.expired());  // released after its stop
}

// A loop reset (between tests, or when a window's run ends) never fires the timers that would
// end the layer animations it drove: each unstopped one stops then, unfinished, and lets its
// delegate go. A popup that keeps itself while shown and goes when its closing animation stops
// is gone after the reset, wherever its animation was.
TEST_F(UIKitInteractionTest, AResetLoopStopsItsLayerAnimationsUnfinishedAndLetsTheirDelegatesGo) {
    // Holds a shared pointer to itself while shown, a deliberate cycle that its stop callback
    // breaks. If a reset dropped an animation without reporting a stop, the popup would never be
    // freed, which is what the weak pointer below would reveal.
    struct Popup : UIView, CAAnimationDelegate {
        using UIView::UIView;
        std::shared_ptr<Popup> selfWhileShown;
        std::vector<std::string>* log = nullptr;
        bool restartOnStop = false;
        std::shared_ptr<CAAnimation> closing(double delay, double repeats) {
            auto bounce = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
            bounce->values = {1, 1.1, 0.5, 0};
            bounce->setDuration(0.3);
            bounce->setRemovedOnCompletion(false);
            bounce->setFillMode(kCAFillModeForwards);
            // A begin time is a moment on the media clock, not a length, so the delay is added to
            // the current time. Without a delay it is left unset.
            if (delay > 0) bounce->setBeginTime(CACurrentMediaTime() + delay);
            bounce->setRepeatCount(repeats);
            // shared_from_this() needs an existing shared owner, so the popup must come from
            // make_shared before closing() is called.
            bounce->setDelegate(std::static_pointer_cast<Popup>(shared_from_this()));
            return bounce;
        }
        void animationDidStop(CAAnimation&, bool finished) override {
            log->push_back(finished ? "stop" : "cut");
            // The flag is cleared before the new animation is added, so this branch is taken once.
            // The second stop falls through to the clean-up below, which gives the two cuts the
            // restart case expects.
            if (restartOnStop) {
                // Stopping starts another animation, which the reset stops in turn.
                restartOnStop = false;
                layer().addAnimation(closing(0, 0), "fade");
                return;
            }
            removeFromSuperview();
            // Comes last because it may give up the popup's own hold on itself; no member is used
            // after it.
            selfWhileShown.reset();
        }
    };
    // The animation lasts 0.3 seconds. An elapsed time of 0.15 leaves it half-way, 0.5 falls short
    // of a begin time of 1.0, and 2.0 is inside an endless repeat, so these are cut. Exactly 0.3
    // lets it stop normally, and the reset then has nothing to add.
    struct Case {
        const char* what;
        double delay;
        double repeats;
        double elapsed;  // clock time run before the reset
        bool restart;
        std::vector<std::string> heard;
    } cases[] = {
        {"half-way through", 0, 0, 0.15, false, {"cut"}},
        {"still waiting for its begin time", 1.0, 0, 0.5, false, {"cut"}},
        {"repeating for ever", 0, HUGE_VAL, 2.0, false, {"cut"}},
        {"starting another as it stops", 0, 0, 0.1, true, {"cut", "cut"}},
        {"run to its end", 0, 0, 0.3, false, {"stop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        auto popup = std::make_shared<Popup>(Rect(0, 0, 100, 100));
        popup->log = &log;
        popup->restartOnStop = c.restart;
        popup->selfWhileShown = popup;
        window->addSubview(popup);
        popup->layer().addAnimation(popup->closing(c.delay, c.repeats), "bounce");
        std::weak_ptr<Popup> weak = popup;
        // From here on the popup lives through its own pointer, the window and the animation, and
        // all of them must have let go after the reset.
        popup.reset();
        RunLoop::main().advance(c.elapsed);
        RunLoop::main().reset();
        EXPECT_EQ(log, c.heard);
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(window->subviews().empty());
        // A reset with nothing left running hears nothing more.
        RunLoop::main().reset();
        EXPECT_EQ(log, c.heard);
    }
}

TEST_F(UIKitInteractionTest, KeyboardNotificationsFollowFirstResponderChanges) {
    std::vector<std::string> notes;
    double endY = 0;
    // Never read: its address alone identifies this observer, for adding and for removing.
    int token;
    for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                             UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            &token, name, nullptr, [&](const Notification& n) {
                notes.push_back(n.name);
                endY = rectFromValue(n.userInfo[UIKeyboardFrameEndUserInfoKey]).origin.y;
                // Checked inside the observer, so it holds for each of the four notifications
                // whenever one arrives.
                EXPECT_EQ(n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0.25);
            });
    }
    auto name = UITextField::create(Rect(10, 100, 300, 30));
    auto password = UITextField::create(Rect(10, 140, 300, 30));
    window->addSubview(name);
    window->addSubview(password);
    driver.tap(name);
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_EQ(notes, (std::vector<std::string>{UIKeyboardWillShowNotification}));
    // The keyboard is 216 points high and rests on the bottom edge, so its top ends at 480 - 216 =
    // 264.
    EXPECT_EQ(endY, 480 - 216);
    // The did-show notification follows once the announced 0.25 seconds have passed; until then
    // only will-show has been heard.
    driver.settle(0.25);
    EXPECT_EQ(notes.back(), UIKeyboardDidShowNotification);
    notes.clear();
    driver.tap(password);  // moving between fields keeps the keyboard up
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_FALSE(name->isEditing());
    EXPECT_TRUE(notes.empty());
    window->endEditing(true);
    EXPECT_EQ(notes, (std::vector<std::string>{UIKeyboardWillHideNotification}));
    // When hiding, the end frame starts at the bottom edge of the screen, so the keyboard lies
    // wholly below it.
    EXPECT_EQ(endY, 480);
    driver.settle(0.25);
    EXPECT_EQ(notes.back(), UIKeyboardDidHideNotification);
    EXPECT_FALSE(UIKeyboard::isVisible());
    // The observer writes to locals of this test by reference, while the notification centre is
    // shared, so it must be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(&token);
}

// The keyboard drawn over the screen is the phone's: a finger on it presses its keys, which type
// into the input being edited, and never reaches the views under it.
TEST_F(UIKitInteractionTest, TheShownKeyboardsKeysTypeAndWhatLiesUnderThemIsNotTouched) {
    // Counts returns and gives up first responder from within the callback, which is what takes
    // the keyboard down later in the test.
    struct Field : UITextFieldDelegate {
        int returns = 0;
        bool textFieldShouldReturn(UITextField& f) override {
            ++returns;
            f.resignFirstResponder();
            return true;
        }
    };
    // A button filling the lower part of the screen, where the keyboard comes up.
    auto under = std::make_shared<UIButton>(Rect(0, 240, 320, 240));
    int underTaps = 0;
    under->addAction([&](UIControl&) { ++underTaps; }, UIControlEventTouchUpInside);
    window->addSubview(under);
    auto field = UITextField::create(Rect(10, 20, 300, 30));
    auto delegate = std::make_shared<Field>();
    field->setDelegate(delegate);
    window->addSubview(field);
    driver.tap(field);
    ASSERT_TRUE(UIKeyboard::isVisible());

    // Finds a key by its label in the layout for the frame the keyboard occupies now, so it is of
    // use only while the keyboard is up. An unknown label fails the test without stopping it and
    // yields the origin.
    auto key = [](const std::string& label) {
        for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame()))
            if (k.label == label) return k.rect.center();
        ADD_FAILURE() << "no key " << label;
        return Point{};
    };
    for (const char* label : {"⇧", "H", "I", "space", "T", "⌫", "123"}) driver.tapAt(key(label));
    EXPECT_EQ(field->text(), "Hi ");
    // Between two keys, and a finger that slides off its key before lifting: nothing.
    const Point q = key("Q"), w = key("W");
    // Half-way between the centres of two neighbouring keys lies the gap between them.
    driver.tapAt(Point{(q.x + w.x) / 2, q.y});
    // Sent to the window step by step, because the finger has to lift over another key than the
    // one it pressed. Neither A nor L may be typed.
    window->touchesBeganAt({key("A")});
    window->touchesMovedTo({key("L")});
    window->touchesEndedAt({key("L")});
    EXPECT_EQ(field->text(), "Hi ");
    EXPECT_EQ(underTaps, 0);

    // Its return key is the input's return.
    driver.tapAt(key("return"));
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(underTaps, 0);
    // With the keyboard down the same place is the button's again.
    driver.tapAt(Point{160, 460});
    // The point (160, 460) was under the keyboard, which covered 264 to 480, and lies inside the
    // button, which spans 240 to 480.
    EXPECT_EQ(underTaps, 1);
}

TEST_F(UIKitInteractionTest, TypingGoesThroughTheDelegateWhichMayCapTheText) {
    // A comment box that takes at most 5 characters, as the app's 200-character box does.
    struct Capped : UITextViewDelegate {
        // Each entry is the place of the proposed change, a plus sign and the text, noted whether
        // or not the change is then allowed.
        std::vector<std::string> calls;
        bool textViewShouldChangeTextInRange(UITextView& tv, NSRange range,
                                             const std::string& text) override {
            calls.push_back(std::to_string(range.location) + "+" + text);
            // The location counts characters, not bytes: after five Chinese characters the next
            // change is proposed at 5. The sixth is therefore refused, and its attempt is the last
            // call on record.
            return range.location < 5 && tv.text().size() < 64;
        }
    };
    struct Field : UITextFieldDelegate {
        std::vector<std::string> calls;
        bool textFieldShouldBeginEditing(UITextField&) override {
            calls.push_back("shouldBegin");
            return true;
        }
        void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
        bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange r,
                                                    const std::string& s) override {
            calls.push_back("change " + std::to_string(r.location) + "," +
                            std::to_string(r.length) + " '" + s + "'");
            // Refusing "x" keeps it out of the text but not out of the log, so the test can tell a
            // refused change from one that was never proposed.
            return s != "x";
        }
        bool textFieldShouldReturn(UITextField& f) override {
            calls.push_back("return");
            f.resignFirstResponder();
            return true;
        }
        void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
    };
    auto box = std::make_shared<UITextView>(Rect(10, 10, 300, 100));
    auto capped = std::make_shared<Capped>();
    box->setDelegate(capped);
    window->addSubview(box);
    ASSERT_TRUE(driver.typeText(box, "评论内容很长"));
    EXPECT_EQ(box->text(), "评论内容很");
    EXPECT_EQ(capped->calls.back(), "5+长");

    auto field = UITextField::create(Rect(10, 200, 300, 30));
    auto fieldDelegate = std::make_shared<Field>();
    field->setDelegate(fieldDelegate);
    int changes = 0;
    field->addAction([&](UIControl&) { ++changes; }, UIControlEventEditingChanged);
    window->addSubview(field);
    ASSERT_TRUE(driver.typeText(field, "axb"));
    EXPECT_EQ(field->text(), "ab");
    // Three characters were proposed and two accepted; the editing-changed event fires for
    // accepted changes alone.
    EXPECT_EQ(changes, 2);
    // The field is emptied one character at a time from the end, which shows in the log as a
    // deletion at 1 and then one at 0, each of length 1.
    EXPECT_TRUE(driver.clearText(field));
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(driver.pressReturn());
    EXPECT_FALSE(field->isFirstResponder());
    // The "b" is proposed at location 1, just as the "x" was, because the refused character did
    // not move the insertion point. Return comes before the end of editing, since the delegate
    // resigns from inside its return callback.
    EXPECT_EQ(fieldDelegate->calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "change 0,0 'a'",
                                        "change 1,0 'x'", "change 1,0 'b'", "change 1,1 ''",
                                        "change 0,1 ''", "return", "didEnd"}));
}

TEST_F(UIKitInteractionTest, RecognisersAndTouchesAreFreedOnceTheSequenceEnds) {
    std::weak_ptr<UIView> gone;
    std::weak_ptr<UIGestureRecognizer> tapGone, panGone;
    int taps = 0;
    {
        // The strong pointers live in this inner block alone. Anything that still lives after it
        // is being held by the window, the driver or a leftover touch.
        auto view = UIView::create(Rect(0, 0, 200, 200));
        window->addSubview(view);
        auto tap = std::make_shared<UITapGestureRecognizer>(std::weak_ptr<const void>(),
                                                            [&](UIGestureRecognizer&) { ++taps; });
        auto pan = std::make_shared<UIPanGestureRecognizer>();
        view->addGestureRecognizer(tap);
        view->addGestureRecognizer(pan);
        driver.tap(view);
        // A pan over the same view must not count as another tap, so taps stays at 1 although both
        // recognisers saw the touches.
        driver.pan(view, Point{50, 0});
        view->removeFromSuperview();
        gone = view;
        tapGone = tap;
        panGone = pan;
    }
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(tapGone.expired());
    EXPECT_TRUE(panGone.expired());
}

TEST_F(UIKitInteractionTest, TapsAreBlockedByDisabledControlsAndViewsWithoutInteraction) {
    auto panel = UIView::create(Rect(0, 0, 320, 200));
    window->addSubview(panel);
    int panelTaps = 0;
    panel->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        std::weak_ptr<const void>(), [&](UIGestureRecognizer&) { ++panelTaps; }));
    auto ok = std::make_shared<UIButton>(Rect(20, 20, 100, 40));
    ok->setTitle("确定", UIControlStateNormal);
    int okTaps = 0;
    ok->addAction([&](UIControl&) { ++okTaps; }, UIControlEventTouchUpInside);
    panel->addSubview(ok);

    EXPECT_EQ(driver.tapText("确定"), ok);  // the label passes the touch to its button
    EXPECT_EQ(okTaps, 1);
    EXPECT_EQ(panelTaps, 0);  // the control keeps its tap from the panel's recogniser

    ok->setEnabled(false);
    // tap() returns the view that took the touch. A disabled button lets it through to the panel
    // behind, whose recogniser then counts it.
    EXPECT_EQ(driver.tap(ok), panel);
    EXPECT_EQ(okTaps, 1);
    EXPECT_EQ(panelTaps, 1);

    ok->setEnabled(true);
    panel->setUserInteractionEnabled(false);  // the whole panel, button included
    // Turning interaction off covers the whole subtree, so the touch passes the panel and the
    // enabled button alike and ends at the window.
    EXPECT_EQ(driver.tap(ok), window);
    EXPECT_EQ(okTaps, 1);
    EXPECT_EQ(panelTaps, 1);

    // Touch up outside does not fire touch up inside.
    panel->setUserInteractionEnabled(true);
    int outside = 0;
    ok->addAction([&](UIControl&) { ++outside; }, UIControlEventTouchUpOutside);
    // The press lands at the button's centre, (70, 40), and the finger moves far outside its
    // bounds before it lifts. The end names no point, so the last moved position decides, and
    // touch-up-outside fires.
    window->touchesBeganAt({Point{70, 40}});
    window->touchesMovedTo({Point{300, 400}});
    window->touchesEndedAt({});
    EXPECT_EQ(okTaps, 1);
    EXPECT_EQ(outside, 1);
}

// An alert still up when the program ends goes away with the other statics, in whatever order
// they are destroyed: its views must not ask a list of animations that is already gone.
TEST_F(UIKitInteractionTest, AnAlertStillShownAtExitEndsCleanly) {
    // The exit is tried in a child process, because static destructors can run just once and a
    // crash there would take the whole test run with it.
    pid_t child = ::fork();
    if (child == 0) {
        auto alert = UIAlertView::create("提示", "still shown", {}, "取消", {"确定"});
        alert->show();
        // Five seconds is far longer than the child lives, so the animation is still listed when
        // the statics are destroyed.
        UIView::animateWithDuration(5, [alert] { alert->setAlpha(0.5); });
        alert.reset();
        std::exit(0);  // runs the static destructors, unlike _exit
    }
    // A failed fork returns -1 and ends the test here, before anything waits for a child that does
    // not exist.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has not exited in the sense of WIFEXITED, so a crash during
    // destruction fails here just as a non-zero exit code does; the raw status is printed to tell
    // them apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(UIKitInteractionTest, AlertAndSheetButtonIndicesFollowThePlatformRules) {
    // One delegate serves both alerts and sheets. The prefix of each entry tells which of them
    // called, and the title beside the index shows that the number points to the intended button.
    struct Delegate : UIAlertViewDelegate, UIActionSheetDelegate {
        std::vector<std::string> calls;
        void alertViewClickedButtonAtIndex(UIAlertView& a, int i) override {
            calls.push_back("clicked " + std::to_string(i) + " " + a.buttonTitleAtIndex(i));
        }
        void alertViewDidDismissWithButtonIndex(UIAlertView&, int i) override {
            calls.push_back("dismissed " + std::to_string(i));
        }
        void actionSheetClickedButtonAtIndex(UIActionSheet& s, int i) override {
            calls.push_back("sheet " + std::to_string(i) + " " + s.buttonTitleAtIndex(i));
        }
    };
    auto delegate = std::make_shared<Delegate>();
    {
        auto alert =
            UIAlertView::create("提示", "确定退出吗？", delegate, "取消", {"确定", "稍后"});
        alert->setTag(7);
        alert->show();  // the caller drops it right away
    }
    // The alert is found although its creator has let go: being shown keeps it alive, and the tag
    // of 7 confirms that it is the same one.
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    // In an alert the cancel button takes index 0, the others follow as 1 and 2, and a button
    // added later is appended as 3.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->addButtonWithTitle("更多"), 3);
    EXPECT_EQ(alert->tag(), 7);
    EXPECT_TRUE(driver.isTextVisible("确定退出吗？"));
    EXPECT_TRUE(driver.pressAlertButton("确定"));
    // The click is reported before the dismissal, both with the index of the pressed button.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked 1 确定", "dismissed 1"}));
    EXPECT_FALSE(driver.topAlert());
    alert.reset();

    auto noCancel = UIAlertView::create(std::nullopt, "m", delegate, std::nullopt, {"好"});
    // Without a cancel button its index is -1 and the other buttons move up to start at 0.
    EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel->firstOtherButtonIndex(), 0);

    auto sheet = UIActionSheet::create("分享", delegate, "取消", "删除", {"短信", "微信"});
    // A sheet orders its buttons differently from an alert: destructive at 0, the others at 1 and
    // 2, and cancel last at 3.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "短信");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "微信");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    auto plain =
        UIActionSheet::create(std::nullopt, delegate, "取消", std::nullopt, {"短信", "微信"});
    EXPECT_EQ(plain->buttonTitleAtIndex(0), "短信");
    // With no destructive button the others start at 0, so cancel, still last, moves from 3 to 2.
    EXPECT_EQ(plain->cancelButtonIndex(), 2);
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);
    sheet->showInView(window);
    // The log still holds the alert's calls, which would spoil the comparison below.
    delegate->calls.clear();
    EXPECT_TRUE(driver.pressSheetButton(2));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"sheet 2 微信"}));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(UIKitInteractionTest, GesturesRecogniseTapsLongPressesSwipesAndPans) {
    auto area = UIView::create(Rect(0, 0, 320, 300));
    window->addSubview(area);
    std::vector<std::string> log;
    auto single = std::make_shared<UITapGestureRecognizer>(
        std::weak_ptr<const void>(), [&](UIGestureRecognizer&) { log.push_back("single"); });
    auto twice = std::make_shared<UITapGestureRecognizer>(
        std::weak_ptr<const void>(), [&](UIGestureRecognizer&) { log.push_back("double"); });
    twice->setNumberOfTapsRequired(2);
    // Makes the single tap wait until the double tap has failed; otherwise the first tap of a
    // double would already report a single.
    single->requireGestureRecognizerToFail(twice);
    area->addGestureRecognizer(single);
    area->addGestureRecognizer(twice);

    driver.tap(area);
    EXPECT_TRUE(log.empty());  // waits to see whether a second tap comes
    // Once the interval passes without a second tap the double tap fails, which releases the
    // single one.
    driver.settle(UITapGestureRecognizer::kMultiTapInterval);
    EXPECT_EQ(log, (std::vector<std::string>{"single"}));
    log.clear();
    driver.doubleTap(area);
    // A whole second is given so that a late single tap would show up in the log after the double.
    driver.settle(1);
    EXPECT_EQ(log, (std::vector<std::string>{"double"}));
    // Recognisers are removed between the sections, so that each log holds the kind under test and
    // no other.
    area->removeGestureRecognizer(single);
    area->removeGestureRecognizer(twice);

    log.clear();
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->setMinimumPressDuration(0.4);
    press->addAction(
        [&](UIGestureRecognizer& g) { log.push_back("press " + std::to_string(int(g.state()))); });
    area->addGestureRecognizer(press);
    // 0.39 seconds falls short of the 0.4 minimum, while a press of exactly 0.4 counts.
    driver.longPress(area, 0.39);
    EXPECT_TRUE(log.empty());
    driver.longPress(area, 0.4);
    EXPECT_EQ(log, (std::vector<std::string>{"press 1", "press 3"}));  // began, ended
    area->removeGestureRecognizer(press);

    log.clear();
    auto swipe = std::make_shared<UISwipeGestureRecognizer>();
    swipe->setDirection(UISwipeGestureRecognizerDirectionRight);
    swipe->addAction([&](UIGestureRecognizer&) { log.push_back("swipe"); });
    area->addGestureRecognizer(swipe);
    // The wrong direction is tried first and must leave the log empty before the right one is
    // recognised.
    driver.swipe(area, UISwipeGestureRecognizerDirectionLeft);
    EXPECT_TRUE(log.empty());
    driver.swipe(area, UISwipeGestureRecognizerDirectionRight);
    EXPECT_EQ(log, (std::vector<std::string>{"swipe"}));
    area->removeGestureRecognizer(swipe);

    auto pan = std::make_shared<UIPanGestureRecognizer>();
    Point last;
    std::vector<int> states;
    pan->addAction([&](UIGestureRecognizer& g) {
        states.push_back(int(g.state()));
        last = static_cast<UIPanGestureRecognizer&>(g).translationInView(area.get());
    });
    area->addGestureRecognizer(pan);
    driver.pan(area, Point{0, 80}, 4);
    // Four moves and a lift give one began, three changed and one ended.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2, 3}));
    // The translation is the finger's full path, with no part lost to the distance needed to
    // recognise the pan.
    EXPECT_EQ(last, (Point{0, 80}));
}

TEST_F(UIKitInteractionTest, TouchedRecognisersAndTheirTouchesGoWithTheirView) {
    // Remembers the touches it was given, without keeping them.
    struct Watching : UITapGestureRecognizer {
        using UITapGestureRecognizer::UITapGestureRecognizer;
        // Weak, so that this recorder cannot itself be the reason a touch stays alive.
        std::vector<std::weak_ptr<UITouch>> seen;
        void touchesBegan(const UITouchList& touches, const UIEvent& event) override {
            for (auto& t : touches) seen.push_back(t);
            // The base class has to see the touch too, or no tap would be recognised and the first
            // case could not fire.
            UITapGestureRecognizer::touchesBegan(touches, event);
        }
    };
    // The second case leaves the recogniser with one tap of the two it needs, a state in which it
    // might well hold on to its touches for longer.
    struct Case {
        const char* name;
        int taps;  // what the user does
        int required;
    } cases[] = {{"recognised", 1, 1}, {"left waiting for a second tap", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = UIView::create(Rect(0, 0, 100, 100));
        window->addSubview(view);
        int fired = 0;
        auto recogniser = std::make_shared<Watching>(std::weak_ptr<const void>(),
                                                     [&](UIGestureRecognizer&) { ++fired; });
        recogniser->setNumberOfTapsRequired(c.required);
        view->addGestureRecognizer(recogniser);
        for (int i = 0; i < c.taps; ++i) driver.tap(view);
        driver.settle(1);
        // One tap fires when one is required; when two are required it must still be silent after
        // the second spent settling.
        EXPECT_EQ(fired, c.taps >= c.required ? 1 : 0);
        // Guards the last check of the loop, which would pass without testing anything if no touch
        // had been recorded.
        ASSERT_FALSE(recogniser->seen.empty());
        EXPECT_FALSE(window->isTouchSequenceActive());

        std::weak_ptr<UIGestureRecognizer> weakRecogniser = recogniser;
        // A copy, because the list inside the recogniser disappears with it.
        auto touches = recogniser->seen;
        std::weak_ptr<UIView> weakView = view;
        recogniser.reset();
        view->removeFromSuperview();
        view.reset();
        EXPECT_TRUE(weakView.expired());
        EXPECT_TRUE(weakRecogniser.expired());
        for (auto& t : touches) EXPECT_TRUE(t.expired());
    }
}

TEST_F(UIKitInteractionTest, RecogniserDelegateCanRefuseTouchesAndRawTouchesReachViews) {
    // Notes the raw phases without passing them on to the base class, so the log shows exactly
    // what reached this view.
    struct TouchView : UIView {
        using UIView::UIView;
        std::vector<std::string> phases;
        void touchesBegan(const UITouchList&, const UIEvent&) override {
            phases.push_back("began");
        }
        void touchesEnded(const UITouchList&, const UIEvent&) override {
            phases.push_back("ended");
        }
        void touchesCancelled(const UITouchList&, const UIEvent&) override {
            phases.push_back("cancelled");
        }
    };
    struct Refuse : UIGestureRecognizerDelegate {
        // Switched by the test between two taps, so the same recogniser is seen first refused and
        // then allowed.
        bool refuse = true;
        bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override {
            return !refuse;
        }
    };
    auto view = std::make_shared<TouchView>(Rect(0, 0, 200, 200));
    window->addSubview(view);
    int taps = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>(std::weak_ptr<const void>(),
                                                        [&](UIGestureRecognizer&) { ++taps; });
    auto refuse = std::make_shared<Refuse>();
    tap->setDelegate(refuse);
    view->addGestureRecognizer(tap);
    driver.tap(view);
    EXPECT_EQ(taps, 0);
    // A recogniser that refuses the touch has no hold over it, so the view hears the touch through
    // to its end.
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "ended"}));
    refuse->refuse = false;
    view->phases.clear();
    driver.tap(view);
    EXPECT_EQ(taps, 1);
    // A recognised tap cancels the touches it took from the view.
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "cancelled"}));
}

}  // namespace

namespace {

TEST_F(UIKitInteractionTest, PagingSnapsToPagesAndPinchZoomsTheZoomView) {
    struct Zoom : UIScrollViewDelegate {
        std::shared_ptr<UIView> content;
        std::vector<std::string> calls;
        std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override {
            // Null while the paged view uses this delegate; the photo further down fills it in
            // before zooming.
            return content;
        }
        void scrollViewDidEndDecelerating(UIScrollView& sv) override {
            // Pages are 320 points wide, so an offset of 320 is page 1 and 640 is page 2.
            calls.push_back("page " + std::to_string(int(sv.contentOffset().x / 320)));
        }
        void scrollViewDidEndZooming(UIScrollView&, UIView*, double scale) override {
            calls.push_back("zoom " + std::to_string(scale));
        }
    };
    auto wall = std::make_shared<UIScrollView>(Rect(0, 0, 320, 200));
    wall->setContentSize(Size{320 * 4, 200});
    wall->setPagingEnabled(true);
    auto delegate = std::make_shared<Zoom>();
    wall->setDelegate(delegate);
    window->addSubview(wall);
    // 200 of 320 points is 0.625 of a page, so the nearest page is the next one.
    driver.scrollTo(wall, Point{200, 0});  // past half a page: snaps to page 1
    driver.settle(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(wall->contentOffset(), (Point{320, 0}));
    // 400 points is 1.25 pages, which by distance alone would fall back to page 1. The movement to
    // the right at release carries it on to page 2 instead.
    driver.scrollTo(wall, Point{400, 0}, Point{1, 0});  // a fling turns the page forward
    driver.settle(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(wall->contentOffset(), (Point{640, 0}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"page 1", "page 2"}));

    auto photo = std::make_shared<UIScrollView>(Rect(0, 220, 320, 200));
    delegate->content = UIView::create(Rect(0, 0, 320, 200));
    delegate->calls.clear();
    photo->addSubview(delegate->content);
    photo->setDelegate(delegate);
    photo->setMaximumZoomScale(3);
    window->addSubview(photo);
    photo->pinchZoom(2);
    EXPECT_EQ(photo->zoomScale(), 2);
    EXPECT_EQ(photo->contentSize(), (Size{640, 400}));
    // The zoomed view keeps its bounds; its frame is the bounds under the scale, at the origin.
    EXPECT_EQ(delegate->content->bounds().size, (Size{320, 200}));
    EXPECT_EQ(delegate->content->frame(), Rect(0, 0, 640, 400));
    photo->pinchZoom(5);  // kept within the maximum
    EXPECT_EQ(photo->zoomScale(), 3);
    EXPECT_EQ(delegate->content->frame(), Rect(0, 0, 960, 600));
    // One entry for each pinch, including the one that was held at the maximum.
    EXPECT_EQ(delegate->calls.size(), 2u);
    // Zooming to a rectangle: the quarter of the content around (240, 150) fills the view.
    photo->zoomToRect(Rect(160, 100, 160, 100), false);
    // A rectangle of 160 by 100 fills the 320 by 200 view at a scale of 2, since 320 / 160 and 200
    // / 100 agree. Its corner (160, 100) then lies at (320, 200) in the scaled content, which
    // becomes the offset.
    EXPECT_EQ(photo->zoomScale(), 2);
    EXPECT_EQ(photo->contentOffset(), (Point{320, 200}));
    EXPECT_EQ(delegate->calls.size(), 3u);
}

}  // namespace

namespace {

TEST_F(UIKitInteractionTest, PinchReportsItsScaleAndTransitionsReplaceViewsOnTheClock) {
    auto photo = UIView::create(Rect(0, 0, 320, 320));
    window->addSubview(photo);
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    std::vector<int> states;
    double scale = 0;
    pinch->addAction([&](UIGestureRecognizer& g) {
        states.push_back(int(g.state()));
        scale = static_cast<UIPinchGestureRecognizer&>(g).scale();
    });
    photo->addGestureRecognizer(pinch);
    driver.pinch(photo, 2.0, 4);
    // front() and back() below may not be called on an empty vector, so the test stops here if the
    // pinch never reported.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), int(UIGestureRecognizerState::Began));
    EXPECT_EQ(states.back(), int(UIGestureRecognizerState::Ended));
    EXPECT_DOUBLE_EQ(scale, 2.0);

    auto front = UIView::create(Rect(0, 0, 10, 10));
    auto back = UIView::create(Rect(0, 0, 10, 10));
    photo->addSubview(front);
    bool done = false;
    // The new view was never added by the test; the transition itself puts it into the old view's
    // superview. Only the completion waits for the 0.5 seconds, checked at 0.49 and again after
    // 0.01 more.
    UIView::transitionFromView(front, back, 0.5, UIViewAnimationOptionTransitionFlipFromLeft,
                               [&](bool finished) { done = finished; });
    EXPECT_EQ(back->superview(), photo);  // replaced at once
    EXPECT_EQ(front->superview(), nullptr);
    RunLoop::main().advance(0.49);
    EXPECT_FALSE(done);
    RunLoop::main().advance(0.01);
    EXPECT_TRUE(done);
}

TEST_F(UIKitInteractionTest, ResetFreesAnimationsThatHoldTheLastReferenceToAnimatedViews) {
    // Each animation's completion holds the only reference to the next view, which is itself
    // animated: resetting destroys views while the animation lists are being emptied, and each
    // view asks those lists to forget it (a use after free, under the address sanitizer, when
    // the lists were cleared in place).
    std::weak_ptr<UIView> first;
    {
        auto held = UIView::create(Rect(0, 0, 10, 10));
        // Every round stores the view made before it in the completion and moves held on to the
        // new one, so the views form a chain through the animation list.
        for (int i = 0; i < 4; ++i) {
            auto view = UIView::create(Rect(0, 0, 10, 10));
            UIView::animateWithDuration(
                1, [view] { view->setAlpha(0); }, [held](bool) { (void)held; });
            held = view;
        }
        first = held;
        // The last view is captured by its own animation's completion, so it stays alive after the
        // local pointer has gone.
        UIView::animateWithDuration(
            1, [held] { held->setAlpha(0.5); }, [held](bool) { (void)held; });
    }
    // Four from the loop and one for the last view.
    EXPECT_EQ(UIView::runningAnimationCount(), 5u);
    // The locals are out of scope and none of the views was added to the window, so it is the
    // animations that keep this one alive.
    EXPECT_FALSE(first.expired());
    UIApplication::resetForTesting();
    EXPECT_EQ(UIView::runningAnimationCount(), 0u);
    EXPECT_TRUE(first.expired());
}

}  // namespace

namespace {

// A view of a scroll view's content that tracks its own touches.
struct TrackingView : UIView {
    using UIView::UIView;
    std::vector<std::string> phases;
    // Drops a phase equal to the one before it, so any number of moves in a row reads as a single
    // "moved" and the expected logs do not depend on the number of steps.
    void note(const char* phase) {
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    }
    void touchesBegan(const UITouchList&, const UIEvent&) override { note("began"); }
    void touchesMoved(const UITouchList&, const UIEvent&) override { note("moved"); }
    void touchesEnded(const UITouchList&, const UIEvent&) override { note("ended"); }
    void touchesCancelled(const UITouchList&, const UIEvent&) override { note("cancelled"); }
};

TEST_F(UIKitInteractionTest, AFingerDragScrollsUnlessTheContentMayKeepItsTouch) {
    using Phases = std::vector<std::string>;
    // Says where the finger comes down, which decides who gets the touch first.
    enum class Start { Scroller, Content, Button };
    struct Case {
        const char* name;
        Start start;
        bool canCancel;
        Point drag;  // the finger's move
        // An offset, not a finger position: a finger moving up by 80 scrolls to +80, one moving
        // down by 60 from the top pulls to -60.
        double scrolledY;
        Phases contentHeard;
    } cases[] = {
        {"on the scroll view itself, not cancellable", Start::Scroller, false, {0, -80}, 80, {}},
        {"on the content, taken back", Start::Content, true, {0, -80}, 80, {"began", "cancelled"}},
        {"on the content, which keeps it", Start::Content, false, {0, -80}, 0,
         {"began", "moved", "ended"}},
        {"on a button in the content", Start::Button, true, {0, -80}, 0, {}},
        {"across the only direction it scrolls", Start::Content, true, {-80, 0}, 0,
         {"began", "moved", "ended"}},
        // Moves of 7.5 points: the first, within the slop, still reaches the content.
        {"down at the top: pulled past the edge", Start::Content, true, {0, 60}, -60,
         {"began", "moved", "cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroller = std::make_shared<UIScrollView>(Rect(0, 0, 320, 200));
        scroller->setContentSize(Size{320, 1000});
        scroller->setCanCancelContentTouches(c.canCancel);
        auto content = std::make_shared<TrackingView>(Rect(0, 0, 320, 1000));
        // With interaction off the content is passed over, so the touch lands on the scroll view
        // itself.
        content->setUserInteractionEnabled(c.start != Start::Scroller);
        scroller->addSubview(content);
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect(110, 50, 100, 100));
        int touchedUp = 0;
        // Both endings are counted, so the check holds wherever the finger lifts: the button must
        // keep its touch to the end and not have it cancelled by scrolling.
        button->addTarget(std::weak_ptr<const void>(), [&](UIControl&) { ++touchedUp; },
                          UIControlEventTouchUpInside | UIControlEventTouchUpOutside);
        if (c.start == Start::Button) content->addSubview(button);
        window->addSubview(scroller);

        std::shared_ptr<UIView> target = c.start == Start::Button ? std::shared_ptr<UIView>(button)
                                                                  : std::shared_ptr<UIView>(content);
        if (c.start == Start::Scroller) target = scroller;
        // Eight steps make moves of 10 points for a drag of 80. That is already enough for the
        // scroll view to take over at the first move, so in the case where the touch is taken back
        // the content hears no "moved".
        driver.pan(target, c.drag, 8);
        EXPECT_EQ(scroller->contentOffset().y, c.scrolledY);
        EXPECT_EQ(content->phases, c.contentHeard);
        if (c.start == Start::Button) {
            EXPECT_EQ(touchedUp, 1);
        }
        EXPECT_FALSE(scroller->isDragging());
        // Let go, the content comes to rest within its edges.
        driver.settle(UIScrollView::kDecelerationDuration);
        // The pull to -60 springs back to 0, while 80 stays put because it is well within the 1000
        // - 200 = 800 points that can be scrolled.
        EXPECT_EQ(scroller->contentOffset().y, std::max(0.0, c.scrolledY));
        // Takes the scroll view off the window so that the next case does not share the screen
        // with it.
        scroller->removeFromSuperview();
    }
}

TEST_F(UIKitInteractionTest, APinchPastTheZoomLimitsSpringsBackOnlyWhenZoomBounces) {
    struct Zoom : UIScrollViewDelegate {
        std::shared_ptr<UIView> content;
        // The scale reported at the end of each zoom. Its length shows as well whether the end was
        // told early or more than once.
        std::vector<double> ends;
        std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override {
            return content;
        }
        void scrollViewDidEndZooming(UIScrollView&, UIView*, double scale) override {
            ends.push_back(scale);
        }
    };
    // With a maximum of 3, a spread of 4 either overshoots to 4 and returns to 3 or is held at 3
    // from the start. At the other end 0.25 returns to, or is held at, 1.
    struct Case {
        const char* name;
        bool bounces;
        double spread;      // finger distance at the end over at the start
        double whileHeld;   // the scale as the fingers lift
        double settled;     // the scale the delegate hears of
    } cases[] = {
        {"spread far, bouncing", true, 4.0, 4.0, 3.0},
        {"spread far, held at the maximum", false, 4.0, 3.0, 3.0},
        {"pinched in, bouncing", true, 0.25, 0.25, 1.0},
        {"pinched in, held at the minimum", false, 0.25, 1.0, 1.0},
        {"within the limits", true, 2.0, 2.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroller = std::make_shared<UIScrollView>(Rect(0, 0, 320, 200));
        auto delegate = std::make_shared<Zoom>();
        delegate->content = UIView::create(Rect(0, 0, 320, 200));
        // Lets the fingers land on the scroll view and not on the view being zoomed.
        delegate->content->setUserInteractionEnabled(false);
        scroller->addSubview(delegate->content);
        scroller->setDelegate(delegate);
        scroller->setMaximumZoomScale(3);
        scroller->setBouncesZoom(c.bounces);
        window->addSubview(scroller);

        driver.pinch(scroller, c.spread, 8);
        EXPECT_NEAR(scroller->zoomScale(), c.whileHeld, 1e-9);
        EXPECT_FALSE(scroller->isZooming());
        // A bounce is expected exactly when the scale at release differs from the one it settles
        // at, which is so in the first and third rows.
        const bool springs = c.whileHeld != c.settled;
        EXPECT_EQ(scroller->isZoomBouncing(), springs);
        // While a bounce is pending the delegate has not yet heard of an end; without one it was
        // told as the fingers lifted.
        EXPECT_EQ(delegate->ends.size(), springs ? 0u : 1u);
        // Stops 0.01 before the bounce is due and then steps 0.02, across its end. Up to that
        // moment zoomScale() still reads the value from the release.
        driver.settle(UIScrollView::kZoomBounceDuration - 0.01);
        EXPECT_NEAR(scroller->zoomScale(), c.whileHeld, 1e-9);
        driver.settle(0.02);
        EXPECT_NEAR(scroller->zoomScale(), c.settled, 1e-9);
        ASSERT_EQ(delegate->ends.size(), 1u);
        EXPECT_NEAR(delegate->ends.front(), c.settled, 1e-9);
        EXPECT_FALSE(scroller->isZoomBouncing());
        // The zoomed view fills the content, which stays within its edges.
        EXPECT_NEAR(scroller->contentSize().width, 320 * c.settled, 1e-6);
        const Point offset = scroller->contentOffset();
        // An offset that clamping leaves unchanged is already within the edges.
        EXPECT_EQ(offset, scroller->clampedOffset(offset));
        scroller->removeFromSuperview();
    }

    // Without a maximum above the minimum nothing zooms, and the content's own pinch works.
    auto plain = std::make_shared<UIScrollView>(Rect(0, 0, 320, 200));
    auto delegate = std::make_shared<Zoom>();
    delegate->content = UIView::create(Rect(0, 0, 320, 200));
    plain->addSubview(delegate->content);
    plain->setDelegate(delegate);
    // A recogniser of the content's own, which must receive the whole pinch when the scroll view
    // has no use for it.
    auto own = std::make_shared<UIPinchGestureRecognizer>();
    double ownScale = 0;
    own->addAction([&](UIGestureRecognizer& g) {
        ownScale = static_cast<UIPinchGestureRecognizer&>(g).scale();
    });
    delegate->content->addGestureRecognizer(own);
    window->addSubview(plain);
    // The delegate does offer a view to zoom, so it is the untouched maximum that keeps the scale
    // at 1 and the list of ends empty.
    driver.pinch(delegate->content, 2.0, 4);
    EXPECT_EQ(plain->zoomScale(), 1);
    EXPECT_DOUBLE_EQ(ownScale, 2.0);
    EXPECT_TRUE(delegate->ends.empty());
}

}  // namespace
