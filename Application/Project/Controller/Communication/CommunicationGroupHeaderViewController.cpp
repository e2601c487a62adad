#include "Application/Project/Controller/Communication/CommunicationGroupHeaderViewController.h"

#include <cmath>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::Value;
using platform::ui::Rect;
using platform::ui::UIImagePickerController;
using platform::ui::UIImagePickerControllerSourceType;

CommunicationGroupHeaderViewController::CommunicationGroupHeaderViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
    const std::shared_ptr<datastore::ChatGroupDataModal>& dataModal)
    : TpvRootViewController(std::move(moc)), dataModal_(dataModal) {
    (void)parent;
}

CommunicationGroupHeaderViewController::~CommunicationGroupHeaderViewController() {
    if (download_) download_->cancel();
}

// ---- Loading ----

void CommunicationGroupHeaderViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(kTitle);
    initControl();
    auto group = dataModal();
    if (group && group->isAdmin()) initNavButton();
}

void CommunicationGroupHeaderViewController::initControl() {
    const double W = screenSize.width;
    const double s = std::floor(W / 2);
    imageView_ = platform::ui::UIImageView::create(platform::ui::imageNamed(kDefaultIcon));
    imageView_->setFrame(Rect(std::floor((W - s) / 2), 40, s, s));
    imageView_->setUserInteractionEnabled(true);
    imageView_->layer().setMasksToBounds(false);
    imageView_->layer().setShadowOffset(platform::ui::Size(0, 1));
    imageView_->layer().setShadowOpacity(0.7);
    imageView_->layer().setShadowPath(imageView_->bounds());
    auto group = dataModal();
    if (group && group->isAdmin()) {
        std::weak_ptr<CommunicationGroupHeaderViewController> weak =
            sharedAs<CommunicationGroupHeaderViewController>();
        CommonMethod::viewAddGuestureRecognizer(imageView_, weak,
                                                [weak](platform::ui::UIGestureRecognizer&) {
                                                    if (auto self = weak.lock()) self->viewTapped();
                                                });
    }
    downloadFile(group);
    view()->addSubview(imageView_);
}

void CommunicationGroupHeaderViewController::initNavButton() {
    std::weak_ptr<CommunicationGroupHeaderViewController> weak =
        sharedAs<CommunicationGroupHeaderViewController>();
    auto item = platform::ui::UIBarButtonItem::withTitle(
        kSaveTitle, platform::ui::UIBarButtonItemStyle::Done, weak, [weak](platform::ui::UIBarButtonItem&) {
            if (auto self = weak.lock()) self->rightNavButtonClicked();
        });
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 7)
        item->setTintColor(platform::ui::UIColor::whiteColor());
    navigationItem()->setRightBarButtonItem(item);
}

// ---- The icon ----

void CommunicationGroupHeaderViewController::downloadFile(
    const std::shared_ptr<datastore::ChatGroupDataModal>& group) {
    if (!group) return;
    const std::optional<std::string> url = group->groupImage();
    // A group without an icon keeps the default one.
    if (!url || url->empty()) return;
    const auto local =
        CommonMethod::getLocalDownloadFileName(Value(*url), std::to_string(group->groupId()));
    if (!local) return;
    downloadFile_ = *local;
    std::weak_ptr<CommunicationGroupHeaderViewController> weak =
        sharedAs<CommunicationGroupHeaderViewController>();
    download_ = CommonMethod::loadImageWithURL(*url, weak, downloadFile_, [weak] {
        if (auto self = weak.lock()) self->updateImage();
    });
}

void CommunicationGroupHeaderViewController::updateImage() {
    if (downloadFile_.empty()) return;
    if (auto image = platform::graphics::ImageIO::decodeFile(downloadFile_))
        imageView_->setImage(image);
}

void CommunicationGroupHeaderViewController::requestFinished(platform::FileDownload&) {
    download_.reset();
    updateImage();
}

void CommunicationGroupHeaderViewController::requestFailed(platform::FileDownload&,
                                                           const std::string& reason) {
    download_.reset();
    TPV_LOG("group icon download failed: %s", reason.c_str());
}

// ---- Picking ----

void CommunicationGroupHeaderViewController::viewTapped() { showActionSheet(); }

void CommunicationGroupHeaderViewController::showActionSheet() {
    auto sheet = platform::ui::UIActionSheet::create(
        "请选择照片", sharedAs<CommunicationGroupHeaderViewController>(), "取消", std::nullopt,
        {"照片库", "拍照"});
    sheet->showFromRect(view()->bounds(), view(), true);
}

void CommunicationGroupHeaderViewController::actionSheetClickedButtonAtIndex(
    platform::ui::UIActionSheet&, int index) {
    UIImagePickerControllerSourceType source;
    if (index == 0) {
        if (!UIImagePickerController::isSourceTypeAvailable(
                UIImagePickerControllerSourceType::SavedPhotosAlbum))
            return;
        source = UIImagePickerControllerSourceType::PhotoLibrary;
    } else if (index == 1) {
        if (!UIImagePickerController::isSourceTypeAvailable(
                UIImagePickerControllerSourceType::Camera))
            return;
        source = UIImagePickerControllerSourceType::Camera;
    } else {
        return;
    }
    auto picker = UIImagePickerController::create();
    picker->setSourceType(source);
    picker->navigationBar()->setBarStyle(platform::ui::UIBarStyle::Black);
    picker->setDelegate(sharedAs<CommunicationGroupHeaderViewController>());
    picker->setAllowsEditing(true);
    presentModalViewController(picker, true);
}

void CommunicationGroupHeaderViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController&, const platform::ui::UIImagePickerMediaInfo& info) {
    if (info.editedImage) {
        selectedPhoto_ = info.editedImage;
        imageView_->setImage(selectedPhoto_);
    }
    dismissModalViewControllerAnimated(true);
}

void CommunicationGroupHeaderViewController::imagePickerControllerDidCancel(
    UIImagePickerController&) {
    dismissModalViewControllerAnimated(true);
}

void CommunicationGroupHeaderViewController::imagePickerControllerDidFailToReadPicture(
    UIImagePickerController& picker, const std::string&) {
    imagePickerControllerDidCancel(picker);
    CommonUtils::tellPictureUnreadable();
}

// ---- Saving ----

void CommunicationGroupHeaderViewController::rightNavButtonClicked() {
    if (selectedPhoto_) uploadAvatar(selectedPhoto_);
}

void CommunicationGroupHeaderViewController::uploadAvatar(const platform::ui::UIImagePtr& image) {
    currentType = datastore::UPLOAD_IMAGE_TY;
    connFacade = tpvlib::TpvAsyncConnectorFacade::create(
        sharedAs<CommunicationGroupHeaderViewController>(), datastore::UPLOAD_IMAGE_TY);
    connFacade->uploadImage(
        image, platform::Settings::instance().string("imageUploadURL"),
        Value::dictionary({{"appId", "OSTRA_LEAGUE"}, {"moduleId", "USER_MOD_ID"}}));
}

void CommunicationGroupHeaderViewController::loadUpdateChatGroup() {
    auto group = dataModal();
    if (!group) return;
    currentType = datastore::UPDATE_CHAT_GROUP_TY;
    auto text = [](const std::optional<std::string>& value) {
        return value ? Value(*value) : Value();
    };
    Value special = Value::dictionary({{"groupId", group->groupId()},
                                       {"groupName", text(group->groupName())},
                                       {"groupImage", text(group->groupImage())},
                                       {"groupDescription", text(group->groupDescription())},
                                       {"groupPhone", text(group->groupPhone())},
                                       {"groupEmail", text(group->groupEmail())},
                                       {"groupWebsite", text(group->groupWebsite())},
                                       {"invitationPublicLevel", group->invitationPublicLevel()}});
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    const std::string json = body.toJSON();
    const std::string url = platform::Settings::instance().string("chatGroupServiceBaseURL") +
                            "/chatgroupService/UpdateChatGroup";
    setupAsyncConnectorForUrl(url, datastore::UPDATE_CHAT_GROUP_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void CommunicationGroupHeaderViewController::connectStarted(const std::string& url,
                                                            std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CommunicationGroupHeaderViewController::connectDone(const platform::Bytes& data,
                                                         const std::string& url,
                                                         std::int32_t contentType) {
    bool updateNow = false;
    bool leave = false;
    if (contentType == datastore::UPLOAD_IMAGE_TY) {
        auto image = datastore::JSONParser::handleImageUploadResponseData(data, this, url);
        auto group = dataModal();
        // A refused upload brings no record, and a record without the middle size has nothing
        // to put in the group: the group stays as it is.
        if (image && image->middleUrl && group) {
            group->setGroupImage(*image->middleUrl);
            updateNow = true;
        }
    } else if (contentType == datastore::UPDATE_CHAT_GROUP_TY) {
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        if (result == 200) {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
                tpvlib::TpvTextPool::textForKey("更新成功"), 1, true);
            leave = true;
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
    // Sent after the upload's bookkeeping is done, so the base's closing of the loading bar
    // does not end the update's.
    if (updateNow) loadUpdateChatGroup();
    if (leave) back();
}

void CommunicationGroupHeaderViewController::connectCancelled(const std::string& url,
                                                              std::int32_t contentType) {
    TpvRootViewController::connectCancelled(url, contentType);
}

void CommunicationGroupHeaderViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
