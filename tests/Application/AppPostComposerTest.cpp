// The supply/demand post composer against the stand-in servers: the tag list asked for as the
// settings' fixed account in its XML; the checks before publishing, in order; a demand post
// with tags picked in the picker and a photo, uploaded as a multipart form and then sent with
// the photo's addresses (the screen closing as the post starts and the list told when it is
// through); a post without a photo; a failed upload and a failed post; and closing.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/Business/TagSelectionView.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Tag.h"
#include "UploadLister.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/services/Device.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/xml/XmlDocument.h"
#include "testing/PicturePixels.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using tpvlib::TpvTextPool;
using Reply = testing::HttpStandInServer::Reply;

namespace {

constexpr const char* kTags =
    "<response><code>200</code><content><tags>"
    "<tag><id>11</id><name>Steel</name></tag>"
    "<tag><id>12</id><name>Rice</name></tag>"
    "<tag><id>13</id><name>Timber</name></tag>"
    "</tags></content></response>";

constexpr const char* kUploaded =
    R"({"code":"200","thumbnailImage":{"imageUrl":"http://img.test/t.jpg","width":80,"height":60},)"
    R"("middleImage":{"imageUrl":"http://img.test/m.jpg","width":320,"height":240},)"
    R"("originalImage":{"imageUrl":"http://img.test/o.jpg","width":640,"height":480.5}})";

platform::graphics::ImagePtr composerPhoto() {
    std::vector<std::uint32_t> px(64 * 48, 0xffdc1414u);
    return platform::graphics::Image::create(64, 48, std::move(px), 1.0,
                                             platform::graphics::ImageOrientation::Up, true);
}

class AppPostComposerTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        UIUtils::resetForTesting();
        datastore::EntityModel::registerEntities();
        auto& settings = platform::Settings::instance();
        settings.set("tagListURL", server.url("/TagService"));
        settings.set("imageUploadURL", server.url("/UploadImage.aspx"));
        settings.set("postServiceBaseURL", server.baseURL());
        // The tag service's account as a deployment names it; what the session holds is
        // another member's and must not leak into the request.
        settings.set("tagListAccount", Value::dictionary({{"locale", "zh_CN"},
                                                          {"plat", "iPhone"},
                                                          {"channel", "2"},
                                                          {"system", "iPhone OS"},
                                                          {"version", "1.1.9"},
                                                          {"device_token", ""},
                                                          {"user_id", 1042},
                                                          {"user_name", "Lee <&> \"Co\""},
                                                          {"person_id", "p-9"},
                                                          {"user_type", "2"},
                                                          {"session_id", "s-77"},
                                                          {"class_id", "c-3"},
                                                          {"class_name", ""},
                                                          {"connect_id", "conn-5"}}));
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
        auto& info = tpvlib::TpvSystemInfoManager::instance();
        info.setUserId(77);
        info.setSessionId("s-other");
        AppManager::instance().setSupplyDemandGroupId("");
        server.route("GET", "/TagService", Reply::text(kTags, 200));
        server.route("POST", "/UploadImage.aspx", Reply::json(kUploaded));
        server.route("POST", "/PostService/submitPost", Reply::json(R"({"code":"200"})"));
    }
    void TearDown() override {
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(nullptr);
        DataProvider::instance()->reset();
        tpvlib::TpvSystemInfoManager::instance().reset();
        UIImagePickerController::setCameraAvailable(false);
        UIImagePickerController::setChooser(nullptr);
        UIUtils::resetForTesting();
        AppScreenTest::TearDown();
    }

    void open() {
        composer = std::make_shared<BizComposerViewController>(moc, lister);
        composer->setTitle(TpvTextPool::textForKey("publishSupplyDemandTitle"));
        auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(composer);
        home->presentModalViewController(wrapper, false);
        ui.layout();
        ASSERT_TRUE(loop().runUntil([&] {
            return composer->tagLoaded || (server.requestCount() > 0 && composer->connDic.empty());
        }));
        ui.layout();
    }
    std::vector<testing::HttpStandInServer::Request> requestsTo(const std::string& path) const {
        std::vector<testing::HttpStandInServer::Request> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    void waitForRequests(std::size_t n) {
        ASSERT_TRUE(loop().runUntil(
            [&] { return server.requestCount() >= n && composer->connDic.empty(); }));
        ui.layout();
    }
    std::string alertMessage() const {
        auto alert = ui.topAlert();
        return alert && alert->message() ? *alert->message() : "";
    }
    // Types into the text, then hides the keyboard with the editor's own button, as the
    // member must before reaching the kind and tag buttons on a small screen.
    void typeText(const std::string& text) {
        ASSERT_TRUE(ui.typeText(composer->textEditorView->textView, text));
        ui.settle(0.5);
        EXPECT_TRUE(composer->textEditorView->hideKeyboardButton->isEnabled());
        ASSERT_TRUE(ui.tap(composer->textEditorView->hideKeyboardButton));
        ui.settle(0.5);
        EXPECT_FALSE(composer->textEditorView->hideKeyboardButton->isEnabled());
    }
    void pickTags(const std::vector<std::string>& names) {
        ui.tap(composer->textEditorView->tagButton);
        ui.layout();
        ASSERT_TRUE(composer->tagSelectionView);
        for (const auto& name : names) {
            auto button = ui.findByText(name, composer->tagSelectionView);
            ASSERT_TRUE(button) << name;
            ui.tap(button);
        }
        ui.tap(composer->tagSelectionView->box->confirmButton);
        ui.settle(0.5);
    }
    // The shell's banner, which tells how a post went.
    static std::string shellBanner() {
        auto label = UIUtils::messageLabel();
        return label && UIUtils::bannerView() ? label->text() : "";
    }
    Value submitted() const {
        auto posts = requestsTo("/PostService/submitPost");
        if (posts.empty()) return Value();
        return Value::fromJSON(posts.back().body).value_or(Value())["special"];
    }

    std::shared_ptr<UploadLister> lister = std::make_shared<UploadLister>();
    std::shared_ptr<BizComposerViewController> composer;
};

TEST_F(AppPostComposerTest, TheTagListIsAskedForAsTheAccountOfTheSettings) {
    open();
    auto asks = requestsTo("/TagService");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].method, "GET");
    EXPECT_EQ(asks[0].queryValue("action"), "post_tag_list_v2");
    const auto doc = platform::XmlDocument::parse(asks[0].queryValue("ReqContent").value_or(""));
    ASSERT_TRUE(doc);
    std::vector<std::string> names, values;
    for (const auto& node :
         doc->evaluate("/content/*").value_or(std::vector<platform::XmlNode>{})) {
        names.push_back(node.name());
        values.push_back(node.text());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"locale", "plat", "channel", "system", "version",
                                               "device_token", "user_id", "user_name", "person_id",
                                               "user_type", "session_id", "class_id", "class_name",
                                               "connect_id"}));
    EXPECT_EQ(values, (std::vector<std::string>{"zh_CN", "iPhone", "2", "iPhone OS", "1.1.9", "",
                                                "1042", "Lee <&> \"Co\"", "p-9", "2", "s-77", "c-3",
                                                "", "conn-5"}));
    EXPECT_TRUE(composer->tagLoaded);
    EXPECT_FALSE(composer->tagLoading);
    EXPECT_EQ(tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(moc, "Tag", std::nullopt).size(), 3u);
}

TEST_F(AppPostComposerTest, PublishingChecksKindTextAndTagsInThatOrder) {
    open();
    typeText("Looking for rice");
    pickTags({"Rice"});
    composer->send();
    EXPECT_EQ(alertMessage(), TpvTextPool::textForKey("selectSupplyDemandTypeMsg"));
    ui.pressAlertButton(0);

    composer->textEditorView->textView->setText("");
    composer->textEditorView->textViewDidChange(*composer->textEditorView->textView);
    ASSERT_TRUE(ui.tap(composer->textEditorView->demandItemButton));
    EXPECT_EQ(composer->textEditorView->itemType, 1);
    composer->send();
    EXPECT_EQ(alertMessage(), TpvTextPool::textForKey("supplyDemandContentEmptyMsg"));
    ui.pressAlertButton(0);

    typeText("Looking for rice");
    pickTags({"Rice"});  // a second tap unselects it
    composer->send();
    EXPECT_EQ(alertMessage(), TpvTextPool::textForKey("supplyDemandTagsEmptyMsg"));
    loop().runUntilIdle();
    EXPECT_TRUE(requestsTo("/PostService/submitPost").empty());
    EXPECT_TRUE(requestsTo("/UploadImage.aspx").empty());
}

TEST_F(AppPostComposerTest, APostWithTagsAndAPhotoIsUploadedThenSentAndTheListIsTold) {
    // The photo overlay's toolbar lies along the bottom of the profile's 4-inch screen.
    window()->setFrame(Rect(0, 0, 320, 568));
    open();
    ASSERT_TRUE(ui.tap(composer->textEditorView->demandItemButton));
    typeText("Need 20 t of timber & steel");
    pickTags({"Timber", "Steel"});
    EXPECT_EQ(composer->textEditorView->tagsLabel->text(), "Steel | Timber");

    // Without a camera the photo overlay opens on the album; the picked photo is accepted on
    // the overlay and handed to the composer, and the overlay goes.
    composer->editPhoto(*composer->selectPhotoButton);
    ASSERT_TRUE(composer->pickerOverlayVC);
    composer->pickerOverlayVC->imagePicker->pick(composerPhoto());
    ui.layout();
    ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("agree.png")));
    ui.settle(0.5);
    ASSERT_TRUE(composer->selectedPhoto);
    EXPECT_FALSE(composer->pickerOverlayVC);

    composer->send();
    waitForRequests(3);
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/PostService/submitPost").size() == 1; }));
    loop().runUntil([&] { return !lister->told.empty(); });

    auto uploads = requestsTo("/UploadImage.aspx");
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& body = uploads[0].body;
    EXPECT_NE(body.find("name=\"appId\"\r\n\r\nPelmar\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"moduleId\"\r\n\r\nPOST_MOD\r\n"), std::string::npos);
    const auto jpegStart = body.find("\xff\xd8\xff");
    ASSERT_NE(jpegStart, std::string::npos);
    const std::string jpeg = body.substr(jpegStart, body.rfind("\r\n--") - jpegStart);
    auto back = platform::graphics::ImageIO::decode(platform::Bytes(jpeg.begin(), jpeg.end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 64);

    const Value special = submitted();
    EXPECT_EQ(special["message"].stringValue(), "Need 20 t of timber & steel");
    EXPECT_EQ(special["tages"].stringValue(), "Steel,Timber");
    EXPECT_TRUE(special["postType"].isNumber());
    EXPECT_EQ(special["postType"].intValue(), 1);
    EXPECT_EQ(special["imageUrl"].stringValue(), "http://img.test/o.jpg");
    EXPECT_EQ(special["thumbnailImageUrl"].stringValue(), "http://img.test/t.jpg");
    EXPECT_EQ(special["middleImageUrl"].stringValue(), "http://img.test/m.jpg");
    EXPECT_EQ(special["thumbnailWidth"].stringValue(), "80.000000");
    EXPECT_EQ(special["originalImageHeight"].stringValue(), "480.500000");
    EXPECT_EQ(special["postId"].stringValue(), "");
    EXPECT_EQ(special["groupId"].stringValue(), "");

    // The screen went as the post started; the list hears of the post and the banner says so.
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_EQ(lister->told, std::vector<std::int32_t>{31});
    EXPECT_EQ(shellBanner(), TpvTextPool::textForKey("sendFeedDoneMsg"));
    EXPECT_EQ(AppManager::instance().supplyDemandType(), 1);
    EXPECT_EQ(AppManager::instance().supplyDemandMsg(),
              std::optional<std::string>("Need 20 t of timber & steel"));
}

TEST_F(AppPostComposerTest, APostWithoutAPhotoSendsEmptyAddressesAndZeroSizes) {
    server.route("POST", "/PostService/submitPost",
                 Reply::json(R"({"code":"500","description":"Group%20closed"})"));
    open();
    ASSERT_TRUE(ui.tap(composer->textEditorView->supplyItemButton));
    typeText("Rice for sale");
    pickTags({"Rice"});
    composer->send();
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/PostService/submitPost").size() == 1; }));
    loop().runUntil([&] { return composer->connDic.empty(); });
    const Value special = submitted();
    EXPECT_EQ(special["postType"].intValue(), 2);
    EXPECT_EQ(special["imageUrl"].stringValue(), "");
    EXPECT_EQ(special["middleImageWidth"].stringValue(), "0.000000");
    EXPECT_TRUE(requestsTo("/UploadImage.aspx").empty());
    // Refused: the list is not told and the banner carries the server's text.
    EXPECT_TRUE(lister->told.empty());
    EXPECT_EQ(shellBanner(), "Group closed");
}

TEST_F(AppPostComposerTest, AFailedUploadKeepsTheComposerOpenAndSendsNoPost) {
    server.route("POST", "/UploadImage.aspx",
                 Reply::json(R"({"code":"500","description":"Too%20big"})"));
    open();
    ASSERT_TRUE(ui.tap(composer->textEditorView->supplyItemButton));
    typeText("Steel coils");
    pickTags({"Steel"});
    composer->selectPhoto(composerPhoto());
    composer->send();
    ASSERT_TRUE(loop().runUntil(
        [&] { return requestsTo("/UploadImage.aspx").size() == 1 && composer->connDic.empty(); }));
    loop().runUntilIdle();
    EXPECT_TRUE(requestsTo("/PostService/submitPost").empty());
    EXPECT_TRUE(home->presentedViewController());
    EXPECT_EQ(bannerText(), "Too big");
    EXPECT_EQ(composer->textEditorView->content, "Steel coils");
    EXPECT_TRUE(composer->selectedPhoto);
}

// A file chosen in the album that holds no picture that can be read, from the photo button of
// a composer that has a photo: on the camera (through its album button) and without one. The
// failure banner is told; the composer's photo stays, and nothing is uploaded or posted.
TEST_F(AppPostComposerTest, AnUnreadableFileChosenShowsTheFailureBannerAndKeepsThePhoto) {
    window()->setFrame(Rect(0, 0, 320, 568));
    testing_support::TemporaryFolder album;
    const auto files = testing::writeUnreadablePictures(album.path());
    ASSERT_EQ(files.size(), 3u);
    const std::string failure = TpvTextPool::textForKey("loadImageFailedMsg");
    ASSERT_FALSE(failure.empty());
    std::string chosen;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { testing::chooseFile(p, chosen); });
    open();
    const auto kept = composerPhoto();
    composer->selectPhoto(kept);
    const auto shown = composer->selectPhotoButton->imageForState(UIControlStateNormal);
    ASSERT_TRUE(shown);
    const std::size_t saved = platform::PhotoAlbum::savedImages().size();
    const std::size_t requests = server.requestCount();
    for (bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "on the camera" : "without a camera");
        UIImagePickerController::setCameraAvailable(camera);
        for (const auto& file : files) {
            SCOPED_TRACE(file.what);
            chosen = file.path;
            ASSERT_TRUE(ui.tap(composer->selectPhotoButton));
            ASSERT_TRUE(ui.pressSheetButton(
                TpvTextPool::textForKey(camera ? "takePhotoTitle" : "chooseExistingPhotoTitle")));
            ui.settle(0.5);
            auto overlay = composer->pickerOverlayVC;
            ASSERT_TRUE(overlay);
            if (camera) {
                ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("album.png")));
            }
            ui.settle(1);
            EXPECT_EQ(bannerText(), failure);
            EXPECT_FALSE(overlay->originalImage) << "no photo to edit";
            if (camera) {
                ASSERT_EQ(composer->presentedViewController(), overlay->imagePicker);
                auto shutter = ui.findByAccessibilityLabel("takePhoto.png");
                ASSERT_TRUE(shutter);
                EXPECT_TRUE(ui.isOnScreen(*shutter));
                ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("exitPhoto.png")));
                ui.settle(1);
            }
            EXPECT_FALSE(composer->presentedViewController());
            EXPECT_EQ(composer->selectedPhoto, kept);
            EXPECT_EQ(composer->selectPhotoButton->imageForState(UIControlStateNormal), shown);
            EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), saved);
            loop().runUntilIdle();
            EXPECT_EQ(server.requestCount(), requests) << "nothing uploaded or posted";
            ui.settle(10);  // the banner goes
            EXPECT_EQ(bannerText(), "");
        }
    }
}

// After the album was browsed from the camera, the composer is where it stood when the picker
// closes: its navigation bar and its view in the same places and the bar drawn alike, whether
// the member took the album's photo or left the album and the camera without one.
TEST_F(AppPostComposerTest, TheComposerStaysWhereItWasAfterTheAlbumWasBrowsedFromTheCamera) {
    window()->setFrame(Rect(0, 0, 320, 568));
    UIImagePickerController::setCameraAvailable(true);
    std::vector<std::shared_ptr<UIImagePickerController>> asked;
    UIImagePickerController::setChooser(
        [&](const std::shared_ptr<UIImagePickerController>& p) { asked.push_back(p); });
    for (int round = 0; round < 4; ++round) {
        const char* system = round < 2 ? "7.0" : "6.1";
        const bool takesAPhoto = round % 2 == 0;
        SCOPED_TRACE(std::string(system) +
                     (takesAPhoto ? ", the album's photo taken" : ", album and camera left"));
        platform::Device::setProfile(platform::Value::dictionary({{"systemVersion", system}}));
        open();
        ui.settle(0.5);
        auto bar = composer->navigationController()->navigationBar();
        const auto inWindow = [](const UIView& v) {
            return v.convertRectToView(v.bounds(), nullptr);
        };
        const Rect barBefore = inWindow(*bar), viewBefore = inWindow(*composer->view());
        // The screen from its top to the bar's bottom, as drawn.
        const auto band = [&] {
            const auto shot = UIViewRenderer::renderScreen(1);
            std::vector<platform::graphics::Rgba8> px;
            if (!shot) return px;
            for (double y = 0.5; y < barBefore.maxY(); y += 1)
                for (double x = 0.5; x < 320; x += 1)
                    px.push_back(testing::pixelAtPoint(*shot, {x, y}));
            return px;
        };
        const auto drawnBefore = band();
        ASSERT_FALSE(drawnBefore.empty());

        asked.clear();
        ASSERT_TRUE(ui.tap(composer->selectPhotoButton));
        ui.settle(0.5);
        ASSERT_TRUE(composer->pickerOverlayVC);
        ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("album.png")));
        ASSERT_EQ(asked.size(), 1u);
        if (takesAPhoto) {
            asked[0]->pick(composerPhoto());
            ui.layout();
            ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("agree.png")));
        } else {
            asked[0]->cancel();
            ui.layout();
            ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("exitPhoto.png")));
        }
        // As the picker goes, and when it has gone.
        const auto standsWhereItWas = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(inWindow(*bar), barBefore);
            EXPECT_EQ(inWindow(*composer->view()), viewBefore);
        };
        standsWhereItWas("in the turn that closed the picker");
        ui.settle(0.1);
        standsWhereItWas("while the picker goes");
        ui.settle(1);
        ASSERT_FALSE(composer->presentedViewController());
        EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
        standsWhereItWas("after the picker went");
        const auto drawnAfter = band();
        ASSERT_EQ(drawnAfter.size(), drawnBefore.size());
        int differ = 0;
        for (std::size_t i = 0; i < drawnAfter.size(); ++i)
            if (!testing::near(drawnAfter[i], drawnBefore[i], 8)) ++differ;
        EXPECT_EQ(differ, 0) << "the top of the screen is drawn otherwise than before the picker";
        home->dismissModalViewControllerAnimated(false);
        ui.settle(0.5);
    }
    UIImagePickerController::setChooser({});
    platform::Device::setProfile(platform::Value());
}

TEST_F(AppPostComposerTest, ClosingAsksOnlyWhenSomethingWasWritten) {
    open();
    ASSERT_TRUE(ui.tap(composer->textEditorView->demandItemButton));
    typeText("Draft");
    composer->close();
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(),
              std::optional<std::string>(TpvTextPool::textForKey("closeNotificationTitle")));
    ui.pressSheetButton(TpvTextPool::textForKey("cancelTitle"));
    ui.settle(0.5);
    EXPECT_TRUE(home->presentedViewController());

    composer->textEditorView->textView->setText("");
    composer->textEditorView->textViewDidChange(*composer->textEditorView->textView);
    composer->close();
    ui.settle(0.5);
    EXPECT_FALSE(ui.topSheet());
    EXPECT_FALSE(home->presentedViewController());
}

}  // namespace
