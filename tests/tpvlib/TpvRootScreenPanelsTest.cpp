// The base screen's optional panels on a 320 x 480 window: the picker panel over a dimmed
// screen and the selection it keeps, the centred activity box, the quick view that pushes the
// screen back, the swipe back to the screen before, the home button, and the loading bar's
// walking face.

#include <gtest/gtest.h>

#include "TpvUITestEnvironment.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

using platform::Value;
using platform::ui::Rect;
using tpvlib::TpvRootViewController;
using tpvlib::TpvSystemInfoManager;

namespace {

// A screen with a city picker, as the feature screens fill theirs.
class CityScreen : public TpvRootViewController {
  public:
    CityScreen() : TpvRootViewController(nullptr) {}
    void setDropDownValueArray() override {
        DropDownValArray =
            Value::array({Value::array({1, "Beijing"}), Value::array({2, "Shanghai"}),
                          Value::array({3, "Guangzhou"})});
    }
    void pickerDidSelectRow(std::int32_t row, std::int32_t) override {
        pickSel0Index = row;
        isPickSelChange = true;
    }
};

class TpvRootScreenPanelsTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        screen = std::make_shared<CityScreen>();
        window()->setRootViewController(screen);
        TpvRootViewController::clearPickerSelIndex2Init(3);
        screen->iFliterIndex = 1;
    }
    void TearDown() override {
        screen.reset();
        TpvUITest::TearDown();
    }
    std::shared_ptr<CityScreen> screen;
    testing::UiDriver driver;
};

TEST_F(TpvRootScreenPanelsTest, ThePickerPanelKeepsTheChosenRowOnlyOnDone) {
    auto& info = TpvSystemInfoManager::instance();
    info.pickerSel0IndexList()[1] = 2;
    struct Case {
        const char* button;
        int kept;
    } cases[] = {{"Cancel", 2}, {"OK", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        screen->setPopView();
        // Turned to the stored row, over a dimmed screen, at the bottom of the window.
        EXPECT_EQ(screen->PickData, (std::vector<std::string>{"Beijing", "Shanghai", "Guangzhou"}));
        EXPECT_EQ(screen->PickerView->selectedRowInComponent(0), 2);
        EXPECT_EQ(screen->PopView->frame(), Rect(0, 480 - 319, 320, 319));
        driver.settle(0.5);
        EXPECT_DOUBLE_EQ(screen->disableViewOverlay->alpha(), 0.6);
        EXPECT_TRUE(driver.isTextVisible("Guangzhou"));
        screen->PickerView->pickRow(0, 0);
        ASSERT_NE(driver.tapText(c.button), nullptr);
        EXPECT_EQ(screen->PopBGView->superview(), nullptr);
        EXPECT_EQ(screen->disableViewOverlay->superview(), nullptr);
        EXPECT_EQ(info.pickerSel0IndexList()[1], c.kept);
        EXPECT_EQ(screen->pickerList0Index(), c.kept);
    }
}

TEST_F(TpvRootScreenPanelsTest, ThePanelsWheelTurnsUnderAFingerAndOKKeepsWhereItSettled) {
    auto& info = TpvSystemInfoManager::instance();
    info.pickerSel0IndexList()[1] = 2;
    screen->setPopView();
    driver.settle(0.5);
    // The wheel shows the rows around the stored one: all three cities are drawn.
    for (const char* city : {"Beijing", "Shanghai", "Guangzhou"})
        EXPECT_TRUE(driver.isTextVisible(city)) << city;
    // Two rows down brings the first city into the band.
    driver.pan(screen->PickerView, platform::ui::Point{0, 64}, 6);
    EXPECT_EQ(screen->PickerView->selectedRowInComponent(0), 0);
    EXPECT_EQ(screen->pickSel0Index, 0);
    ASSERT_NE(driver.tapText("OK"), nullptr);
    EXPECT_EQ(info.pickerSel0IndexList()[1], 0);
}

TEST_F(TpvRootScreenPanelsTest, TheActivityBoxIsCentredAndReused) {
    screen->showActivityView(std::string("Loading"));
    auto box = screen->activityBackgroundView;
    ASSERT_NE(box, nullptr);
    const Rect bounds = screen->view()->bounds();
    EXPECT_EQ(box->center(), bounds.center());
    EXPECT_EQ(box->frame().size, platform::ui::Size(120, 120));
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    EXPECT_TRUE(screen->activityView->isAnimating());
    EXPECT_EQ(screen->activityView->frame().origin.y, 60 - 30);
    driver.settle(0.5);
    EXPECT_TRUE(driver.isTextVisible("Loading"));
    // Shown again without a text: the same box and spinner, the spinner lower, no label.
    auto spinner = screen->activityView;
    screen->showActivityView(std::nullopt);
    EXPECT_EQ(screen->activityBackgroundView, box);
    EXPECT_EQ(screen->activityView, spinner);
    EXPECT_EQ(screen->activityView->frame().origin.y, 60 - 15);
    driver.settle(0.5);
    EXPECT_FALSE(driver.isTextVisible("Loading"));
    screen->transitionDidStop();
    EXPECT_EQ(box->superview(), nullptr);
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
}

TEST_F(TpvRootScreenPanelsTest, TheQuickViewSlidesUpAndATapAboveItSendsItBack) {
    auto target = screen->parentTarget();
    EXPECT_EQ(target, screen->view());
    const double th = target->frame().size.height;
    auto quick = platform::ui::UIView::create(Rect(0, 0, 320, 200));
    quick->setBackgroundColor(platform::ui::UIColor::whiteColor());
    auto other = std::make_shared<TpvRootViewController>(nullptr);
    other->setView(quick);
    target->setBackgroundColor(platform::ui::UIColor(1, 0, 0));
    const Rect place = target->convertRectToView(target->bounds(), nullptr);
    // The red of the screen along a row of the drawn screen, in pixels.
    auto redSpan = [](const platform::graphics::ImagePtr& shot, double y) {
        int n = 0;
        for (int x = 0; x < shot->pixelWidth(); ++x) {
            auto p = shot->pixel(x, static_cast<int>(y));
            if (p.r > 100 && p.g < 60 && p.b < 60) ++n;
        }
        return n;
    };
    screen->presentModalQuickViewController(other);
    EXPECT_EQ(screen->modalDisplayedVC, other);
    // Drawn as it goes: the screen is pushed back in depth, tilted (narrower at the top than
    // lower down) while the quick view rises; at the end it stands smaller, darker, behind.
    auto start = platform::ui::UIViewRenderer::renderScreen(1);
    driver.settle(0.25);
    auto tilting = platform::ui::UIViewRenderer::renderScreen(1);
    driver.settle(0.25);
    auto shown = platform::ui::UIViewRenderer::renderScreen(1);
    EXPECT_EQ(redSpan(start, place.minY() + 40), 320);
    EXPECT_LT(redSpan(tilting, place.minY() + 40) + 4, redSpan(tilting, place.midY()));
    EXPECT_GT(redSpan(tilting, place.minY() + 40), 200);
    EXPECT_LT(redSpan(shown, place.midY()), 280);
    EXPECT_EQ(shown->pixel(160, static_cast<int>(place.maxY()) - 10).g, 255);  // the quick view
    EXPECT_NE(start->pixel(160, static_cast<int>(place.maxY()) - 10).g, 255);
    EXPECT_EQ(quick->frame(), Rect(0, th - 200, 320, 200));
    const auto& subviews = target->subviews();
    ASSERT_GE(subviews.size(), 2u);
    auto cover = subviews[subviews.size() - 2];
    auto snapshot = std::dynamic_pointer_cast<platform::ui::UIImageView>(cover->subviews().front());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_NE(snapshot->image(), nullptr);
    EXPECT_DOUBLE_EQ(snapshot->alpha(), 0.5);
    EXPECT_EQ(quick->layer().shadowOpacity(), 0.8);
    // Shown already: nothing more.
    const auto count = subviews.size();
    screen->presentModalQuickView(quick);
    EXPECT_EQ(target->subviews().size(), count);

    driver.tapAt(platform::ui::Point(160, 50));
    driver.settle(0.49);
    EXPECT_NE(quick->superview(), nullptr);
    driver.settle(0.02);
    EXPECT_EQ(quick->superview(), nullptr);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_EQ(screen->modalDisplayedVC, nullptr);
}

// The screen pushed back in depth is laid down in strips; at scale 2 they must meet without a
// line of the black behind between them, through the whole tilt forward and back. The screen
// is one red, so down the middle no row may be darker than both rows beside it; and in every
// frame the red is there, down the middle, over most of the screen's height above the quick
// view.
TEST_F(TpvRootScreenPanelsTest, TheTiltedScreenShowsNoSeamAtScaleTwo) {
    auto target = screen->parentTarget();
    target->setBackgroundColor(platform::ui::UIColor(1, 0, 0));
    auto quick = platform::ui::UIView::create(Rect(0, 0, 320, 200));
    quick->setBackgroundColor(platform::ui::UIColor::whiteColor());
    auto other = std::make_shared<TpvRootViewController>(nullptr);
    other->setView(quick);
    const Rect place = target->convertRectToView(target->bounds(), nullptr);
    const int x = static_cast<int>(place.midX() * 2);
    // The first row of a darker line down the middle of the red, or -1.
    auto seam = [&](const platform::graphics::ImagePtr& shot) {
        const int top = static_cast<int>(place.minY() * 2) + 1;
        for (int y = top; y + 1 < shot->pixelHeight(); ++y) {
            auto above = shot->pixel(x, y - 1), here = shot->pixel(x, y),
                 below = shot->pixel(x, y + 1);
            // Only inside the red: the quick view (white) and its shadow end the search.
            if (above.g > 40 || below.g > 40) break;
            if (here.r + 6 < std::min(above.r, below.r)) return y;
        }
        return -1;
    };
    // How many pixel rows down the middle show the red screen.
    auto redRows = [&](const platform::graphics::ImagePtr& shot) {
        int rows = 0;
        for (int y = 0; y < shot->pixelHeight(); ++y) {
            const auto p = shot->pixel(x, y);
            if (p.r > 100 && p.r > p.g + 60 && p.r > p.b + 60) ++rows;
        }
        return rows;
    };
    const int redAtRest = redRows(platform::ui::UIViewRenderer::renderScreen(2));
    ASSERT_GT(redAtRest, static_cast<int>(place.size.height));
    auto look = [&](const char* phase, double seconds) {
        // Every other frame the window draws (it draws 60 a second): the tilt turns smoothly,
        // so a seam stands for more than one frame, and a screen drawn at scale 2 is costly.
        for (double t = 0; t <= seconds + 1e-9; t += 1.0 / 30) {
            auto shot = platform::ui::UIViewRenderer::renderScreen(2);
            ASSERT_TRUE(shot);
            EXPECT_EQ(seam(shot), -1) << phase << " at " << t << " s";
            EXPECT_GT(redRows(shot), (redAtRest - 400) * 3 / 4) << phase << " at " << t << " s";
            driver.settle(1.0 / 30);
        }
    };
    screen->presentModalQuickViewController(other);
    look("pushed back", 0.5);
    screen->dismissModalQuickView();
    look("brought forward", 0.5);
}

TEST_F(TpvRootScreenPanelsTest, ASwipeToTheRightGoesBack) {
    auto first = std::make_shared<TpvRootViewController>(nullptr);
    auto nav = std::make_shared<tpvlib::TpvNavigationController>(first);
    window()->setRootViewController(nav);
    auto second = std::make_shared<CityScreen>();
    nav->pushViewController(second, false);
    driver.settle(1);
    second->addSwipeBackGestureRecognizer();
    driver.swipe(second->view(), platform::ui::UISwipeGestureRecognizerDirectionLeft);
    driver.settle(1);
    EXPECT_EQ(nav->topViewController(), second);
    driver.swipe(second->view(), platform::ui::UISwipeGestureRecognizerDirectionRight);
    driver.settle(1);
    EXPECT_EQ(nav->topViewController(), first);
}

class HomeButtonScreen : public TpvRootViewController {
  public:
    HomeButtonScreen() : TpvRootViewController(nullptr) { needGoHome = true; }
    void menuBtnTapped() override {
        ++menuTaps;
        TpvRootViewController::menuBtnTapped();
    }
    int menuTaps = 0;
};

TEST_F(TpvRootScreenPanelsTest, TheHomeButtonOnTheLeftAnswersAsTheMenuButton) {
    auto first = std::make_shared<TpvRootViewController>(nullptr);
    auto nav = std::make_shared<tpvlib::TpvNavigationController>(first);
    window()->setRootViewController(nav);
    auto home = std::make_shared<HomeButtonScreen>();
    nav->pushViewController(home, false);
    driver.settle(1);
    const auto& left = nav->navigationBar()->leftViews();
    ASSERT_EQ(left.size(), 1u) << "the home button replaces the back button";
    ASSERT_TRUE(driver.tap(left[0]));
    EXPECT_EQ(home->menuTaps, 1);
    EXPECT_EQ(nav->topViewController(), home) << "the session's home hook moves no screen";
}

TEST_F(TpvRootScreenPanelsTest, TheFaceWalksAlongTheLoadingBarUntilTheBarCloses) {
    screen->showAsyncLoadingView("Loading", false);
    driver.settle(0.3);
    auto bar = screen->asyncLoadingBackgroundView();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(screen->operaFacebookImageView, nullptr) << "the base screen makes no face";
    screen->showMoveOperaFacebooksToMediaPosition();  // nothing to walk: no effect
    EXPECT_FALSE(screen->reverseFromRightToLeft);

    auto face = std::make_shared<platform::ui::UIImageView>(Rect(0, 5, 30, 30));
    bar->addSubview(face);
    screen->operaFacebookImageView = face;
    const double labelX = screen->asyncLoadingLabel()->frame().origin.x;
    ASSERT_GT(labelX, 10);
    screen->showMoveOperaFacebooksToMediaPosition();
    EXPECT_NE(face->image(), nullptr) << "each face is a picture of the app";
    EXPECT_TRUE(screen->reverseFromRightToLeft);
    EXPECT_EQ(face->alpha(), 1);
    EXPECT_EQ(face->frame().origin.x, (labelX - 10) / 2);
    // A second to get there, a second's rest, half a second's flip: then on to just before
    // the label, fading out.
    driver.settle(2.4);
    EXPECT_EQ(face->frame().origin.x, (labelX - 10) / 2);
    EXPECT_EQ(face->alpha(), 1);
    driver.settle(0.2);
    EXPECT_EQ(face->frame().origin.x, labelX - 10);
    EXPECT_EQ(face->alpha(), 0);
    // A second later the walk starts again the other way: halfway, then back to the left edge.
    driver.settle(1);
    EXPECT_FALSE(screen->reverseFromRightToLeft);
    EXPECT_EQ(face->alpha(), 1);
    EXPECT_EQ(face->frame().origin.x, (labelX - 10) / 2);
    EXPECT_NE(face->image(), nullptr);
    driver.settle(2.5);
    EXPECT_EQ(face->frame().origin.x, 0);
    EXPECT_EQ(face->alpha(), 0);

    // The bar closes: the walk stops and the face goes with the bar's views.
    screen->closeAsyncLoadingView();
    EXPECT_TRUE(screen->stopAsyncLoading());
    driver.settle(3);
    EXPECT_EQ(face->superview(), nullptr);
    EXPECT_EQ(screen->operaFacebookImageView, nullptr);
    EXPECT_EQ(face->alpha(), 0) << "no step ran after the bar began to close";
}

TEST_F(TpvRootScreenPanelsTest, TheFaceMovesAlongXOnItsLayer) {
    auto face = std::make_shared<platform::ui::UIImageView>(Rect(0, 5, 30, 30));
    screen->operaFacebookImageView = face;
    screen->addXMoveAnimationFor_operaFacebookImageView(42);
    auto move = std::dynamic_pointer_cast<platform::ui::CABasicAnimation>(
        face->layer().animationForKey("transform.translation.x"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->toValue.doubleValue(), 42);
    EXPECT_EQ(move->duration(), 1);
    EXPECT_FALSE(move->isRemovedOnCompletion());
    screen->operaFacebookImageView.reset();
}

}  // namespace
