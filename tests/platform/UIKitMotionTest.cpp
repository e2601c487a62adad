// What the screen shows while things move: every animation is drawn over its duration on the
// run loop's clock (view animations, layer animations, transitions, screen pushes and modal
// screens, alerts), spinners turn, and the status bar shows the network activity indicator.
// Each case reads the drawn pixels at two moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ViewPixels.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIKit.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/ScrollIndicators.h"
#include "testing/PureColors.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;
using graphics::ImagePtr;
using graphics::Rgba8;

namespace {

using platform_test::at;
using platform_test::box;
using ::testing::kBlue;
using ::testing::kRed;
using ::testing::kWhite;

bool nearColour(Rgba8 a, Rgba8 b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string str(Rgba8 p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Pixels that differ between two pictures of the same size.
int differing(const ImagePtr& a, const ImagePtr& b) {
    int n = 0;
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x)
            if (a->pixel(x, y) != b->pixel(x, y)) ++n;
    return n;
}

// The span of red pixels along a row (in points), or -1 when none.
double redWidthOnRow(const ImagePtr& image, double y) {
    int first = -1, last = -1;
    int row = static_cast<int>(y * image->scale());
    for (int x = 0; x < image->pixelWidth(); ++x) {
        Rgba8 p = image->pixel(x, row);
        if (p.r > 200 && p.g < 80 && p.b < 80) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (last - first + 1) / image->scale();
}

class UIKitMotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::setManual(1'000'000.0);
        RunLoop::main().reset();
        UIApplication::resetForTesting();
        root = box(Rect(0, 0, 100, 100), UIColor(1, 1, 1));
        card = box(Rect(10, 10, 20, 20), UIColor(1, 0, 0));
        root->addSubview(card);
    }
    void TearDown() override {
        card.reset();
        root.reset();
        UIApplication::resetForTesting();
        RunLoop::main().reset();
        Clock::setReal();
    }
    ImagePtr draw() { return UIViewRenderer::renderToImage(*root, 1); }
    void advance(double seconds) { RunLoop::main().advance(seconds); }

    std::shared_ptr<UIView> root;
    std::shared_ptr<UIView> card;
};

// A 0.25-s frame animation drawn at 0.1 s stands between its start and its end; the model
// holds the end at once; once it has ended the screen shows the model.
TEST_F(UIKitMotionTest, AViewAnimationIsDrawnOverItsDuration) {
    UIView::animateWithDuration(0.25, [&] { card->setFrame(Rect(60, 10, 20, 20)); });
    EXPECT_EQ(card->frame(), Rect(60, 10, 20, 20));
    EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
    EXPECT_LE(UIViewRenderer::nextFrameTime(), Clock::now() + 0.02);
    advance(0.1);
    auto mid = draw();
    advance(0.15);
    auto end = draw();
    // Eased in and out, 0.4 of the time is about a third of the way: x from 10 to about 27.
    EXPECT_TRUE(nearColour(at(mid, 33, 20), kRed)) << str(at(mid, 33, 20));
    EXPECT_TRUE(nearColour(at(mid, 12, 20), kWhite)) << str(at(mid, 12, 20));
    EXPECT_TRUE(nearColour(at(mid, 65, 20), kWhite)) << str(at(mid, 65, 20));
    EXPECT_TRUE(nearColour(at(end, 65, 20), kRed));
    EXPECT_TRUE(nearColour(at(end, 33, 20), kWhite));
    EXPECT_GT(differing(mid, end), 100);
    EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
}

// The begin/commit form with its curve, a fade and a colour change, and a repeating one that
// comes back (autoreverse).
TEST_F(UIKitMotionTest, BeginCommitAnimationsFadeAndChangeColourByTheirCurve) {
    auto back = box(Rect(50, 50, 50, 50), UIColor(1, 1, 1));
    root->addSubview(back);
    UIView::beginAnimations("fade");
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationCurve(UIViewAnimationCurve::Linear);
    card->setAlpha(0);
    back->setBackgroundColor(UIColor(0, 0, 1));
    UIView::commitAnimations();
    advance(0.5);
    auto half = draw();
    // Half of red over white; half way from white to blue.
    EXPECT_TRUE(nearColour(at(half, 20, 20), Rgba8{255, 128, 128, 255}, 6))
        << str(at(half, 20, 20));
    EXPECT_TRUE(nearColour(at(half, 80, 80), Rgba8{128, 128, 255, 255}, 6))
        << str(at(half, 80, 80));
    advance(0.5);
    auto end = draw();
    EXPECT_TRUE(nearColour(at(end, 20, 20), kWhite));
    EXPECT_TRUE(nearColour(at(end, 80, 80), kBlue));

    // Repeating and coming back: the same on the way up and on the way down.
    UIView::animateWithDuration(0.4, 0,
                                UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse |
                                    UIViewAnimationOptionCurveLinear,
                                [&] { card->setAlpha(1); });
    advance(0.2);
    auto up = draw();
    advance(0.2);
    auto top = draw();
    advance(0.2);
    auto down = draw();
    advance(0.2);
    auto bottom = draw();
    EXPECT_TRUE(nearColour(at(bottom, 20, 20), kWhite, 6)) << str(at(bottom, 20, 20));
    EXPECT_TRUE(nearColour(at(up, 20, 20), Rgba8{255, 128, 128, 255}, 6)) << str(at(up, 20, 20));
    EXPECT_TRUE(nearColour(at(up, 20, 20), at(down, 20, 20), 6));
    EXPECT_TRUE(nearColour(at(top, 20, 20), kRed, 6)) << str(at(top, 20, 20));
}

// Layer animations: a basic opacity animation, a key-frame scale, a move along x kept at its
// end, and a group that tilts the layer back in depth (narrower at the top than at the foot).
TEST_F(UIKitMotionTest, LayerAnimationsAreDrawnWithTheirPresentationValues) {
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = Value(0.0);
    fade->toValue = Value(1.0);
    fade->setDuration(1.0);
    card->layer().addAnimation(fade, "fade");
    advance(0.25);
    EXPECT_TRUE(nearColour(at(draw(), 20, 20), Rgba8{255, 191, 191, 255}, 6))
        << str(at(draw(), 20, 20));
    advance(1.0);
    EXPECT_TRUE(nearColour(at(draw(), 20, 20), kRed));

    auto move = CABasicAnimation::animationWithKeyPath("transform.translation.x");
    move->toValue = Value(50.0);
    move->setDuration(1.0);
    move->setFillMode(kCAFillModeForwards);
    move->setRemovedOnCompletion(false);
    card->layer().addAnimation(move, "move");
    advance(0.5);
    auto moving = draw();
    EXPECT_TRUE(nearColour(at(moving, 45, 20), kRed)) << str(at(moving, 45, 20));
    EXPECT_TRUE(nearColour(at(moving, 12, 20), kWhite));
    advance(1.0);
    auto kept = draw();
    EXPECT_TRUE(nearColour(at(kept, 65, 20), kRed));
    EXPECT_TRUE(nearColour(at(kept, 45, 20), kWhite));
    EXPECT_EQ(card->frame(), Rect(10, 10, 20, 20));  // the model never moved
    card->layer().removeAnimationForKey("move");
    EXPECT_TRUE(nearColour(at(draw(), 20, 20), kRed));

    auto pop = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    pop->values = {Value(2.0), Value(1.0)};
    pop->setDuration(1.0);
    card->layer().addAnimation(pop, "pop");
    auto big = draw();
    EXPECT_TRUE(nearColour(at(big, 3, 20), kRed));  // twice the size about the centre (20, 20)
    advance(1.0);
    EXPECT_TRUE(nearColour(at(draw(), 3, 20), kWhite));

    // The tilt: 15 degrees about x with perspective, as a screen pushed back in depth.
    auto wide = box(Rect(0, 20, 100, 60), UIColor(1, 0, 0));
    root->addSubview(wide);
    auto tilt = CABasicAnimation::animationWithKeyPath("transform");
    tilt->toValue = Value::dictionary({{"scale", 0.95}, {"m34", -1.0 / 300}, {"rotateX", 0.5}});
    tilt->setDuration(0.5);
    tilt->setFillMode(kCAFillModeForwards);
    tilt->setRemovedOnCompletion(false);
    auto group = std::make_shared<CAAnimationGroup>();
    group->animations = {tilt};
    group->setDuration(0.5);
    group->setFillMode(kCAFillModeForwards);
    group->setRemovedOnCompletion(false);
    wide->layer().addAnimation(group, "pushedBack");
    advance(0.5);
    auto tilted = draw();
    double top = redWidthOnRow(tilted, 32), foot = redWidthOnRow(tilted, 68);
    EXPECT_GT(top, 0);
    EXPECT_LT(top + 4, foot) << top << " " << foot;
    EXPECT_LT(top, 95);
}

// A flip turns the view edge-on half way and back with its content; a fade transition brings
// the new content in over 0.5 s: at 0.1 s it hardly shows, at 0.6 s it is all there.
TEST_F(UIKitMotionTest, FlipsAndFadeTransitionsAreDrawnWhileTheyRun) {
    UIView::transitionWithView(card, 0.5, UIViewAnimationOptionTransitionFlipFromRight,
                               [&] { card->setBackgroundColor(UIColor(0, 0, 1)); });
    advance(0.2);
    auto turning = draw();
    advance(0.3);
    auto flipped = draw();
    EXPECT_TRUE(nearColour(at(flipped, 11, 20), kBlue));
    EXPECT_TRUE(nearColour(at(turning, 11, 20), kWhite)) << str(at(turning, 11, 20));
    EXPECT_TRUE(nearColour(at(turning, 20, 20), kBlue));

    UIView::beginAnimations("flip");
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationTransition(UIViewAnimationTransition::FlipFromLeft, card, true);
    UIView::commitAnimations();
    advance(0.45);
    double narrow = redWidthOnRow(draw(), 20);
    EXPECT_TRUE(nearColour(at(draw(), 11, 20), kWhite));
    advance(0.6);
    EXPECT_TRUE(nearColour(at(draw(), 11, 20), kBlue)) << narrow;

    auto fade = std::make_shared<CATransition>();
    fade->setDuration(0.5);
    fade->type = kCATransitionFade;
    card->setBackgroundColor(UIColor(1, 0, 0));
    card->layer().addAnimation(fade, "fade");
    advance(0.1);
    auto early = draw();
    advance(0.5);
    auto late = draw();
    EXPECT_GT(at(early, 20, 20).g, 150) << str(at(early, 20, 20));
    EXPECT_TRUE(nearColour(at(late, 20, 20), kRed));

    // A push transition brings the content in from the right.
    auto push = std::make_shared<CATransition>();
    push->setDuration(1.0);
    push->type = kCATransitionPush;
    push->subtype = kCATransitionFromRight;
    push->setTimingFunction("linear");
    card->layer().addAnimation(push, "push");
    advance(0.5);
    auto half = draw();
    EXPECT_TRUE(nearColour(at(half, 12, 20), kWhite));
    EXPECT_TRUE(nearColour(at(half, 35, 20), kRed));
}

// A turning spinner shows another step a moment later, asks for that moment, and a stopped one
// stands still.
TEST_F(UIKitMotionTest, ASpinnerTurnsWhileItAnimates) {
    for (auto style : {UIActivityIndicatorViewStyle::WhiteLarge,
                       UIActivityIndicatorViewStyle::White, UIActivityIndicatorViewStyle::Gray}) {
        SCOPED_TRACE(int(style));
        auto spinner = std::make_shared<UIActivityIndicatorView>(style);
        spinner->setBackgroundColor(UIColor(0, 0, 0));
        spinner->setHidesWhenStopped(false);
        spinner->sizeToFit();
        root->addSubview(spinner);
        spinner->startAnimating();
        auto first = draw();
        double next = UIViewRenderer::nextFrameTime();
        EXPECT_GT(next, Clock::now());
        EXPECT_LE(next, Clock::now() + 1.0 / 12 + 1e-9);
        advance(0.37);
        auto later = draw();
        EXPECT_GT(differing(first, later), 20);
        spinner->stopAnimating();
        auto still = draw();
        EXPECT_FALSE(std::isfinite(UIViewRenderer::nextFrameTime()));
        advance(0.37);
        EXPECT_EQ(differing(still, draw()), 0);
        spinner->removeFromSuperview();
    }
}

// The thin bar along the right edge shows while the content is dragged, stays a moment and
// fades; a flash shows it briefly; with the flag off it never shows.
TEST_F(UIKitMotionTest, ScrollIndicatorsShowWhileDraggedAndFadeAfter) {
    auto scroll = std::make_shared<UIScrollView>(Rect(0, 0, 100, 100));
    scroll->setBackgroundColor(UIColor(1, 1, 1));
    scroll->setContentSize(Size{100, 400});
    root->addSubview(scroll);
    auto bar = [&](const ImagePtr& shot) { return at(shot, 97, 25); };
    EXPECT_TRUE(nearColour(bar(draw()), kWhite));
    scroll->beginDragging();
    scroll->dragBy(Point{0, -50});
    auto dragged = draw();
    EXPECT_TRUE(nearColour(bar(dragged), Rgba8{128, 128, 128, 255}, 6)) << str(bar(dragged));
    EXPECT_TRUE(nearColour(at(dragged, 50, 25), kWhite));
    scroll->endDragging();
    EXPECT_FALSE(scroll->isDecelerating());
    auto released = draw();
    EXPECT_LT(bar(released).r, 140);
    advance(detail::kScrollIndicatorFade / 2);
    auto fading = draw();
    EXPECT_GT(bar(fading).r, 150);
    EXPECT_LT(bar(fading).r, 240);
    advance(detail::kScrollIndicatorFade);
    EXPECT_TRUE(nearColour(bar(draw()), kWhite));
    EXPECT_FALSE(std::isfinite(UIViewRenderer::nextFrameTime()));

    scroll->flashScrollIndicators();
    EXPECT_LT(bar(draw()).r, 140);
    advance(1.0);
    EXPECT_TRUE(nearColour(bar(draw()), kWhite));

    scroll->setShowsVerticalScrollIndicator(false);
    scroll->flashScrollIndicators();
    EXPECT_TRUE(nearColour(bar(draw()), kWhite));
}

class UIKitMotionScreenTest : public UIKitMotionTest {
  protected:
    void SetUp() override {
        UIKitMotionTest::SetUp();
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
        first = std::make_shared<UIViewController>();
        first->view()->setBackgroundColor(UIColor(1, 0, 0));
        nav = UINavigationController::create(first);
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.layout();
    }
    void TearDown() override {
        window.reset();
        nav.reset();
        first.reset();
        Device::setProfile(Value());
        UIKitMotionTest::TearDown();
    }
    ImagePtr screen() { return UIViewRenderer::renderScreen(1); }
    std::shared_ptr<UIViewController> first;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

// The status bar shows the network activity indicator beside the carrier's name while the app
// has it on, turning; off, the place shows what lies under the status bar.
TEST_F(UIKitMotionScreenTest, TheStatusBarShowsTheNetworkActivityIndicatorWhileItIsOn) {
    auto& app = UIApplication::sharedApplication();
    Rect place(50, 0, 40, 20);
    // The pixels of the place that differ from the picture without the indicator.
    auto lit = [&](const ImagePtr& shot, const ImagePtr& without) {
        int n = 0;
        for (double y = place.minY(); y < place.maxY(); y += 1)
            for (double x = place.minX(); x < place.maxX(); x += 1) {
                const Rgba8 a = at(shot, x, y), b = at(without, x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) ++n;
            }
        return n;
    };
    auto off = screen();
    // Nothing but the bar under the status bar there.
    const Rgba8 under = at(off, place.midX(), place.midY());
    for (double x = place.minX(); x < place.maxX(); x += 1)
        EXPECT_TRUE(nearColour(at(off, x, place.midY()), under)) << x;
    app.setNetworkActivityIndicatorVisible(true);
    auto on = screen();
    EXPECT_GT(lit(on, off), 10);
    advance(0.25);
    EXPECT_GT(differing(on, screen()), 5);
    app.setNetworkActivityIndicatorVisible(false);
    EXPECT_EQ(lit(screen(), off), 0);
}

// A push slides both screens: in its middle the old one shows on the left and the new one on
// the right; a pop slides them back; a modal screen rises from the bottom.
TEST_F(UIKitMotionScreenTest, PushesPopsAndModalScreensSlide) {
    auto second = std::make_shared<UIViewController>();
    second->view()->setBackgroundColor(UIColor(0, 0, 1));
    nav->pushViewController(second, true);
    advance(UIViewController::kTransitionDuration / 2);
    auto middle = screen();
    EXPECT_TRUE(nearColour(at(middle, 20, 300), kRed)) << str(at(middle, 20, 300));
    EXPECT_TRUE(nearColour(at(middle, 300, 300), kBlue)) << str(at(middle, 300, 300));
    advance(UIViewController::kTransitionDuration);
    auto pushed = screen();
    EXPECT_TRUE(nearColour(at(pushed, 20, 300), kBlue));
    EXPECT_FALSE(UIViewRenderer::isAnythingMoving());

    nav->popViewControllerAnimated(true);
    advance(UIViewController::kTransitionDuration / 2);
    auto popping = screen();
    EXPECT_TRUE(nearColour(at(popping, 20, 300), kRed)) << str(at(popping, 20, 300));
    EXPECT_TRUE(nearColour(at(popping, 300, 300), kBlue)) << str(at(popping, 300, 300));
    advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(nearColour(at(screen(), 300, 300), kRed));

    auto modal = std::make_shared<UIViewController>();
    modal->view()->setBackgroundColor(UIColor(0, 0, 1));
    nav->presentViewController(modal, true);
    advance(UIViewController::kTransitionDuration / 2);
    auto rising = screen();
    EXPECT_TRUE(nearColour(at(rising, 160, 200), kRed)) << str(at(rising, 160, 200));
    EXPECT_TRUE(nearColour(at(rising, 160, 460), kBlue)) << str(at(rising, 160, 460));
    advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(nearColour(at(screen(), 160, 200), kBlue));
}

// A picture fades in as it loads: the fade is added before the new picture is set, and the
// placeholder gives way to it over the half second (at 0.1 s mostly the old, at 0.6 s the new).
TEST_F(UIKitMotionScreenTest, ALoadedPictureFadesInOverThePlaceholder) {
    auto picture = std::make_shared<UIImageView>(Rect(100, 200, 60, 60));
    picture->setImage(graphics::Image::filled(graphics::Color(0, 1, 0, 1), 60, 60, 1));
    first->view()->addSubview(picture);
    auto fade = std::make_shared<CATransition>();
    fade->setDuration(0.5);
    fade->type = kCATransitionFade;
    picture->layer().addAnimation(fade, "fade");
    picture->setImage(graphics::Image::filled(graphics::Color(0, 0, 1, 1), 60, 60, 1));
    advance(0.1);
    auto early = screen();
    advance(0.5);
    auto late = screen();
    Point middle = picture->convertPointToView(Point{30, 30}, nullptr);
    Rgba8 then = at(early, middle.x, middle.y), now = at(late, middle.x, middle.y);
    EXPECT_GT(then.g, 150) << str(then);
    EXPECT_GT(then.b, 20) << str(then);
    EXPECT_TRUE(nearColour(now, kBlue)) << str(now);
}

namespace {
// A colour mixed of two: `share` of the second.
Rgba8 mixed(Rgba8 from, Rgba8 to, double share) {
    auto m = [share](int a, int b) { return std::uint8_t(std::lround(a + (b - a) * share)); };
    return Rgba8{m(from.r, to.r), m(from.g, to.g), m(from.b, to.b), 255};
}
}  // namespace

// A fade or a push starts from what the screen last showed of its layer, whether the screen's
// code changed the layer before adding the transition or after, in the same turn: drawn at 0.1 s
// of a 1-s transition the old picture still shows (nine tenths of it through a fade, all of
// it pushed a tenth of the way out), at 1.1 s only the new. A layer just added, which the screen
// never showed, fades in over what was behind it.
TEST_F(UIKitMotionScreenTest, ATransitionStartsFromWhatTheScreenLastShowedOfItsLayer) {
    using ::testing::kGreen;
    const Rect place(100, 200, 60, 60);
    auto greenPicture = graphics::Image::filled(graphics::Color(0, 1, 0, 1), 60, 60, 1);
    auto bluePicture = graphics::Image::filled(graphics::Color(0, 0, 1, 1), 60, 60, 1);
    auto greenBox = [&] { return box(place, UIColor(0, 1, 0)); };
    auto greenPictureView = [&] {
        auto v = std::make_shared<UIImageView>(place);
        v->setImage(greenPicture);
        return std::static_pointer_cast<UIView>(v);
    };
    auto toBlue = [](UIView& v) { v.setBackgroundColor(UIColor(0, 0, 1)); };
    auto toBluePicture = [&](UIView& v) { static_cast<UIImageView&>(v).setImage(bluePicture); };
    struct Case {
        const char* name;
        const char* type;
        bool transitionFirst;
        // The view the screen shows before (null: none, the change adds it).
        std::function<std::shared_ptr<UIView>()> shown;
        // Makes it blue, or adds a blue one; the view the transition goes on.
        std::function<std::shared_ptr<UIView>(std::shared_ptr<UIView>)> change;
        Rgba8 early;  // the middle of the place at 0.1 s
    };
    auto changing = [](std::function<void(UIView&)> f) {
        return [f](std::shared_ptr<UIView> v) {
            f(*v);
            return v;
        };
    };
    std::vector<Case> cases = {
        {"colour, then fade", kCATransitionFade, false, greenBox, changing(toBlue),
         mixed(kGreen, kBlue, 0.1)},
        {"fade, then colour", kCATransitionFade, true, greenBox, changing(toBlue),
         mixed(kGreen, kBlue, 0.1)},
        {"picture, then fade", kCATransitionFade, false, greenPictureView, changing(toBluePicture),
         mixed(kGreen, kBlue, 0.1)},
        {"colour, then push", kCATransitionPush, false, greenBox, changing(toBlue), kGreen},
        {"added, then fade", kCATransitionFade, false, [] { return std::shared_ptr<UIView>(); },
         [&](std::shared_ptr<UIView>) {
             auto v = box(place, UIColor(0, 0, 1));
             first->view()->addSubview(v);
             return v;
         },
         mixed(kRed, kBlue, 0.1)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = c.shown();
        if (view) first->view()->addSubview(view);
        driver.layout();
        const Point middle =
            first->view()->convertPointToView(Point{place.midX(), place.midY()}, nullptr);
        auto before = screen();
        auto transition = std::make_shared<CATransition>();
        transition->setDuration(1.0);
        transition->type = c.type;
        transition->subtype = kCATransitionFromRight;
        std::shared_ptr<UIView> target = view;
        if (c.transitionFirst) view->layer().addAnimation(transition, "transition");
        target = c.change(view);
        if (!c.transitionFirst) target->layer().addAnimation(transition, "transition");
        EXPECT_EQ(at(before, middle.x, middle.y), view ? kGreen : kRed);
        advance(0.1);
        auto early = screen();
        advance(1.0);
        auto late = screen();
        EXPECT_TRUE(nearColour(at(early, middle.x, middle.y), c.early, 3))
            << str(at(early, middle.x, middle.y)) << " for " << str(c.early);
        EXPECT_TRUE(nearColour(at(late, middle.x, middle.y), kBlue))
            << str(at(late, middle.x, middle.y));
        EXPECT_GT(differing(early, late), 2000);
        target->removeFromSuperview();
    }
}

// The picture a transition starts from is the app's windows' own: the dimming of an alert that
// stood over them when the screen was last drawn is not in it (it would be dimmed twice).
TEST_F(UIKitMotionScreenTest, ATransitionUnderAnAlertStartsFromTheWindowsOwnPicture) {
    auto card = box(Rect(100, 330, 60, 60), UIColor(0, 1, 0));
    first->view()->addSubview(card);
    driver.layout();
    const Point middle = card->convertPointToView(Point{30, 30}, nullptr);
    auto alert = UIAlertView::create("Wait", "", std::weak_ptr<UIAlertViewDelegate>(), "OK", {});
    alert->show();
    advance(1);
    auto before = screen();
    ASSERT_TRUE(nearColour(at(before, middle.x, middle.y), Rgba8{0, 153, 0, 255}))
        << str(at(before, middle.x, middle.y));
    card->setBackgroundColor(UIColor(0, 0, 1));
    auto fade = std::make_shared<CATransition>();
    fade->setDuration(1.0);
    card->layer().addAnimation(fade, "fade");
    advance(0.1);
    auto early = screen();
    // Nine tenths green and a tenth blue, under the dimming once.
    Rgba8 expected = mixed(Rgba8{0, 0, 0, 255}, mixed(::testing::kGreen, kBlue, 0.1), 0.6);
    EXPECT_TRUE(nearColour(at(early, middle.x, middle.y), expected, 3))
        << str(at(early, middle.x, middle.y)) << " for " << str(expected);
    ASSERT_TRUE(driver.pressAlertButton("OK"));
}

// An action sheet rises from the bottom edge; its dimming fades in with it.
TEST_F(UIKitMotionScreenTest, AnActionSheetRisesAndTheDimmingFadesIn) {
    auto sheet =
        std::make_shared<UIActionSheet>("Share", std::weak_ptr<UIActionSheetDelegate>(), "Cancel",
                                        std::nullopt, std::vector<std::string>{"Mail"});
    sheet->showInView(first->view());
    auto start = screen();
    advance(0.3);
    auto up = screen();
    EXPECT_TRUE(nearColour(at(start, 160, 200), kRed)) << str(at(start, 160, 200));
    EXPECT_LT(at(up, 160, 200).r, 200);
    EXPECT_GT(differing(start, up), 1000);
}

struct DismissalHeard : UIAlertViewDelegate, UIActionSheetDelegate {
    int alertDismissed = -1;
    int sheetDismissed = -1;
    void alertViewDidDismissWithButtonIndex(UIAlertView&, int index) override {
        alertDismissed = index;
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, int index) override {
        sheetDismissed = index;
    }
};

// A pressed alert fades out with its dimming and a pressed sheet slides down, over a quarter
// second; the delegate hears of the dismissal at once, as before.
TEST_F(UIKitMotionScreenTest, AlertsFadeOutAndSheetsSlideDownOnceDismissed) {
    auto heard = std::make_shared<DismissalHeard>();
    auto alert = UIAlertView::create("Sign out?", "You will need your password again.",
                                     std::weak_ptr<UIAlertViewDelegate>(heard), "Cancel", {"OK"});
    auto sheet = UIActionSheet::create("Share", std::weak_ptr<UIActionSheetDelegate>(heard),
                                       "Cancel", std::nullopt, {"Mail", "Message"});
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<bool()> press;
        std::function<int()> dismissed;
        int pressed;
    };
    std::vector<Case> cases = {
        {"alert", [&] { alert->show(); }, [&] { return driver.pressAlertButton("OK"); },
         [&] { return heard->alertDismissed; }, 1},
        {"sheet", [&] { sheet->showInView(first->view()); },
         [&] { return driver.pressSheetButton("Cancel"); }, [&] { return heard->sheetDismissed; }, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        advance(1);
        auto shown = screen();
        Rgba8 dimmed = at(shown, 5, 120);
        ASSERT_LT(dimmed.r, 200) << str(dimmed);
        ASSERT_TRUE(c.press());
        EXPECT_EQ(c.dismissed(), c.pressed);
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        EXPECT_TRUE(UIActionSheet::visibleSheets().empty());
        EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
        advance(0.1);
        auto going = screen();
        advance(0.3);
        auto gone = screen();
        EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
        // Midway the dimming is lighter than while shown, still darker than the screen itself.
        Rgba8 fading = at(going, 5, 120);
        EXPECT_GT(fading.r, dimmed.r + 10) << str(fading);
        EXPECT_LT(fading.r, 245) << str(fading);
        EXPECT_TRUE(nearColour(at(gone, 5, 120), kRed)) << str(at(gone, 5, 120));
        // The alert or sheet is still drawn midway, and gone at the end.
        EXPECT_GT(differing(going, gone), 1000);
        EXPECT_GT(differing(going, shown), 1000);
        EXPECT_TRUE(nearColour(at(gone, 160, 240), kRed)) << str(at(gone, 160, 240));
        EXPECT_TRUE(nearColour(at(gone, 160, 470), kRed)) << str(at(gone, 160, 470));
    }
}

// A layer animation of the background colour mixes the colours, one of the corner radius
// rounds the corners step by step, and one of the contents cross-fades the old picture into
// the new; at the end each shows the model value.
TEST_F(UIKitMotionScreenTest, LayerAnimationsOfColourCornersAndContentsAreDrawn) {
    auto view = box(Rect(40, 100, 100, 100), UIColor(1, 0, 0));
    first->view()->setBackgroundColor(UIColor(1, 1, 1));
    first->view()->addSubview(view);
    auto rounded = CALayer::create();
    rounded->setFrame(Rect(180, 100, 100, 100));
    rounded->setBackgroundColor(UIColor(0, 0, 1));
    first->view()->layer().addSublayer(rounded);
    auto picture = CALayer::create();
    picture->setFrame(Rect(40, 260, 100, 100));
    picture->setContents(graphics::Image::filled(graphics::Color(0, 1, 0, 1), 10, 10, 1));
    first->view()->layer().addSublayer(picture);
    driver.layout();

    auto colour = CABasicAnimation::animationWithKeyPath("backgroundColor");
    colour->setDuration(1);
    colour->fromValue = Value("#ff0000");
    colour->toValue = Value::array({0, 0, 1, 1});
    view->layer().addAnimation(colour, "colour");
    view->setBackgroundColor(UIColor(0, 0, 1));

    auto corners = CABasicAnimation::animationWithKeyPath("cornerRadius");
    corners->setDuration(1);
    corners->fromValue = Value(0);
    corners->toValue = Value(50);
    rounded->addAnimation(corners, "corners");
    rounded->setCornerRadius(50);

    auto contents = CABasicAnimation::animationWithKeyPath("contents");
    contents->setDuration(1);
    picture->addAnimation(contents, "contents");
    picture->setContents(graphics::Image::filled(graphics::Color(0, 0, 1, 1), 10, 10, 1));

    advance(0.5);
    auto middle = screen();
    advance(0.6);
    auto end = screen();
    // Where the screen's view begins, under the bars.
    const double top = first->view()->convertPointToView(Point{0, 0}, nullptr).y;

    Rgba8 mixed = at(middle, 90, top + 150);
    EXPECT_TRUE(mixed.r > 90 && mixed.r < 165 && mixed.b > 90 && mixed.b < 165) << str(mixed);
    EXPECT_TRUE(nearColour(at(end, 90, top + 150), kBlue)) << str(at(end, 90, top + 150));

    // Half way the radius is 25: a point 10 in from the corner is inside, later outside.
    EXPECT_TRUE(nearColour(at(middle, 190, top + 110), kBlue)) << str(at(middle, 190, top + 110));
    EXPECT_TRUE(nearColour(at(end, 190, top + 110), kWhite)) << str(at(end, 190, top + 110));
    EXPECT_TRUE(nearColour(at(middle, 183, top + 103), kWhite)) << str(at(middle, 183, top + 103));

    Rgba8 fading = at(middle, 90, top + 310);
    EXPECT_TRUE(fading.g > 90 && fading.g < 165 && fading.b > 90 && fading.b < 165)
        << str(fading);
    EXPECT_TRUE(nearColour(at(end, 90, top + 310), kBlue)) << str(at(end, 90, top + 310));
    EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
}

// The middle of the red span along a row (in points), or -1 when none.
double redMiddleOnRow(const ImagePtr& image, double y) {
    int first = -1, last = -1;
    int row = static_cast<int>(y * image->scale());
    for (int x = 0; x < image->pixelWidth(); ++x) {
        Rgba8 p = image->pixel(x, row);
        if (p.r > 200 && p.g < 80 && p.b < 80) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last + 1) / 2.0 / image->scale();
}

// A second animation started while a first one moves the view takes it from where it is shown
// to the new value over its own duration, and stays there: the first one no longer pulls it
// along. One that changes another property leaves the first one's motion as it is.
TEST_F(UIKitMotionScreenTest, ALaterAnimationGoesFromWhereTheViewIsToItsNewValue) {
    first->view()->setBackgroundColor(UIColor(1, 1, 1));
    auto card = box(Rect(50, 230, 20, 20), UIColor(1, 0, 0));
    first->view()->addSubview(card);
    driver.layout();
    const double row = first->view()->convertPointToView(Point{0, 240}, nullptr).y;
    const unsigned linear = UIViewAnimationOptionCurveLinear;
    auto move = [&](double duration, double x) {
        UIView::animateWithDuration(duration, 0, linear,
                                    [&] { card->setCenter(Point{x, card->center().y}); }, nullptr);
    };
    move(1, 260);
    advance(0.5);
    EXPECT_NEAR(redMiddleOnRow(screen(), row), 160, 2);
    move(0.4, 300);  // from 160 to 300 over 0.4 s
    advance(0.2);
    EXPECT_NEAR(redMiddleOnRow(screen(), row), 230, 2);
    advance(0.25);  // the second has ended, the first runs on
    EXPECT_NEAR(redMiddleOnRow(screen(), row), 300, 2);
    advance(0.1);

    // The first moves the card; the second fades it a little meanwhile.
    move(1, 60);
    advance(0.5);
    UIView::animateWithDuration(0.4, 0, linear, [&] { card->setAlpha(0.99); }, nullptr);
    advance(0.1);
    EXPECT_NEAR(redMiddleOnRow(screen(), row), 300 - 240 * 0.6, 2);
    advance(0.6);
    EXPECT_NEAR(redMiddleOnRow(screen(), row), 60, 2);
}

// A scroll view let go past its top edge glides back over the deceleration instead of jumping
// when it ends; its offset (what the code reads) takes the resting value at the end, as before.
TEST_F(UIKitMotionScreenTest, AScrollViewLetGoGlidesToItsRestingOffset) {
    first->view()->setBackgroundColor(UIColor(1, 1, 1));
    auto scroll = std::make_shared<UIScrollView>(Rect(0, 100, 320, 300));
    scroll->setContentSize(Size{320, 1000});
    scroll->addSubview(box(Rect(0, 0, 320, 20), UIColor(1, 0, 0)));
    first->view()->addSubview(scroll);
    driver.layout();
    auto redTop = [](const ImagePtr& image) {
        for (int y = 0; y < image->pixelHeight(); ++y) {
            Rgba8 p = image->pixel(static_cast<int>(160 * image->scale()), y);
            if (p.r > 200 && p.g < 80 && p.b < 80) return y / image->scale();
        }
        return -1.0;
    };
    const double top = scroll->convertPointToView(Point{0, 0}, nullptr).y;  // at rest
    driver.pullDown(scroll, 60);
    ASSERT_TRUE(scroll->isDecelerating());
    EXPECT_NEAR(redTop(screen()), top + 60, 1.5);
    advance(UIScrollView::kDecelerationDuration / 2);
    double midway = redTop(screen());
    EXPECT_NEAR(scroll->contentOffset().y, -60, 0.01);
    EXPECT_GT(midway, top + 3);
    EXPECT_LT(midway, top + 50);
    EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
    advance(UIScrollView::kDecelerationDuration);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_NEAR(scroll->contentOffset().y, 0, 0.01);
    EXPECT_NEAR(redTop(screen()), top, 1.5);
}

// One column of a screen picture read from the bottom edge up: how many rows of keyboard grey
// stand on the bottom edge, then how many rows of blue directly above them (a row of mixed
// colour between the two, where both edges fall inside one row, is allowed).
struct KeyboardColumn {
    double keyboardTop = 0;  // rows; the screen's height when no keyboard shows
    int blueRows = 0;
    int black = 0;  // rows of nothing drawn anywhere in the column
};

KeyboardColumn readKeyboardColumn(const ImagePtr& shot, int x) {
    // The keyboard's panel: light grey on 7, a slate darkening downwards below 7.
    auto grey = [](Rgba8 p) {
        const int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
        return hi - lo <= 16 && lo >= 70 && hi <= 235;
    };
    auto blue = [](Rgba8 p) { return p.b > 150 && p.r < 90 && p.g < 90; };
    KeyboardColumn c;
    const int h = shot->pixelHeight();
    for (int y = 64; y < h; ++y) {  // below the bars
        const Rgba8 p = shot->pixel(x, y);
        if (p.r + p.g + p.b < 30) ++c.black;
    }
    int y = h - 1;
    while (y >= 0 && grey(shot->pixel(x, y))) --y;
    c.keyboardTop = y + 1;
    if (y >= 0 && !blue(shot->pixel(x, y))) --y;  // the seam
    while (y >= 0 && blue(shot->pixel(x, y))) {
        ++c.blueRows;
        --y;
    }
    return c;
}

// The keyboard slides in when a text input takes the focus and out when it lets go, over the
// duration and curve its notifications announce (a quarter second; the system 7 keyboard's own
// curve from 7 on, ease-in-out before), drawn on the same clock as view animations: a bar that
// a will-show or will-hide handler animates over the announced duration and curve stands on the
// keyboard's top in every frame, whole, with nothing else between them and the bottom edge.
// Halfway through, the keyboard is half in. A move that starts while it slides goes on from
// where it is drawn; the focus passing from one input to another keeps it where it stands.
// Text fields and text views alike.
TEST_F(UIKitMotionScreenTest, TheKeyboardSlidesInAndOutWithTheBarThatRidesOnIt) {
    const double H = 480, K = 216, bar = 44;
    auto rider = box(Rect(0, H - bar, 320, bar), UIColor(0, 0, 1));
    window->addSubview(rider);
    int announcedCurve = -1;
    auto ride = [&](const Notification& n) {
        const Rect end = rectFromValue(n.userInfo[UIKeyboardFrameEndUserInfoKey]);
        announcedCurve = static_cast<int>(n.userInfo[UIKeyboardAnimationCurveUserInfoKey].intValue());
        UIView::animateWithDuration(
            n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0,
            static_cast<unsigned>(announcedCurve) << 16,
            [&, end] { rider->setFrame(Rect(0, std::min(end.minY(), H) - bar, 320, bar)); },
            nullptr);
    };
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, ride);
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr, ride);
    auto field = UITextField::create(Rect(10, 80, 300, 30));
    auto text = std::make_shared<UITextView>(Rect(10, 120, 300, 60));
    first->view()->addSubview(field);
    first->view()->addSubview(text);
    driver.layout();
    const double frame = 1.0 / 60;
    // Frames over the slide, each checked; the keyboard's tops, frame by frame.
    auto frames = [&](double seconds) {
        std::vector<double> tops;
        for (double t = 0; t <= seconds + 1e-9; t += frame) {
            SCOPED_TRACE("frame at " + std::to_string(t));
            const auto shot = screen();
            for (int x : {2, 318}) {
                const KeyboardColumn c = readKeyboardColumn(shot, x);
                EXPECT_EQ(c.black, 0);
                EXPECT_GE(c.blueRows, bar - 1) << "the bar whole above the keyboard, column " << x;
                EXPECT_LE(c.blueRows, bar + 1) << "column " << x;
                if (x == 2) tops.push_back(c.keyboardTop);
            }
            advance(frame);
        }
        return tops;
    };
    struct Input {
        const char* name;
        std::function<bool()> focus;
        std::function<bool()> blur;
    };
    const Input inputs[] = {
        {"text field", [&] { return field->becomeFirstResponder(); },
         [&] { return field->resignFirstResponder(); }},
        {"text view", [&] { return text->becomeFirstResponder(); },
         [&] { return text->resignFirstResponder(); }},
    };
    const std::pair<const char*, int> systems[] = {{"7.0", 7}, {"6.1", 0}};
    for (const auto& [version, curve] : systems) {
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(version) + " " + input.name);
            ASSERT_TRUE(input.focus());
            EXPECT_EQ(announcedCurve, curve);
            EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
            EXPECT_LE(UIViewRenderer::nextFrameTime(), Clock::now() + frame);
            auto up = frames(UIKeyboard::kAnimationDuration + frame);
            // Frame 7 is drawn at 7/60 s, just before half time, frame 8 just after.
            ASSERT_EQ(up.size(), 17u);
            EXPECT_EQ(up.front(), H);
            EXPECT_EQ(up.back(), H - K);
            EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
            for (std::size_t i = 1; i < up.size(); ++i) EXPECT_LE(up[i], up[i - 1]) << i;
            // It comes in by its curve: slowly at first (a fifth of the time, well under a fifth
            // of the way), half in at half time.
            EXPECT_GT(up[3], H - K / 5 + 8);
            EXPECT_GE(up[7], H - K / 2 - 1);
            EXPECT_LE(up[8], H - K / 2 + 1);
            EXPECT_LT(up[7], H - K / 2 + 20);

            ASSERT_TRUE(input.blur());
            auto down = frames(UIKeyboard::kAnimationDuration + frame);
            EXPECT_EQ(down.front(), H - K);
            EXPECT_EQ(down.back(), H);
            for (std::size_t i = 1; i < down.size(); ++i) EXPECT_GE(down[i], down[i - 1]) << i;
            ASSERT_EQ(down.size(), 17u);
            EXPECT_LE(down[7], H - K / 2 + 1);
            EXPECT_GE(down[8], H - K / 2 - 1);
        }
        // Taken back while it comes in, it goes down from where it stands, without a jump.
        ASSERT_TRUE(field->becomeFirstResponder());
        advance(0.1);
        const double before = readKeyboardColumn(screen(), 2).keyboardTop;
        ASSERT_LT(before, H - 10);
        ASSERT_GT(before, H - K + 10);
        ASSERT_TRUE(field->resignFirstResponder());
        advance(frame);
        EXPECT_NEAR(readKeyboardColumn(screen(), 2).keyboardTop, before, 4);
        frames(UIKeyboard::kAnimationDuration);
        EXPECT_EQ(readKeyboardColumn(screen(), 2).keyboardTop, H);
        // From the field to the text view, it stays up and still.
        ASSERT_TRUE(field->becomeFirstResponder());
        advance(1);
        ASSERT_TRUE(text->becomeFirstResponder());
        EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
        EXPECT_EQ(readKeyboardColumn(screen(), 2).keyboardTop, H - K);
        ASSERT_TRUE(text->resignFirstResponder());
        advance(1);
    }
    center.removeObserver(this);
}

// The first column (in points) on the row where the pixel passes the test, or -1.
template <class Test>
int firstColumn(const ImagePtr& shot, int y, Test test) {
    for (int x = 0; x < shot->pixelWidth(); ++x)
        if (test(shot->pixel(x, y))) return x;
    return -1;
}

bool isRed(Rgba8 p) { return p.r > 200 && p.g < 80 && p.b < 80; }
bool isBlue(Rgba8 p) { return p.b > 200 && p.r < 80 && p.g < 80; }

class KeyboardNotes {
  public:
    KeyboardNotes() {
        NotificationCenter::defaultCenter().addObserver(
            this, UIKeyboardDidShowNotification, nullptr, [this](const Notification&) { ++shown; });
    }
    ~KeyboardNotes() { NotificationCenter::defaultCenter().removeObserver(this); }
    int shown = 0;
};

// What a turn of the run loop asks for (a view animation, a layer animation, the keyboard's
// slide) begins when the turn ends, all of it together, however long the turn's own work
// took after each was asked for: drawn right after the turn each shows its start, halfway
// through its duration each stands halfway, and each reports its end a full duration after
// the turn's end, not after the moment it was asked for.
TEST_F(UIKitMotionScreenTest, WhatATurnAsksForBeginsTogetherWhenTheTurnEnds) {
    Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
    const double H = 480, K = UIKeyboard::kHeight, d = 0.25;
    first->view()->setBackgroundColor(UIColor(1, 1, 1));
    auto card = box(Rect(10, 100, 20, 20), UIColor(1, 0, 0));
    auto plate = box(Rect(10, 150, 20, 20), UIColor(0, 0, 1));
    auto field = UITextField::create(Rect(10, 200, 300, 30));
    for (auto& v : {card, plate, std::static_pointer_cast<UIView>(field)})
        first->view()->addSubview(v);
    driver.layout();
    class Stopped : public CAAnimationDelegate {
      public:
        void animationDidStop(CAAnimation&, bool finished) override { stopped = finished; }
        bool stopped = false;
    };
    auto plateStopped = std::make_shared<Stopped>();
    bool cardEnded = false;
    KeyboardNotes notes;
    const double asked = Clock::now();
    RunLoop::main().post([&] {
        ASSERT_TRUE(field->becomeFirstResponder());
        // The turn's own work takes its time between the asks and after them.
        Clock::advanceTo(Clock::now() + 0.1);
        UIView::animateWithDuration(
            d, 0, UIViewAnimationOptionCurveLinear,
            [&] { card->setFrame(Rect(210, 100, 20, 20)); }, [&](bool) { cardEnded = true; });
        Clock::advanceTo(Clock::now() + 0.1);
        auto slide = CABasicAnimation::animationWithKeyPath("position.x");
        slide->fromValue = Value(20.0);
        slide->toValue = Value(220.0);
        slide->setDuration(d);
        slide->setDelegate(plateStopped);
        plate->layer().addAnimation(slide, "slide");
        Clock::advanceTo(Clock::now() + 0.05);
    });
    RunLoop::main().runUntilIdle();
    const double ended = Clock::now();
    ASSERT_NEAR(ended - asked, 0.25, 1e-9);
    // Their rows on the screen (the screen's view starts under the navigation bar).
    const int cardRow = static_cast<int>(card->convertRectToView(card->bounds(), nullptr).midY());
    const int plateRow = static_cast<int>(plate->convertRectToView(plate->bounds(), nullptr).midY());
    auto cardAt = [&](const ImagePtr& shot) { return firstColumn(shot, cardRow, isRed); };
    auto plateAt = [&](const ImagePtr& shot) { return firstColumn(shot, plateRow, isBlue); };
    // Just after the turn: everything at its start.
    auto start = screen();
    EXPECT_EQ(cardAt(start), 10);
    EXPECT_EQ(plateAt(start), 10);
    EXPECT_EQ(readKeyboardColumn(start, 2).keyboardTop, H);
    EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
    // Halfway: everything halfway (the keyboard's curve, eased both ways, too).
    advance(d / 2);
    auto half = screen();
    EXPECT_NEAR(cardAt(half), 110, 1);
    EXPECT_NEAR(plateAt(half), 110, 1);
    EXPECT_NEAR(readKeyboardColumn(half, 2).keyboardTop, H - K / 2, 1);
    // No end reported before a whole duration from the turn's end; all of them by then.
    advance(d / 2 - 0.01);
    EXPECT_FALSE(cardEnded);
    EXPECT_FALSE(plateStopped->stopped);
    EXPECT_EQ(notes.shown, 0);
    advance(0.01);
    EXPECT_TRUE(cardEnded);
    EXPECT_TRUE(plateStopped->stopped);
    EXPECT_EQ(notes.shown, 1);
    auto end = screen();
    EXPECT_EQ(cardAt(end), 210);
    EXPECT_EQ(plateAt(end), 10);  // the layer animation changed only what was shown
    EXPECT_EQ(readKeyboardColumn(end, 2).keyboardTop, H - K);
    EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
}

// A frame shows one moment, however long drawing it takes: on a clock that moves on every
// read, as a busy machine's does, the pieces of each frame still agree. Two screens sliding
// across in a push meet edge to edge with nothing undrawn between them, and a bar that a
// keyboard handler animates stands on the keyboard's top in every frame of its slide in and
// out. (Read one by one, the pieces would stand at moments milliseconds apart.)
TEST_F(UIKitMotionScreenTest, EveryPieceOfAFrameIsDrawnAtTheFramesOneTime) {
    const double H = 480, bar = 44;
    const double frame = 1.0 / 60;
    // The screen's rows at y, read across: no black pixel (nothing drawn there).
    auto blackOnRow = [](const ImagePtr& shot, int y) {
        int n = 0;
        for (int x = 0; x < shot->pixelWidth(); ++x) {
            const Rgba8 p = shot->pixel(x, y);
            n += p.r + p.g + p.b < 30;
        }
        return n;
    };
    // Many views on both screens: drawing each takes reads of the clock.
    auto fill = [](UIView& view, const UIColor& colour) {
        for (int i = 0; i < 40; ++i)
            view.addSubview(box(Rect(10 + (i % 8) * 36, 80 + (i / 8) * 36, 30, 30), colour));
    };
    fill(*first->view(), UIColor(1, 1, 0));
    auto second = std::make_shared<UIViewController>();
    second->view()->setBackgroundColor(UIColor(0, 1, 0));
    fill(*second->view(), UIColor(0, 1, 1));
    auto rider = box(Rect(0, H - bar, 320, bar), UIColor(0, 0, 1));
    auto field = UITextField::create(Rect(10, 260, 300, 30));
    field->setBackgroundColor(UIColor(1, 1, 1));
    second->view()->addSubview(field);
    auto ride = [&](const Notification& n) {
        const Rect end = rectFromValue(n.userInfo[UIKeyboardFrameEndUserInfoKey]);
        const int curve = static_cast<int>(n.userInfo[UIKeyboardAnimationCurveUserInfoKey].intValue());
        UIView::animateWithDuration(
            n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0,
            static_cast<unsigned>(curve) << 16,
            [&, end] { rider->setFrame(Rect(0, std::min(end.minY(), H) - bar, 320, bar)); },
            nullptr);
    };
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, ride);
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr, ride);
    driver.layout();
    // Each read of the clock moves it on by 2 ms.
    Clock::setDriftPerRead(0.002);

    // Across and back: each screen drawn where the other's edge stands.
    auto slideFrames = [&](const char* what) {
        int frames = 0;
        for (int i = 0; i < 200 && UIViewRenderer::isAnythingMoving(); ++i) {
            auto shot = screen();
            EXPECT_EQ(blackOnRow(shot, 200), 0) << what << " frame " << i;
            EXPECT_EQ(blackOnRow(shot, 420), 0) << what << " frame " << i;
            ++frames;
            advance(frame);
        }
        EXPECT_GE(frames, 4) << what;
    };
    nav->pushViewController(second, true);
    slideFrames("push");
    nav->popViewControllerAnimated(true);
    slideFrames("pop");
    nav->pushViewController(second, true);
    slideFrames("push again");
    window->addSubview(rider);

    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        ASSERT_TRUE(up ? field->becomeFirstResponder() : field->resignFirstResponder());
        int moving = 0;
        for (int i = 0; i < 200 && UIViewRenderer::isAnythingMoving(); ++i) {
            auto shot = screen();
            const KeyboardColumn c = readKeyboardColumn(shot, 2);
            EXPECT_EQ(c.black, 0) << "frame " << i;
            EXPECT_GE(c.blueRows, bar - 1) << "the bar whole on the keyboard, frame " << i;
            EXPECT_LE(c.blueRows, bar + 1) << "frame " << i;
            moving += c.keyboardTop > H - UIKeyboard::kHeight + 2 && c.keyboardTop < H - 2;
            advance(frame);
        }
        EXPECT_GE(moving, 3) << "frames of the slide";
    }
    Clock::setDriftPerRead(0);
    center.removeObserver(this);
}

// The keyboard leaves as it was: its return key keeps the word of the input it was up for
// (搜索 for a search field) in every frame of its slide out, and the slide begins when the turn
// that let it go ends, however long that turn's work, so the first frame after it shows the
// keyboard where it stood, and the next already lower.
TEST_F(UIKitMotionScreenTest, TheKeyboardKeepsItsReturnKeyAsItLeaves) {
    Device::setProfile(Value::dictionary({{"screenWidth", 320},
                                          {"screenHeight", 480},
                                          {"preferredLanguages", Value::array({"zh-Hans"})}}));
    const int H = 480, K = static_cast<int>(UIKeyboard::kHeight);
    auto search = UITextField::create(Rect(10, 80, 300, 30));
    search->setReturnKeyType(UIReturnKeyType::Search);
    auto plain = UITextField::create(Rect(10, 120, 300, 30));
    first->view()->addSubview(search);
    first->view()->addSubview(plain);
    driver.layout();
    // The return key's place on the keyboard at rest.
    Rect key;
    for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame()))
        if (k.kind == detail::KeyboardKey::Kind::Return) key = k.rect;
    ASSERT_FALSE(key.isEmpty());
    // How far the key's pixels, moved down by `down` rows, stand from those of a picture.
    auto distance = [&](const ImagePtr& shot, int down, const ImagePtr& reference) {
        long sum = 0;
        for (int y = int(key.minY()) + 2; y < int(key.maxY()) - 2; ++y)
            for (int x = int(key.minX()) + 2; x < int(key.maxX()) - 2; ++x) {
                if (y + down >= shot->pixelHeight()) continue;
                const Rgba8 a = shot->pixel(x, y + down), b = reference->pixel(x, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        return sum;
    };
    // The keyboard up for each input, at rest.
    ASSERT_TRUE(plain->becomeFirstResponder());
    advance(1);
    const ImagePtr plainKeyboard = screen();
    ASSERT_TRUE(search->becomeFirstResponder());
    advance(1);
    const ImagePtr searchKeyboard = screen();
    ASSERT_GT(distance(plainKeyboard, 0, searchKeyboard), 1000) << "the two keys look alike";

    // Let go in a turn that goes on working for 135 ms afterwards.
    RunLoop::main().post([&] {
        ASSERT_TRUE(search->resignFirstResponder());
        Clock::advanceTo(Clock::now() + 0.135);
    });
    RunLoop::main().runUntilIdle();
    std::vector<int> tops;
    for (int i = 0; i < 20 && UIViewRenderer::isAnythingMoving(); ++i) {
        auto shot = screen();
        const int top = static_cast<int>(readKeyboardColumn(shot, 2).keyboardTop);
        tops.push_back(top);
        const int down = top - (H - K);
        if (down + key.maxY() < H) {
            EXPECT_LT(distance(shot, down, searchKeyboard), distance(shot, down, plainKeyboard))
                << "frame " << i << ": the return key changed its word";
        }
        advance(1.0 / 60);
    }
    ASSERT_GE(tops.size(), 3u);
    EXPECT_EQ(tops[0], H - K) << "the slide began before the turn ended";
    EXPECT_GT(tops[1], tops[0]) << "held where it stood";
    EXPECT_EQ(readKeyboardColumn(screen(), 2).keyboardTop, H);
}

// The navigation bar's part of a screen picture, and what its titles and items show there.
// The titles are drawn red: a title's ink is how red a pixel is (the bar's face, its bezels and
// its items' titles are not); an item's ink is how far a pixel stands from the bar's face (the
// face read on each row at the bar's right edge in a picture with nothing there).
struct BarPicture {
    ImagePtr shot;
    Rect bar;  // on the screen
    std::vector<Rgba8> face;  // per row of the bar
    // The strongest red in the column (0 when none).
    int titleInk(int x) const {
        int strongest = 0;
        for (int y = int(bar.minY()) + 4; y < int(bar.maxY()) - 4; ++y) {
            Rgba8 p = shot->pixel(x, y);
            strongest = std::max(strongest, int(p.r) - std::max(int(p.g), int(p.b)));
        }
        return strongest;
    }
    // The strongest red anywhere in [from, to) and the number of columns holding some.
    int titleInkIn(int from, int to, int* columns = nullptr) const {
        int strongest = 0, count = 0;
        for (int x = std::max(0, from); x < std::min(to, shot->pixelWidth()); ++x) {
            int ink = titleInk(x);
            strongest = std::max(strongest, ink);
            count += ink > 40;
        }
        if (columns) *columns = count;
        return strongest;
    }
    // The most a pixel in the columns [from, to) stands out from the face.
    int itemInkIn(int from, int to) const {
        int strongest = 0;
        for (int y = int(bar.minY()) + 4; y < int(bar.maxY()) - 4; ++y)
            for (int x = std::max(0, from); x < std::min(to, shot->pixelWidth()); ++x) {
                Rgba8 p = shot->pixel(x, y);
                Rgba8 f = face[std::size_t(y - int(bar.minY()))];
                strongest = std::max(
                    {strongest, std::abs(p.r - f.r), std::abs(p.g - f.g), std::abs(p.b - f.b)});
            }
        return strongest;
    }
    // The columns of red ink: the first and the last, or (-1, -1).
    std::pair<int, int> titleSpan(int from, int to) const {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            if (titleInk(x) > 40) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

// The motion of the navigation bar, read on each system's face: the older one's glossy bar
// with bezelled items and system 7's light bar with tinted text items.
class UIKitNavigationBarMotionTest : public UIKitMotionScreenTest,
                                     public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        UIKitMotionScreenTest::SetUp();
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", GetParam()}}));
        // Laid out again as that system lays out the window's root.
        window->setRootViewController(nullptr);
        window->setRootViewController(nav);
        bar = nav->navigationBar();
        UITextAttributes red;
        red.textColor = UIColor(1, 0, 0);
        bar->setTitleTextAttributes(red);
    }
    void TearDown() override {
        bar.reset();
        UIKitMotionScreenTest::TearDown();
    }
    Rect barRect() const { return bar->convertRectToView(bar->bounds(), nullptr); }
    // A picture of the bar; without a face given, the face is read at its right edge.
    BarPicture picture(std::vector<Rgba8> face = {}) {
        const Rect r = barRect();
        BarPicture p{screen(), r, std::move(face)};
        if (p.face.empty()) {
            for (int y = int(r.minY()); y < int(r.maxY()); ++y)
                p.face.push_back(p.shot->pixel(int(r.maxX()) - 2, y));
        }
        return p;
    }
    int barDiffering(const BarPicture& a, const BarPicture& b) const {
        const Rect r = barRect();
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = 0; x < a.shot->pixelWidth(); ++x)
                n += a.shot->pixel(x, y) != b.shot->pixel(x, y);
        return n;
    }
    // Where the bar's items stand now, on the screen.
    std::vector<Rect> itemPlaces() const {
        std::vector<Rect> places;
        for (const auto* side : {&bar->leftViews(), &bar->rightViews()})
            for (const auto& v : *side)
                places.push_back(v->convertRectToView(v->bounds(), nullptr));
        return places;
    }

    std::shared_ptr<UINavigationBar> bar;
};

// The bar's title and items move with the screens. Early in a push the old title has slid
// left of where it stood, fainter than at rest; late in it the new one is still right of where
// it will stand, fainter too; half way the new bar item is half faded in. Once the push has
// ended the bar is as a push without animation draws it at once. A pop runs the other way and
// ends as the bar was before the push. No title is seen over an item meanwhile.
TEST_P(UIKitNavigationBarMotionTest, TheNavigationBarsTitleAndItemsMoveWithTheScreens) {
    first->setTitle("Inbox");
    auto second = std::make_shared<UIViewController>();
    second->view()->setBackgroundColor(UIColor(0, 0, 1));
    second->setTitle("Message");
    second->navigationItem()->setRightBarButtonItem(UIBarButtonItem::withTitle(
        "Save", UIBarButtonItemStyle::Plain, second->weakAs<const void>(), nullptr));
    driver.layout();
    const BarPicture before = picture();
    const auto face = before.face;
    const auto [oldFirst, oldLast] = before.titleSpan(80, 240);
    ASSERT_GT(oldFirst, 100);
    ASSERT_LT(oldLast, 220);
    const int restInk = before.titleInkIn(oldFirst, oldLast + 1);
    ASSERT_GT(restInk, 150);

    // Without animation the bar changes at once, both ways.
    nav->pushViewController(second, false);
    const BarPicture pushed = picture(face);
    const auto [newFirst, newLast] = pushed.titleSpan(80, 240);
    ASSERT_GT(newFirst, 90);
    ASSERT_LT(newLast, 230);
    const std::vector<Rect> pushedItems = itemPlaces();
    ASSERT_EQ(pushedItems.size(), 2u);  // the back button and Save
    const Rect save = pushedItems.back();
    const int restItem = pushed.itemInkIn(int(save.minX()), int(save.maxX()));
    ASSERT_GT(restItem, 60) << "the bar item's title stands out from the bar";
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(barDiffering(picture(face), before), 0);

    const double D = UIViewController::kTransitionDuration;
    struct Case {
        const char* name;
        bool push;
        const BarPicture& end;
    } cases[] = {{"push", true, pushed}, {"pop", false, before}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.push) {
            nav->pushViewController(second, true);
        } else {
            nav->popViewControllerAnimated(true);
        }
        // The title that goes, early: beyond its place towards its side (the first screen's
        // left of it on a push, the second's right of it on a pop), fainter than at rest.
        // The one that comes, late: beyond its place on its side, fainter too.
        struct Moment {
            double at;
            bool goingLeft;
        } moments[] = {{0.3, c.push}, {0.7, !c.push}};
        double now = 0;
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.at);
            advance((m.at - now) * D);
            now = m.at;
            const BarPicture shot = picture(face);
            const int from = m.goingLeft ? oldFirst - 60 : newLast + 1;
            const int to = m.goingLeft ? oldFirst : newLast + 61;
            int columns = 0;
            EXPECT_GT(shot.titleInkIn(from, to, &columns), 40);
            EXPECT_GT(columns, 10) << "a title is beyond the place where it rests";
            EXPECT_LT(shot.titleInkIn(0, 320), restInk - 40);
        }
        EXPECT_TRUE(UIViewRenderer::isAnythingMoving());
        advance(D);
        EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
        EXPECT_EQ(barDiffering(picture(face), c.end), 0);
    }

    // Half way, the bar item is half faded; at every moment no title ink lies on an item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.push) {
            nav->pushViewController(second, true);
        } else {
            nav->popViewControllerAnimated(true);
        }
        for (int step = 1; step < 20; ++step) {
            advance(D / 20);
            const BarPicture shot = picture(face);
            for (const Rect& item : pushedItems) {
                EXPECT_LE(shot.titleInkIn(int(item.minX()), int(item.maxX())), 40)
                    << "a title over the item at " << item.minX() << " at " << step << "/20";
            }
            if (step == 10) {
                const int ink = shot.itemInkIn(int(save.minX()), int(save.maxX()));
                EXPECT_GT(ink, restItem / 5);
                EXPECT_LT(ink, restItem * 4 / 5);
                EXPECT_GT(barDiffering(shot, c.end), 200);
            }
        }
        advance(D);
        EXPECT_EQ(barDiffering(picture(face), c.end), 0);
    }
}

// A title too long for the room between the items is cut to that room, and stays so through a
// pop that brings it back: every moment of the motion shows it no wider than at rest and no
// title over an item or past them (a screen with a long group name, a back button and a
// right button, back from a screen above it).
TEST_P(UIKitNavigationBarMotionTest, ALongTitleKeepsItsFittedWidthAndClearsTheItemsThroughAPop) {
    first->setTitle("Chats");
    auto backBox = [] { return box(Rect(0, 0, 48, 44), UIColor(0.5, 0.5, 0.5)); };
    auto chat = std::make_shared<UIViewController>();
    chat->setTitle("佩尔玛会员群华东区域客户经理交流讨论组一");  // 20 characters
    chat->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(backBox()));
    chat->navigationItem()->setRightBarButtonItem(UIBarButtonItem::withTitle(
        "Info", UIBarButtonItemStyle::Plain, chat->weakAs<const void>(), nullptr));
    auto info = std::make_shared<UIViewController>();
    info->setTitle("Group");
    info->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(backBox()));
    nav->pushViewController(chat, false);
    driver.layout();
    const BarPicture atRest = picture();
    const auto face = atRest.face;
    std::vector<Rect> items = itemPlaces();
    ASSERT_EQ(items.size(), 2u);
    const int left = int(items[0].maxX());
    const int right = int(items[1].minX());
    ASSERT_LT(left, right);
    const auto [restFirst, restLast] = atRest.titleSpan(0, 320);
    ASSERT_GE(restFirst, left);
    ASSERT_LT(restLast, right);
    ASSERT_GT(restLast - restFirst, (right - left) * 2 / 3) << "the long title fills its room";

    nav->pushViewController(info, false);
    for (const Rect& r : itemPlaces()) items.push_back(r);
    nav->popViewControllerAnimated(true);
    const double D = UIViewController::kTransitionDuration;
    int seen = 0;
    for (int step = 1; step < 20; ++step) {
        SCOPED_TRACE(step);
        advance(D / 20);
        const BarPicture shot = picture(face);
        // No title ink at the bar's ends or on an item, whichever screen's.
        EXPECT_LE(shot.titleInkIn(0, left), 40);
        EXPECT_LE(shot.titleInkIn(right, 320), 40);
        for (const Rect& item : items)
            EXPECT_LE(shot.titleInkIn(int(item.minX()), int(item.maxX())), 40);
        // The long title, where it shows, is no wider than at rest.
        const auto [first, last] = shot.titleSpan(0, 320);
        if (first >= 0) {
            EXPECT_LE(last - first, restLast - restFirst + 2);
        }
        seen += shot.titleInkIn(left, right) > 40;
    }
    EXPECT_GT(seen, 3) << "the titles are seen while they move";
    advance(D);
    EXPECT_EQ(barDiffering(picture(face), atRest), 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, UIKitNavigationBarMotionTest, ::testing::Values("6.1", "7.0"),
                         [](const auto& info) {
                             return std::string("System") + (info.param[0] == '6' ? "6" : "7");
                         });

}  // namespace
