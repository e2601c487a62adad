// The home container's office tab against the sandbox's office system: with no stored office
// password the tab shows the office login form, and a login there replaces it by the portal;
// with a stored password the tab goes straight to the portal, which logs in by itself.

#include "AppStartupFixture.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/OA/OADetailViewController.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWebView.h"

using application::AppManager;
using application::HomepageContainerViewController;
using application::OADetailViewController;
using application::OALoginViewController;

class AppOfficeTabTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        launch();
        endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        home = delegate_->homepageContainer();
    }

    void tapOfficeTab() { tap(home->tabBar()->tabItemList().at(1)); }

    // The portal once its page is asked for; null when it never is.
    std::shared_ptr<OADetailViewController> portalWithPage() {
        std::shared_ptr<OADetailViewController> portal;
        waitFor([&] {
            portal = std::dynamic_pointer_cast<OADetailViewController>(home->currentVC());
            return portal && portal->webView && portal->webView->request().has_value();
        });
        return portal && portal->webView ? portal : nullptr;
    }

    // The office home of a session the office login handed out to the sample member: its key
    // drawn at random (nothing of the member's id in it), and the page it opens his.
    bool isOfficeHome(const std::string& address) {
        const std::string prefix = sandbox_->appServer().url("/oa/home.do?sessionkey=");
        if (address.rfind(prefix, 0) != 0 || address.size() != prefix.size() + 35 ||
            address.find("10001") != std::string::npos)
            return false;
        const auto page =
            platform::URLConnection::sendSynchronousRequest(platform::URLRequest(address));
        return std::string(page.data.begin(), page.data.end()).find("欢迎使用办公系统") !=
               std::string::npos;
    }

    std::shared_ptr<HomepageContainerViewController> home;
};

TEST_F(AppOfficeTabTest, TheFormLogsInAndIsReplacedByThePortal) {
    tapOfficeTab();
    auto form = std::dynamic_pointer_cast<OALoginViewController>(home->currentVC());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kOALogin);
    EXPECT_EQ(home->title(), "办公");
    EXPECT_EQ(form->view()->superview(), home->view());

    // A wrong password is refused with the office system's text and the form stays.
    driver_.clearText(form->userNameField);
    driver_.typeText(form->userNameField, "demo");
    driver_.typeText(form->passwordField, "wrong");
    tap(form->loginButton);
    ASSERT_TRUE(waitFor([&] { return driver_.topAlert() != nullptr; }));
    EXPECT_EQ(driver_.topAlert()->message().value_or(""), "用户名或密码错误");
    driver_.pressAlertButton(0);
    EXPECT_EQ(home->currentVC(), form);

    driver_.clearText(form->passwordField);
    driver_.typeText(form->passwordField, "demo123");
    tap(form->loginButton);
    auto portal = portalWithPage();
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kOADetail);
    EXPECT_EQ(portal->strTitle, "办公");
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_TRUE(isOfficeHome(portal->webView->request()->url()))
        << portal->webView->request()->url();
    // The portal's home button sits on the container's own bar.
    EXPECT_NE(home->navigationItem()->rightBarButtonItem(), nullptr);
    AppManager::instance().getOAUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().OAPswd(), std::optional<std::string>("demo123"));
}

TEST_F(AppOfficeTabTest, AStoredPasswordOpensThePortalWhichLogsInByItself) {
    AppManager::instance().setOAUser(std::string("demo"));
    AppManager::instance().setOAPswd(std::string("demo123"));
    AppManager::instance().saveOAUserInfoIntoLocal();
    tapOfficeTab();
    auto portal = portalWithPage();
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(requestsTo("/oa/client.do").size(), 1u);
    EXPECT_EQ(requestsTo("/oa/client.do")[0].queryValue("loginid"),
              std::optional<std::string>("demo"));
    EXPECT_TRUE(isOfficeHome(portal->webView->request()->url()))
        << portal->webView->request()->url();

    // Away and back: the portal is made anew and logs in again, with a session of its own.
    tap(home->tabBar()->tabItemList().at(2));
    tapOfficeTab();
    auto again = portalWithPage();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, portal);
    EXPECT_EQ(requestsTo("/oa/client.do").size(), 2u);
    EXPECT_TRUE(isOfficeHome(again->webView->request()->url()));
    EXPECT_NE(again->webView->request()->url(), portal->webView->request()->url());
}
