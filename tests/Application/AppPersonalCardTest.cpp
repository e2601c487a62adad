// The personal card page against the stand-in application server: the page it loads, each page
// command (an ordinary link loads; editpwd opens the password screen; edithead offers the
// avatar sources, uploads a picked picture and hands the page its thumbnail, and a cancelled
// pick or a missing camera uploads nothing), and the save: invoke type 4 in place of the page's,
// the page's edited values, the app's own session as "common" whatever the page carries, then
// the profile reload stored locally and announced (also when it brings no members).

#include <cstdlib>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Me/ChangePWDViewController.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/ImageObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "tpvlib/Network/TpvConnector.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using application::CommonMethod;
using application::MyInfoViewController;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

constexpr const char* kProfileReply = R"({"code":"200","timestamp":1700000000,"totalPage":1,
  "content":{"userList":[{"userID":1042,"isFriend":0,"isDelete":0,"isActivation":1,
    "initial":"W","propertyGroup":[
      {"propertyGroupID":1,"propertyList":[
        {"propertyName":"portrait","propertyValue":"http://img/p.png","controlType":1},
        {"propertyName":"name","propertyValue":"王伟","controlType":1}]},
      {"propertyGroupID":2,"propertyList":[
        {"propertyName":"phone","propertyValue":"13800000000","controlType":1}]}]}]}})";

class AppPersonalCardTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        platform::Settings::instance().set("imageUploadURL", server.url("/UploadImage.aspx"));
        application::AppManager::instance().setUserId("1042");
        application::AppManager::instance().setCommon(
            Value::dictionary({{"userId", "1042"}, {"sessionId", "S-1"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/UserService/UserProfile", [this](const Request& r) {
            const Value content =
                Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value());
            return content["special"]["invokeType"].intValue() == 4 ? Reply::json(saveReply)
                                                                    : Reply::json(reloadReply);
        });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, MyInfoViewController::kChangeUserNotify, nullptr,
            [this](const platform::Notification&) { ++changeNotices; });
        application::MeAreaScreens::registerBuiltScreens();
        screen = std::dynamic_pointer_cast<MyInfoViewController>(
            application::MeAreaScreens::personalCard()(moc, home, 400));
        ASSERT_NE(screen, nullptr);
        push(screen);
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        UIImagePickerController::setChooser(nullptr);
        UIImagePickerController::setCameraAvailable(false);
        application::MeAreaScreens::reset();
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    // The page's save link for its request content and edited values.
    static std::string saveLink(const Value& pageContent) {
        return "http://goapp/?data=" + CommonMethod::encodeURLWithURL(pageContent.toJSON());
    }
    std::vector<Request> profileRequests() const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.path == "/UserService/UserProfile") out.push_back(r);
        return out;
    }
    static Value reqContentOf(const Request& r) {
        return Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value());
    }

    std::string saveReply = R"({"code":"200","description":"ok"})";
    std::string reloadReply = kProfileReply;
    int changeNotices = 0;
    std::shared_ptr<MyInfoViewController> screen;
};

TEST_F(AppPersonalCardTest, ThePageIsLoadedForTheMember) {
    EXPECT_EQ(screen->title(), "个人名片");
    ASSERT_NE(screen->wView, nullptr);
    ASSERT_EQ(screen->wView->loads().size(), 1u);
    EXPECT_EQ(
        screen->wView->loads()[0].request.url(),
        application::ProjectAPI::loadUserInfoCanEditHTML5VuewWithParam(screen->reqContentDic));
    EXPECT_EQ(screen->reqContentDic["special"]["invokeType"].intValue(), 2);
    EXPECT_EQ(screen->reqContentDic["common"]["sessionId"].stringValue(), "S-1");
    // An ordinary link loads.
    EXPECT_TRUE(screen->wView->followLink(platform::URLRequest(server.url("/other.html"))));
}

TEST_F(AppPersonalCardTest, TheLoadingBarIsDrawnWhileThePageLoads) {
    ASSERT_TRUE(screen->wView->isLoading());
    ui.settle(1);
    // The bar's dark band with the loading text along the bottom of the screen.
    auto loading = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(loading);
    EXPECT_NE(ui.findByText(tpvlib::TpvTextPool::textForKey("loadingTitle")), nullptr);
    const auto bar = loading->pixel(5, 470);
    EXPECT_LT(bar.r + bar.g + bar.b, 3 * 100) << int(bar.r) << "," << int(bar.g) << "," << int(bar.b);
    if (const char* dir = std::getenv("PELMAR_SCREENSHOT_DIR"))
        platform::graphics::ImageIO::writePNG(*loading, std::string(dir) + "/card-loading-screen.png");

    screen->wView->finishLoad();
    ui.settle(1);
    auto loaded = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(loaded);
    const auto after = loaded->pixel(5, 470);
    EXPECT_GT(after.r + after.g + after.b, bar.r + bar.g + bar.b + 60);
    EXPECT_EQ(ui.findByText(tpvlib::TpvTextPool::textForKey("loadingTitle")), nullptr);
}

TEST_F(AppPersonalCardTest, EditpwdOpensThePasswordScreenAndLeavesThePage) {
    const std::size_t loads = screen->wView->loads().size();
    EXPECT_FALSE(screen->wView->followLink(platform::URLRequest("http://editpwd/?data=")));
    ui.settle(1);
    EXPECT_NE(
        std::dynamic_pointer_cast<application::ChangePWDViewController>(nav->topViewController()),
        nullptr);
    EXPECT_EQ(screen->wView->loads().size(), loads);
}

TEST_F(AppPersonalCardTest, AvatarPickedUploadedAndHandedToThePage) {
    // The picker and its move-and-scale step fill the screen: as tall as the test's window.
    platform::Device::setProfile(platform::Value::dictionary({{"screenHeight", 480}}));
    server.route("POST", "/UploadImage.aspx",
                 Reply::json(R"({"code":"200","thumbnailImage":{"imageUrl":"http://img/t'1.jpg",
                   "width":60,"height":60},"middleImage":{"imageUrl":"http://img/m.jpg"},
                   "originalImage":{"imageUrl":"http://img/o.jpg"}})"));
    bool cancel = true;
    UIImagePickerController::setChooser([&](const std::shared_ptr<UIImagePickerController>& p) {
        if (cancel) {
            p->cancel();
        } else {
            p->pick(platform::graphics::Image::filled(platform::graphics::Color(0, 1, 0, 1), 8, 8));
        }
    });

    // No camera: "拍照" does nothing.
    EXPECT_FALSE(screen->wView->followLink(platform::URLRequest("http://edithead/?data=")));
    ASSERT_NE(ui.topSheet(), nullptr);
    ui.pressSheetButton("拍照");
    ui.settle(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // A cancelled pick uploads nothing.
    screen->wView->followLink(platform::URLRequest("http://edithead/?data="));
    ui.pressSheetButton("照片库");
    ui.settle(1);
    EXPECT_EQ(server.requestCount(), 0u);

    cancel = false;
    screen->wView->followLink(platform::URLRequest("http://edithead/?data="));
    ui.pressSheetButton("照片库");
    ui.settle(1);  // the picker appears and its pick is made
    // The move-and-scale step: the square as it stands is chosen.
    ASSERT_TRUE(ui.isTextVisible("选取"));
    ui.tapText("选取");  // the picker goes, the button with it
    ui.settle(1);
    const bool ended =
        loop().runUntil([&] { return server.requestCount() == 1 && screen->connDic.empty(); });
    ASSERT_TRUE(ended) << server.requestCount() << " " << screen->connDic.size();
    const auto upload = server.requests().back();
    EXPECT_NE(upload.body.find("name=\"appId\"\r\n\r\nOSTRA_LEAGUE"), std::string::npos);
    EXPECT_NE(upload.body.find("name=\"moduleId\"\r\n\r\nUSER_MOD_ID"), std::string::npos);
    EXPECT_NE(upload.body.find("filename=\"pic.jpg\""), std::string::npos);
    ASSERT_NE(screen->imageObj, nullptr);
    EXPECT_EQ(screen->imageObj->middleUrl, "http://img/m.jpg");
    ASSERT_FALSE(screen->wView->evaluatedScripts().empty());
    EXPECT_EQ(screen->wView->evaluatedScripts().back(),
              "SearchJS.CallbackBack('http://img/t\\'1.jpg')");
}

// A chosen file that holds no picture that can be read is told with the failure banner; the
// portrait stays as it was: nothing is uploaded and the page hears nothing.
TEST_F(AppPersonalCardTest,
       AnUnreadableFileChosenAsThePortraitShowsTheFailureBannerAndChangesNothing) {
    platform::Device::setProfile(platform::Value::dictionary({{"screenHeight", 480}}));
    testing_support::TemporaryFolder album;
    const auto files = testing::writeUnreadablePictures(album.path());
    ASSERT_EQ(files.size(), 3u);
    std::string chosen;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { testing::chooseFile(p, chosen); });
    const std::string failure = tpvlib::TpvTextPool::textForKey("loadImageFailedMsg");
    ASSERT_FALSE(failure.empty());
    const auto scripts = screen->wView->evaluatedScripts();
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        chosen = file.path;
        screen->wView->followLink(platform::URLRequest("http://edithead/?data="));
        ASSERT_TRUE(ui.pressSheetButton("照片库"));
        ui.settle(1);
        EXPECT_EQ(bannerText(), failure);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_FALSE(ui.isTextVisible("选取")) << "no move-and-scale step for no picture";
        EXPECT_TRUE(screen->connDic.empty()) << "no upload begun";
        EXPECT_EQ(server.requestCount(), 0u);
        EXPECT_EQ(screen->selectedPhoto, nullptr);
        EXPECT_EQ(screen->imageObj, nullptr);
        EXPECT_EQ(screen->wView->evaluatedScripts(), scripts);
        ui.settle(10);  // the banner goes
        EXPECT_EQ(bannerText(), "");
    }
}

TEST_F(AppPersonalCardTest, SaveSendsThePagesEnvelopeWithInvokeType4ThenReloads) {
    const Value page = Value::dictionary(
        {{"ReqContent",
          Value::dictionary(
              {{"common", Value::dictionary({{"userId", "999"}, {"sessionId", "S-page"}})},
               {"special", Value::dictionary({{"invokeType", 2}, {"specifiedUserID", 1042}})}})},
         {"propertyValueList",
          Value::array({Value::dictionary({{"id", 7}, {"value", "新 值&"}})})}});
    EXPECT_FALSE(screen->wView->followLink(platform::URLRequest(saveLink(page))));
    ASSERT_TRUE(
        loop().runUntil([&] { return profileRequests().size() == 2 && screen->connDic.empty(); }));
    // The member is told the save went through (the clock has not moved: the banner stands).
    EXPECT_EQ(bannerText(), "保存成功！");

    const Value saved = reqContentOf(profileRequests()[0]);
    EXPECT_EQ(saved["special"]["invokeType"].intValue(), 4);
    EXPECT_EQ(saved["special"]["specifiedUserID"].intValue(), 1042);
    EXPECT_EQ(saved["special"]["propertyValueList"][0]["value"].stringValue(), "新 值&");
    // The common half is the one the page hands back, not the session's.
    EXPECT_EQ(saved["common"], Value::dictionary({{"userId", "999"}, {"sessionId", "S-page"}}));

    const Value reload = reqContentOf(profileRequests()[1]);
    EXPECT_EQ(reload["special"]["invokeType"].intValue(), 1);
    EXPECT_EQ(reload["special"]["specifiedUserID"].stringValue(), "1042");
    EXPECT_EQ(reload["special"]["endTime"].stringValue(), "");

    EXPECT_EQ(changeNotices, 1);
    const auto stored = datastore::PelmarDBManager::instance().getUserInfoFromDB(1042);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->chName, "王伟");
    EXPECT_EQ(stored->phone, "13800000000");
}

TEST_F(AppPersonalCardTest, RefusedSaveShowsFailureAndDoesNotReload) {
    saveReply = R"({"code":"500","description":"no"})";
    const Value page =
        Value::dictionary({{"ReqContent", Value::dictionary({{"special", Value::dictionary()}})}});
    screen->wView->followLink(platform::URLRequest(saveLink(page)));
    ASSERT_TRUE(
        loop().runUntil([&] { return profileRequests().size() == 1 && screen->connDic.empty(); }));
    EXPECT_EQ(bannerText(), "保存失败！");
    ui.settle(5);
    EXPECT_EQ(profileRequests().size(), 1u);
    EXPECT_EQ(changeNotices, 0);
}

TEST_F(AppPersonalCardTest, AReloadWithoutMembersStoresNothingButIsAnnounced) {
    reloadReply = R"({"code":"200","timestamp":1,"content":{"userList":null}})";
    const Value page =
        Value::dictionary({{"ReqContent", Value::dictionary({{"special", Value::dictionary()}})}});
    screen->wView->followLink(platform::URLRequest(saveLink(page)));
    ASSERT_TRUE(loop().runUntil([&] { return changeNotices == 1 && screen->connDic.empty(); }));
    EXPECT_FALSE(datastore::PelmarDBManager::instance().getUserInfoFromDB(1042).has_value());
}

}  // namespace
