// The framework's in-app browser: the address rules (spaces dropped, "http://" only where no
// web scheme is given, escaping), the openers presenting it modally, the loading bar and the
// network indicator following the page, the previous and next buttons following the pages
// visited, the close button, a local file.

#include "TpvUITestEnvironment.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWebView.h"
#include "testing/StatusBarPixels.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvWebViewController.h"

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvNavigationController;
using tpvlib::TpvRootViewController;
using tpvlib::TpvWebViewController;

namespace {

class TpvWebViewControllerTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        home = std::make_shared<TpvRootViewController>(nullptr);
        nav = TpvNavigationController::initWithRootViewController(home);
        window()->setRootViewController(nav);
        ui.layout();
    }
    UIApplication& app() { return UIApplication::sharedApplication(); }

    std::shared_ptr<TpvRootViewController> home;
    std::shared_ptr<TpvNavigationController> nav;
    testing::UiDriver ui;
};

TEST_F(TpvWebViewControllerTest, AddressRules) {
    struct Case {
        std::string given, asked;
    } cases[] = {
        {" www.example.com/a page", "http://www.example.com/apage"},
        {"https://secure.example.com/pay?x=1&y=2", "https://secure.example.com/pay?x=1&y=2"},
        {"HTTPS://Secure.example.com/", "HTTPS://Secure.example.com/"},
        {"http://example.com/%41", "http://example.com/%41"},
        {"httpbin.example/get", "http://httpbin.example/get"},
        {"example.com/\xe4\xb8\xad", "http://example.com/%E4%B8%AD"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TpvWebViewController::remoteAddress(c.given), c.asked) << c.given;
    }
}

TEST_F(TpvWebViewControllerTest, OpenerPresentsThePageAndTheBarFollowsTheLoad) {
    auto screen =
        TpvCommonUtils::openWebView(nav, "Help", " example.com/a b", true, false, true, false);
    ui.settle(1);
    auto presented =
        std::dynamic_pointer_cast<TpvNavigationController>(nav->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->topViewController(), screen);
    EXPECT_EQ(screen->title(), "Help");
    EXPECT_EQ(screen->urlStr, "example.com/ab");
    auto page = screen->webView();
    ASSERT_TRUE(page->request());
    EXPECT_EQ(page->request()->url(), "http://example.com/ab");
    EXPECT_EQ(page->request()->timeoutInterval(), 20);
    // The page as the server has it now, not a copy kept from an earlier visit.
    EXPECT_EQ(page->request()->cachePolicy(),
              platform::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(page->tag(), 1);
    EXPECT_EQ(page->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->toolbar, nullptr);

    // Loading: the blocking bar and the network indicator; finished: both gone.
    EXPECT_TRUE(ui.isTextVisible("Loading..."));
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    EXPECT_TRUE(::testing::statusBarShowsNetworkActivity());
    page->finishLoad();
    ui.settle(1);
    EXPECT_EQ(screen->asyncLoadingBackgroundView(), nullptr);
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_FALSE(::testing::statusBarShowsNetworkActivity());

    // Close: the page stops and goes, the modal screen is dismissed.
    ASSERT_TRUE(ui.tapText("Close"));
    ui.settle(1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(page->superview(), nullptr);
    EXPECT_FALSE(page->isLoading());
}

TEST_F(TpvWebViewControllerTest, PreviousAndNextFollowThePagesVisited) {
    auto screen =
        TpvCommonUtils::openWebView(nav, "News", "https://news.example.com/1", false, true, false);
    ui.settle(1);
    ASSERT_NE(screen->toolbar, nullptr);
    EXPECT_EQ(screen->toolbar->tag(), 100);
    EXPECT_EQ(screen->toolbar->items().size(), 4u);
    EXPECT_EQ(screen->webView()->frame().size.height, screen->view()->bounds().size.height - 41);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
    auto page = screen->webView();
    auto pre = std::dynamic_pointer_cast<UIButton>(screen->preBtn->customView());
    auto next = std::dynamic_pointer_cast<UIButton>(screen->nextBtn->customView());
    ASSERT_TRUE(pre && next);
    EXPECT_EQ(pre->titleForState(UIControlStateNormal), std::optional<std::string>("Previous"));
    EXPECT_FALSE(screen->preBtn->isEnabled());
    EXPECT_FALSE(screen->nextBtn->isEnabled());

    page->finishLoad();
    ASSERT_TRUE(page->followLink(platform::URLRequest("https://news.example.com/2")));
    page->finishLoad();
    EXPECT_TRUE(screen->preBtn->isEnabled());
    EXPECT_FALSE(screen->nextBtn->isEnabled());

    screen->navigationBack();
    EXPECT_EQ(page->request()->url(), "https://news.example.com/1");
    page->finishLoad();
    EXPECT_FALSE(screen->preBtn->isEnabled());
    EXPECT_TRUE(screen->nextBtn->isEnabled());

    screen->navigationForward();
    EXPECT_EQ(page->request()->url(), "https://news.example.com/2");
    page->finishLoad();
    EXPECT_TRUE(screen->preBtn->isEnabled());
    EXPECT_FALSE(screen->nextBtn->isEnabled());

    // A new page after going back drops what lay ahead.
    screen->navigationBack();
    page->finishLoad();
    ASSERT_TRUE(page->followLink(platform::URLRequest("https://news.example.com/3")));
    page->finishLoad();
    EXPECT_FALSE(screen->nextBtn->isEnabled());
    screen->navigationBack();
    EXPECT_EQ(page->request()->url(), "https://news.example.com/1");
}

TEST_F(TpvWebViewControllerTest, LocalFileAndEmptyAddress) {
    auto local = TpvCommonUtils::openLocalWebView(nav, "Guide", "/data/guide book.html", false,
                                                  false, false);
    ui.settle(1);
    ASSERT_TRUE(local->webView()->request());
    EXPECT_EQ(local->webView()->request()->url(), "file:///data/guide%20book.html");
    local->back();
    ui.settle(1);

    auto empty = TpvCommonUtils::openWebView(nav, "Nothing", "", false, false, false);
    ui.settle(1);
    EXPECT_TRUE(empty->webView()->loads().empty());
    EXPECT_EQ(empty->webView()->superview(), empty->view());
}

}  // namespace
