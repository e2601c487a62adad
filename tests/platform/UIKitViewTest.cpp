#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

using namespace platform;
using namespace platform::ui;

namespace {

class UIKitViewTest : public UIKitTest {
  protected:
    UIKitViewTest() : UIKitTest(false) {}
};

TEST_F(UIKitViewTest, FrameBoundsAndCentreStayConsistentUnderTransforms) {
    auto v = UIView::create(Rect(10, 20, 100, 50));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    EXPECT_EQ(v->center(), (Point{60, 45}));
    v->setCenter(Point{100, 100});
    EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));
    v->setTransform(AffineTransform::scale(0.5, 2));
    EXPECT_EQ(v->frame(), Rect(75, 50, 50, 100));  // scaled about the centre
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));  // the bounds do not move
    v->setTransform(AffineTransform::identity());
    v->setBounds(Rect(0, 0, 20, 10));  // size change keeps the centre
    EXPECT_EQ(v->frame(), Rect(90, 95, 20, 10));
}

TEST_F(UIKitViewTest, SubviewOrderOperationsAndTags) {
    auto root = UIView::create(Rect(0, 0, 100, 100));
    auto a = UIView::create(), b = UIView::create(), c = UIView::create();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);  // c a b
    auto order = [&] {
        std::string s;
        for (auto& v : root->subviews()) s += std::to_string(v->tag());
        return s;
    };
    EXPECT_EQ(order(), "312");
    root->bringSubviewToFront(c);
    EXPECT_EQ(order(), "123");
    root->sendSubviewToBack(b);
    EXPECT_EQ(order(), "213");
    root->insertSubviewAbove(b, a);
    EXPECT_EQ(order(), "123");
    root->insertSubviewBelow(c, a);
    EXPECT_EQ(order(), "312");
    root->exchangeSubviews(0, 2);
    EXPECT_EQ(order(), "213");
    auto deep = UIView::create();
    deep->setTag(42);
    b->addSubview(deep);
    EXPECT_EQ(root->viewWithTag(42), deep);
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    EXPECT_TRUE(deep->isDescendantOfView(root.get()));
    // Moving a view to another parent takes it out of the old one.
    a->addSubview(deep);
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(deep->superview(), a);
    deep->removeFromSuperview();
    EXPECT_EQ(deep->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
    // A view cannot become its own ancestor's parent.
    a->addSubview(deep);
    deep->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
}

// A view that adds subviews in its constructor is not owned yet: they are left out, and the log
// says which, so that a view drawn empty can be traced to it.
TEST_F(UIKitViewTest, AViewStillInItsConstructorTakesNoSubviewAndTheLogSaysSo) {
    class SelfFilling : public UIView {
      public:
        SelfFilling() { addSubview(UILabel::create()); }
        std::string className() const override { return "SelfFilling"; }
    };
    std::vector<std::string> lines;
    LogSink before = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    auto early = std::make_shared<SelfFilling>();
    setLogSink(std::move(before));
    EXPECT_TRUE(early->subviews().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("SelfFilling"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("UILabel"), std::string::npos) << lines[0];
    // Once owned, the same view takes them.
    early->addSubview(UILabel::create());
    EXPECT_EQ(early->subviews().size(), 1u);
}

TEST_F(UIKitViewTest, AutoresizingFollowsTheMaskWhenTheParentGrows) {
    auto parent = UIView::create(Rect(0, 0, 320, 460));
    auto fill = UIView::create(Rect(0, 0, 320, 460));
    fill->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto bottomBar = UIView::create(Rect(0, 420, 320, 40));
    bottomBar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin |
                                   UIViewAutoresizingFlexibleWidth);
    auto fixed = UIView::create(Rect(10, 10, 50, 50));
    parent->addSubview(fill);
    parent->addSubview(bottomBar);
    parent->addSubview(fixed);
    parent->setFrame(Rect(0, 0, 320, 548));
    EXPECT_EQ(fill->frame(), Rect(0, 0, 320, 548));
    EXPECT_EQ(bottomBar->frame(), Rect(0, 508, 320, 40));
    EXPECT_EQ(fixed->frame(), Rect(10, 10, 50, 50));
    parent->setAutoresizesSubviews(false);
    parent->setFrame(Rect(0, 0, 320, 460));
    EXPECT_EQ(fill->frame(), Rect(0, 0, 320, 548));
}

TEST_F(UIKitViewTest, ConvertsPointsThroughOffsetsAndBoundsOrigins) {
    auto window = UIWindow::create(Rect(0, 0, 320, 480));
    auto outer = UIView::create(Rect(10, 20, 200, 200));
    auto scrolled = UIView::create(Rect(5, 5, 100, 100));
    scrolled->setBounds(Rect(0, 30, 100, 100));  // content moved up by 30
    auto inner = UIView::create(Rect(1, 40, 10, 10));
    window->addSubview(outer);
    outer->addSubview(scrolled);
    scrolled->addSubview(inner);
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, nullptr), (Point{16, 35}));
    EXPECT_EQ(inner->convertPointFromView(Point{16, 35}, nullptr), (Point{0, 0}));
    EXPECT_EQ(outer->convertPointToView(Point{0, 0}, inner.get()), (Point{-6, -15}));
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), outer.get()), Rect(6, 15, 10, 10));
}

TEST_F(UIKitViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    auto window = UIWindow::create(Rect(0, 0, 320, 480));
    EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), nullptr);  // hidden until shown
    window->setHidden(false);
    auto back = UIView::create(Rect(0, 0, 320, 480));
    auto front = UIView::create(Rect(0, 0, 100, 100));
    auto label = UILabel::create(Rect(0, 0, 50, 50));  // labels take no touches
    window->addSubview(back);
    window->addSubview(front);
    front->addSubview(label);
    EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), front);
    EXPECT_EQ(window->hitTest(Point{200, 200}, nullptr), back);
    front->setHidden(true);
    EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), back);
    front->setHidden(false);
    front->setAlpha(0.005);
    EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), back);
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), back);
    // A subview outside its parent's bounds is not reachable there.
    front->setUserInteractionEnabled(true);
    auto outside = UIView::create(Rect(150, 150, 20, 20));
    front->addSubview(outside);
    EXPECT_EQ(window->hitTest(Point{155, 155}, nullptr), back);
    // A disabled control lets the touch through to what lies beneath.
    auto button = std::make_shared<UIButton>(Rect(0, 0, 40, 40));
    front->addSubview(button);
    EXPECT_EQ(window->hitTest(Point{5, 5}, nullptr), button);
    button->setEnabled(false);
    EXPECT_EQ(window->hitTest(Point{5, 5}, nullptr), front);
}

class CountingView : public UIView {
  public:
    using UIView::UIView;
    int layouts = 0;
    int windowMoves = 0;
    void layoutSubviews() override { ++layouts; }
    void didMoveToWindow() override { ++windowMoves; }
};

TEST_F(UIKitViewTest, LayoutRunsOncePerPassForViewsInVisibleWindows) {
    auto window = UIWindow::create(Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto v = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    EXPECT_EQ(v->windowMoves, 1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 1);
    v->setNeedsLayout();
    v->setFrame(Rect(0, 0, 20, 20));
    v->setNeedsLayout();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);  // three requests, one pass
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);  // nothing pending
    v->removeFromSuperview();
    EXPECT_EQ(v->windowMoves, 2);
    v->setNeedsLayout();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);  // off screen: only on demand
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 3);
}

TEST_F(UIKitViewTest, LayerPropertiesAndGeometryShareTheView) {
    auto v = UIView::create(Rect(0, 0, 100, 40));
    v->layer().setCornerRadius(6);
    v->layer().setBorderWidth(1);
    v->layer().setBorderColor(UIColor::black());
    v->layer().setShadowOpacity(0.9f);
    v->layer().setShadowOffset(Size{0, 2});
    v->layer().setMasksToBounds(true);
    EXPECT_TRUE(v->clipsToBounds());
    v->layer().setOpacity(0.5);
    EXPECT_DOUBLE_EQ(v->alpha(), 0.5);
    v->layer().setPosition(Point{60, 60});
    EXPECT_EQ(v->frame(), Rect(10, 40, 100, 40));
    EXPECT_EQ(v->layer().cornerRadius(), 6);
    EXPECT_EQ(v->layer().shadowOffset(), (Size{0, 2}));
}

TEST_F(UIKitViewTest, WindowsOrderByLevelAndHandBackKeyStatus) {
    auto& app = UIApplication::sharedApplication();
    auto main = UIWindow::create(UIScreen::mainScreen().bounds());
    EXPECT_TRUE(main->isHidden());  // windows start hidden
    EXPECT_TRUE(app.windows().empty());
    main->makeKeyAndVisible();
    auto popup = UIWindow::create(UIScreen::mainScreen().bounds());
    popup->setWindowLevel(UIWindowLevelAlert);
    auto other = UIWindow::create(UIScreen::mainScreen().bounds());
    other->setHidden(false);
    popup->makeKeyAndVisible();
    ASSERT_EQ(app.windows().size(), 3u);
    EXPECT_EQ(app.windows().front(), main);
    EXPECT_EQ(app.windows().back(), popup);
    EXPECT_EQ(app.visibleWindowsFrontToBack().front(), popup);
    EXPECT_EQ(app.keyWindow(), popup);
    EXPECT_TRUE(popup->isKeyWindow());
    popup->resignKeyWindow();
    EXPECT_EQ(app.keyWindow(), main);
    popup->makeKeyAndVisible();
    popup.reset();  // a window that goes away leaves the list and the key status
    EXPECT_EQ(app.keyWindow(), main);
    EXPECT_EQ(app.windows().size(), 2u);
}

TEST_F(UIKitViewTest, StatusBarAndScreenSettings) {
    auto& app = UIApplication::sharedApplication();
    EXPECT_EQ(app.statusBarFrame(), Rect(0, 0, 320, 20));
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), Rect(0, 20, 320, 460));
    Device::setProfile(Value::dictionary({{"screenHeight", 568}}));
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), Rect(0, 20, 320, 548));
    app.setStatusBarHidden(true, UIStatusBarAnimation::Fade);
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), Rect(0, 0, 320, 568));
    app.setStatusBarStyle(UIStatusBarStyle::LightContent);
    EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::LightContent);
}

class RecordingAppDelegate : public UIApplicationDelegate {
  public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value& options) override {
        calls.push_back("launch:" + options["k"].stringValue());
        return true;
    }
    void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
    void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
    void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
    void applicationWillTerminate(UIApplication&) override { calls.push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(UIApplication&) override { calls.push_back("memory"); }
    bool applicationHandleOpenURL(UIApplication&, const std::string& url) override {
        calls.push_back("open:" + url);
        return url.rfind("wx", 0) == 0;
    }
};

TEST_F(UIKitViewTest, ApplicationLifecycleCallsTheDelegateThenPostsNotifications) {
    auto& app = UIApplication::sharedApplication();
    auto delegate = std::make_shared<RecordingAppDelegate>();
    app.setDelegate(delegate);
    std::vector<std::string> posted;
    int token;
    NotificationCenter::defaultCenter().addObserver(&token, "", &app, [&](const Notification& n) {
        posted.push_back(n.name);
        delegate->calls.push_back("note");
    });
    app.launch(Value::dictionary({{"k", "v"}}));
    app.enterBackground();
    app.enterForeground();
    app.receiveMemoryWarning();
    app.terminate();
    NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"launch:v", "note", "active", "note", "resign", "note",
                                        "background", "note", "foreground", "note", "active",
                                        "note", "memory", "note", "terminate", "note"}));
    EXPECT_EQ(posted.front(), UIApplicationDidFinishLaunchingNotification);
    EXPECT_EQ(posted.back(), UIApplicationWillTerminateNotification);
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
    EXPECT_TRUE(app.deliverOpenURL("wx123://pay"));
    EXPECT_FALSE(app.deliverOpenURL("other://x"));
}

TEST_F(UIKitViewTest, OpenURLIsRecordedAndBackgroundTasksExpireOnTheClock) {
    auto& app = UIApplication::sharedApplication();
    EXPECT_TRUE(app.openURL("http://example.com/update"));
    EXPECT_FALSE(app.openURL("weixin://dl"));
    EXPECT_EQ(app.openedURLs(),
              (std::vector<std::string>{"http://example.com/update", "weixin://dl"}));
    app.setApplicationIconBadgeNumber(5);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 5);

    app.becomeActive();
    int expired = 0;
    UIBackgroundTaskIdentifier task = UIBackgroundTaskInvalid;
    task = app.beginBackgroundTaskWithExpirationHandler([&] {
        ++expired;
        app.endBackgroundTask(task);
    });
    auto ended = app.beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
    app.endBackgroundTask(ended);
    app.setBackgroundTimeLimit(600);
    app.enterBackground();
    RunLoop::main().advance(599);
    EXPECT_EQ(expired, 0);
    EXPECT_NEAR(app.backgroundTimeRemaining(), 1, 1e-6);
    RunLoop::main().advance(1);
    EXPECT_EQ(expired, 1);  // only the task still running
    EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

}  // namespace
