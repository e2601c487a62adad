// The web view that enlarges its page's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/Project/Utils/ContentWebView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "testing/StatusBarPixels.h"

using application::ContentWebView;
using platform::ui::UIApplication;

namespace {

const char* const kEnlargeScript =
    "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '200.000000%'";

class AppContentWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UIApplication::resetForTesting();
        // No screen under the status bar: its ink is white, as the app sets it on 7, to be
        // seen over the black.
        UIApplication::sharedApplication().setStatusBarStyle(
            platform::ui::UIStatusBarStyle::LightContent);
    }
    void TearDown() override { UIApplication::resetForTesting(); }
};

TEST_F(AppContentWebViewTest, MadeViewEnlargesItsTextAndHidesTheNetworkIndicator) {
    UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(true);
    ASSERT_TRUE(::testing::statusBarShowsNetworkActivity());
    auto view = ContentWebView::create(platform::ui::Rect(0, 0, 300, 200));
    EXPECT_FALSE(::testing::statusBarShowsNetworkActivity());
    EXPECT_EQ(view->evaluatedScripts(), std::vector<std::string>{kEnlargeScript});
    EXPECT_EQ(view->frame(), platform::ui::Rect(0, 0, 300, 200));
    EXPECT_EQ(view->scrollView()->superview(), view);
    // It is not its own delegate: a finished load is not followed by the script by itself.
    view->loadHTMLString("<body>text</body>", std::nullopt);
    view->finishLoad();
    EXPECT_EQ(view->evaluatedScripts().size(), 1u);
}

TEST_F(AppContentWebViewTest, AsADelegateItEnlargesEveryFinishedPage) {
    auto content = ContentWebView::create(platform::ui::Rect(0, 0, 100, 100));
    auto other = platform::ui::UIWebView::create(platform::ui::Rect(0, 0, 100, 100));
    other->setDelegate(content);
    UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(true);
    ASSERT_TRUE(::testing::statusBarShowsNetworkActivity());
    other->loadRequest(platform::URLRequest("https://example.org/news"));
    EXPECT_TRUE(other->evaluatedScripts().empty());  // not before the page is there
    other->finishLoad();
    EXPECT_EQ(other->evaluatedScripts(), std::vector<std::string>{kEnlargeScript});
    EXPECT_FALSE(::testing::statusBarShowsNetworkActivity());
    EXPECT_EQ(content->evaluatedScripts().size(), 1u);
}

}  // namespace
