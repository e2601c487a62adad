#include "Application/Project/Controller/Media/ComposerViewController.h"

#include <algorithm>

#include "Application/Project/Controller/Found/ItemPropertiesListViewController.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"
#include "Application/Project/Controller/Media/PhotoFetcherView.h"
#include "Application/Project/Controller/Media/TextComposerView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/Place.h"
#include "DataStore/Entity/Tag.h"
#include "DataStore/Parser/XMLParser.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::NotificationCenter;
using tpvlib::TpvCoreDataUtils;
using tpvlib::TpvTextPool;

namespace {

constexpr int kMsgSuccess = 0;
constexpr int kMsgWarning = 2;
constexpr int kMsgError = 3;

platform::FetchRequest::Predicate selectedOnly() {
    return {"(selected == 1)", [](const platform::ManagedObject& o) {
                return o.value("selected").intValue() != 0;
            }};
}

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

ComposerViewController::ComposerViewController(Context moc, UploaderDelegate uploader)
    : TpvRootViewController(std::move(moc)), delegate(std::move(uploader)) {}

ComposerViewController::~ComposerViewController() {
    deregisterKeyboardNotifications();
    textComposer.reset();
    photoFetcherView.reset();
    selectedPhoto.reset();
    pickerOverlayVC.reset();
    delegate.reset();
    // The tag choice ends with the composer.
    if (MOC) TpvCoreDataUtils::doDelete(MOC, datastore::ComposerTag::kEntityName);
}

// ---- Creation ----

std::shared_ptr<ComposerViewController> ComposerViewController::create(Context moc,
                                                                       UploaderDelegate uploader) {
    auto composer = std::make_shared<ComposerViewController>(std::move(moc), std::move(uploader));
    composer->registerKeyboardNotifications();
    composer->photoTakerType = 1;
    composer->imagePickerSourceType = 1;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createComment(
    Context moc, UploaderDelegate uploader, const std::string& itemId) {
    auto composer = create(std::move(moc), std::move(uploader));
    composer->originalItemId = itemId;
    composer->contentType = kComment;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createNoPhotoFetcher(
    Context moc, UploaderDelegate uploader, const std::string& itemId) {
    auto composer = createComment(std::move(moc), std::move(uploader), itemId);
    composer->hidePhotoFetcher = true;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createServiceItemComment(
    Context moc, UploaderDelegate uploader, const std::string& itemId, const std::string& brand) {
    auto composer = createComment(std::move(moc), std::move(uploader), itemId);
    composer->hidePhotoFetcher = true;
    composer->brandId = brand;
    composer->contentType = kServiceItemComment;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createForGroup(
    Context moc, UploaderDelegate uploader, const std::optional<std::string>& group) {
    auto composer = create(std::move(moc), std::move(uploader));
    composer->groupId = group;
    composer->isSelectedSms = "0";
    composer->contentType = kPost;
    composer->photoTakerType = 1;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createForGroup(
    Context moc, UploaderDelegate uploader, const std::optional<std::string>& group,
    const UIImagePtr& selectedImage, std::weak_ptr<const void> parent,
    std::function<void()> action, std::int32_t takerType, bool moveDownUI,
    std::int32_t sourceType) {
    auto composer = createForGroup(std::move(moc), std::move(uploader), group);
    if (selectedImage) composer->selectedPhoto = selectedImage;
    composer->needBeClosedParent = std::move(parent);
    composer->closeAction = std::move(action);
    composer->photoTakerType = takerType;
    composer->needMoveDownUI = moveDownUI;
    composer->imagePickerSourceType = sourceType;
    return composer;
}

std::shared_ptr<ComposerViewController> ComposerViewController::createForServiceItem(
    const std::string& itemId, Context moc, UploaderDelegate uploader,
    const UIImagePtr& selectedImage, std::weak_ptr<const void> parent,
    std::function<void()> action, bool moveDownUI, std::int32_t sourceType) {
    auto composer = createForGroup(std::move(moc), std::move(uploader), std::nullopt,
                                   selectedImage, std::move(parent), std::move(action), 5,
                                   moveDownUI, sourceType);
    composer->originalItemId = itemId;
    return composer;
}

// ---- Screen ----

void ComposerViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    initSelfViewProperties();
    initNavigationBar();
    initTextComposer();
    if (!hidePhotoFetcher) initPhotoFetcherView();
    if (selectedPhoto) handleFinishPickImage(selectedPhoto, imagePickerSourceType);
}

void ComposerViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    displaySelectedTagsAndPlace();
}

void ComposerViewController::initSelfViewProperties() {
    view()->setBackgroundColor(UIColor::pattern(imageNamed("background.png")));
}

void ComposerViewController::initNavigationBar() {
    std::weak_ptr<ComposerViewController> weak = sharedAs<ComposerViewController>();
    if (photoTakerType != 0) {
        addLeftBarButtonWithTitle(TpvTextPool::textForKey("closeTitle"), weak, [weak] {
            if (auto self = weak.lock()) self->close();
        });
    }
    addRightBarButtonWithTitle(TpvTextPool::textForKey("sendTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->send();
    });
    rightButton->setEnabled(false);
}

void ComposerViewController::initTextComposer() {
    const double P =
        tpvlib::TpvCommonUtils::screenHeightIs4Inch() ? kPanelHeight4Inch : kPanelHeight;
    const double W = view()->frame().size.width;
    textComposer = TextComposerView::create(
        Rect(0, needMoveDownUI ? 44 : 0, W, P), UIColor::fromRGB8(249, 249, 249),
        UIColor::fromRGB8(200, 200, 200), sharedAs<ComposerViewController>(), nullptr, nullptr,
        MOC, contentType, !hidePhotoFetcher);
    view()->addSubview(textComposer);
}

void ComposerViewController::initPhotoFetcherView() {
    const double P =
        tpvlib::TpvCommonUtils::screenHeightIs4Inch() ? kPanelHeight4Inch : kPanelHeight;
    const Size v = view()->frame().size;
    std::weak_ptr<ComposerViewController> weak = sharedAs<ComposerViewController>();
    photoFetcherView = PhotoFetcherView::create(
        Rect(0, needMoveDownUI ? P + 44 : P, v.width, v.height - P), weak,
        [weak] {
            if (auto self = weak.lock()) self->addOrRemovePhoto();
        },
        photoTakerType != 0);
    view()->addSubview(photoFetcherView);
    view()->bringSubviewToFront(textComposer);
}

void ComposerViewController::displaySelectedTagsAndPlace() {
    if (textComposer) textComposer->displaySelectedTagsAndPlace();
}

void ComposerViewController::changeSendButtonStatus() {
    if (rightButton) rightButton->setEnabled(!isEmpty(content) || selectedPhoto != nullptr);
}

// ---- Editor ----

void ComposerViewController::textChanged(const std::string& text) {
    content = text;
    changeSendButtonStatus();
}

void ComposerViewController::chooseTags() {
    auto chooser = std::make_shared<ItemPropertiesListViewController>(
        MOC, std::weak_ptr<const void>(), nullptr, ItemPropertiesListViewController::kComposerTags,
        needMoveDownUI, 100);
    chooser->setTitle(TpvTextPool::textForKey("tagTitle"));
    if (auto navigation = navigationController()) navigation->pushViewController(chooser, true);
}

// ---- Sending ----

void ComposerViewController::send() {
    if (contentType == kPost)
        sendPost();
    else if (contentType == kComment)
        sendComment();
}

void ComposerViewController::sendPost() {
    if (!isEmpty(content)) {
        doSend(fetchSelectedTags());
        return;
    }
    UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("chartEmptyWarningMsg"),
                                          kMsgWarning, true);
}

void ComposerViewController::sendShare() {
    const bool mandatory = needTagMandatory();
    const Objects tags = fetchSelectedTags();
    if (mandatory && tags.empty()) {
        chooseTags();
        UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("selectTagNotifyMsg"),
                                              kMsgWarning, true);
        return;
    }
    if (isEmpty(content)) {
        UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("chartEmptyWarningMsg"),
                                              kMsgWarning, true);
        return;
    }
    doSend(mandatory ? std::optional<Objects>(tags) : std::nullopt);
}

void ComposerViewController::sendServiceItemComment() {
    // The service takes no empty comment: an empty text goes as one space.
    if (isEmpty(content)) content = " ";
}

std::optional<std::string> ComposerViewController::errorMsg() const {
    const platform::Value& feed = AppManager::instance().feedGroupId();
    const std::int64_t feedId = feed.isString() ? platform::Value(feed.stringValue()).intValue()
                                                : feed.intValue();
    const std::int64_t ours = groupId ? platform::Value(*groupId).intValue() : 0;
    if (ours == feedId) return TpvTextPool::textForKey("sendFeedFailedMsg");
    return std::nullopt;
}

std::string ComposerViewController::successMsg() const {
    return TpvTextPool::textForKey("sendFeedDoneMsg");
}

// ---- Replies ----

void ComposerViewController::connectStarted(const std::string& url, std::int32_t type) {
    if (type == kPost || type == kComment) {
        UIUtils::showAsyncLoadingView(TpvTextPool::textForKey("sendingTitle"), nullptr);
        // The composer goes as soon as sending starts; the request itself runs on.
        doClose(true);
    }
    TpvRootViewController::connectStarted(url, type);
}

void ComposerViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t type) {
    if (type == kPost || type == kComment || type == kServiceItemComment) {
        // A status other than 200 comes back as the parser's report for this URL.
        errorMsgDic.erase(url);
        const bool parsed = datastore::XMLParser::parserResponseXml(
            data, type == kPost ? kPost : kComment, nullptr, this, url);
        const auto reported = errorMsgDic.find(url);
        const bool success = parsed && reported == errorMsgDic.end();
        const std::optional<std::string> parserText =
            reported == errorMsgDic.end() ? std::nullopt
                                          : std::optional<std::string>(reported->second);
        if (success) {
            if (delegate) delegate->afterUploadFinishAction(type);
            UIUtils::showNotificationOnTopWithMsg(
                type == kPost ? successMsg() : TpvTextPool::textForKey("sendCommentDoneMsg"),
                kMsgSuccess, true);
        } else {
            UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
                parserText,
                type == kPost ? errorMsg()
                              : std::optional<std::string>(
                                    TpvTextPool::textForKey("sendCommentFailedMsg")),
                kMsgError, true);
        }
    }
    UIUtils::closeAsyncLoadingView();
    TpvRootViewController::connectDone(data, url, type);
}

void ComposerViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t type) {
    std::optional<std::string> text;
    if (type == kPost) text = errorMsg();
    if (type == kComment) text = TpvTextPool::textForKey("sendCommentFailedMsg");
    if (connectionMessageIsEmpty(error) && text) connectionErrorMsg = *text;
    UIUtils::closeAsyncLoadingView();
    TpvRootViewController::connectFailed(error, url, type);
}

// ---- Closing ----

std::shared_ptr<UIView> ComposerViewController::sheetHost() {
    auto navigation = navigationController();
    return navigation ? navigation->view() : view();
}

void ComposerViewController::close() {
    actionSheetOwnerType = 1;
    if (textComposer && textComposer->charCount() < 1 && !selectedPhoto) {
        doClose();
        return;
    }
    actionSheet = UIActionSheet::create(
        TpvTextPool::textForKey("closeNotificationTitle"), sharedAs<ComposerViewController>(),
        TpvTextPool::textForKey("cancelTitle"), TpvTextPool::textForKey("closeTitle"));
    actionSheet->showInView(sheetHost());
}

void ComposerViewController::doClose(bool keepRunning) {
    if (!keepRunning) cancelConnection();
    cancelLocation();
    if (photoTakerType == 0 || photoTakerType == 5) {
        if (!needBeClosedParent.expired() && closeAction) closeAction();
    } else if (photoTakerType == 1) {
        if (auto navigation = navigationController())
            navigation->dismissModalViewControllerAnimated(true);
        else
            dismissModalViewControllerAnimated(true);
    }
}

// ---- Photo ----

void ComposerViewController::addOrRemovePhoto() {
    if (!selectedPhoto) {
        showImagePicker();
        return;
    }
    actionSheetOwnerType = 0;
    const bool camera =
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera);
    actionSheet = UIActionSheet::create(
        std::nullopt, sharedAs<ComposerViewController>(), TpvTextPool::textForKey("cancelTitle"),
        TpvTextPool::textForKey("clearCurrentSelection"),
        {TpvTextPool::textForKey(camera ? "takePhotoTitle" : "chooseExistingPhotoTitle")});
    actionSheet->showInView(sheetHost());
}

void ComposerViewController::showImagePicker() {
    showImagePicker(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
}

void ComposerViewController::showImagePicker(bool camera) {
    photoSourceType = camera ? 1 : 0;
    // The overlay hands the accepted photo back to us (kind 1) and closes itself.
    pickerOverlayVC = ECPhotoPickerOverlayViewController::create(
        photoSourceType, sharedAs<ComposerViewController>(), delegate, 1, MOC);
    pickerOverlayVC->arrangeViews();
    presentModalViewController(pickerOverlayVC->imagePicker, true);
}

void ComposerViewController::selectPhoto(const UIImagePtr& photo) {
    if (photoSourceType == 1) platform::PhotoAlbum::saveImage(photo);
    applyPhotoSelectedStatus(photo);
}

void ComposerViewController::handleFinishPickImage(const UIImagePtr& image, int sourceType) {
    const auto upright = CommonUtils::scaleAndRotateImage(image, sourceType);
    saveImageIfNecessary(upright, sourceType);
    applyPhotoSelectedStatus(upright);
}

void ComposerViewController::saveImageIfNecessary(const UIImagePtr& image, int sourceType) {
    if (sourceType == 1) platform::PhotoAlbum::saveImage(image);
}

void ComposerViewController::applyPhotoSelectedStatus(const UIImagePtr& photo) {
    selectedPhoto = photo;
    if (photoFetcherView)
        photoFetcherView->applySelectedPhoto(
            photo ? CommonUtils::cutPartImage(photo, PhotoFetcherView::kButtonSide,
                                              PhotoFetcherView::kButtonSide)
                  : nullptr);
    changeSendButtonStatus();
}

void ComposerViewController::didFinishWithCamera() { pickerOverlayVC.reset(); }

void ComposerViewController::adjustUIAfterUserBrowseAlbumInImagePicker() {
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

void ComposerViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    handleFinishPickImage(info.originalImage, static_cast<int>(picker.sourceType()));
}

void ComposerViewController::imagePickerControllerDidCancel(UIImagePickerController&) {
    dismissModalViewControllerAnimated(true);
}

void ComposerViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet,
                                                             int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex()) return;
    if (actionSheetOwnerType == 1) {
        doClose();
        return;
    }
    if (buttonIndex == sheet.destructiveButtonIndex()) {
        selectedPhoto.reset();
        if (photoFetcherView) photoFetcherView->applySelectedPhoto(nullptr);
        changeSendButtonStatus();
    } else {
        showImagePicker();
    }
}

// ---- Keyboard ----

void ComposerViewController::registerKeyboardNotifications() {
    if (keyboardObserved_) return;
    keyboardObserved_ = true;
    std::weak_ptr<ComposerViewController> weak = sharedAs<ComposerViewController>();
    auto& center = NotificationCenter::defaultCenter();
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 5.0f) {
        center.addObserver(this, UIKeyboardWillChangeFrameNotification, nullptr,
                           [weak](const platform::Notification& n) {
                               if (auto self = weak.lock()) self->keyboardHeightChanged(n);
                           });
    }
    center.addObserver(this, UIKeyboardDidShowNotification, nullptr,
                       [weak](const platform::Notification& n) {
                           if (auto self = weak.lock()) self->keyboardWasShown(n);
                       });
}

void ComposerViewController::deregisterKeyboardNotifications() {
    if (!keyboardObserved_) return;
    keyboardObserved_ = false;
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, UIKeyboardWillChangeFrameNotification);
    center.removeObserver(this, UIKeyboardDidShowNotification);
}

void ComposerViewController::keyboardHeightChanged(const platform::Notification& notification) {
    if (textComposer)
        textComposer->arrangeLayoutForKeyboardChange(calcNoKeyboardAreaHeight(notification));
}

void ComposerViewController::keyboardWasShown(const platform::Notification& notification) {
    keyboardHeightChanged(notification);
}

Size ComposerViewController::fetchKeyboardSize(const platform::Notification& notification) {
    const platform::Value& end = notification.userInfo[UIKeyboardFrameEndUserInfoKey];
    if (!end.isDictionary()) return Size(0, 0);
    return rectFromValue(end).size;
}

double ComposerViewController::calcNoKeyboardAreaHeight(
    const platform::Notification& notification) {
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    double height = view()->frame().size.height - fetchKeyboardSize(notification).height;
    if (needMoveDownUI)
        height -= statusBar + 44;
    else if (photoTakerType == 0 || needMoveDown20px)
        height -= statusBar;
    return height;
}

// ---- Tags and places ----

ComposerViewController::Objects ComposerViewController::fetchSelectedTags() const {
    return TpvCoreDataUtils::fetchObjectsFromMOC(MOC, datastore::ComposerTag::kEntityName,
                                                 selectedOnly());
}

bool ComposerViewController::needTagMandatory() const {
    return TpvCoreDataUtils::objectInLocalStorage(MOC, datastore::ComposerTag::kEntityName);
}

void ComposerViewController::prepareDataForShare() {
    clearOldPlacesData();
    loadPlaces();
    initTags();
}

void ComposerViewController::clearOldPlacesData() {
    TpvCoreDataUtils::doDelete(MOC, datastore::ComposerTag::kEntityName);
    TpvCoreDataUtils::doDelete(MOC, datastore::Place::kEntityName);
}

void ComposerViewController::initTags() {
    if (!MOC || !TpvCoreDataUtils::objectInLocalStorage(MOC, datastore::Tag::kEntityName)) return;
    const std::int64_t group = groupId ? platform::Value(*groupId).intValue() : 0;
    for (const auto& object : TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
             MOC, datastore::Tag::kEntityName, std::nullopt, {{"order", true}})) {
        auto tag = std::dynamic_pointer_cast<datastore::Tag>(object);
        if (!tag || tag->groupId() != group) continue;
        auto composerTag =
            MOC->insert<datastore::ComposerTag>(datastore::ComposerTag::kEntityName);
        if (!composerTag) continue;
        composerTag->setTagId(tag->tagId());
        composerTag->setTagName(tag->tagName().value_or(""));
        composerTag->setOrder(tag->order());
        composerTag->setSelected(0);
        composerTag->setHighlight(tag->highlight());
        composerTag->setType(tag->type());
    }
    TpvCoreDataUtils::saveMOCChange(MOC);
}

// ---- Location ----

void ComposerViewController::locationManagerDidReceiveLocation(
    tpvlib::TpvLocationManager& manager, const platform::Location& location) {
    TpvRootViewController::locationManagerDidReceiveLocation(manager, location);
    if (textComposer) textComposer->setCityInfo(kCityText);
}

void ComposerViewController::locationResult(std::int32_t result) {
    UIUtils::closeActivityView();
    if (result == 1) UIUtils::showNotificationOnTopWithMsg(kLocateFailedText, kMsgError, true);
}

}  // namespace application
