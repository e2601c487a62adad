// The marketing library, the business project list and the orders against the sandbox: the
// sample member logs in and each screen, which no control of the app opens, is pushed over the
// information home and shows the sandbox's samples.

#include <string>
#include <vector>

#include "Application/Project/Controller/AloneMarketing/AloneMarketingViewController.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryLists.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryPages.h"
#include "Application/Project/Controller/Business/BusinessViewController.h"
#include "Application/Project/Controller/Consumer/ConsumerViewController.h"
#include "Application/Project/Controller/Consumer/OrderListViewController.h"
#include "InformationHomeSandboxFixture.h"
#include "TapBackButton.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWebView.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/SandboxLibrary.h"

using namespace platform::ui;

class LibrarySandboxTest : public InformationHomeSandboxTest {};

TEST_F(LibrarySandboxTest, TheLibraryTheProjectsAndTheOrdersShowTheSandboxSamples) {
    auto library =
        pushOverHome(std::make_shared<application::AloneMarketingViewController>(screen->MOC));
    ASSERT_NE(library, nullptr);
    std::vector<std::string> tabs;
    for (const auto& item : library->tabBarItems) tabs.push_back(item.name);
    EXPECT_EQ(tabs, (std::vector<std::string>{"营销方案", "经典案例", "年度总结"}));
    EXPECT_TRUE(driver_.isTextVisible("门店营销"));
    EXPECT_TRUE(driver_.isTextVisible("开业活动方案"));
    testing::ScreenShots::captureIfRequested("MarketingLibrary_Sections");
    // The cases tab; its first case is a package on the sandbox's FTP server.
    driver_.tap(std::static_pointer_cast<UIView>(library->tabBar->buttons().at(1)));
    driver_.settle(0.1);
    auto cases = std::dynamic_pointer_cast<application::CaseViewController>(
        library->tabBarItems.at(1).viewController);
    ASSERT_NE(cases, nullptr);
    ASSERT_TRUE(driver_.selectRow(cases->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    driver_.settle(0.5);
    auto summary =
        std::dynamic_pointer_cast<application::SummaryViewController>(nav->topViewController());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->title(), "港口物流合作案例");
    ASSERT_TRUE(waitFor([&] {
        return summary->webview->request() && summary->webview->request()->url().find(
                                                  "case2201/case2201.html") != std::string::npos;
    }));
    testing::ScreenShots::captureIfRequested("MarketingLibrary_CasePackage");
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);

    auto projects = pushOverHome(
        application::BusinessViewController::create(screen->MOC, screen));
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(projects->categoryCount, 3);
    EXPECT_TRUE(driver_.isTextVisible("滨江商务中心"));
    testing::ScreenShots::captureIfRequested("BusinessProjects");
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);

    auto consumer =
        pushOverHome(std::make_shared<application::ConsumerViewController>(screen->MOC));
    ASSERT_NE(consumer, nullptr);
    auto orders = std::dynamic_pointer_cast<application::OrderListViewController>(
        consumer->tabBarItems.at(0).viewController);
    ASSERT_TRUE(waitFor([&] { return orders->connDic.empty() && orders->orderCount() == 3; }));
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("1280元"));
    EXPECT_TRUE(driver_.isTextVisible("0.80元"));
    testing::ScreenShots::captureIfRequested("Orders");
}
