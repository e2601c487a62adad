// The office tab's two screens against a stand-in office system: the login form typed into and
// tapped (empty fields, success remembering the credentials with the password only in the
// credential store, refusal with the server's text, the office system's own page, a failed
// request), the login's query values arriving intact whatever the password holds, the office
// address kept as given (https stays https, "http://" only where no scheme is named), the
// portal logging in with the remembered credentials on each appearance and on its home button,
// and neither the address nor the password ever reaching a log.

#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/OA/OADetailViewController.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "Application/Project/Controller/OA/OfficeHost.h"
#include "Application/Project/Controller/OA/OfficeLogin.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "testing/DebugLogEntries.h"
#include "testing/LogCapture.h"
#include "testing/TlsFront.h"

using namespace platform::ui;
using application::AppManager;
using application::OADetailViewController;
using application::OALoginViewController;
using application::OfficeLogin;
using application::UIUtils;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// Takes the place of the container both screens report to. It counts requests to open the portal,
// so a test can tell a login that opened it once (1) from one that never did (0) or did so twice
// (2).
class RecordingOfficeHost : public application::OfficeHost {
  public:
    void selectOADetail() override { ++detailRequests; }
    std::shared_ptr<UINavigationItem> officeNavigationItem() override { return item; }
    int detailRequests = 0;
    // Every call returns this one item, so the button the portal puts on the bar can be read back
    // through host->item.
    std::shared_ptr<UINavigationItem> item = std::make_shared<UINavigationItem>();
};

class AppOfficeLoginTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        AppManager::instance().setOaUrl(server.baseURL() + "/oa");
        // The reply is worked out for each request, comparing the decoded password with
        // acceptedPassword. The accepted session key holds "&" and a space on purpose, so a portal
        // address built without escaping would show up; a refusal has an empty key plus an error
        // text.
        server.route("GET", "/oa/client.do", [this](const testing::HttpStandInServer::Request& r) {
            return r.queryValue("password") == std::optional<std::string>(acceptedPassword)
                       ? Reply::json(R"({"sessionkey":"K&1 2"})")
                       : Reply::json(R"({"sessionkey":"","error":"密码错误"})");
        });
    }
    std::shared_ptr<OALoginViewController> openForm() {
        auto form = OALoginViewController::create(moc, host);
        push(form);
        return form;
    }
    // Types the credentials, taps the button and waits until the login is over. An empty argument
    // leaves its field empty. It returns false if typing fails or the wait runs out. Both fields
    // are cleared first because the form may already hold a remembered name or the text of an
    // earlier attempt.
    bool loginAndWait(const std::shared_ptr<OALoginViewController>& form, const std::string& user,
                      const std::string& password) {
        ui.clearText(form->userNameField);
        ui.clearText(form->passwordField);
        if (!user.empty() && !ui.typeText(form->userNameField, user)) return false;
        if (!password.empty() && !ui.typeText(form->passwordField, password)) return false;
        // Taken before the tap, so requests from an earlier login in the same test cannot satisfy
        // the wait below.
        const std::size_t before = server.requestCount();
        ui.tap(form->loginButton);
        // Both conditions are needed: connDic is also empty before the request starts, and a
        // request counted by the server does not mean that the form has dealt with the reply.
        return loop().runUntil(
            [&] { return server.requestCount() > before && form->connDic.empty(); });
    }
    // Gives an empty string both for no alert and for an alert without a message, so a test that
    // must know an alert is up has to check topAlert() itself.
    std::string alertMessage() const {
        auto alert = ui.topAlert();
        return alert ? alert->message().value_or("") : "";
    }
    // Joins the debug log entries and the captured lines into one text, so a single search covers
    // both.
    std::string allLogText(const testing::LogCapture& capture) const {
        std::string all;
        for (const auto& e : testing::debugLogEntries()) all += e + "\n";
        for (const auto& l : capture.lines()) all += l + "\n";
        return all;
    }

    // Each special character breaks something if it is sent unescaped: "&" would start a new
    // field, "#" would end the query, "+" can be read as a space, and the literal "%20" would be
    // decoded to one.
    std::string acceptedPassword = "pa&ss#w+rd%20x";
    std::shared_ptr<RecordingOfficeHost> host = std::make_shared<RecordingOfficeHost>();
};

TEST_F(AppOfficeLoginTest, EmptyFieldsAreAskedForAndNothingIsSent) {
    auto form = openForm();
    struct Case {
        const char *user, *password, *message;
    } cases[] = {
        {"", "secret", "Please enter your user name."},
        {"someone", "", "Please enter your password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The first case leaves "secret" in the password field, which would spoil the second case
        // if it stayed.
        ui.clearText(form->userNameField);
        ui.clearText(form->passwordField);
        if (*c.user) {
            ASSERT_TRUE(ui.typeText(form->userNameField, c.user));
        }
        if (*c.password) {
            ASSERT_TRUE(ui.typeText(form->passwordField, c.password));
        }
        ui.tap(form->loginButton);
        ASSERT_NE(ui.topAlert(), nullptr);
        EXPECT_EQ(alertMessage(), c.message);
        // Closed here so that the next case reads its own alert and not this one.
        ui.pressAlertButton(0);
    }
    // A request started by one of the taps could arrive late, so the count is read only after
    // things have settled.
    ui.settle(1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(form->loginButton->isEnabled());
}

TEST_F(AppOfficeLoginTest, SuccessRemembersTheCredentialsAndOpensThePortal) {
    testing::LogCapture capture;
    auto form = openForm();
    ASSERT_TRUE(loginAndWait(form, "Admin", acceptedPassword));

    const auto request = server.requests().back();
    EXPECT_EQ(request.path, "/oa/client.do");
    EXPECT_EQ(request.queryValue("method"), "login");
    EXPECT_EQ(request.queryValue("clienttype"), "Webclient");
    // Typed as "Admin" but sent, and later remembered, as "admin": the name is lower-cased before
    // use.
    EXPECT_EQ(request.queryValue("loginid"), "admin");
    // Every character of the password arrives as typed, and the query keeps its four fields.
    EXPECT_EQ(request.queryValue("password"), acceptedPassword);
    // With a raw "&" the password would arrive as "pa" and a fifth field would begin at "ss".
    EXPECT_EQ(request.queryItems.size(), 4u) << request.query;

    // The key is kept exactly as the JSON gave it; escaping happens only when the portal address
    // is built.
    EXPECT_EQ(form->sessionKey, "K&1 2");
    EXPECT_EQ(host->detailRequests, 1);
    EXPECT_EQ(AppManager::instance().OAUser(), "admin");
    EXPECT_TRUE(form->loginButton->isEnabled());

    // The user name is in the user defaults; the password only in the credential store.
    AppManager::instance().setOAUser(std::nullopt);
    // With the values in memory wiped, whatever getOAUserInfoFromLocal brings back must come from
    // what the login stored.
    AppManager::instance().setOAPswd(std::nullopt);
    AppManager::instance().getOAUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().OAUser(), "admin");
    EXPECT_EQ(AppManager::instance().OAPswd(), acceptedPassword);
    // The whole of the defaults is searched as text, so the password would be found under any key.
    const auto stored = platform::UserDefaults::standard().dictionaryRepresentation().toJSON();
    EXPECT_EQ(stored.find("pa&ss"), std::string::npos) << stored;

    const std::string logs = allLogText(capture);
    EXPECT_EQ(logs.find("pa&ss"), std::string::npos) << logs;
    // The request path serves as a marker for the address: a logged login URL would contain it.
    EXPECT_EQ(logs.find("client.do"), std::string::npos) << logs;
}

TEST_F(AppOfficeLoginTest, RefusalShowsTheServerTextAndRemembersNothing) {
    auto form = openForm();
    ASSERT_TRUE(loginAndWait(form, "admin", "wrong"));
    EXPECT_EQ(alertMessage(), "密码错误");
    EXPECT_EQ(host->detailRequests, 0);
    // Checked twice: here for the value in memory, and after the read from local storage for
    // anything that was saved.
    EXPECT_EQ(AppManager::instance().OAPswd(), std::nullopt);
    AppManager::instance().getOAUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().OAPswd(), std::nullopt);
    EXPECT_TRUE(form->loginButton->isEnabled());
}

TEST_F(AppOfficeLoginTest, TheOfficeSystemsOwnPageIsShownNotParsed) {
    // Takes over from the fixture's route, so the page comes back whatever password is typed.
    server.route("GET", "/oa/client.do",
                 Reply::text("<html><body>维护中</body></html>", 200, "text/html"));
    auto form = openForm();
    ASSERT_TRUE(loginAndWait(form, "admin", "x"));
    ASSERT_NE(form->htmlView, nullptr);
    ASSERT_FALSE(form->htmlView->loads().empty());
    const auto& load = form->htmlView->loads().back();
    EXPECT_EQ(load.html, "<html><body>维护中</body></html>");
    EXPECT_EQ(load.baseURL, platform::Settings::instance().string("officeHTMLBaseURL"));
    EXPECT_EQ(form->htmlView->frame(), form->view()->bounds());
    EXPECT_EQ(host->detailRequests, 0);
    // The page counts neither as a refusal, which would raise an alert, nor as a success, which
    // would open the portal.
    EXPECT_EQ(ui.topAlert(), nullptr);
}

TEST_F(AppOfficeLoginTest, AFailedRequestShowsTheBannerAndTheButtonWorksAgain) {
    testing::LogCapture capture;
    server.route("GET", "/oa/client.do", Reply::text("down", 503));
    auto form = openForm();
    ASSERT_TRUE(loginAndWait(form, "admin", acceptedPassword));
    EXPECT_EQ(bannerText(), "The operation failed. Please try again.");
    EXPECT_TRUE(form->loginButton->isEnabled());
    // The connector reported the failure without the address or the password.
    const std::string logs = allLogText(capture);
    // Shows that the failure was logged at all; without this the searches below would also pass on
    // an empty log.
    EXPECT_NE(logs.find("(address withheld)"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("pa&ss"), std::string::npos) << logs;
    // The escaped form, as the password would appear inside a logged URL.
    EXPECT_EQ(logs.find("pa%26ss"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("client.do"), std::string::npos) << logs;

    // The same form is used again, so this also shows that the failed attempt left nothing behind
    // that blocks the next one.
    server.route("GET", "/oa/client.do", Reply::json(R"({"sessionkey":"K"})"));
    ASSERT_TRUE(loginAndWait(form, "admin", acceptedPassword));
    EXPECT_EQ(host->detailRequests, 1);
}

TEST_F(AppOfficeLoginTest, TheOfficeAddressKeepsItsScheme) {
    struct Case {
        const char *oaUrl, *login, *portal;
    } cases[] = {
        {"https://oa.example.test/oa",
         "https://oa.example.test/oa/client.do?method=login&clienttype=Webclient&loginid=a%20b"
         "&password=%26%23%2B%25",
         "https://oa.example.test/oa/home.do?sessionkey=k%2B1"},
        {"HTTP://oa.example.test",
         "HTTP://oa.example.test/client.do?method=login&clienttype=Webclient&loginid=a%20b"
         "&password=%26%23%2B%25",
         "HTTP://oa.example.test/home.do?sessionkey=k%2B1"},
        {"oa.example.test:8080/oa",
         "http://oa.example.test:8080/oa/client.do?method=login&clienttype=Webclient"
         "&loginid=a%20b&password=%26%23%2B%25",
         "http://oa.example.test:8080/oa/home.do?sessionkey=k%2B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oaUrl);
        // The address is looked up on each call, so changing it here is enough for the two calls
        // below.
        AppManager::instance().setOaUrl(std::string(c.oaUrl));
        EXPECT_EQ(OfficeLogin::loginURL("a b", "&#+%"), c.login);
        EXPECT_EQ(OfficeLogin::portalURL(std::string("k+1")), c.portal);
    }
    // Without an address from the app login, the configured one.
    AppManager::instance().setOaUrl(std::nullopt);
    // A missing session key leaves the value empty but keeps the "sessionkey=" field.
    EXPECT_EQ(OfficeLogin::portalURL(std::nullopt),
              platform::Settings::instance().string("officeBaseURL") + "/home.do?sessionkey=");
}

TEST_F(AppOfficeLoginTest, AnHttpsOfficeIsAskedOverHttps) {
    // The office answers TLS only, in front of the stand-in.
    testing::TlsFront tls(server.port());
    ASSERT_TRUE(tls.isRunning());
    // The trusted certificates outlive the test, and a failing ASSERT returns early, so a
    // destructor puts them back on every way out.
    struct TrustBack {
        ~TrustBack() { platform::URLConnection::setTrustedCertificatesForTesting({}); }
    } trustBack;
    AppManager::instance().setOaUrl(tls.baseURL() + "/oa");
    auto form = openForm();

    // A certificate no authority vouches for: the login fails as TLS, and nothing is sent in
    // any other way.
    ASSERT_TRUE(ui.typeText(form->passwordField, acceptedPassword));
    ASSERT_TRUE(ui.typeText(form->userNameField, "admin"));
    ui.tap(form->loginButton);
    // loginAndWait does not fit here, since it waits for a request to reach the server and none
    // may. The banner marks the end instead, because connDic alone is also empty before the tap
    // takes effect.
    ASSERT_TRUE(loop().runUntil([&] { return form->connDic.empty() && !bannerText().empty(); }));
    EXPECT_EQ(tls.handshakeCount(), 0u);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(host->detailRequests, 0);

    // Trusted, the login goes over TLS and the office receives it whole.
    platform::URLConnection::setTrustedCertificatesForTesting(tls.certificatePEM());
    ASSERT_TRUE(loginAndWait(form, "admin", acceptedPassword));
    EXPECT_GE(tls.handshakeCount(), 1u);
    // An ASSERT, because back() on an empty list below would be undefined. The count of one also
    // shows that the earlier failed attempt was not sent again.
    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.requests().back();
    EXPECT_EQ(request.path, "/oa/client.do");
    EXPECT_EQ(request.queryValue("method"), "login");
    EXPECT_EQ(request.queryValue("loginid"), "admin");
    EXPECT_EQ(request.queryValue("password"), acceptedPassword);
    EXPECT_EQ(form->sessionKey, "K&1 2");
    EXPECT_EQ(host->detailRequests, 1);
}

TEST_F(AppOfficeLoginTest, ThePortalLogsInOnEachAppearanceAndOnItsHomeButton) {
    // Set directly in memory, so the portal is tested without going through the form.
    AppManager::instance().setOAUser("admin");
    AppManager::instance().setOAPswd(acceptedPassword);
    auto portal = std::make_shared<OADetailViewController>(host);
    push(portal);
    // The web view appears once the login has been answered, so waiting for it also waits for the
    // session key used in the address.
    ASSERT_TRUE(loop().runUntil([&] { return portal->webView != nullptr; }));
    EXPECT_EQ(server.requests().back().queryValue("password"), acceptedPassword);
    EXPECT_EQ(portal->title(), "办公");
    EXPECT_FALSE(portal->needBackImag);
    // The key "K&1 2" escaped: "&" becomes %26 and the space %20.
    const std::string expected = server.baseURL() + "/oa/home.do?sessionkey=K%261%202";
    EXPECT_EQ(portal->strUrl, expected);
    ASSERT_TRUE(portal->webView->request().has_value());
    EXPECT_EQ(portal->webView->request()->url(), expected);
    EXPECT_TRUE(portal->webView->scalesPageToFit());
    // With a status bar 20 high this comes to 368.
    EXPECT_EQ(portal->webView->frame().size.height,
              480 - 48 - 44 - UIApplication::sharedApplication().statusBarFrame().size.height);

    // While the page loads the activity view shows; it closes when the page has finished.
    EXPECT_TRUE(UIUtils::activityViewIsAnimating());
    // The load is finished by hand, which is what makes the state before it observable.
    portal->webView->finishLoad();
    EXPECT_FALSE(UIUtils::activityViewIsAnimating());
    // Every navigation inside the portal is allowed.
    EXPECT_TRUE(portal->webView->followLink(platform::URLRequest(server.url("/oa/mail.do"))));

    // The home button on the container's bar logs in again and loads a fresh page.
    auto item = host->item->rightBarButtonItem();
    ASSERT_NE(item, nullptr);
    auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
    ASSERT_NE(button, nullptr);
    // Holding on to the old page lets the wait recognise its replacement and lets the test check
    // that it has left the view tree.
    const auto oldPage = portal->webView;
    const std::size_t before = server.requestCount();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(loop().runUntil([&] { return portal->webView != oldPage; }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(oldPage->superview(), nullptr);

    // Coming into view again logs in again.
    auto other = std::make_shared<tpvlib::TpvRootViewController>(moc);
    // Covering the portal and popping back gives it a second appearance without creating a new
    // one.
    push(other);
    nav->popViewControllerAnimated(false);
    ui.layout();
    // One request for the home button and one for this appearance; the count is compared exactly,
    // so an extra login seen by the wait would not match.
    ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() == before + 2; }));
}

// The portal does not stop at a refusal: the empty key goes into the address as it is, and the
// office system is left to answer.
TEST_F(AppOfficeLoginTest, ThePortalWithARefusedLoginStillAsksForTheHomePage) {
    AppManager::instance().setOAUser("admin");
    AppManager::instance().setOAPswd("wrong");
    auto portal = std::make_shared<OADetailViewController>(host);
    push(portal);
    ASSERT_TRUE(loop().runUntil([&] { return portal->webView != nullptr; }));
    EXPECT_EQ(portal->sessionKey, "");
    EXPECT_EQ(portal->strUrl, server.baseURL() + "/oa/home.do?sessionkey=");
}

// The table gives the form's top before and after the keyboard shows: from 20 it moves up by 60 to
// -40, while 0 and 64 stay put. Hiding the keyboard sets the top to 0 in every case, so a form
// that began at 64 does not return there.
TEST_F(AppOfficeLoginTest, TheKeyboardLiftsTheFormOnlyFromUnderTheStatusBarAndHidingPutsItAtTheTop) {
    auto form = openForm();
    auto placeAt = [&](double y) {
        Rect f = form->view()->frame();
        f.origin.y = y;
        form->view()->setFrame(f);
    };
    struct Case {
        double top, lifted;
    } cases[] = {{20, -40}, {0, 0}, {64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        placeAt(c.top);
        ui.tap(form->passwordField);
        ui.settle(1);
        EXPECT_EQ(form->view()->frame().origin.y, c.lifted);
        ui.tap(form->userNameField);  // a second field moves nothing further
        ui.settle(1);
        EXPECT_EQ(form->view()->frame().origin.y, c.lifted);
        ui.dismissKeyboard();
        ui.settle(1);
        EXPECT_EQ(form->view()->frame().origin.y, 0);
        // From the top the next keyboard leaves the form where it is.
        ui.tap(form->passwordField);
        ui.settle(1);
        EXPECT_EQ(form->view()->frame().origin.y, 0);
        ui.dismissKeyboard();
        // Leaves no keyboard up, so the first tap of the next case shows it afresh.
        ui.settle(1);
    }
}

// The fields are filled when the form is created, so they can be read without showing it. The
// app's user name is only the fallback: it is still "member7" when the second form is made, yet
// the remembered office name wins.
TEST_F(AppOfficeLoginTest, TheFormStartsWithTheRememberedOrTheAppUserName) {
    AppManager::instance().setUsername("member7");
    auto first = OALoginViewController::create(moc, host);
    EXPECT_EQ(first->userNameField->text(), "member7");
    // The fallback covers the name alone; without a remembered office password the field starts
    // empty.
    EXPECT_EQ(first->passwordField->text(), "");
    EXPECT_TRUE(first->passwordField->isSecureTextEntry());
    EXPECT_EQ(first->passwordField->placeholder(), "办公系统密码");
    AppManager::instance().setOAUser("officer");
    AppManager::instance().setOAPswd("kept");
    auto second = OALoginViewController::create(moc, host);
    EXPECT_EQ(second->userNameField->text(), "officer");
    EXPECT_EQ(second->passwordField->text(), "kept");
    EXPECT_EQ(second->loginButton->frame().origin.y, 209);
}

}  // namespace
