// The app as scripts/run starts it: the sandbox's settings, the screen log writing a picture
// and a line per screen, the sample member logging in, the home container reached.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppStartupFixture.h"
#include "SandboxRequests.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/ChangePWDViewController.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "Application/Project/Controller/OA/OADetailViewController.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "app/ScreenLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/Value.h"
#include "platform/security/Digest.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWebView.h"
#include "testing/DebugLogEntries.h"
#include "testing/LogCapture.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/sandbox/SandboxPortraits.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace fs = std::filesystem;

namespace {

// The page the sandbox serves at that address, as a web view would load it.
std::string pageAt(const std::string& address) {
    const auto result =
        platform::URLConnection::sendSynchronousRequest(platform::URLRequest(address));
    if (result.error || !result.response || result.response->statusCode() != 200) return "";
    return std::string(result.data.begin(), result.data.end());
}

}  // namespace

TEST_F(AppStartupTest, TheSampleMemberReachesTheHomeScreenWithAPicturePerScreen) {
    testing_support::TemporaryFolder folder;
    // With PELMAR_SCREENSHOT_DIR set the pictures stay there for a person to look at.
    const std::string asked = testing::ScreenShots::requestedDirectory();
    const fs::path pictures =
        asked.empty() ? fs::path(folder.path()) / "screens" : fs::path(asked) / "run";
    fs::remove_all(pictures);
    const fs::path lines = fs::path(folder.path()) / "screens.txt";
    std::FILE* out = std::fopen(lines.c_str(), "w");
    ASSERT_NE(out, nullptr);
    {
        app::ScreenLog screens(pictures, out, 0.25);
        launch();
        std::string error;
        ASSERT_TRUE(screens.start(&error)) << error;
        auto login = endSplash();
        ASSERT_NE(login, nullptr);
        const auto& member = testing::Sandbox::sampleMembers().front();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        // The fade and the title settle, then the log looks once more.
        driver_.settle(1);
        screens.check();
        EXPECT_EQ(screens.lastScreen(), "HomepageContainerViewController");
    }
    std::fclose(out);

    std::ifstream in(lines);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const auto splash = log.find("screen: SplashViewController");
    const auto loginLine = log.find("screen: LoginViewController");
    const auto home = log.find("screen: HomepageContainerViewController");
    ASSERT_NE(splash, std::string::npos) << log;
    ASSERT_NE(loginLine, std::string::npos) << log;
    ASSERT_NE(home, std::string::npos) << log;
    EXPECT_LT(splash, loginLine);
    EXPECT_LT(loginLine, home);
    for (const char* file : {"0001-SplashViewController.png", "0002-LoginViewController.png"})
        EXPECT_GT(fs::file_size(pictures / file), 1000u) << file;
    bool homePicture = false;
    for (const auto& entry : fs::directory_iterator(pictures))
        homePicture |=
            entry.path().filename().string().find("HomepageContainer") != std::string::npos;
    EXPECT_TRUE(homePicture);
}

TEST(AppScreenFolderTest, TheScreensOptionOrTheAppHomeChoosesTheFolder) {
    testing::TempAppHome home;
    char arg0[] = "pelmar", opt[] = "--screens", dir[] = "/tmp/shots", settings[] = "--settings",
         file[] = "x.json";
    char* with[] = {arg0, settings, file, opt, dir, nullptr};
    char* without[] = {arg0, settings, file, nullptr};
    EXPECT_EQ(app::screenFolderFromArguments(5, with), fs::path("/tmp/shots"));
    EXPECT_EQ(app::screenFolderFromArguments(3, without), home.root() / "Screens");
}

// What a new user reaches in the sandbox after logging in as the sample member: the me tab's
// header, the personal card and from it the password change, answered by the sandbox; then the
// office tab's login form and, logged in with the same account, the office portal.
TEST_F(AppStartupTest, TheSampleMemberReachesThePasswordChangeAndTheOfficePortal) {
    const auto& member = testing::Sandbox::sampleMembers().front();
    launch();
    endSplash();
    logIn(member.loginName, member.password);
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    auto home = delegate_->homepageContainer();
    auto nav = delegate_->homepageContainerNav();

    // The me tab: the member's own header.
    tap(home->tabBar()->tabItemList().at(2));
    auto me = std::dynamic_pointer_cast<application::MeViewController>(home->currentVC());
    ASSERT_NE(me, nullptr);
    driver_.settle(0.5);
    EXPECT_TRUE(driver_.isTextVisible(member.chName)) << driver_.dumpTree();

    // The header opens the personal card, the sandbox's card page of this member.
    ASSERT_TRUE(driver_.selectRow(me->tableView, {0, 0}));
    std::shared_ptr<application::MyInfoViewController> card;
    ASSERT_TRUE(waitFor([&] {
        card = std::dynamic_pointer_cast<application::MyInfoViewController>(
            nav->topViewController());
        return card && card->wView && card->wView->request().has_value();
    }));
    const std::string cardAddress = card->wView->request()->url();
    EXPECT_EQ(cardAddress.rfind(sandbox_->appServer().baseURL() + "//WebView/index.html?", 0), 0u)
        << cardAddress;
    const std::string cardPage = pageAt(cardAddress);
    EXPECT_NE(cardPage.find(member.chName), std::string::npos) << cardPage;
    EXPECT_NE(cardPage.find("http://editpwd/?data="), std::string::npos) << cardPage;
    // Styled as a member portal's card (its commands as buttons, not bare links), with the
    // member's picture, which the server serves.
    EXPECT_NE(cardPage.find("<style>"), std::string::npos) << cardPage;
    EXPECT_NE(cardPage.find("text-decoration:none"), std::string::npos) << cardPage;
    const auto avatarAt = cardPage.find("class=\"avatar\" alt=\"\" src=\"");
    ASSERT_NE(avatarAt, std::string::npos) << cardPage;
    const auto srcAt = cardPage.find("src=\"", avatarAt) + 5;
    const std::string avatar = cardPage.substr(srcAt, cardPage.find('"', srcAt) - srcAt);
    EXPECT_EQ(pageAt(sandbox_->appServer().url(avatar)).rfind("\x89PNG", 0), 0u) << avatar;

    // Its change-password link opens the form; the sandbox takes the member's password.
    ASSERT_FALSE(card->wView->followLink(platform::URLRequest("http://editpwd/?data=")));
    std::shared_ptr<application::ChangePWDViewController> change;
    ASSERT_TRUE(waitFor([&] {
        change = std::dynamic_pointer_cast<application::ChangePWDViewController>(
            nav->topViewController());
        return change != nullptr;
    }));
    driver_.settle(0.5);
    ASSERT_EQ(change->textFields.size(), 3u);
    const char* texts[] = {member.password.c_str(), "newpass1", "newpass1"};
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(driver_.typeText(change->textFields[i], texts[i]));
    driver_.dismissKeyboard();
    tap(change->commitButton);
    ASSERT_TRUE(waitFor([&] { return change->connDic.empty() && !requestsTo("/UserService/password").empty(); }));
    EXPECT_EQ(driver_.topAlert(), nullptr);
    // The success banner shows, then the form goes back to the card.
    driver_.settle(5);
    EXPECT_EQ(nav->topViewController(), card);

    // Back home, the office tab: the login form, then the portal with the member's session.
    nav->popToRootViewControllerAnimated(false);
    driver_.settle(0.5);
    tap(home->tabBar()->tabItemList().at(1));
    auto form = std::dynamic_pointer_cast<application::OALoginViewController>(home->currentVC());
    ASSERT_NE(form, nullptr);
    driver_.clearText(form->userNameField);
    driver_.typeText(form->userNameField, member.loginName);
    driver_.typeText(form->passwordField, member.password);
    driver_.dismissKeyboard();
    tap(form->loginButton);
    std::shared_ptr<application::OADetailViewController> portal;
    ASSERT_TRUE(waitFor([&] {
        portal = std::dynamic_pointer_cast<application::OADetailViewController>(home->currentVC());
        return portal && portal->webView && portal->webView->request().has_value();
    }));
    EXPECT_EQ(home->title(), "办公");
    // The session key the office login handed out, drawn at random for this login.
    const std::string portalAddress = portal->webView->request()->url();
    const std::string homePrefix = sandbox_->appServer().url("/oa/home.do?sessionkey=");
    ASSERT_EQ(portalAddress.rfind(homePrefix, 0), 0u) << portalAddress;
    EXPECT_EQ(portalAddress.size(), homePrefix.size() + 35) << portalAddress;
    EXPECT_EQ(portalAddress.find(std::to_string(member.userID)), std::string::npos)
        << portalAddress;
    const std::string officeHome = pageAt(portalAddress);
    EXPECT_NE(officeHome.find("办公门户"), std::string::npos) << officeHome;
    EXPECT_NE(officeHome.find(member.chName), std::string::npos) << officeHome;
}

// The sample replies of the screens not reached from the home container yet (the event list
// and the information home lead to them): one coherent event, and the me area's checks.
TEST_F(AppStartupTest, TheSandboxAnswersTheEventAndMeAreaRequests) {
    auto get = [&](const std::string& path, const platform::Value& special) {
        const platform::Value envelope = platform::Value::dictionary(
            {{"common", platform::Value::dictionary()}, {"special", special}});
        const std::string page = pageAt(sandbox_->appServer().url(
            path + "?ReqContent=" + platform::strings::percentEscapeComponent(envelope.toJSON())));
        return platform::Value::fromJSON(page).value_or(platform::Value());
    };
    const platform::Value event = platform::Value::dictionary({{"eventId", 501}});
    const platform::Value detail = get("/EventService/GetEventDetail", event);
    EXPECT_EQ(detail["code"].stringValue(), "200");
    EXPECT_EQ(detail["content"]["eventId"].intValue(), 501);
    EXPECT_EQ(detail["content"]["applyList"].size(), 3u);
    EXPECT_EQ(get("/EventService/GetEventDetail", platform::Value::dictionary({{"eventId", 9}}))
                  ["code"].stringValue(),
              "201");
    const platform::Value votes = get("/EventService/GetEventVoteList", event);
    EXPECT_EQ(votes["content"]["eventList"][0]["eventId"].intValue(), 501);
    EXPECT_EQ(votes["content"]["eventList"][0]["displayIndex"].size(), 3u);
    const platform::Value comments = get("/EventService/GetEventCommentList", event);
    ASSERT_EQ(comments["content"]["eventList"].size(), 2u);
    // Comments and members are sample members.
    EXPECT_EQ(comments["content"]["eventList"][0]["userName"].stringValue(),
              testing::Sandbox::sampleMembers()[1].chName);
    const platform::Value members = get("/EventService/GetEventApplyUserList", event);
    EXPECT_EQ(members["content"]["userList"][0]["userName"].stringValue(),
              testing::Sandbox::sampleMembers()[0].chName);
    EXPECT_EQ(get("/InformationService/Reader",
                  platform::Value::dictionary({{"informationID", 1001}}))["reader"]
                  .intValue(),
              128);

    // The password change takes the member's own old password only, from his own session.
    const platform::Value demo =
        sandbox_requests::signedInCommon(sandbox_->appServer().baseURL(), "demo");
    ASSERT_TRUE(demo.isDictionary());
    auto changePassword = [&](const std::string& old) {
        platform::URLRequest request(sandbox_->appServer().url("/UserService/password"));
        request.setHTTPMethod("POST");
        const std::string body =
            platform::Value::dictionary(
                {{"common", demo},
                 {"special", platform::Value::dictionary(
                                 {{"oldPassword", platform::Digest::md5Hex(old)},
                                  {"newPassword", platform::Digest::md5Hex("x")}})}})
                .toJSON();
        request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
        const auto result = platform::URLConnection::sendSynchronousRequest(request);
        return platform::Value::fromJSON(std::string(result.data.begin(), result.data.end()))
            .value_or(platform::Value())["code"]
            .stringValue();
    };
    EXPECT_EQ(changePassword("demo123"), "200");
    EXPECT_EQ(changePassword("wrong"), "425");
}

// The sandbox as one service for a member's portrait: a picture he uploads becomes his when he
// saves his card from his own session, and from then on every answer about him shows it (his
// profile, the directory, the card page), across his next sign-in too. Nobody else's session can
// set it, an address that is no upload of the sandbox is refused, and the uploads kept are
// bounded while the portrait made from one stays.
TEST_F(AppStartupTest, TheSandboxKeepsAPortraitTheMemberSavedFromHisOwnSession) {
    using platform::Value;
    testing::Sandbox& sandbox = *sandbox_;
    auto post = [&](const std::string& path, const std::string& body,
                    const std::string& contentType) {
        platform::URLRequest request(sandbox.appServer().url(path));
        request.setHTTPMethod("POST");
        request.setValue(contentType, "Content-Type");
        request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
        const auto result = platform::URLConnection::sendSynchronousRequest(request);
        return Value::fromJSON(std::string(result.data.begin(), result.data.end()))
            .value_or(Value());
    };
    auto get = [&](const std::string& path, const Value& common, const Value& special) {
        const Value envelope = Value::dictionary({{"common", common}, {"special", special}});
        return pageAt(sandbox.appServer().url(
            path + "?ReqContent=" + platform::strings::percentEscapeComponent(envelope.toJSON())));
    };
    auto signIn = [&](const testing::Sandbox::Member& m) {
        const Value envelope = Value::dictionary(
            {{"common", Value::dictionary()},
             {"special", Value::dictionary({{"loginName", m.loginName},
                                            {"password", platform::Digest::md5Hex(m.password)}})}});
        return post("/UserService/signIn", envelope.toJSON(), "application/json")["content"]
                   ["clientID"]
                       .stringValue();
    };
    auto upload = [&](const std::string& picture) {
        const std::string body =
            "--b0undary\r\nContent-Disposition: form-data; name=\"appId\"\r\n\r\nOSTRA_LEAGUE\r\n"
            "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\n" +
            picture + "\r\n--b0undary--\r\n";
        return post("/UploadImage.aspx", body, "multipart/form-data; boundary=b0undary")
            ["thumbnailImage"]["imageUrl"]
                .stringValue();
    };
    auto save = [&](std::int32_t owner, const std::string& userId, const std::string& clientId,
                    const std::string& portrait) {
        const Value common =
            Value::dictionary({{"userId", userId}, {"clientId", clientId}});
        const Value special = Value::dictionary(
            {{"invokeType", 4},
             {"specifieduserID", owner},
             {"propertyValueList",
              Value::array({Value::dictionary({{"propertyName", "chName"},
                                               {"propertyValue", "王小明"}}),
                            Value::dictionary({{"propertyName", "portraitName"},
                                               {"propertyValue", portrait}})})}});
        return Value::fromJSON(get("/UserService/UserProfile", common, special))
            .value_or(Value())["code"]
            .stringValue();
    };
    // The portrait in the member's profile as the app reloads it after a save, and as the
    // directory's first page gives it at sign-in.
    auto portraitInProfile = [&](std::int32_t id) {
        const Value reply = Value::fromJSON(get("/UserService/UserProfile", Value::dictionary(),
                                                Value::dictionary({{"invokeType", 1},
                                                                   {"specifiedUserID", id}})))
                                .value_or(Value());
        return reply["content"]["userList"][0]["propertyGroup"][0]["propertyList"][0]
                    ["propertyValue"]
                        .stringValue();
    };
    auto portraitInDirectory = [&](std::int32_t id) {
        const Value reply = Value::fromJSON(get("/UserService/UserProfile", Value::dictionary(),
                                                Value::dictionary({{"pageNo", 1}})))
                                .value_or(Value());
        for (const Value& m : *reply["content"]["userList"].arrayItems())
            if (m["userID"].intValue() == id)
                return m["propertyGroup"][0]["propertyList"][0]["propertyValue"].stringValue();
        return std::string("(not listed)");
    };
    auto cardShows = [&](std::int32_t id, const std::string& address) {
        const Value content = Value::dictionary(
            {{"common", Value::dictionary()},
             {"special", Value::dictionary({{"invokeType", 2}, {"specifieduserID", id}})}});
        const std::string page = pageAt(sandbox.appServer().url(
            "//WebView/index.html?appname=pelmar&ReqContent=" +
            platform::strings::percentEscapeComponent(content.toJSON())));
        return page.find("class=\"avatar\" alt=\"\" src=\"" + address + "\"") != std::string::npos;
    };

    const auto& demo = testing::Sandbox::sampleMembers()[0];
    const auto& lina = testing::Sandbox::sampleMembers()[1];
    const std::string session = signIn(demo);
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(portraitInProfile(demo.userID), "");
    const std::string red(3000, 'R'), blue(3000, 'B');
    const std::string redAddress = upload(red), blueAddress = upload(blue);
    ASSERT_FALSE(redAddress.empty());
    ASSERT_NE(redAddress, blueAddress);

    // Another member's session, no session, or a made-up one cannot set it.
    const std::string linas = signIn(lina);
    EXPECT_EQ(save(demo.userID, std::to_string(lina.userID), linas, redAddress), "403");
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), linas, redAddress), "403");
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), "", redAddress), "403");
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), "client-10001", redAddress), "403");
    EXPECT_EQ(portraitInProfile(demo.userID), "");
    // Only a picture uploaded here.
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), session,
                   "http://192.0.2.1/somebody-else.jpg"),
              "400");

    // His own session: the picture is his, wherever he is shown.
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), session, redAddress), "200");
    EXPECT_EQ(portraitInProfile(demo.userID), redAddress);
    EXPECT_EQ(portraitInDirectory(demo.userID), redAddress);
    EXPECT_TRUE(cardShows(demo.userID, redAddress));
    EXPECT_EQ(pageAt(redAddress), red);
    EXPECT_EQ(portraitInProfile(lina.userID), "");
    EXPECT_FALSE(cardShows(lina.userID, redAddress));

    // The next sign-in finds it, and the session before it may still save.
    const std::string next = signIn(demo);
    EXPECT_NE(next, session);
    EXPECT_EQ(portraitInProfile(demo.userID), redAddress);
    EXPECT_EQ(portraitInDirectory(demo.userID), redAddress);

    // Many uploads later the oldest are gone; the portrait made from one is not.
    for (std::size_t i = 0; i < testing::SandboxPortraits::kMaxUploads; ++i)
        ASSERT_FALSE(upload(std::string(100, char('a' + i % 26))).empty());
    EXPECT_EQ(pageAt(blueAddress), "");
    EXPECT_EQ(save(demo.userID, std::to_string(demo.userID), next, blueAddress), "400");
    EXPECT_EQ(pageAt(redAddress), red);
    EXPECT_EQ(portraitInProfile(demo.userID), redAddress);
    // Nor is a picture above the bound kept.
    EXPECT_EQ(upload(std::string(testing::SandboxPortraits::kMaxPictureBytes + 1, 'x')), "");
}

// A member remembered from a run against an earlier sandbox: scripts/run started again brings a
// new sandbox, and the app signs him in by itself. His card's save then sets his portrait as
// after a login he typed, from the session the new sandbox gave that sign-in.
TEST_F(AppStartupTest, APortraitIsSavedAfterTheSandboxAndTheAppStartAgainWithARememberedMember) {
    using platform::Value;
    const auto& member = testing::Sandbox::sampleMembers().front();
    launch();
    endSplash();
    logIn(member.loginName, member.password);
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    const auto firstSignIns = requestsTo("/UserService/signIn").size();
    ASSERT_EQ(firstSignIns, 1u);

    // A new sandbox starts, then the app again in the same home.
    sandbox_ = std::make_unique<testing::Sandbox>();
    ASSERT_TRUE(sandbox_->isRunning());
    sandbox_->appServer().keepRequests();
    const Value settings = sandbox_->settings();
    for (const std::string& key : settings.dictionaryEntries()->keys())
        platform::Settings::instance().set(key, settings[key]);
    relaunch();
    endSplash();
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); })) << "signed in by itself";
    ASSERT_EQ(requestsTo("/UserService/signIn").size(), 1u);

    // The me tab's header opens his card.
    auto home = delegate_->homepageContainer();
    auto nav = delegate_->homepageContainerNav();
    tap(home->tabBar()->tabItemList().at(2));
    auto me = std::dynamic_pointer_cast<application::MeViewController>(home->currentVC());
    ASSERT_NE(me, nullptr);
    driver_.settle(0.5);
    ASSERT_TRUE(driver_.selectRow(me->tableView, {0, 0}));
    std::shared_ptr<application::MyInfoViewController> card;
    ASSERT_TRUE(waitFor([&] {
        card =
            std::dynamic_pointer_cast<application::MyInfoViewController>(nav->topViewController());
        return card && card->wView && card->wView->request().has_value();
    }));

    // A picture uploaded to this sandbox, handed to the page, and the page's 保存 as the page
    // makes it: its values with the new portrait.
    const std::string picture(2000, 'P');
    const auto uploaded = sandbox_requests::uploadPicture(sandbox_->appServer().baseURL(), picture);
    const std::string address = Value::fromJSON(uploaded.body)
                                    .value_or(Value())["thumbnailImage"]["imageUrl"]
                                    .stringValue();
    ASSERT_FALSE(address.empty());
    const std::string page = pageAt(card->wView->request()->url());
    const std::string start = "var card=";
    const auto at = page.find(start);
    ASSERT_NE(at, std::string::npos) << page;
    const auto end = page.find(";var SearchJS", at);
    ASSERT_NE(end, std::string::npos) << page;
    Value values =
        Value::fromJSON(page.substr(at + start.size(), end - at - start.size())).value_or(Value());
    ASSERT_TRUE(values.isDictionary()) << page;
    Value list = values["propertyValueList"];
    list.append(Value::dictionary({{"propertyName", "portraitName"}, {"propertyValue", address}}));
    values.set("propertyValueList", list);
    ASSERT_FALSE(card->wView->followLink(platform::URLRequest(
        "http://goapp/?data=" + platform::strings::percentEscapeComponent(values.toJSON()))));
    auto banner = [] {
        const auto label = tpvlib::TpvUIUtils::messageLabel();
        return label && tpvlib::TpvUIUtils::bannerView() ? label->text() : std::string();
    };
    ASSERT_TRUE(waitFor([&] { return banner().rfind("保存", 0) == 0; })) << banner();
    EXPECT_EQ(banner(), "保存成功！");
    // The new sandbox keeps it as his portrait.
    const Value profileAsked = Value::dictionary(
        {{"common", Value::dictionary()},
         {"special", Value::dictionary({{"invokeType", 1}, {"specifiedUserID", member.userID}})}});
    const Value profile =
        Value::fromJSON(pageAt(sandbox_->appServer().url(
                            "/UserService/UserProfile?ReqContent=" +
                            platform::strings::percentEscapeComponent(profileAsked.toJSON()))))
            .value_or(Value());
    EXPECT_EQ(
        profile["content"]["userList"][0]["propertyGroup"][0]["propertyList"][0]["propertyValue"]
            .stringValue(),
        address);
}

// The client id a sign-in hands out, which every later request carries as the member's, reaches
// no log: neither the debug log (which holds the sign-in's reply), nor the terminal, nor the
// error log with its request addresses; not as it is, not percent-encoded. Two sign-ins: the
// member's, and the next run's by itself.
TEST_F(AppStartupTest, TheClientIdOfASignInReachesNoLog) {
    testing_support::TemporaryFolder folder;
    const fs::path debugFile = fs::path(folder.path()) / "debug.log";
    ASSERT_TRUE(platform::setDebugLogFile(debugFile));
    struct DebugLogOff {
        ~DebugLogOff() { platform::setDebugLogFile({}); }
    } debugLogOff;
    std::vector<std::string> ids;
    std::vector<std::string> terminal;
    {
        testing::LogCapture capture;
        const auto& member = testing::Sandbox::sampleMembers().front();
        launch();
        endSplash();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        ids.push_back(application::AppManager::instance().clientID().value_or(""));
        // The me tab asks for the member's profile.
        tap(delegate_->homepageContainer()->tabBar()->tabItemList().at(2));
        driver_.settle(1);
        relaunch();
        endSplash();
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); })) << "signed in by itself";
        ids.push_back(application::AppManager::instance().clientID().value_or(""));
        driver_.settle(1);
        platform::ui::UIApplication::sharedApplication().terminate();
        delegate_.reset();
        terminal = capture.lines();
    }
    ASSERT_EQ(requestsTo("/UserService/signIn").size(), 2u);
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_NE(ids[0], ids[1]);
    // Each id went out in the requests after its sign-in.
    for (const std::string& id : ids) {
        ASSERT_FALSE(id.empty());
        bool carried = false;
        for (const auto& r : sandbox_->appServer().requests()) {
            const std::string envelope =
                r.method == "GET" ? r.queryValue("ReqContent").value_or("") : r.body;
            carried |= platform::Value::fromJSON(envelope)
                           .value_or(platform::Value())["common"]["clientId"]
                           .stringValue() == id;
        }
        EXPECT_TRUE(carried) << id;
    }

    const std::string debug = testing_support::TemporaryFolder::readFile(debugFile);
    // The sign-in's reply is there, its id masked.
    EXPECT_NE(debug.find("\"clientID\":\"***\""), std::string::npos) << debug.substr(0, 2000);
    std::string errors;
    for (const std::string& entry : testing::debugLogEntries()) errors += entry + "\n";
    std::string lines;
    for (const std::string& line : terminal) lines += line + "\n";
    for (const std::string& id : ids)
        for (const std::string& form : {id, platform::strings::percentEscapeComponent(id)}) {
            EXPECT_EQ(debug.find(form), std::string::npos) << "debug log: " << form;
            EXPECT_EQ(lines.find(form), std::string::npos) << "terminal: " << form;
            EXPECT_EQ(errors.find(form), std::string::npos) << "error log: " << form;
        }
}

// Every page the sandbox serves says it is laid out at the phone's width, so a web view shows
// its text at the size written instead of a desktop-wide layout shrunk to fit: each page
// address of each of its servers (the card and the user search share one), whatever the
// answer's status.
TEST_F(AppStartupTest, EveryPageTheSandboxServesIsLaidOutAtThePhonesWidth) {
    testing::Sandbox& sandbox = *sandbox_;
    auto fetch = [](const std::string& address) {
        const auto result =
            platform::URLConnection::sendSynchronousRequest(platform::URLRequest(address));
        std::string type;
        if (result.response)
            type = result.response->valueForHTTPHeaderField("Content-Type").value_or("");
        return std::pair{type, std::string(result.data.begin(), result.data.end())};
    };
    const platform::Value content = platform::Value::dictionary(
        {{"common", platform::Value::dictionary()},
         {"special", platform::Value::dictionary({{"invokeType", 2}, {"specifieduserID", 10001}})}});
    // The office home of a session the office login handed out.
    const std::string officeKey =
        platform::Value::fromJSON(
            fetch(sandbox.appServer().url("/oa/client.do?loginid=demo&password=demo123")).second)
            .value_or(platform::Value())["sessionkey"]
            .stringValue();
    ASSERT_FALSE(officeKey.empty());
    std::vector<std::string> addresses = {
        sandbox.appServer().url("//WebView/index.html?appname=pelmar&ReqContent=" +
                                platform::strings::percentEscapeComponent(content.toJSON())),
        sandbox.appServer().url("/oa/home.do?sessionkey=" + officeKey)};
    for (testing::HttpStandInServer* server :
         {&sandbox.appServer(), &sandbox.chatGroupServer(), &sandbox.portal().http()})
        for (const auto& [method, path] : server->routes())
            if (method == "GET" || method == "*") addresses.push_back(server->url(path));
    int pages = 0;
    for (const std::string& address : addresses) {
        const auto [type, body] = fetch(address);
        if (type.rfind("text/html", 0) != 0) continue;
        ++pages;
        EXPECT_NE(body.find("<meta name=\"viewport\" content=\"width=device-width"),
                  std::string::npos)
            << address << "\n" << body.substr(0, 300);
    }
    // The card, the search, the office portal and its expired session, and the content pages.
    EXPECT_GE(pages, 12);
}
