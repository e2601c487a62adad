#include "Application/Project/Controller/Business/BizComposerViewController.h"

#include <algorithm>
#include <cstdio>

#include "Application/Project/Controller/Business/TagSelectionView.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/Tag.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "DataStore/Parser/XMLParser.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

constexpr int kMsgSuccess = 0;
constexpr int kMsgInfo = 1;
constexpr int kMsgError = 3;

// The elements of the tag request, in the order the tag service reads them.
constexpr const char* kTagAccountFields[] = {
    "locale",    "plat",      "channel",   "system",     "version",  "device_token", "user_id",
    "user_name", "person_id", "user_type", "session_id", "class_id", "class_name",   "connect_id"};

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string sizeText(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

std::string joinURL(const std::string& base, const std::string& path) {
    if (!base.empty() && base.back() == '/') return base + path;
    return base + "/" + path;
}

std::vector<std::shared_ptr<datastore::Tag>> allTags(
    const tpvlib::TpvRootViewController::Context& moc, bool selectedOnly) {
    std::vector<std::shared_ptr<datastore::Tag>> tags;
    std::optional<platform::FetchRequest::Predicate> selected;
    if (selectedOnly) {
        selected = platform::FetchRequest::Predicate{
            "(selected == 1)", [](const platform::ManagedObject& o) {
                auto* tag = dynamic_cast<const datastore::Tag*>(&o);
                return tag && tag->selected() == 1;
            }};
    }
    for (const auto& object :
         tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(moc, datastore::Tag::kEntityName, selected))
        if (auto tag = std::dynamic_pointer_cast<datastore::Tag>(object)) tags.push_back(tag);
    return tags;
}

}  // namespace

BizComposerViewController::BizComposerViewController(
    Context moc, std::shared_ptr<ECItemUploaderDelegate> uploadDelegate,
    std::shared_ptr<datastore::Post> post)
    : TpvRootViewController(std::move(moc)),
      post(std::move(post)),
      uploaderDelegate(std::move(uploadDelegate)) {}

BizComposerViewController::~BizComposerViewController() = default;

// ---- Tag list request ----

std::string BizComposerViewController::tagRequestXML() {
    // The tag service is asked as one fixed account: every element's value is the deployment's,
    // from the settings (a number is written as its decimal text, anything else as empty).
    const Value account = platform::Settings::instance().value("tagListAccount");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content>";
    for (const char* name : kTagAccountFields) {
        const Value& v = account[name];
        const std::string value = v.isString()    ? v.stringValue()
                                  : v.isInteger() ? std::to_string(v.intValue())
                                                  : std::string();
        xml += std::string("<") + name + ">" + xmlEscaped(value) + "</" + name + ">";
    }
    return xml + "</content>";
}

std::string BizComposerViewController::tagListURL() {
    const std::string base = platform::Settings::instance().string("tagListURL");
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "action=" + kTagListAction +
           "&ReqContent=" + platform::strings::percentEscapeComponent(tagRequestXML());
}

void BizComposerViewController::loadTags() {
    currentType = datastore::LOAD_POST_TAG_TY;
    const std::string url = tagListURL();
    setupAsyncConnectorForUrl(url, currentType)->asyncGet(url, true);
}

// ---- Screen ----

void BizComposerViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    std::weak_ptr<BizComposerViewController> weak = sharedAs<BizComposerViewController>();
    addLeftBarButtonWithTitle(TpvTextPool::textForKey("closeTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    addRightBarButtonWithTitle(TpvTextPool::textForKey("publishTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->send();
    });
    initTextEditor();
    initPhotoView();
}

void BizComposerViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    if (!tagLoaded) loadTags();
}

void BizComposerViewController::initTextEditor() {
    const double W = view()->frame().size.width;
    textEditorView = SupplyDemandTextEditorView::create(Rect(15, 15, W - 30, 239), MOC,
                                                        sharedAs<BizComposerViewController>());
    view()->addSubview(textEditorView);
}

void BizComposerViewController::initPhotoView() {
    const Size v = view()->frame().size;
    const Rect editor = textEditorView->frame();
    double h = v.height - 44 - editor.maxY() - 30;
    if (CommonMethod::is7System()) h -= 15;
    selectPhotoButton = UIButton::buttonWithType(UIButtonType::Custom);
    selectPhotoButton->setFrame(Rect(15, editor.maxY() + 15, v.width - 30, h));
    std::weak_ptr<BizComposerViewController> weak = sharedAs<BizComposerViewController>();
    selectPhotoButton->addTarget(
        weak,
        [weak](UIControl& c) {
            auto self = weak.lock();
            if (auto* button = dynamic_cast<UIButton*>(&c); self && button)
                self->editPhoto(*button);
        },
        UIControlEventTouchUpInside);
    selectPhotoButton->titleLabel()->setTextAlignment(TextAlignment::Center);
    selectPhotoButton->setTitleColor(UIColor::fromRGB8(68, 68, 68), UIControlStateNormal);
    selectPhotoButton->titleLabel()->setFont(UIFont::boldSystemFont(18));
    selectPhotoButton->setTitleEdgeInsets(EdgeInsets{65, -60, 0, 0});
    applySelectedPhoto(nullptr);
    view()->addSubview(selectPhotoButton);
}

void BizComposerViewController::alert(const char* key) {
    auto box = UIAlertView::create(std::nullopt, TpvTextPool::textForKey(key),
                                   std::weak_ptr<UIAlertViewDelegate>(),
                                   TpvTextPool::textForKey("iKnowTitle"));
    box->show();
}

std::string BizComposerViewController::errorTextFor(const std::string& url) const {
    auto it = errorMsgDic.find(url);
    return it == errorMsgDic.end() ? std::string() : it->second;
}

// ---- Tags ----

void BizComposerViewController::openTags(UIButton&) {
    if (tagLoading) {
        UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("fetchingTagMsg"), kMsgInfo,
                                              true);
        return;
    }
    displayTagList();
}

void BizComposerViewController::displayTagList() {
    const Size v = view()->frame().size;
    std::weak_ptr<BizComposerViewController> weak = sharedAs<BizComposerViewController>();
    tagSelectionView = TagSelectionView::create(Rect(0, 0, v.width, v.height), allTags(MOC, false),
                                                MOC, weak, [weak] {
                                                    if (auto self = weak.lock())
                                                        self->confirmSelectedTags();
                                                });
    view()->addSubview(tagSelectionView);
}

void BizComposerViewController::confirmSelectedTags() {
    const auto selected = allTags(MOC, true);
    if (!selected.empty()) textEditorView->arrangeSelectedTags(selected);
}

std::string BizComposerViewController::parserSelectedTags() {
    std::string names;
    for (const auto& tag : allTags(MOC, false)) {
        if (tag->selected() == 0) continue;
        names += (names.empty() ? "" : ",") + tag->tagName().value_or("");
    }
    return names;
}

// ---- Publishing ----

void BizComposerViewController::send() {
    if (textEditorView->itemType == -1) return alert("selectSupplyDemandTypeMsg");
    if (textEditorView->content.empty()) return alert("supplyDemandContentEmptyMsg");
    selectedTagIds = parserSelectedTags();
    if (selectedTagIds.empty()) return alert("supplyDemandTagsEmptyMsg");
    if (selectedPhoto)
        uploadPhoto();
    else
        sendPost();
}

void BizComposerViewController::uploadPhoto() {
    currentType = datastore::UPLOAD_IMAGE_TY;
    const std::string url = platform::Settings::instance().string("imageUploadURL");
    setupAsyncConnectorForUrl(url, currentType)
        ->uploadImage(selectedPhoto, url,
                      Value::dictionary({{"appId", "Pelmar"}, {"moduleId", "POST_MOD"}}));
}

void BizComposerViewController::sendPost() {
    currentType = datastore::SEND_POST_TY;
    const std::string url =
        joinURL(platform::Settings::instance().string("postServiceBaseURL"), kSubmitPath);
    const datastore::ImageObject none;
    const datastore::ImageObject& image = imageObj ? *imageObj : none;
    Value special = Value::dictionary();
    special.set("groupId", AppManager::instance().supplyDemandGroupId().value_or(""));
    special.set("message", textEditorView->content);
    special.set("imageUrl", image.originalUrl.value_or(""));
    special.set("thumbnailImageUrl", image.thumbnailUrl.value_or(""));
    special.set("middleImageUrl", image.middleUrl.value_or(""));
    special.set("thumbnailWidth", sizeText(image.thumbnailWidth));
    special.set("thumbnailHeight", sizeText(image.thumbnailHeight));
    special.set("middleImageWidth", sizeText(image.middleSizeWidth));
    special.set("middleImageHeight", sizeText(image.middleSizeHeight));
    special.set("originalImageWidth", sizeText(image.originalSizeWidth));
    special.set("originalImageHeight", sizeText(image.originalSizeHeight));
    special.set("longitude", "");
    special.set("latitude", "");
    special.set("postType", static_cast<std::uint32_t>(textEditorView->itemType));
    special.set("itemId", "");
    special.set("tages", selectedTagIds);
    special.set("postId", post ? post->postId().value_or("") : std::string());
    setupAsyncConnectorForUrl(url, currentType)->postCommonInfoDic(special, url);
}

// ---- Closing ----

void BizComposerViewController::close() {
    actionSheetOwnerType = 1;
    if (textEditorView->content.empty() && !selectedPhoto) {
        doClose();
        return;
    }
    actionSheet = UIActionSheet::create(
        TpvTextPool::textForKey("closeNotificationTitle"), sharedAs<BizComposerViewController>(),
        TpvTextPool::textForKey("cancelTitle"), TpvTextPool::textForKey("closeTitle"));
    auto navigation = navigationController();
    actionSheet->showInView(navigation ? navigation->view() : view());
}

void BizComposerViewController::doClose(bool keepRunning) {
    if (!keepRunning) cancelConnection();
    cancelLocation();
    dismissModalViewControllerAnimated(true);
}

// ---- Photo ----

void BizComposerViewController::editPhoto(UIButton&) {
    textEditorView->hideKeyboard();
    addOrRemovePhoto();
}

void BizComposerViewController::addOrRemovePhoto() {
    if (!selectedPhoto) {
        showImagePicker();
        return;
    }
    actionSheetOwnerType = 0;
    const bool camera =
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera);
    actionSheet = UIActionSheet::create(
        std::nullopt, sharedAs<BizComposerViewController>(), TpvTextPool::textForKey("cancelTitle"),
        TpvTextPool::textForKey("clearCurrentSelection"),
        {TpvTextPool::textForKey(camera ? "takePhotoTitle" : "chooseExistingPhotoTitle")});
    actionSheet->showInView(view());
}

void BizComposerViewController::showImagePicker() {
    const bool camera =
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera);
    photoSourceType = camera ? 1 : 0;
    pickerOverlayVC = ECPhotoPickerOverlayViewController::create(
        photoSourceType, sharedAs<BizComposerViewController>(), uploaderDelegate, 1, MOC);
    pickerOverlayVC->arrangeViews();
    presentModalViewController(pickerOverlayVC->imagePicker, true);
}

void BizComposerViewController::didFinishWithCamera() { pickerOverlayVC.reset(); }

void BizComposerViewController::adjustUIAfterUserBrowseAlbumInImagePicker() {
    // The status bar shows again: the bar and the view move down by as much of it as they lie
    // under (its height where the picker's hidden status bar let them move up, nothing where
    // they stayed below it), so the screen is never moved down past where it stood.
    UIApplication::sharedApplication().setStatusBarHidden(false);
    const auto navigation = navigationController();
    const auto top = navigation ? std::static_pointer_cast<UIView>(navigation->navigationBar())
                                : view();
    const double topInWindow = top->convertRectToView(top->bounds(), nullptr).origin.y;
    const double down = std::clamp(UIApplication::kStatusBarHeight - topInWindow, 0.0,
                                   UIApplication::kStatusBarHeight);
    if (navigation) {
        auto bar = navigation->navigationBar();
        Rect f = bar->frame();
        f.origin.y += down;
        bar->setFrame(f);
    }
    Rect f = view()->frame();
    f.origin.y += down;
    view()->setFrame(f);
    needMoveDown20px = true;
}

void BizComposerViewController::selectPhoto(const UIImagePtr& image) {
    if (photoSourceType == 1) platform::PhotoAlbum::saveImage(image);
    applyPhotoSelectedStatus(image);
    applySelectedPhoto(image);
}

void BizComposerViewController::handleFinishPickImage(const UIImagePtr& image, int sourceType) {
    const auto upright = CommonUtils::scaleAndRotateImage(image, sourceType);
    if (sourceType == 1) platform::PhotoAlbum::saveImage(upright);
    applyPhotoSelectedStatus(upright);
    applySelectedPhoto(upright);
}

void BizComposerViewController::applySelectedPhoto(const UIImagePtr& image) {
    if (image) {
        const Size s = selectPhotoButton->frame().size;
        selectPhotoButton->setImage(CommonUtils::cutMiddlePartImage(image, s.width, s.height),
                                    UIControlStateNormal);
        selectPhotoButton->setTitle(std::nullopt, UIControlStateNormal);
        selectPhotoButton->setImageEdgeInsets(EdgeInsets{0, 0, 0, 0});
        selectPhotoButton->setBackgroundColor(UIColor::clear());
        return;
    }
    selectPhotoButton->setImage(imageNamed("selectPhoto.png"), UIControlStateNormal);
    selectPhotoButton->setTitle(TpvTextPool::textForKey("addPhotoTitle"), UIControlStateNormal);
    selectPhotoButton->setImageEdgeInsets(EdgeInsets{-20, 80, 0, 0});
    selectPhotoButton->setBackgroundColor(UIColor::fromRGB8(152, 152, 152));
}

void BizComposerViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    handleFinishPickImage(info.originalImage, static_cast<int>(picker.sourceType()));
    dismissModalViewControllerAnimated(true);
    imagePicker.reset();
}

void BizComposerViewController::imagePickerControllerDidCancel(UIImagePickerController&) {
    dismissModalViewControllerAnimated(true);
    imagePicker.reset();
}

void BizComposerViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet,
                                                                int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex()) return;
    if (actionSheetOwnerType == 1) {
        doClose();
        return;
    }
    if (buttonIndex == sheet.destructiveButtonIndex()) {
        selectedPhoto.reset();
        applySelectedPhoto(nullptr);
    } else {
        showImagePicker();
    }
}

// ---- Replies ----

void BizComposerViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    if (contentType == datastore::LOAD_POST_TAG_TY) tagLoading = true;
    if (contentType == datastore::SEND_POST_TY) {
        UIUtils::showAsyncLoadingView(TpvTextPool::textForKey("sendingTitle"), nullptr);
        doClose(true);
    }
    TpvRootViewController::connectStarted(url, contentType);
}

void BizComposerViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                            std::int32_t contentType) {
    if (contentType == datastore::LOAD_POST_TAG_TY) {
        tagLoading = false;
        if (datastore::XMLParser::parserResponseXml(data, contentType, MOC, this, url)) {
            tagLoaded = true;
            textEditorView->stopSpin();
        }
    } else if (contentType == datastore::UPLOAD_IMAGE_TY) {
        imageObj = datastore::JSONParser::handleImageUploadResponseData(data, this, url);
        if (imageObj && imageObj->originalUrl && !imageObj->originalUrl->empty()) {
            sendPost();
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(errorTextFor(url), kMsgError, true);
        }
    } else if (contentType == datastore::SEND_POST_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) ==
            200) {
            if (uploaderDelegate) uploaderDelegate->afterUploadFinishAction(contentType);
            UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("sendFeedDoneMsg"),
                                                  kMsgSuccess, true);
            AppManager::instance().setSupplyDemandType(textEditorView->itemType);
            AppManager::instance().setSupplyDemandMsg(textEditorView->content);
        } else {
            UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
                errorTextFor(url), TpvTextPool::textForKey("actionFaildMsg"), kMsgError, true);
        }
        UIUtils::closeAsyncLoadingView();
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void BizComposerViewController::connectCancelled(const std::string& url, std::int32_t contentType) {
    if (contentType == datastore::LOAD_POST_TAG_TY) tagLoading = false;
    if (contentType == datastore::SEND_POST_TY) UIUtils::closeAsyncLoadingView();
    TpvRootViewController::connectCancelled(url, contentType);
}

void BizComposerViewController::connectFailed(const std::optional<platform::URLError>& error,
                                              const std::string& url, std::int32_t contentType) {
    if (contentType == datastore::LOAD_POST_TAG_TY) tagLoading = false;
    if (connectionMessageIsEmpty(error) && contentType == datastore::SEND_POST_TY)
        connectionErrorMsg = TpvTextPool::textForKey("sendFeedFailedMsg");
    if (contentType == datastore::SEND_POST_TY) UIUtils::closeAsyncLoadingView();
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
