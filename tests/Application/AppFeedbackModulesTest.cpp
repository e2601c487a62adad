// The shell's UIUtils and the framework's TpvUIUtils share their implementation but not their
// views: a banner, activity box, spinner or page tip of one never blocks, closes or turns the
// other's.

#include <cmath>

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace platform::ui;
using application::UIUtils;
using tpvlib::TpvUIUtils;

namespace {

class FeedbackWindowDelegate : public UIApplicationDelegate {
  public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    std::shared_ptr<UIWindow> window_ = UIWindow::create(Rect(0, 0, 320, 480));
};

class AppFeedbackModulesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::Clock::setManual(1386466867.0);
        loop().reset();
        UIApplication::resetForTesting();
        UIUtils::resetForTesting();
        TpvUIUtils::resetForTesting();
        UIApplication::sharedApplication().setDelegate(delegate_);
        delegate_->window_->makeKeyAndVisible();
    }
    void TearDown() override {
        UIUtils::resetForTesting();
        TpvUIUtils::resetForTesting();
        UIApplication::resetForTesting();
        loop().reset();
        AppTest::TearDown();
    }
    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    std::shared_ptr<FeedbackWindowDelegate> delegate_ = std::make_shared<FeedbackWindowDelegate>();
};

TEST_F(AppFeedbackModulesTest, BannersAndNoticesKeepTheirOwnFlagsViewsAndLooks) {
    TpvUIUtils::showNotificationOnTopWithMsg(std::string("framework"), 3, true);
    ASSERT_TRUE(TpvUIUtils::showingNotification());
    EXPECT_FALSE(UIUtils::showingNotification());
    UIUtils::showNotificationOnTopWithMsg(std::string("shell"), 3, true);
    ASSERT_TRUE(UIUtils::bannerView());
    EXPECT_NE(UIUtils::bannerView(), TpvUIUtils::bannerView());
    EXPECT_EQ(UIUtils::messageLabel()->text(), "shell");
    EXPECT_EQ(TpvUIUtils::messageLabel()->text(), "framework");
    EXPECT_EQ(TpvUIUtils::bannerView()->colors().front(), UIColor::whiteColor());
    EXPECT_EQ(UIUtils::bannerView()->colors().front(), UIColor::white(53 / 255.0));

    // The shell's banner ending leaves the framework's alone, and a notice of one does not
    // share the other's label.
    UIUtils::removeNotificationLabel();
    EXPECT_FALSE(UIUtils::showingNotification());
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    UIUtils::showNotificationWithMsg(std::string("notice"), 1);
    ASSERT_TRUE(UIUtils::noticeBox());
    EXPECT_EQ(UIUtils::messageLabel()->superview(), UIUtils::noticeBox());
    EXPECT_EQ(TpvUIUtils::noticeBox(), nullptr);
    EXPECT_EQ(TpvUIUtils::messageLabel()->superview(), TpvUIUtils::bannerView());
    loop().advance(10);
    EXPECT_FALSE(UIUtils::showingNotification());
    EXPECT_FALSE(TpvUIUtils::showingNotification());
}

TEST_F(AppFeedbackModulesTest, ActivityBoxesBlockTurnAndCloseApart) {
    auto frameworkOwner = UIView::create(Rect(0, 0, 320, 480));
    auto shellOwner = UIView::create(Rect(0, 0, 320, 480));
    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeLeft);
    TpvUIUtils::showActivityView(frameworkOwner, std::string("framework"));
    UIUtils::showActivityView(shellOwner, std::nullopt);
    ASSERT_TRUE(UIUtils::activityBox());
    EXPECT_NE(UIUtils::activityBox(), TpvUIUtils::activityBox());
    // The two turn opposite ways in landscape left.
    EXPECT_EQ(TpvUIUtils::activityBox()->transform(), AffineTransform::rotation(M_PI / 2));
    EXPECT_EQ(UIUtils::activityBox()->transform(), AffineTransform::rotation(-M_PI / 2));
    EXPECT_EQ(UIUtils::activityLabel(), nullptr);

    UIUtils::closeActivityView();
    EXPECT_TRUE(shellOwner->isUserInteractionEnabled());
    EXPECT_FALSE(frameworkOwner->isUserInteractionEnabled());
    EXPECT_FALSE(UIUtils::activityViewIsAnimating());
    EXPECT_TRUE(TpvUIUtils::activityViewIsAnimating());
    ASSERT_TRUE(TpvUIUtils::activityLabel());
    EXPECT_EQ(TpvUIUtils::activityLabel()->text(), "framework");

    UIApplication::sharedApplication().setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeRight);
    UIUtils::arrangeActivityViewRotation();  // closed: stays as it was
    TpvUIUtils::arrangeActivityViewRotation();
    EXPECT_EQ(UIUtils::activityBox()->transform(), AffineTransform::rotation(-M_PI / 2));
    EXPECT_EQ(TpvUIUtils::activityBox()->transform(), AffineTransform::rotation(-M_PI / 2));
    TpvUIUtils::closeActivityView();
    EXPECT_TRUE(frameworkOwner->isUserInteractionEnabled());
}

TEST_F(AppFeedbackModulesTest, SpinnersAndPageTipsAreRememberedApart) {
    auto view = UIView::create(Rect(0, 0, 100, 100));
    TpvUIUtils::showNoBackgroundActivityView(view);
    UIUtils::showNoBackgroundActivityView(view);
    ASSERT_EQ(view->subviews().size(), 2u);
    auto frameworkSpinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view->subviews()[0]);
    UIUtils::closeNoBackgroundActivityView();
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], frameworkSpinner);
    EXPECT_TRUE(frameworkSpinner->isAnimating());
    TpvUIUtils::closeNoBackgroundActivityView();
    EXPECT_TRUE(view->subviews().empty());

    TpvUIUtils::showPageIndex(1, 2);
    UIUtils::showPageIndex(3, 4);
    ASSERT_TRUE(UIUtils::pageTip());
    EXPECT_NE(UIUtils::pageTip(), TpvUIUtils::pageIndexContainer());
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(UIUtils::pageTip()->subviews()[0])->text(), "3/4");
    EXPECT_EQ(
        std::dynamic_pointer_cast<UILabel>(TpvUIUtils::pageIndexContainer()->subviews()[0])->text(),
        "1/2");
    loop().advance(3);
    EXPECT_EQ(UIUtils::pageTip(), nullptr);
    EXPECT_EQ(TpvUIUtils::pageIndexContainer(), nullptr);
}

}  // namespace
