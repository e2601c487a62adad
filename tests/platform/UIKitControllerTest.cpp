/*
 * Drives view controllers, navigation and tab bar controllers, bars and the keyboard through a
 * window, and checks the order of appearance calls, the resulting frames and the stack contents.
 * Screen objects append name-and-event strings to one shared log, which a test drains with takeLog
 * and compares with an exact list. Animated transitions move on as a test advances the main run
 * loop by hand, so checks placed before the advance see the half-finished state. The fixture gives
 * each test a hidden 320 by 480 window; a test attaches a root and then shows the window to get
 * appearance calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Shared by all Screen objects, so calls of different screens are recorded in the order they
// really happened. It outlives a single test, which is why SetUp clears it.
std::vector<std::string> g_log;

// Logs each callback as "name.event" and does nothing else; the overrides do not call the base
// versions. Two screens in one test need different names, or their entries cannot be told apart.
class Screen : public UIViewController {
  public:
    explicit Screen(std::string name) : name_(std::move(name)) {}
    void viewDidLoad() override { g_log.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { g_log.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { g_log.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { g_log.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { g_log.push_back(name_ + ".didDisappear"); }
    void didReceiveMemoryWarning() override { g_log.push_back(name_ + ".memory"); }

  private:
    std::string name_;
};

// A navigation controller whose pop does extra work, as the app's own one does.
class CountingNavigation : public UINavigationController {
  public:
    int pops = 0;
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated) override {
        // Counted before the base class decides anything, so a call that finds nothing to pop
        // would count as well.
        ++pops;
        return UINavigationController::popViewControllerAnimated(animated);
    }
};

class UIKitControllerTest : public UIKitTest {
  protected:
    UIKitControllerTest() : UIKitTest(false) {}
    void SetUp() override {
        // The base set-up runs before the window is created, and TearDown releases the window
        // before the base tear-down, so the window lives wholly inside the base fixture's span.
        UIKitTest::SetUp();
        g_log.clear();
        window = UIWindow::create(Rect(0, 0, 320, 480));
    }
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    // Empties the log as it returns it, so each check covers just the calls made since the one
    // before. Tests also call it and ignore the result to drop entries from their preparation.
    std::vector<std::string> takeLog() {
        auto out = g_log;
        g_log.clear();
        return out;
    }
    std::shared_ptr<UIWindow> window;
};

using Log = std::vector<std::string>;

TEST_F(UIKitControllerTest, ViewLoadsLazilyOnceAndRootAppearsWithItsWindow) {
    auto a = std::make_shared<Screen>("A");
    EXPECT_FALSE(a->isViewLoaded());
    // Attaching the root is what loads its view, even though the window is still hidden.
    window->setRootViewController(a);
    EXPECT_EQ(takeLog(), (Log{"A.load"}));  // hidden window: no appearance yet
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 480));  // from 7 on a root fills the window
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(), (Log{"A.willAppear", "A.didAppear"}));
    auto b = std::make_shared<Screen>("B");
    window->setRootViewController(b);
    // Replacing a root takes the old screen down completely before the new one is even loaded.
    // This differs from a push, where the new screen's load and willAppear fall between the old
    // screen's two disappear calls.
    EXPECT_EQ(takeLog(),
              (Log{"A.willDisappear", "A.didDisappear", "B.load", "B.willAppear", "B.didAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr);
    UIApplication::sharedApplication().receiveMemoryWarning();
    // A is still alive through the local pointer, but it is no longer in the window and gets no
    // warning.
    EXPECT_EQ(takeLog(), (Log{"B.memory"}));
}

// Below 7 only a root that wants the full screen lies under a shown status bar; from 7 on every
// root does.
TEST_F(UIKitControllerTest, ARootThatWantsTheFullScreenFillsTheWindowUnderTheStatusBar) {
    auto& app = UIApplication::sharedApplication();
    for (const char* version : {"6.1", "7.0"}) {
        const bool seven = std::string(version) == "7.0";
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        for (bool barHidden : {false, true}) {
            SCOPED_TRACE(std::string(version) + (barHidden ? " hidden" : " shown"));
            // Set before the roots are attached, so that the frame each root receives already
            // reflects the bar's state.
            app.setStatusBarHidden(barHidden);
            auto plain = std::make_shared<Screen>("A");
            auto full = std::make_shared<Screen>("B");
            full->setWantsFullScreenLayout(true);
            // The frame a root had before it became one does not count.
            full->view()->setFrame(Rect(0, 20, 320, 460));
            window->setRootViewController(plain);
            // A plain root gives way to the bar in just one of the four passes: on 6.1 with the
            // bar shown it starts at y 20 and is 480 - 20 = 460 high. In the other three it covers
            // the whole window.
            EXPECT_EQ(plain->view()->frame(),
                      barHidden || seven ? Rect(0, 0, 320, 480) : Rect(0, 20, 320, 460));
            window->setRootViewController(full);
            EXPECT_EQ(full->view()->frame(), Rect(0, 0, 320, 480));
        }
    }
    // The last pass leaves the bar hidden on the shared application object, so it is shown again
    // before the test ends.
    app.setStatusBarHidden(false);
}

// A screen's own view, made by default, follows whatever holds it, as the phone's: a screen
// whose view a container adds while it is as tall as it was made fits the container once the
// navigation controller has placed it under its bar, on either system. A view a screen makes
// itself keeps the mask it was given.
class ContainerScreen : public UIViewController {
  public:
    std::shared_ptr<UIViewController> content = std::make_shared<Screen>("C");
    // A fixed 100 points high with no mask set here, as the counterpart to the default view of
    // content.
    std::shared_ptr<UIView> own = UIView::create(Rect(0, 0, 320, 100));
    // Both views are added as soon as the container's view loads, before the navigation controller
    // has given that view its final size. The later resize therefore has to reach content through
    // its mask.
    void viewDidLoad() override {
        view()->addSubview(content->view());
        view()->addSubview(own);
    }
};

TEST_F(UIKitControllerTest, ADefaultViewFollowsTheViewThatHoldsIt) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        // Takes down the navigation controller of the previous pass, so the new profile starts
        // with an empty window.
        window->setRootViewController(nullptr);
        auto container = std::make_shared<ContainerScreen>();
        auto nav = std::make_shared<UINavigationController>();
        nav->setViewControllers({container}, false);
        window->setRootViewController(nav);
        const Rect placed = container->view()->frame();
        // Both sides come to 416: on 7.0 the full 480 less 64 for the status bar and navigation
        // bar together, on 6.1 a root of 460 less 44 for the navigation bar. It is an assertion
        // because the size check below relies on this height.
        ASSERT_EQ(placed.size.height, std::string(version) == "7.0" ? 480 - 64 : 460 - 44);
        EXPECT_EQ(container->content->view()->autoresizingMask(),
                  unsigned(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
        // Sizes alone are compared, since the two origins are in different coordinate systems: the
        // container's in its parent view, the content's in the container.
        EXPECT_EQ(container->content->view()->frame().size, placed.size);
        // Unchanged although the container's height became 416, which shows that the resizing
        // follows each view's own mask.
        EXPECT_EQ(container->own->frame(), Rect(0, 0, 320, 100));
    }
}

// Between tests the view layer is put back as if its windows went away: the screen on show is
// told it disappears (a screen that registered with a process-wide service while shown lets
// go of it), and a window already hidden tells nobody anything.
TEST_F(UIKitControllerTest, ResettingTheViewLayerTellsTheScreenOnShowItDisappears) {
    auto a = std::make_shared<Screen>("A");
    auto b = std::make_shared<Screen>("B");
    auto nav = UINavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(b, false);
    auto hidden = UIWindow::create(Rect(0, 0, 320, 480));
    hidden->setRootViewController(std::make_shared<Screen>("C"));
    hidden->makeKeyAndVisible();
    hidden->setHidden(true);
    // Drops everything logged so far, including what showing and hiding the second window caused,
    // so the next check sees the reset alone.
    takeLog();
    UIApplication::resetForTesting();
    // The fixture still holds the window at this point, so the calls come from the reset and not
    // from the window being destroyed. A, covered in the stack, and C, in the hidden window, log
    // nothing.
    EXPECT_EQ(takeLog(), (Log{"B.willDisappear", "B.didDisappear"}));
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), nullptr);
}

TEST_F(UIKitControllerTest, PushAndPopCallAppearanceInThePlatformsOrder) {
    auto a = std::make_shared<Screen>("A");
    auto nav = UINavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(), (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(a->navigationController(), nav);

    auto b = std::make_shared<Screen>("B");
    nav->pushViewController(b, false);
    // A is told first, then B's view loads, and both did-calls wait until both will-calls are out.
    // Without animation all five happen inside the push.
    EXPECT_EQ(takeLog(),
              (Log{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->view()->superview(), nav->view());
    // The top edge and the height add up to the window: 64 + 416 = 480.
    EXPECT_EQ(b->view()->frame(), Rect(0, 64, 320, 416));  // below the bar, under the status bar
    EXPECT_EQ(a->view()->superview(), nullptr);

    // Animated: the did-calls wait for the transition on the run loop.
    auto popped = nav->popViewControllerAnimated(true);
    // The popped screen is returned at once, while its view is still on its way out.
    EXPECT_EQ(popped, b);
    EXPECT_EQ(takeLog(), (Log{"B.willDisappear", "A.willAppear"}));
    // Stops 0.01 short of the end to show that nothing is reported early; the next advance covers
    // the remainder and releases both did-calls together.
    RunLoop::main().advance(UIViewController::kTransitionDuration - 0.01);
    EXPECT_TRUE(takeLog().empty());
    RunLoop::main().advance(0.01);
    EXPECT_EQ(takeLog(), (Log{"B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    // With A alone on the stack there is nothing to pop, so the result is null.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
}

// A popped screen's input stops editing as the pop begins: the keyboard slides out while the
// screen does, for a native field and for a page's field alike.
TEST_F(UIKitControllerTest, APoppedScreensKeyboardLeavesAsThePopBegins) {
    auto a = std::make_shared<Screen>("A");
    auto nav = UINavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    auto b = std::make_shared<Screen>("B");
    nav->pushViewController(b, false);
    auto field = UITextField::create(Rect(10, 100, 300, 30));
    b->view()->addSubview(field);
    // Editing has to be really under way here, or the checks after the pop would pass without
    // proving anything. The same holds for the page's assertions further down.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(UIKeyboard::isVisible());
    nav->popViewControllerAnimated(true);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::isVisible());
    // The view is still in its window, so the keyboard left because the pop began and not because
    // the view was removed.
    EXPECT_TRUE(b->view()->window()) << "the screen is still sliding out";
    // Completes the first pop, so the second half starts from A alone.
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_FALSE(b->view()->window());

    auto c = std::make_shared<Screen>("C");
    nav->pushViewController(c, false);
    auto page = UIWebView::create(Rect(0, 0, 320, 400));
    c->view()->addSubview(page);
    // Stands for the page reporting that one of its fields took the focus. This alone makes the
    // web view first responder and brings up the keyboard.
    page->pageEditingBegan();
    ASSERT_TRUE(page->isFirstResponder());
    ASSERT_TRUE(UIKeyboard::isVisible());
    nav->popViewControllerAnimated(true);
    EXPECT_FALSE(page->isFirstResponder());
    // The page's editing state is checked apart from first responder status, because both have to
    // end with the pop.
    EXPECT_FALSE(page->isEditingPage());
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_TRUE(c->view()->window()) << "the page is still sliding out";
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_FALSE(c->view()->window());
}

// The keyboard's return key is that of the input that has it: a page's field says its own,
// not the one of the native field edited before it.
TEST_F(UIKitControllerTest, TheReturnKeyFollowsThePagesFieldThatHasTheKeyboard) {
    auto a = std::make_shared<Screen>("A");
    window->setRootViewController(a);
    window->makeKeyAndVisible();
    auto field = UITextField::create(Rect(10, 20, 300, 30));
    field->setReturnKeyType(UIReturnKeyType::Send);
    auto page = UIWebView::create(Rect(0, 60, 320, 300));
    a->view()->addSubview(field);
    a->view()->addSubview(page);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(UIKeyboard::returnKeyType(), UIReturnKeyType::Send);
    // The page takes over from the native field with no explicit resign in between, and the key
    // changes from Send to Go.
    page->pageEditingBegan(UIReturnKeyType::Go);
    ASSERT_TRUE(page->isFirstResponder());
    EXPECT_EQ(UIKeyboard::returnKeyType(), UIReturnKeyType::Go);
    // The focus moves to another of the page's fields, a search field.
    page->pageEditingBegan(UIReturnKeyType::Search);
    EXPECT_EQ(UIKeyboard::returnKeyType(), UIReturnKeyType::Search);
    // Asking for the default key must replace Search, not leave the previous value in place.
    page->pageEditingBegan(UIReturnKeyType::Default);
    EXPECT_EQ(UIKeyboard::returnKeyType(), UIReturnKeyType::Default);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field's type was set once at the start and has outlasted the three values the page
    // supplied.
    EXPECT_EQ(UIKeyboard::returnKeyType(), UIReturnKeyType::Send);
}

TEST_F(UIKitControllerTest, PopToRootSkipsTheScreensBetweenAndPushFinishesAPendingTransition) {
    auto a = std::make_shared<Screen>("A");
    auto nav = UINavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto b = std::make_shared<Screen>("B"), c = std::make_shared<Screen>("C");
    nav->pushViewController(b, true);
    // The run loop has not moved since B's push, so that transition is still pending when this one
    // starts.
    nav->pushViewController(c, true);  // finishes B's push first
    // Gives C's transition time to end, so that after takeLog the log holds nothing but the calls
    // of the pop.
    RunLoop::main().advance(1);
    takeLog();
    auto popped = nav->popToRootViewControllerAnimated(false);
    // The removed screens come back in stack order, lowest first, and without the root that stays.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{b, c}));
    // B lies between the two and is not on show at either end, so it gets no appearance calls.
    EXPECT_EQ(takeLog(), (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(UIKitControllerTest, PushingOffScreenChangesTheStackWithoutAppearanceCalls) {
    auto nav = UINavigationController::create(std::make_shared<Screen>("A"));
    nav->pushViewController(std::make_shared<Screen>("B"), true);
    // Not even a load is logged: with no window, the push asks neither screen for its view, and
    // the animation flag makes no difference.
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // The top screen alone is loaded and shown. A, covered before it was ever seen, stays
    // unloaded.
    EXPECT_EQ(takeLog(), (Log{"B.load", "B.willAppear", "B.didAppear"}));
}

TEST_F(UIKitControllerTest, ModalPresentationAndDismissalFromAScreenInANavigationController) {
    auto a = std::make_shared<Screen>("A");
    auto nav = UINavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    takeLog();
    auto m = std::make_shared<Screen>("M");
    bool presented = false;
    // The completion block writes to a local variable by reference, so the transition has to end
    // before this test returns.
    a->presentViewController(m, true, [&] { presented = true; });
    // Here the incoming screen loads before the outgoing one is told anything, whereas a push
    // tells the old screen first.
    EXPECT_EQ(takeLog(), (Log{"M.load", "A.willDisappear", "M.willAppear"}));
    // The relation is not symmetric: A made the request and reports M, while M names the
    // navigation controller around A as its presenter.
    EXPECT_EQ(a->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), nav);  // the outermost screen presents
    EXPECT_FALSE(presented);
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(takeLog(), (Log{"A.didDisappear", "M.didAppear"}));
    // M's view goes straight into the window and takes the place of the navigation controller's
    // whole view, not just A's.
    EXPECT_EQ(m->view()->superview(), window);
    EXPECT_EQ(nav->view()->superview(), nullptr);  // covered views leave the window
    // The presented screen dismisses itself.
    m->dismissModalViewControllerAnimated(false);
    // Without animation all four calls are made before the dismissal returns, so the run loop need
    // not advance.
    EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->view()->superview(), window);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    // A second presentation from the same screen while one is up is refused.
    a->presentViewController(m, false);
    a->presentViewController(std::make_shared<Screen>("N"), false);
    // M can be presented again after its dismissal, and the refused call leaves it in place.
    EXPECT_EQ(a->presentedViewController(), m);
}

TEST_F(UIKitControllerTest, NavigationBarFollowsTheStackAndItsBackButtonPopsThroughTheOverride) {
    auto nav = std::make_shared<CountingNavigation>();
    auto a = std::make_shared<Screen>("A");
    a->setTitle("首页");
    // The stack starts empty, so this first push supplies the root.
    nav->pushViewController(a, false);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto bar = nav->navigationBar();
    auto title = std::dynamic_pointer_cast<UILabel>(bar->titleViewShown());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "首页");
    EXPECT_EQ(bar->backButton(), nullptr);

    auto b = std::make_shared<Screen>("B");
    b->setTitle("详情");
    int rightTaps = 0;
    // The item holds its target weakly and runs the action while that target is alive. The counter
    // is captured by reference and shared with the second item made at the end.
    b->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::withTitle("保存", UIBarButtonItemStyle::Bordered, b->weakAs<const void>(),
                                   [&](UIBarButtonItem&) { ++rightTaps; }));
    nav->pushViewController(b, false);
    ASSERT_TRUE(bar->backButton());
    // The back button carries the title of the screen it leads to, not that of the screen on show.
    EXPECT_EQ(bar->backButton()->currentTitle(), "首页");
    ASSERT_EQ(bar->rightViews().size(), 1u);
    auto right = std::dynamic_pointer_cast<UIControl>(bar->rightViews().front());
    // Sends the event a finished tap would send, so the check covers the path from the bar's
    // control to the item's action.
    right->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(rightTaps, 1);
    // Title changes reach the bar.
    b->navigationItem()->setTitle("编辑");
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(bar->titleViewShown())->text(), "编辑");

    bar->backButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The count proves that the button goes through the virtual method. If the bar changed the
    // stack directly, extra work in a subclass's pop would be skipped.
    EXPECT_EQ(nav->pops, 1);
    // Lets any transition started by the button end, so the navigation controller lets go of B
    // before the target check below.
    RunLoop::main().advance(1);
    EXPECT_EQ(nav->topViewController(), a);
    // A target that is gone no longer receives the action.
    auto item =
        UIBarButtonItem::withTitle("x", UIBarButtonItemStyle::Plain, b->weakAs<const void>(),
                                   [&](UIBarButtonItem&) { ++rightTaps; });
    // Drops the last strong reference to B. If something else still held the screen, the target
    // would be alive and the tap count would reach 2.
    b.reset();
    item->performAction();
    EXPECT_EQ(rightTaps, 1);
}

TEST_F(UIKitControllerTest, AppWideTitleAttributesApplyToEveryBar) {
    UITextAttributes attrs;
    attrs.font = UIFont("MicrosoftYaHei", 18);
    attrs.textColor = UIColor::fromRGB8(254, 254, 254);
    // Applies to the whole class and is set before the navigation controller exists, so its bar
    // picks the attributes up without being told.
    UINavigationBar::setAppearanceTitleTextAttributes(attrs);
    auto a = std::make_shared<Screen>("A");
    a->setTitle("T");
    auto nav = UINavigationController::create(a);
    // The title label is there although the controller was never put in a window.
    auto label = std::dynamic_pointer_cast<UILabel>(nav->navigationBar()->titleViewShown());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->font(), UIFont("MicrosoftYaHei", 18));
    EXPECT_EQ(label->textColor(), UIColor::fromRGB8(254, 254, 254));
}

TEST_F(UIKitControllerTest, TabSwitchMovesAppearanceAndAsksTheDelegateOnlyForTaps) {
    // Records both questions and notices by the screen's title, so the order of "should" and "did"
    // can be checked. The allow flag is the answer given to the next tap.
    struct Delegate : UITabBarControllerDelegate {
        bool allow = true;
        std::vector<std::string> calls;
        bool tabBarControllerShouldSelectViewController(UITabBarController&,
                                                        UIViewController& vc) override {
            calls.push_back("should:" + vc.title());
            return allow;
        }
        void tabBarControllerDidSelectViewController(UITabBarController&,
                                                     UIViewController& vc) override {
            calls.push_back("did:" + vc.title());
        }
    };
    auto tabs = UITabBarController::create();
    auto delegate = std::make_shared<Delegate>();
    tabs->setDelegate(delegate);
    auto a = std::make_shared<Screen>("A"), b = std::make_shared<Screen>("B");
    a->setTitle("A");
    b->setTitle("B");
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(), (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(a->tabBarController(), tabs);
    // Selecting from code switches at once, in the same call order as a push without animation,
    // and leaves the delegate out of it.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(takeLog(),
              (Log{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_TRUE(delegate->calls.empty());
    auto buttonA = tabs->tabBar()->buttonForItem(a->tabBarItem().get());
    delegate->allow = false;
    buttonA->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    delegate->allow = true;
    // Looked up again after the refused tap, so the test does not depend on the bar keeping the
    // same button object.
    buttonA = tabs->tabBar()->buttonForItem(a->tabBarItem().get());
    buttonA->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // The refused tap leaves a lone "should"; the "did" follows just the tap that was allowed.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should:A", "should:A", "did:A"}));
    a->tabBarItem()->setBadgeValue("3");
    // The badge was set on the screen's own item after the bar was built, and the bar's first item
    // shows it without the tabs being set again.
    EXPECT_EQ(tabs->tabBar()->items().front()->badgeValue(), "3");
}

TEST_F(UIKitControllerTest, AScreenPushedWithHidesBottomBarHidesTheTabBarUntilPopped) {
    auto tabs = UITabBarController::create();
    auto nav = UINavigationController::create(std::make_shared<Screen>("A"));
    tabs->setViewControllers({nav, std::make_shared<Screen>("B")});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    // From 7 on the tab bar controller fills the window (480), status bar or not.
    EXPECT_EQ(nav->view()->frame().size.height, 480 - UITabBar::kHeight);
    auto detail = std::make_shared<Screen>("D");
    // Has to be set before the push, since the push is what hides the bar.
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // The navigation controller grows into the strip the tab bar gave up, from 480 -
    // UITabBar::kHeight to the full 480.
    EXPECT_EQ(nav->view()->frame().size.height, 480);
    nav->popViewControllerAnimated(false);
    // The screen now on top did not ask for the bar to be hidden, so the pop brings it back.
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

}  // namespace
