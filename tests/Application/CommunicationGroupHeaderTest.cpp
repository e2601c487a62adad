// The group header editor against the sandbox: the icon downloaded into the image folder, the
// picture picked through the platform's picker, uploaded to the stand-in image upload page and
// the group updated on the stand-in chat-group service.
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/CommunicationGroupHeaderViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "platform/foundation/URLConnection.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicationGroupHeaderViewController;
using platform::Value;
using platform::ui::UIImagePickerController;

namespace {

class GroupHeaderTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        application::AppManager::instance().setCommon(memberCommon());
    }
    void TearDown() override {
        if (screen) screen->cancelConnection();
        screen.reset();
        UIImagePickerController::setCameraAvailable(false);
        UIImagePickerController::setChooser(nullptr);
        AppSandboxChatTest::TearDown();
    }

    std::shared_ptr<datastore::ChatGroupDataModal> group(int userStatus,
                                                         std::optional<std::string> icon = {}) {
        auto g = moc->insert<datastore::ChatGroupDataModal>(
            datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(501);
        g->setGroupName(std::string("佩尔玛会员群"));
        g->setGroupDescription(std::string("会员交流"));
        g->setGroupPhone(std::string("021-5555"));
        g->setGroupEmail(std::string("group@example.com"));
        g->setGroupWebsite(std::string("http://example.com"));
        g->setInvitationPublicLevel(2);
        g->setGroupImage(icon ? icon : std::optional<std::string>(""));
        g->setUserStatus(userStatus);
        return g;
    }

    void open(const std::shared_ptr<datastore::ChatGroupDataModal>& g) {
        screen = std::make_shared<CommunicationGroupHeaderViewController>(moc, home, g);
        push(screen);
    }

    std::vector<testing::HttpStandInServer::Request> requestsTo(const std::string& path) const {
        std::vector<testing::HttpStandInServer::Request> out;
        // The chat-group service's requests at its own address, the upload page's at the
        // application server's.
        auto& server = path.rfind("/chatgroupService/", 0) == 0 ? sandbox->chatGroupServer()
                                                                 : sandbox->appServer();
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    // Taps the icon, picks "照片库" and picks the picture in the picker.
    bool pickPicture(const platform::ui::UIImagePtr& picture) {
        // The picker and its move-and-scale step fill the screen: as tall as the test's window.
        platform::Device::setProfile(platform::Value::dictionary({{"screenHeight", 480}}));
        ui.tap(screen->imageView());
        if (!ui.topSheet()) return false;
        ui.pressSheetButton("照片库");
        ui.settle(1);
        auto picker =
            std::dynamic_pointer_cast<UIImagePickerController>(screen->presentedViewController());
        if (!picker || !picker->allowsEditing()) return false;
        picker->pick(picture);
        ui.settle(1);
        // The move-and-scale step: the square as it stands is chosen.
        if (!ui.isTextVisible("选取")) return false;
        ui.tapText("选取");  // the picker goes, the button with it
        ui.settle(1);
        return !screen->presentedViewController();
    }

    platform::ui::UIImagePtr red() const {
        return application::CommonMethod::createImageWithColor(
            platform::graphics::Color(1, 0, 0, 1), platform::graphics::Rect(0, 0, 40, 40));
    }

    std::shared_ptr<CommunicationGroupHeaderViewController> screen;
};

// An address of the sandbox's uploaded pictures that it serves (a JPEG the app sent).
bool isServedUpload(testing::Sandbox& sandbox, const std::string& address) {
    if (address.rfind(sandbox.appServer().url("/sandbox/uploaded.jpg?t="), 0) != 0) return false;
    const auto result =
        platform::URLConnection::sendSynchronousRequest(platform::URLRequest(address));
    return !result.error && result.response && result.response->statusCode() == 200 &&
           result.data.size() > 2 && result.data[0] == 0xff && result.data[1] == 0xd8;
}

TEST_F(GroupHeaderTest, TheAdministratorPicksUploadsAndTheGroupIsUpdatedWithTheMiddleSize) {
    auto g = group(3);
    open(g);
    EXPECT_EQ(screen->title(), "群组图标");
    // On a 320-point screen: 160 x 160 at (80, 40), the default icon for a group without one.
    EXPECT_EQ(screen->imageView()->frame().origin, platform::ui::Point(80, 40));
    EXPECT_EQ(screen->imageView()->frame().size, platform::ui::Size(160, 160));
    EXPECT_EQ(screen->imageView()->image(), platform::ui::imageNamed("chat_group_cell_default.png"));
    auto save = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->title(), "保存");

    // "保存" before any pick sends nothing.
    save->performAction();
    ui.settle(1);
    EXPECT_TRUE(requestsTo("/UploadImage.aspx").empty());

    const auto picture = red();
    ASSERT_TRUE(pickPicture(picture));
    // The edited square of the red picture is what shows.
    const auto shownPicture = screen->imageView()->image();
    ASSERT_TRUE(shownPicture);
    EXPECT_EQ(shownPicture->pixelWidth(), shownPicture->pixelHeight());
    const auto centre =
        shownPicture->pixel(shownPicture->pixelWidth() / 2, shownPicture->pixelHeight() / 2);
    EXPECT_TRUE(centre.r > 240 && centre.g < 15 && centre.b < 15);
    testing::ScreenShots::captureIfRequested("GroupHeaderEditor_Picked");
    // Cancelling a later picker keeps the pick.
    ui.tap(screen->imageView());
    ui.pressSheetButton("照片库");
    ui.settle(1);
    auto picker =
        std::dynamic_pointer_cast<UIImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    picker->cancel();
    ui.settle(1);
    EXPECT_EQ(screen->selectedPhoto(), shownPicture);

    save->performAction();
    ASSERT_TRUE(waitFor([&] { return !requestsTo("/chatgroupService/UpdateChatGroup").empty(); }));
    const auto upload = requestsTo("/UploadImage.aspx");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_NE(upload[0].body.find("OSTRA_LEAGUE"), std::string::npos);
    EXPECT_NE(upload[0].body.find("USER_MOD_ID"), std::string::npos);
    EXPECT_NE(upload[0].body.find("name=\"attach\"; filename=\"pic.jpg\""), std::string::npos);

    // The sandbox serves the uploaded picture at the address its reply gives.
    const std::string middle = g->groupImage().value_or("");
    EXPECT_TRUE(isServedUpload(*sandbox, middle)) << middle;
    auto body = Value::fromJSON(requestsTo("/chatgroupService/UpdateChatGroup")[0].body);
    ASSERT_TRUE(body);
    const Value special = (*body)["special"];
    EXPECT_EQ(special["groupId"], Value(501));
    EXPECT_EQ(special["groupImage"], Value(middle));
    EXPECT_EQ(special["groupName"], Value("佩尔玛会员群"));
    EXPECT_EQ(special["groupDescription"], Value("会员交流"));
    EXPECT_EQ(special["groupPhone"], Value("021-5555"));
    EXPECT_EQ(special["groupEmail"], Value("group@example.com"));
    EXPECT_EQ(special["groupWebsite"], Value("http://example.com"));
    EXPECT_EQ(special["invitationPublicLevel"], Value(2));
    EXPECT_EQ((*body)["common"]["userId"], Value("10001"));

    // Success: the banner, and back to where the editor came from.
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == home; }));
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("更新成功"));
}

// A file chosen in the album that holds no picture that can be read is told with the failure
// banner; the icon picked before stays, and nothing is uploaded or updated.
TEST_F(GroupHeaderTest, AnUnreadableFileChosenShowsTheFailureBannerAndKeepsTheIcon) {
    testing_support::TemporaryFolder album;
    const auto files = testing::writeUnreadablePictures(album.path());
    ASSERT_EQ(files.size(), 3u);
    open(group(3));
    ASSERT_TRUE(pickPicture(red()));
    const auto picked = screen->selectedPhoto();
    ASSERT_TRUE(picked);
    ASSERT_EQ(screen->imageView()->image(), picked);
    ui.settle(10);  // no banner stands
    ASSERT_EQ(bannerText(), "");
    const std::size_t requests =
        sandbox->appServer().requests().size() + sandbox->chatGroupServer().requests().size();
    std::string chosen;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { testing::chooseFile(p, chosen); });
    const std::string failure = tpvlib::TpvTextPool::textForKey("loadImageFailedMsg");
    ASSERT_FALSE(failure.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        chosen = file.path;
        ui.tap(screen->imageView());
        ASSERT_TRUE(ui.pressSheetButton("照片库"));
        ui.settle(1);
        EXPECT_EQ(bannerText(), failure);
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_FALSE(ui.isTextVisible("选取")) << "no move-and-scale step for no picture";
        EXPECT_EQ(screen->selectedPhoto(), picked);
        EXPECT_EQ(screen->imageView()->image(), picked);
        EXPECT_EQ(nav->topViewController(), screen);
        loop().runUntilIdle();
        EXPECT_EQ(
            sandbox->appServer().requests().size() + sandbox->chatGroupServer().requests().size(),
            requests)
            << "nothing uploaded or updated";
        ui.settle(10);  // the banner goes
        EXPECT_EQ(bannerText(), "");
    }
}

TEST_F(GroupHeaderTest, ARefusedUploadUpdatesNothingAndARefusedUpdateKeepsTheScreen) {
    auto g = group(3);
    open(g);
    ASSERT_TRUE(pickPicture(red()));
    auto save = screen->navigationItem()->rightBarButtonItem();

    sandbox->appServer().route("POST", "/UploadImage.aspx",
                               testing::HttpStandInServer::Reply::json(
                                   R"({"code":"500","description":"too big"})"));
    save->performAction();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/UploadImage.aspx").size() == 1 &&
                                     !screen->connFacade; }));
    ui.settle(1);
    EXPECT_TRUE(requestsTo("/chatgroupService/UpdateChatGroup").empty());
    EXPECT_EQ(g->groupImage(), std::optional<std::string>(""));

    // The upload works, the update is refused: the group keeps the new address in memory and
    // the screen stays, ready for another try.
    testing::Sandbox fresh;  // a second sandbox's upload page answers properly
    platform::Settings::instance().set("imageUploadURL", fresh.settings()["imageUploadURL"]);
    sandbox->chatGroupServer().route("POST", "/chatgroupService/UpdateChatGroup",
                               testing::HttpStandInServer::Reply::json(R"({"code":"400"})"));
    save->performAction();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/chatgroupService/UpdateChatGroup").size() == 1 &&
                                     screen->connDic.empty(); }));
    ui.settle(1);
    EXPECT_TRUE(isServedUpload(fresh, g->groupImage().value_or(""))) << g->groupImage().value_or("");
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(GroupHeaderTest, OtherMembersOnlySeeTheIconDownloadedIntoTheImageFolder) {
    const std::string icon = sandbox->appServer().url("/sandbox/picture.png");
    auto g = group(1, icon);
    open(g);
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(waitFor([&] {
        return screen->imageView()->image() !=
               platform::ui::imageNamed("chat_group_cell_default.png");
    }));
    const auto expected = application::CommonMethod::getLocalDownloadFileName(Value(icon), "501");
    ASSERT_TRUE(expected);
    EXPECT_EQ(screen->downloadFilePath(), *expected);
    EXPECT_TRUE(application::CommonMethod::isExist(*expected));
    // Taps on the icon do nothing.
    ui.tap(screen->imageView());
    EXPECT_FALSE(ui.topSheet());

    // A second visit finds the file and shows it without asking the server again.
    const std::size_t asked = requestsTo("/sandbox/picture.png").size();
    nav->popViewControllerAnimated(false);
    open(g);
    EXPECT_NE(screen->imageView()->image(), platform::ui::imageNamed("chat_group_cell_default.png"));
    EXPECT_EQ(requestsTo("/sandbox/picture.png").size(), asked);
}

TEST_F(GroupHeaderTest, TheCameraIsOfferedOnlyWhereOneIsAvailable) {
    open(group(3));
    ui.tap(screen->imageView());
    ui.pressSheetButton("拍照");
    ui.settle(1);
    EXPECT_FALSE(screen->presentedViewController());
    UIImagePickerController::setCameraAvailable(true);
    ui.tap(screen->imageView());
    ui.pressSheetButton("拍照");
    ui.settle(1);
    auto picker =
        std::dynamic_pointer_cast<UIImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), platform::ui::UIImagePickerControllerSourceType::Camera);
    picker->cancel();
    ui.settle(1);
}

// While the desktop's picture chooser stands in for the album, the picker shows the screen it
// was opened over, dimmed, and fills the screen on 7: the status bar's strip, see-through on 7
// in either style (the light one the app gives it, and the default), shows the dimmed bar of
// the screen below, as on the bar's own rows just under the strip, not black; and the dimmed
// picture of the screen stands where the screen stood, its bar's foot 64 points down.
TEST_F(GroupHeaderTest, ThePictureChooserShowsUnderTheStatusBar) {
    using platform::ui::UIStatusBarStyle;
    auto show = [](platform::graphics::Rgba8 p) {
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    };
    open(group(3));
    platform::Device::setProfile(platform::Value::dictionary({{"screenHeight", 480}}));
    for (UIStatusBarStyle style : {UIStatusBarStyle::LightContent, UIStatusBarStyle::Default}) {
        SCOPED_TRACE(style == UIStatusBarStyle::Default ? "default" : "light content");
        platform::ui::UIApplication::sharedApplication().setStatusBarStyle(style);
        ui.settle(0.5);
        // The screen as it stands before the picker: where its bar ends.
        const auto before = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(before);
        UIImagePickerController::setChooser(
            [](const std::shared_ptr<UIImagePickerController>&) {});
        ui.tap(screen->imageView());
        ASSERT_TRUE(ui.topSheet());
        ui.pressSheetButton("照片库");
        ui.settle(1);
        UIImagePickerController::setChooser(nullptr);
        auto picker =
            std::dynamic_pointer_cast<UIImagePickerController>(screen->presentedViewController());
        ASSERT_TRUE(picker);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // Between the carrier's name and the clock, and on the bar's first rows below the strip.
        for (double x : {60.5, 110.5}) {
            const auto strip = testing::pixelAtPoint(*shot, {x, 1.5});
            const auto bar = testing::pixelAtPoint(*shot, {x, 22.5});
            EXPECT_GT(int(strip.r) + strip.g + strip.b, 60) << show(strip);
            EXPECT_TRUE(testing::near(strip, bar, 16)) << show(strip) << " " << show(bar);
            // Down the screen the dimmed picture keeps the screen's own places: the bar's last
            // row and the page's first row under it are dimmed where they stood.
            for (double y : {62.5, 66.5}) {
                const auto was = testing::pixelAtPoint(*before, {x, y});
                const auto dimmed = testing::pixelAtPoint(*shot, {x, y});
                const platform::graphics::Rgba8 want{
                    static_cast<std::uint8_t>(was.r * 0.6), static_cast<std::uint8_t>(was.g * 0.6),
                    static_cast<std::uint8_t>(was.b * 0.6), 255};
                EXPECT_TRUE(testing::near(dimmed, want, 12))
                    << y << " " << show(dimmed) << " " << show(was);
            }
        }
        picker->cancel();
        ui.settle(1);
    }
}

}  // namespace
