// The road from launch to the home container against the sandbox: the splash and its 5 s end,
// the login screen (manual, remembered and automatic login, each reply code, the update prompt,
// the paged member directory and a failed page), the fade to the home container with the
// messaging login, and the logout back to a fresh login screen.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "AppStartupFixture.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Account/SplashViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Digest.h"
#include "platform/services/PushService.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInUserServer.h"
#include "tpvlib/Utilities/TpvUIUtils.h"
#include "tpvlib/UIElements/TpvLabel.h"

namespace fs = std::filesystem;
using application::AppManager;
using application::CircleMarkegingApplyWindow;
using application::HomepageContainerViewController;
using application::LoginViewController;
using platform::Value;
using testing::HttpStandInServer;

namespace {

Value envelopeOf(const HttpStandInServer::Request& r) {
    std::string text = r.method == "GET" ? r.queryValue("ReqContent").value_or("") : r.body;
    return Value::fromJSON(text).value_or(Value());
}

std::shared_ptr<CircleMarkegingApplyWindow> shownPrompt() {
    for (auto& w : platform::ui::UIApplication::sharedApplication().visibleWindowsFrontToBack())
        if (auto p = std::dynamic_pointer_cast<CircleMarkegingApplyWindow>(w))
            if (p->alpha() > 0.01) return p;
    return nullptr;
}

}  // namespace

TEST_F(AppStartupTest, LaunchShowsTheSplashAndHandsOverToTheLoginScreenAfterFiveSeconds) {
    launch();
    auto& app = platform::ui::UIApplication::sharedApplication();
    // The steps before the first screen: folders, the object context, the database.
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "download"));
    EXPECT_TRUE(fs::is_directory(home_.root() / "Documents" / "image"));
    EXPECT_NE(application::DataProvider::instance()->MOC(), nullptr);
    EXPECT_TRUE(fs::exists(home_.root() / "Documents" / "PelmarDB_1.1.9.sqlite"));
    // The splash is the root of the key window, the status bar hidden, the picture fading in.
    auto splash = std::dynamic_pointer_cast<application::SplashViewController>(
        delegate_->window()->rootViewController());
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(delegate_->window()->isKeyWindow());
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_EQ(splash->launchImageView()->alpha(), 1);
    // The usage analytics run under the app's key, policy 6, the bundle's version, logging on.
    const auto analytics = platform::UsageAnalytics::session();
    EXPECT_TRUE(analytics.started);
    EXPECT_EQ(analytics.appKey, platform::Settings::instance().string("analyticsAppKey"));
    EXPECT_EQ(analytics.reportPolicy, 6);
    EXPECT_EQ(analytics.channelId, std::nullopt);
    EXPECT_EQ(analytics.appVersion, "1.1.9");
    EXPECT_TRUE(analytics.logEnabled);

    driver_.settle(application::BaseAppDelegate::kSplashDuration - 0.01);
    EXPECT_EQ(delegate_->userLoginVC(), nullptr);
    driver_.settle(0.01);
    auto login = delegate_->userLoginVC();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(delegate_->isEndsplahsed());
    // Nothing is remembered: the login screen shows itself over the splash.
    EXPECT_EQ(delegate_->window()->rootViewController(), splash);
    EXPECT_TRUE(driver_.isOnScreen(*login->loginButton()));
    EXPECT_TRUE(driver_.isTextVisible("登录"));
    EXPECT_TRUE(AppManager::instance().isAutoLogout());
    EXPECT_TRUE(requestsTo("/UserService/signIn").empty());
    // A second end (a push token after the timer) changes nothing.
    delegate_->endSplash();
    EXPECT_EQ(delegate_->userLoginVC(), login);
}

TEST_F(AppStartupTest, ManualLoginLoadsTheDirectoryPageByPageAndFadesToTheHomeContainer) {
    launch();
    auto login = endSplash();
    logIn("Demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    // Only the last directory page ends in the base's done-handling: the login's reply, the
    // login mark's and the first page's connectors stay with the screen, which is done with.
    std::vector<std::string> kept;
    for (const auto& [url, connector] : login->connDic) kept.push_back(url);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const std::string& u) {
                                return u.find("/UserService/signIn") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const std::string& u) {
                                return u.find("/chatgroupService/SetUserLoginLicall") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const std::string& u) {
                                return u.find("/UserService/UserProfile") != std::string::npos;
                            }),
              1);

    auto signIn = requestsTo("/UserService/signIn");
    ASSERT_EQ(signIn.size(), 1u);
    const Value sent = envelopeOf(signIn[0]);
    EXPECT_EQ(sent["special"]["loginName"], Value("demo"));
    EXPECT_EQ(sent["special"]["password"], Value(platform::Digest::md5Hex("demo123")));
    EXPECT_EQ(signIn[0].body.find("demo123"), std::string::npos);
    // The member had no chat-group login mark: it is sent before the directory.
    std::size_t loginMarks = 0;
    for (const auto& r : sandbox_->chatGroupServer().requests())
        if (r.path == "/chatgroupService/SetUserLoginLicall") ++loginMarks;
    EXPECT_EQ(loginMarks, 1u) << "sent to the chat-group service";
    auto pages = requestsTo("/UserService/UserProfile");
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Value special = envelopeOf(pages[i])["special"];
        EXPECT_EQ(special["pageNo"], Value(i + 1));
        EXPECT_EQ(special["invokeType"], Value(5));
        EXPECT_EQ(special["startTime"], Value(""));
        EXPECT_EQ(envelopeOf(pages[i])["common"]["userId"], Value("10001"));
    }
    // Every member of the directory is in the offline database.
    for (const auto& member : testing::Sandbox::sampleMembers())
        EXPECT_TRUE(datastore::PelmarDBManager::instance().getUserInfoFromDB(member.userID))
            << member.userID;
    auto stored = datastore::PelmarDBManager::instance().getUserInfoFromDB(10003);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->chName, "张伟");
    EXPECT_EQ(stored->email, "zhangwei@example.com");
    EXPECT_EQ(AppManager::instance().userPageNoCount(), 0);
    // The session took the reply; the password went to the credential store only.
    EXPECT_EQ(AppManager::instance().userId(), "10001");
    EXPECT_EQ(AppManager::instance().checkInterval(), 120);
    EXPECT_TRUE(AppManager::instance().groupVisiable());
    EXPECT_EQ(AppManager::instance().rememberedSecret(AppManager::kPasswordItem), "demo123");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("loginName"), "demo");
    for (const std::string& key :
         platform::UserDefaults::standard().dictionaryRepresentation().dictionaryEntries()->keys())
        EXPECT_NE(platform::UserDefaults::standard().objectForKey(key), Value("demo123")) << key;

    // The home container, with the status bar back; the loading bar is gone.
    EXPECT_FALSE(platform::ui::UIApplication::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(delegate_->splashVC() != nullptr, true);
    auto home = delegate_->homepageContainer();
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kCommunicationList);
    EXPECT_FALSE(driver_.isTextVisible("正在加载会员数据..."));
    // The messaging bridge logs in with the user id; success shows in the chat title.
    ASSERT_TRUE(waitFor([] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->userID(), "10001");
    EXPECT_EQ(AppManager::instance().connectionStatus(), 1);
    EXPECT_EQ(home->title(), "聊天");
}

TEST_F(AppStartupTest, TheBarStaysOverTheScreenWhileTheDirectoryPagesAndASecondTapStartsNothing) {
    // Two directory pages; the second waits until the test lets it go. The first page holds a
    // member whose initial reads "<null>".
    sandbox_->appServer().route(
        "GET", "/UserService/UserProfile", [](const HttpStandInServer::Request& r) {
            const Value special =
                Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value())["special"];
            if (special["pageNo"].intValue() == 1)
                return HttpStandInServer::Reply::json(
                    R"({"code":"200","totalPage":2,"timestamp":"1797000000000","content":{)"
                    R"("userList":[{"userID":10001,"initial":"W","propertyGroup":[]},)"
                    R"({"userID":10077,"initial":"<null>","propertyGroup":[]}]}})");
            auto held = HttpStandInServer::Reply::stalled(
                HttpStandInServer::Reply::Kind::StallBeforeHeaders,
                R"({"code":"200","totalPage":2,"timestamp":"1797000000000","content":{)"
                R"("userList":[{"userID":10078,"initial":"L","propertyGroup":[]}]}})");
            held.header("Content-Type", "application/json");
            return held;
        });
    auto counted = std::make_shared<int>(0);
    launch();
    delegate_->onLoginSuccessful = [counted] { ++*counted; };
    auto login = endSplash();
    driver_.layout();
    // Where the bar stands: the bottom of the window, left of its text.
    const double barY = delegate_->window()->bounds().size.height -
                        tpvlib::TpvRootViewController::kBarHeight / 2;
    const auto before = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(before, nullptr);
    const auto under = before->pixel(10, static_cast<int>(barY));
    ASSERT_GT(under.r + under.g + under.b, 300);  // the light form, where the bar will lie
    // A point of the login button's face beside its title.
    const platform::ui::Rect button =
        login->loginButton()->convertRectToView(login->loginButton()->bounds(), nullptr);
    const platform::ui::Point face{button.minX() + 6, button.midY()};
    const auto active = testing::pixelAtPoint(*before, face);

    // The sandbox's answering member is logged in to the messaging server already (before
    // the fixture began keeping what the server receives).
    ASSERT_GE(sandbox_->userServer().count(15002), 1u);
    const std::size_t messagingLogins = sandbox_->userServer().received(15002).size();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return sandbox_->appServer().stalledCount() == 1; }));
    EXPECT_EQ(requestsTo("/UserService/UserProfile").size(), 2u);
    driver_.settle(1);
    // The bar, translucent black, lies over the form while the second page is on its way.
    const auto during = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(during, nullptr);
    testing::ScreenShots::captureIfRequested("Login_DirectoryPaging");
    const auto shown = during->pixel(10, static_cast<int>(barY));
    EXPECT_NEAR(shown.r, under.r * 0.3, 8);
    EXPECT_NEAR(shown.g, under.g * 0.3, 8);
    EXPECT_NEAR(shown.b, under.b * 0.3, 8);
    EXPECT_TRUE(driver_.isTextVisible("正在加载会员数据..."));
    // The login button, disabled while the login runs, is drawn lighter.
    const auto disabled = testing::pixelAtPoint(*during, face);
    EXPECT_GT(disabled.r, active.r + 60);
    EXPECT_GT(disabled.g, active.g + 40);

    // A second tap on 登录 meanwhile starts nothing.
    EXPECT_NE(driver_.tap(login->loginButton()), login->loginButton());
    login->loginButtonClicked();
    sandbox_->appServer().releaseStalled();
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    driver_.settle(1);
    EXPECT_FALSE(driver_.isTextVisible("正在加载会员数据..."));
    EXPECT_EQ(requestsTo("/UserService/signIn").size(), 1u);
    EXPECT_EQ(requestsTo("/UserService/UserProfile").size(), 2u);
    EXPECT_EQ(*counted, 1);
    // The member's messaging login, once.
    EXPECT_EQ(sandbox_->userServer().received(15002).size(), messagingLogins + 1);

    // The member whose initial was "<null>" has no index letter; the others keep theirs.
    auto& db = datastore::PelmarDBManager::instance();
    ASSERT_TRUE(db.getUserInfoFromDB(10077));
    EXPECT_EQ(db.getUserInfoFromDB(10077)->firstChar, std::nullopt);
    EXPECT_EQ(db.getUserInfoFromDB(10078)->firstChar, std::optional<std::string>("L"));
}

TEST_F(AppStartupTest, EachRefusedLoginShowsItsMessageAndKeepsTheScreen) {
    struct Case {
        const char* name;
        const char* code;  // null: the sandbox's own answer
        const char* user;
        const char* password;
        const char* message;
    } cases[] = {
        {"unknown member", nullptr, "nobody", "x", "用户名不存在。"},
        {"wrong password", nullptr, "demo", "wrong", "密码错误。"},
        {"member refused", "303", "demo", "demo123", "该账号无法登录。"},
        {"server database", "103", "demo", "demo123", "服务器数据错误，登录失败。"},
        {"other status", "500", "demo", "demo123", ""},
    };
    launch();
    auto login = endSplash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.code)
            sandbox_->appServer().route(
                "POST", "/UserService/signIn",
                HttpStandInServer::Reply::json(std::string("{\"code\":\"") + c.code +
                                               "\",\"description\":\"\"}"));
        driver_.clearText(login->userName());
        driver_.clearText(login->userPassword());
        logIn(c.user, c.password);
        ASSERT_TRUE(waitFor([&] { return driver_.topAlert() != nullptr; }));
        EXPECT_EQ(driver_.topAlert()->title(), "错误");
        EXPECT_EQ(driver_.topAlert()->message().value_or(""), c.message);
        EXPECT_TRUE(driver_.pressAlertButton("确定"));
        EXPECT_TRUE(login->loginButton()->isEnabled());
        EXPECT_TRUE(driver_.isOnScreen(*login->loginButton()));
        EXPECT_FALSE(homeIsShown());
    }
    EXPECT_TRUE(requestsTo("/UserService/UserProfile").empty());
}

TEST_F(AppStartupTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
    launch();
    auto login = endSplash();
    tap(login->loginButton());
    ASSERT_NE(driver_.topAlert(), nullptr);
    EXPECT_EQ(driver_.topAlert()->message(), "请输入用户名。");
    driver_.pressAlertButton(0);
    driver_.typeText(login->userName(), "demo");
    driver_.dismissKeyboard();
    tap(login->loginButton());
    ASSERT_NE(driver_.topAlert(), nullptr);
    EXPECT_EQ(driver_.topAlert()->message(), "请输入密码。");
    driver_.pressAlertButton(0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(sandbox_->appServer().requestCount(), 0u);
}

TEST_F(AppStartupTest, TheRememberedLoginLogsInByItselfAfterARestart) {
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));

    relaunch();
    auto login = endSplash();
    ASSERT_NE(login, nullptr);
    // No typing: the stored name and the digest of the stored password go out, the login view
    // never shows, and the directory asks only for what changed since the last run.
    EXPECT_FALSE(driver_.isOnScreen(*login->loginButton()));
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    auto signIn = requestsTo("/UserService/signIn");
    ASSERT_EQ(signIn.size(), 2u);
    EXPECT_EQ(envelopeOf(signIn[1])["special"], envelopeOf(signIn[0])["special"]);
    EXPECT_TRUE(login->isAutoLogin());
    auto pages = requestsTo("/UserService/UserProfile");
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(envelopeOf(pages[2])["special"]["startTime"], Value(""));
}

TEST_F(AppStartupTest, UpdatePromptByMandatoryFlag) {
    struct Case {
        const char* what;
        int flag;  // below 0: left out of the reply
        bool pressOK;
        const char* message;
        bool ends;  // the app ends instead of going home
    } cases[] = {
        {"mandatory, cancel", 1, false, "有版本更新,您必须更新后才可使用.", true},
        {"mandatory, OK", 1, true, "有版本更新,您必须更新后才可使用.", true},
        {"optional, cancel", 0, false, "有新版本发布,需要更新吗?", false},
        {"no flag counts as optional", -1, false, "有新版本发布,需要更新吗?", false},
    };
    const std::string link =
        "itms-services://?action=download-manifest&url=https://example.invalid/a.plist";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox_->setUpdateLink(link, c.flag);
        relaunch();
        endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([] { return shownPrompt() != nullptr; }));
        auto prompt = shownPrompt();
        EXPECT_EQ(prompt->messageLabel()->text(), "温馨提示");
        EXPECT_EQ(prompt->contentLabel()->text(), c.message);
        EXPECT_EQ(AppManager::instance().updateURL(), link);
        const std::size_t pagesBefore = requestsTo("/UserService/UserProfile").size();
        tap(c.pressOK ? prompt->okButton() : prompt->cancelButton());
        // The prompt lets go of itself when its closing animation ends: let it end before the
        // next launch resets the run loop.
        driver_.settle(1);
        auto& app = platform::ui::UIApplication::sharedApplication();
        if (c.ends) {
            EXPECT_TRUE(app.isTerminated());
            // The link is handed to the platform (which records it) only when OK was pressed.
            EXPECT_EQ(app.openedURLs().size(), c.pressOK ? 1u : 0u);
            EXPECT_EQ(requestsTo("/UserService/UserProfile").size(), pagesBefore);
        } else {
            ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
            EXPECT_TRUE(app.openedURLs().empty());
        }
    }
}

TEST_F(AppStartupTest, AFailedDirectoryPageClosesTheBarAndLetsTheMemberRetryOrGoOn) {
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "go on");
        sandbox_->appServer().route("GET", "/UserService/UserProfile",
                                    HttpStandInServer::Reply::json("{\"code\":\"200\"}"));
        relaunch();
        auto login = endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return driver_.topAlert() != nullptr; }));
        EXPECT_EQ(driver_.topAlert()->message(), "操作失败，请重试。");
        driver_.settle(1);
        EXPECT_FALSE(driver_.isTextVisible("正在加载会员数据..."));
        EXPECT_FALSE(homeIsShown());
        if (retry) {
            // The server is back: the same page again, then the rest and home.
            sandbox_->appServer().route("GET", "/UserService/UserProfile",
                                        [&](const HttpStandInServer::Request&) {
                                            return HttpStandInServer::Reply::json(
                                                "{\"code\":\"200\",\"totalPage\":1,\"content\":"
                                                "{\"userList\":[]}}");
                                        });
            driver_.pressAlertButton(LoginViewController::kDirectoryFailedRetry);
        } else {
            driver_.pressAlertButton(LoginViewController::kDirectoryFailedGoOn);
        }
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        EXPECT_EQ(requestsTo("/UserService/UserProfile").size() % 2, retry ? 0u : 1u);
        sandbox_->appServer().clearRequests();
    }
}

TEST_F(AppStartupTest, LogoutPutsAFreshLoginScreenAtTheRootAndLogsTheKitOut) {
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    ASSERT_TRUE(waitFor([] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    auto home = delegate_->homepageContainer();
    auto context = application::DataProvider::instance()->MOC();
    context->insert("ChatGroupDataModal");
    ASSERT_TRUE(context->save());
    auto first = delegate_->userLoginVC();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto before = delegate_->userLoginVC();
        delegate_->logout();
        auto fresh = delegate_->userLoginVC();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, before);
        EXPECT_EQ(delegate_->window()->rootViewController(), fresh);
        EXPECT_TRUE(driver_.isOnScreen(*fresh->loginButton()));
        EXPECT_EQ(fresh->userName()->text(), "");
        EXPECT_EQ(fresh->userPassword()->text(), "");
        EXPECT_TRUE(AppManager::instance().isFromLogout());
        EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kIdle);
        EXPECT_EQ(context->count(platform::FetchRequest("ChatGroupDataModal")).value_or(99), 0u);
    }
    EXPECT_NE(delegate_->userLoginVC(), first);
    // The next login fades back to the same container.
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    EXPECT_EQ(delegate_->homepageContainer(), home);
}

// After 登录 the window cross-fades from the login form the member saw to the home container:
// half way through the fade each pixel below the status bar is half the form's and half the
// home's; nowhere does the splash behind the form (at the first login) or the black of an empty
// window (after a logout) show through.
TEST_F(AppStartupTest, TheLoginCrossFadesFromTheLoginFormToTheHomeContainer) {
    using platform::graphics::ImagePtr;
    using platform::graphics::Rgba8;
    using platform::ui::UIViewRenderer;
    launch();
    driver_.settle(1);
    const ImagePtr splash = UIViewRenderer::renderScreen(1);
    ASSERT_NE(splash, nullptr);
    endSplash();
    // Half of one and half of the other, per colour component.
    auto half = [](Rgba8 a, Rgba8 b) {
        return Rgba8{std::uint8_t((a.r + b.r + 1) / 2), std::uint8_t((a.g + b.g + 1) / 2),
                     std::uint8_t((a.b + b.b + 1) / 2), 255};
    };
    auto distance = [](Rgba8 a, Rgba8 b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first login" : "a login after a logout");
        if (round == 1) delegate_->logout();
        finishMotion();
        const ImagePtr form = UIViewRenderer::renderScreen(1);
        ASSERT_NE(form, nullptr);
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        platform::RunLoop::main().advance(application::BaseAppDelegate::kFadeDuration / 2);
        const ImagePtr middle = UIViewRenderer::renderScreen(1);
        testing::ScreenShots::captureIfRequested(round == 0 ? "Login_FadeMiddle"
                                                            : "Login_FadeMiddleAfterLogout");
        finishMotion();
        const ImagePtr home = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(middle && home);
        // What would show had the fade started from what lay behind the form.
        auto behind = [&](int x, int y) {
            return round == 0 ? splash->pixel(x, y) : Rgba8{0, 0, 0, 255};
        };
        int compared = 0, mixed = 0, apart = 0, nearerTheForm = 0;
        for (int y = static_cast<int>(platform::ui::UIApplication::kStatusBarHeight);
             y < middle->pixelHeight(); ++y) {
            for (int x = 0; x < middle->pixelWidth(); ++x) {
                const Rgba8 shown = middle->pixel(x, y);
                const Rgba8 fromForm = half(form->pixel(x, y), home->pixel(x, y));
                const Rgba8 fromBehind = half(behind(x, y), home->pixel(x, y));
                ++compared;
                if (distance(shown, fromForm) <= 4) ++mixed;
                if (distance(form->pixel(x, y), behind(x, y)) < 60) continue;
                ++apart;
                if (distance(shown, fromForm) < distance(shown, fromBehind)) ++nearerTheForm;
            }
        }
        ASSERT_GT(apart, compared / 10);
        EXPECT_GT(mixed, compared * 95 / 100) << mixed << " of " << compared;
        EXPECT_GT(nearerTheForm, apart * 95 / 100) << nearerTheForm << " of " << apart;
        // The home stands once the fade is over, and differs from the form.
        int changed = 0;
        for (int y = 100; y < home->pixelHeight(); ++y)
            for (int x = 0; x < home->pixelWidth(); ++x)
                if (distance(home->pixel(x, y), form->pixel(x, y)) > 30) ++changed;
        EXPECT_GT(changed, compared / 10);
    }
}

TEST_F(AppStartupTest, AFailedLoginConnectionEndsInAFreshLoginScreen) {
    launch();
    auto login = endSplash();
    sandbox_->appServer().route("POST", "/UserService/signIn", HttpStandInServer::Reply::closed());
    logIn("demo", "demo123");
    EXPECT_FALSE(login->loginButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return delegate_->userLoginVC() != login; }));
    auto fresh = delegate_->userLoginVC();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(delegate_->window()->rootViewController(), fresh);
    EXPECT_TRUE(fresh->loginButton()->isEnabled());
    // The failure leaves the old screen's button as it was: that screen is not used any more.
    EXPECT_FALSE(login->loginButton()->isEnabled());
}

// The activation request failing ends the same way: the screen whose button waited for the
// answer makes way for a fresh one, where the member can ask again.
TEST_F(AppStartupTest, AFailedActivationRequestEndsInAFreshLoginScreen) {
    launch();
    auto login = endSplash();
    sandbox_->appServer().route("POST", "/CommonService/ActivationEmail",
                                HttpStandInServer::Reply::closed());
    driver_.typeText(login->userName(), "demo@example.com");
    driver_.dismissKeyboard();
    tap(login->registerButton());
    EXPECT_FALSE(login->registerButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return delegate_->userLoginVC() != login; }));
    auto fresh = delegate_->userLoginVC();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(delegate_->window()->rootViewController(), fresh);
    EXPECT_TRUE(fresh->registerButton()->isEnabled());
    EXPECT_TRUE(fresh->loginButton()->isEnabled());
    // The old screen's button stays as the failure found it.
    EXPECT_FALSE(login->registerButton()->isEnabled());
    EXPECT_FALSE(requestsTo("/CommonService/ActivationEmail").empty());
}

// The login button is its picture: rounded, the screen's background showing in its corners.
TEST_F(AppStartupTest, TheLoginButtonsCornersShowTheBackgroundBehindThem) {
    launch();
    auto login = endSplash();
    ASSERT_NE(login, nullptr);
    driver_.settle(0.5);
    auto button = login->loginButton();
    const platform::ui::Rect r = button->convertRectToView(button->bounds(), nullptr);
    auto shown = platform::ui::UIViewRenderer::renderScreen(2.0);
    button->setHidden(true);
    auto bare = platform::ui::UIViewRenderer::renderScreen(2.0);
    button->setHidden(false);
    ASSERT_TRUE(shown && bare);
    for (auto [x, y] : {std::pair{r.minX() + 0.25, r.minY() + 0.25},
                        {r.maxX() - 0.25, r.minY() + 0.25},
                        {r.minX() + 0.25, r.maxY() - 0.25},
                        {r.maxX() - 0.25, r.maxY() - 0.25}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const auto corner = testing::pixelAtPoint(*shown, {x, y});
        const auto behind = testing::pixelAtPoint(*bare, {x, y});
        EXPECT_TRUE(testing::near(corner, behind, 6))
            << int(corner.r) << "," << int(corner.g) << "," << int(corner.b) << " over "
            << int(behind.r) << "," << int(behind.g) << "," << int(behind.b);
    }
    // Its face is the picture, the title aside.
    EXPECT_GT(testing::shownShareOfPicture(*shown, *platform::ui::imageNamed("loginBut.png"), r),
              0.8);
}

// A failed login's error banner stands right under the status bar: the login screen has no
// navigation bar, and the logo below stays in view.
TEST_F(AppStartupTest, AFailedLoginsBannerStandsUnderTheStatusBarClearOfTheLogo) {
    launch();
    endSplash();
    sandbox_->appServer().route("POST", "/UserService/signIn", HttpStandInServer::Reply::closed());
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return tpvlib::TpvUIUtils::bannerView() != nullptr; }));
    driver_.settle(0.4);
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    const double top =
        platform::ui::UIApplication::sharedApplication().statusBarFrame().size.height;
    ASSERT_GT(top, 0);
    // The banner's white band from the status bar down 42 points, its text in it.
    const platform::graphics::Rgba8 white{255, 255, 255, 255};
    for (double y : {top + 2, top + 40}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {4, y}), white, 0));
    }
    int text = 0;
    for (double y = top; y < top + 42; y += 1)
        for (double x = 10; x < 310; x += 1)
            if (testing::near(testing::pixelAtPoint(*shot, {x, y}), {245, 93, 34, 255}, 40)) ++text;
    EXPECT_GT(text, 20);
    // The logo whole under it.
    const double w = platform::ui::UIScreen::mainScreen().bounds().size.width;
    EXPECT_GT(testing::shownShareOfPicture(*shot, *platform::ui::imageNamed("lorvo_logo.png"),
                                           {std::floor((w - 143) * 0.5), 82, 143, 56}),
              0.95);
}

// On system 7 the login screen's picture reaches up under the status bar, whose text is white
// (the light style the app asks for there): the picture's top is dark enough for it to read.
TEST_F(AppStartupTest, TheStatusBarsWhiteTextReadsOnTheLoginPicture) {
    launch();
    endSplash();
    ASSERT_GE(platform::Device::systemVersionNumber(), 7);
    auto& app = platform::ui::UIApplication::sharedApplication();
    ASSERT_FALSE(app.isStatusBarHidden());
    const auto bar = app.statusBarFrame();
    ASSERT_GT(bar.size.height, 0);
    auto shot = platform::ui::UIViewRenderer::renderScreen(2.0);
    ASSERT_TRUE(shot);
    EXPECT_GE(testing::drawnTextContrast(*shot, bar), 4.5);
}

TEST_F(AppStartupTest, TheActivationCodeButtonAnswersByStatus) {
    struct Case {
        const char* typed;
        const char* code;  // null: the sandbox's own answer
        const char* message;
    } cases[] = {
        {"Demo@Example.com", nullptr, "登录密码已经发到您的邮箱，请查收！"},
        {"no-at-sign", nullptr, "邮箱输入不正确。"},
        {"stranger@example.com", nullptr, "账号不存在！"},
        {"demo@example.com", "203", "邮件发送失败。"},
        {"demo@example.com", "null", "1001"},
    };
    launch();
    auto login = endSplash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.code)
            sandbox_->appServer().route(
                "POST", "/CommonService/ActivationEmail",
                HttpStandInServer::Reply::json(
                    std::string("{\"code\":") +
                    (std::string(c.code) == "null" ? "null" : "\"" + std::string(c.code) + "\"") +
                    "}"));
        driver_.clearText(login->userName());
        driver_.typeText(login->userName(), c.typed);
        driver_.dismissKeyboard();
        tap(login->registerButton());
        EXPECT_FALSE(login->registerButton()->isEnabled());
        ASSERT_TRUE(waitFor([&] { return driver_.topAlert() != nullptr; }));
        EXPECT_EQ(driver_.topAlert()->title(), "提示");
        EXPECT_EQ(driver_.topAlert()->message(), c.message);
        driver_.pressAlertButton(0);
        EXPECT_TRUE(login->registerButton()->isEnabled());
    }
    auto sent = requestsTo("/CommonService/ActivationEmail");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(envelopeOf(sent[0])["special"]["email"], Value("demo@example.com"));
}

TEST_F(AppStartupTest, TheSplashDirectoryLoadEndsTheSplashWhateverTheReply) {
    struct Case {
        const char* what;
        const char* body;
    } cases[] = {
        {"members", nullptr},
        {"refused", "{\"code\":\"500\"}"},
        {"null list", "{\"code\":\"200\",\"content\":{\"userList\":null}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.body)
            sandbox_->appServer().route("GET", "/UserService/UserProfile",
                                        HttpStandInServer::Reply::json(c.body));
        relaunch();
        auto splash = delegate_->splashVC();
        splash->loadData();
        ASSERT_TRUE(waitFor([&] { return delegate_->userLoginVC() != nullptr; }));
        EXPECT_FALSE(delegate_->isEndsplahsed());  // the delegate's own timer has not run
        auto pages = requestsTo("/UserService/UserProfile");
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(envelopeOf(pages.back())["special"], Value::dictionary({{"invokeType", 5}}));
    }
}

TEST_F(AppStartupTest, TheLoginFormMovesUpForTheKeyboardAndBack) {
    launch();
    auto login = endSplash();
    auto v = login->view();
    // Laid out below the status bar, the form rises by 60 points while the keyboard is up.
    v->setFrame(platform::ui::Rect(0, 20, v->frame().size.width, v->frame().size.height));
    driver_.typeText(login->userName(), "d");
    driver_.settle(1);
    EXPECT_EQ(v->frame().origin.y, -40);
    // Moving to the password field keeps it where it is.
    driver_.typeText(login->userPassword(), "p");
    driver_.settle(1);
    EXPECT_EQ(v->frame().origin.y, -40);
    login->selfResignFirstResponder();
    driver_.settle(1);
    EXPECT_EQ(v->frame().origin.y, 0);
}

// After a logout the login screen is the window's root; its form stands where it stood at the
// first start, the status bar over the top of its background, and stays there when a field is
// tapped: on the screen as a member sees it, row for row.
TEST_F(AppStartupTest, AfterALogoutTheLoginFormStandsWhereItStoodAtTheFirstStart) {
    launch();
    auto first = endSplash();
    auto window = delegate_->window();
    // Where the form's parts lie on the window.
    auto formOf = [&](const std::shared_ptr<LoginViewController>& login) {
        std::vector<platform::ui::Rect> frames{
            login->view()->convertRectToView(login->view()->bounds(), window.get())};
        for (const auto& part : login->view()->subviews())
            frames.push_back(part->convertRectToView(part->bounds(), window.get()));
        return frames;
    };
    driver_.layout();
    const auto firstForm = formOf(first);
    ASSERT_EQ(firstForm.front(), window->bounds());
    const auto firstScreen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(firstScreen, nullptr);
    testing::ScreenShots::captureIfRequested("Login_FirstStart");

    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    delegate_->logout();
    auto fresh = delegate_->userLoginVC();
    ASSERT_NE(fresh, first);
    ASSERT_EQ(window->rootViewController(), fresh);
    driver_.layout();
    EXPECT_EQ(formOf(fresh), firstForm);
    // Once the switch to the login screen has faded in.
    finishMotion();
    const auto again = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(again, nullptr);
    testing::ScreenShots::captureIfRequested("Login_AfterLogout");
    ASSERT_EQ(again->pixelWidth(), firstScreen->pixelWidth());
    ASSERT_EQ(again->pixelHeight(), firstScreen->pixelHeight());
    // Below the status bar, whose clock may have moved on.
    int differing = 0;
    for (int y = static_cast<int>(platform::ui::UIApplication::kStatusBarHeight);
         y < again->pixelHeight(); ++y)
        for (int x = 0; x < again->pixelWidth(); ++x)
            if (!(again->pixel(x, y) == firstScreen->pixel(x, y))) ++differing;
    EXPECT_EQ(differing, 0);

    // The first tap into a field moves nothing.
    driver_.typeText(fresh->userName(), "d");
    driver_.settle(1);
    EXPECT_EQ(formOf(fresh), firstForm);
    fresh->selfResignFirstResponder();
    driver_.settle(1);
    EXPECT_EQ(formOf(fresh), firstForm);
}

TEST_F(AppStartupTest, TheMeTabsLogoutEndsInAFreshLoginScreenAndForgetsThePassword) {
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    auto home = delegate_->homepageContainer();
    tap(home->tabBar()->tabItemList().at(2));
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kMe);
    auto me = std::dynamic_pointer_cast<application::MeViewController>(home->currentVC());
    ASSERT_NE(me, nullptr);
    auto before = delegate_->userLoginVC();
    me->logout();
    // A fresh login screen at the root; the container is back on its chat tab with a new me
    // screen to come; the remembered password is gone, the name stays.
    EXPECT_NE(delegate_->userLoginVC(), before);
    EXPECT_EQ(delegate_->window()->rootViewController(), delegate_->userLoginVC());
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kCommunicationList);
    EXPECT_EQ(AppManager::instance().rememberedSecret(AppManager::kPasswordItem), std::nullopt);
    relaunch();
    auto login = endSplash();
    EXPECT_TRUE(driver_.isOnScreen(*login->loginButton()));
    EXPECT_EQ(login->userName()->text(), "demo");
    EXPECT_EQ(requestsTo("/UserService/signIn").size(), 1u);
}

TEST_F(AppStartupTest, ChangesAnotherContextSavesOnAnotherThreadReachTheAppsContext) {
    launch();
    auto context = application::DataProvider::instance()->MOC();
    ASSERT_NE(context, nullptr);
    // The screens' fetched results follow the context's change notices.
    int changes = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&changes, platform::ManagedObjectContext::kObjectsDidChangeNotification,
                       context.get(), [&](const platform::Notification&) { ++changes; });
    std::atomic<bool> saved{false};
    std::thread worker([&] {
        auto other = platform::ManagedObjectContext::create(context->store());
        auto group = other->insert("ChatGroupDataModal");
        group->setValue("groupId", Value("g-1"));
        saved = other->save();
    });
    // The merge runs on this thread while the worker waits for it.
    ASSERT_TRUE(waitFor([&] { return saved.load(); }));
    worker.join();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(context->count(platform::FetchRequest("ChatGroupDataModal")).value_or(0), 1u);
    // The app's own save gives its one notice; it is not merged into itself again.
    context->insert("ChatGroupDataModal");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(changes, 2);
    const int afterOwnSave = changes;
    // Gone with the app: a later save reaches nothing.
    platform::ui::UIApplication::sharedApplication().terminate();
    auto late = platform::ManagedObjectContext::create(context->store());
    late->insert("ChatGroupDataModal");
    EXPECT_TRUE(late->save());
    EXPECT_EQ(changes, afterOwnSave);
    center.removeObserver(&changes);
}

TEST_F(AppStartupTest, APushSentAfterLaunchShowsItsAlertAndStopsWithTheApp) {
    auto bannerText = [] {
        auto label = tpvlib::TpvUIUtils::messageLabel();
        return label && tpvlib::TpvUIUtils::bannerView() ? label->text() : std::string();
    };
    platform::PushService::reset();
    application::PushListener::defaultListener().setListeners({});
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    // With no screen waiting for it, the alert shows as a banner.
    platform::PushService::send(platform::Value::dictionary(
        {{"aps", platform::Value::dictionary({{"alert", "会员活动下周开始报名"}})}}));
    ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), "会员活动下周开始报名");
    // A screen waiting for new orders is told, and no banner is put up for it.
    struct OrderList : application::PushListener::OrderScreen {
        void hasNewOrder() override { ++told; }
        int told = 0;
    };
    auto orders = std::make_shared<OrderList>();
    application::PushListener::defaultListener().registerListener(orders);
    platform::PushService::send(platform::Value::dictionary(
        {{"aps", platform::Value::dictionary({{"alert", "你有一笔新订单待处理"}})}}));
    ASSERT_TRUE(waitFor([&] { return orders->told == 1; }));
    // Once the app has ended nothing reaches the screens any more.
    platform::ui::UIApplication::sharedApplication().terminate();
    platform::PushService::send(platform::Value::dictionary(
        {{"aps", platform::Value::dictionary({{"alert", "你有一笔新订单待处理"}})}}));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(orders->told, 1);
    application::PushListener::defaultListener().setListeners({});
    platform::PushService::reset();
}
