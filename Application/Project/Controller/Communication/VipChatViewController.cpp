#include "Application/Project/Controller/Communication/VipChatViewController.h"

#include <algorithm>

#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Model/MessageObject.h"
#include "DataStore/Model/QMessageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::Value;

namespace {

constexpr const char* kSendFailedKey = "发送失败";

void banner(const std::string& key) {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(tpvlib::TpvTextPool::textForKey(key), 1,
                                                     true);
}

std::string me() { return AppManager::instance().userId().value_or(""); }

// The last "/"-separated part of an address.
std::string lastComponent(const std::string& address) {
    const auto slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

// The reply's own status, whatever the parser made of its entries.
bool envelopeSaysOK(const platform::Bytes& data) {
    const std::optional<Value> reply =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return reply && datastore::JSONParser::parserResponseDic(*reply, nullptr, "") == 200;
}

}  // namespace

std::shared_ptr<VipChatViewController> VipChatViewController::create(
    Context moc, const datastore::VipObject& vip, std::int32_t userId) {
    auto screen = std::make_shared<VipChatViewController>(moc);
    screen->userBaseInfo = datastore::PelmarDBManager::instance().getUserInfoFromDB(userId);
    screen->chatType = 0;
    screen->vipObj = vip;
    screen->MOC = std::move(moc);
    return screen;
}

VipChatViewController::VipChatViewController(Context moc)
    : CommunicatChatViewController(std::move(moc)) {}

VipChatViewController::~VipChatViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Life cycle ----

void VipChatViewController::viewDidLoad() {
    CommunicatChatViewController::viewDidLoad();
    setTitle(vipObj.vipName.value_or(""));
    if (!observingActive_) {
        observingActive_ = true;
        std::weak_ptr<VipChatViewController> weak = sharedAs<VipChatViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::ui::UIApplicationDidBecomeActiveNotification, nullptr,
            [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->didBecomeActive();
            });
    }
}

void VipChatViewController::viewWillAppear(bool animated) {
    CommunicatChatViewController::viewWillAppear(animated);
    successfulAddToGroup();
    if (auto button = modeSwitchButton()) {
        button->setAlpha(0.5);
        button->setEnabled(false);
    }
}

void VipChatViewController::viewDidAppear(bool animated) {
    CommunicatChatViewController::viewDidAppear(animated);
    scrollToBottom();
    PushListener::defaultListener().registerListener(sharedAs<VipChatViewController>());
}

void VipChatViewController::viewWillDisappear(bool animated) {
    CommunicatChatViewController::viewWillDisappear(animated);
    if (vipObj.vipId) datastore::PelmarDBManager::instance().updateToRead(*vipObj.vipId);
    PushListener::defaultListener().unRegisterListener(sharedAs<VipChatViewController>());
}

void VipChatViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

std::shared_ptr<platform::ui::UIButton> VipChatViewController::modeSwitchButton() const {
    // The switch is the bar's rightmost button.
    std::shared_ptr<platform::ui::UIButton> found;
    if (!bottomChatView()) return found;
    for (const auto& view : bottomChatView()->subviews())
        if (auto button = std::dynamic_pointer_cast<platform::ui::UIButton>(view))
            if (!found || button->frame().origin.x > found->frame().origin.x) found = button;
    return found;
}

// ---- Messages ----

void VipChatViewController::didBecomeActive() { loadNewMessage(); }

void VipChatViewController::hasNewMessage() { loadNewMessage(); }

void VipChatViewController::loadNewMessage() {
    loadListData(1, true);
    currentType = datastore::LOAD_VIP_MESSAGE_TY;
    auto& manager = AppManager::instance();
    const std::string url = CommonMethod::URLForGetUserMessageList(manager.customerID(), "", me(),
                                                                   0, kPageSize, 0);
    setupAsyncConnectorForUrl(url, datastore::LOAD_VIP_MESSAGE_TY)->fetchGets(url);
}

void VipChatViewController::configureMOCFetchConditions() {
    entityName = datastore::MessageList::kEntityName;
    predicate.reset();
    descriptors = {{"vipId", false}};
    sectionNameKeyPath.clear();
}

const std::vector<ChatMessagePtr>& VipChatViewController::getMsgArray() {
    messages_.clear();
    if (!vipObj.vipId) return messages_;
    for (auto& m : datastore::PelmarDBManager::instance().allMessagesByVipIdAndMe(*vipObj.vipId))
        if (m) messages_.push_back(m);
    return messages_;
}

std::optional<std::string> VipChatViewController::lastMessageId() {
    if (!vipObj.vipId) return std::nullopt;
    return datastore::PelmarDBManager::instance().lastMessageIdByCustomerWithVipId(*vipObj.vipId);
}

void VipChatViewController::refreshMsgList(bool scroll) {
    resetVoiceRows();
    getMsgArray();
    computeHeaders();
    if (!tableView) return;
    tableView->reloadData();
    // Unlike the chat screen, an empty conversation shows the list's empty message; the store
    // decides, not the list's fetch (which holds every customer's messages).
    if (messages_.empty())
        displayEmptyMessage();
    else
        removeEmptyMessageIfNeeded();
    if (scroll) scrollToBottom();
}

void VipChatViewController::computeHeaders() {
    // Decided once per reload in list order, so scrolling back never changes a header.
    headers_.assign(messages_.size(), false);
    double last = 0;
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (i == 0) {
            headers_[i] = true;
            continue;
        }
        const double date = messages_[i]->date();
        if (date - last > kTimeHeaderGap) {
            headers_[i] = true;
            last = date;
        }
    }
}

bool VipChatViewController::showsTimeHeader(std::size_t row) const {
    return row < headers_.size() && headers_[row];
}

void VipChatViewController::scrollToBottom() {
    if (!tableView) return;
    const int rows = tableViewNumberOfRowsInSection(*tableView, 0);
    if (rows <= 0) return;
    tableView->scrollToRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(rows - 1, 0),
                                      platform::ui::UITableViewScrollPosition::Bottom, false);
}

void VipChatViewController::onReceiveMessage(const ChatMessagePtr&) { refreshMsgList(true); }

void VipChatViewController::onDeleteGroupMesssage(const ChatMessagePtr&) { refreshMsgList(true); }

void VipChatViewController::onGetHistoryMessageList(const std::vector<ChatMessagePtr>&,
                                                    std::int32_t, const std::string&) {
    refreshMsgList(true);
}

// ---- Sending ----

bool VipChatViewController::sendTextMsg(const std::string& text) { return sendMessage(text); }

bool VipChatViewController::post(const std::string& text, const std::string& imageUrl,
                                 const std::string& messageId) {
    if (posting_) return false;
    std::optional<std::string> vipID = AppManager::instance().vipID();
    if (!vipID || vipID->empty()) {
        // The session names no VIP id of the member's: the deployment may configure one.
        const std::string configured = platform::Settings::instance().string("customerServiceVipID");
        if (!configured.empty()) vipID = configured;
    }
    if (!vipID || vipID->empty()) {
        // Without the member's own VIP id the service cannot tell who wrote the message.
        TPV_LOG("customer-service post refused: the member's VIP id is unknown");
        banner(kSendFailedKey);
        return false;
    }
    auto& manager = AppManager::instance();
    const std::string now = CommonMethod::stringForNow();
    Value msg = Value::dictionary({{"MessageId", messageId},
                                   {"VipId", *vipID},
                                   {"Text", text},
                                   {"ImageUrl", imageUrl},
                                   {"VoiceUrl", ""},
                                   {"VideoUrl", ""},
                                   {"Title", ""},
                                   {"OriUrl", ""},
                                   {"ParentMessageId", lastMessageId().value_or("")},
                                   {"CreateBy", *vipID},
                                   {"CreateTime", now},
                                   {"LastUpdateBy", *vipID},
                                   {"LastUpdateTime", CommonMethod::stringForNow()}});
    const std::string url = CommonMethod::URLForSubmitUserMessage(manager.customerID(), "", me());
    // The screen may be left while the reply is awaited: it stays alive until the post ends.
    auto self = sharedAs<VipChatViewController>();
    posting_ = true;
    bool accepted = false;
    CommonMethod::sendWithPostMethod(
        url, Value::dictionary({{"msg", msg}}), [&accepted] { accepted = true; },
        [] { banner(kSendFailedKey); });
    posting_ = false;
    return accepted;
}

bool VipChatViewController::sendMessage(const std::string& text) {
    TPV_LOG("sendMessage:sender:%s, length %zu", me().c_str(), text.size());
    const std::string messageId = CommonMethod::messageIdFromUUID();
    if (!post(text, "", messageId)) return false;
    datastore::MessageObject message;
    message.messageId = messageId;
    message.vipId = me();
    message.text = text;
    message.materialTypeId = 1;
    message.imageUrl = message.voiceUrl = message.videoUrl = message.oriUrl = std::string();
    message.createTime = CommonMethod::stringForNow();
    message.lastUpdateTime = CommonMethod::stringForNow();
    message.timestamp = CommonMethod::timestampOfCurrent();
    message.senderId = me();
    message.receiverId = vipObj.vipId;
    datastore::PelmarDBManager::instance().upinsertMyMessage(message);
    refreshMsgList(true);
    return true;
}

void VipChatViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ui::UIImagePickerController&, const platform::ui::UIImagePickerMediaInfo& info) {
    dismissModalViewControllerAnimated(true);
    isTakePic = false;
    if (!info.originalImage) return;
    selectedImage = info.originalImage;
    // A picture without a reference (a new photo) gets a name of its own.
    std::string source = lastComponent(info.referenceURL);
    if (source.empty()) source = CommonMethod::messageIdFromUUID();
    imageName = CommonMethod::convertURLToLocal(Value(source), me()).value_or("");
    getImageUrl(selectedImage);
}

namespace {

// Leads a picker's reports to the screen, which it does not own.
class PickerReports : public platform::ui::UIImagePickerControllerDelegate {
  public:
    explicit PickerReports(std::weak_ptr<VipChatViewController> screen)
        : screen_(std::move(screen)) {}
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override {
        if (auto screen = screen_.lock())
            screen->imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
    }
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override {
        if (auto screen = screen_.lock()) screen->imagePickerControllerDidCancel(picker);
    }
    void imagePickerControllerDidFailToReadPicture(platform::ui::UIImagePickerController& picker,
                                                   const std::string& referenceURL) override {
        if (auto screen = screen_.lock())
            screen->imagePickerControllerDidFailToReadPicture(picker, referenceURL);
    }

  private:
    std::weak_ptr<VipChatViewController> screen_;
};

}  // namespace

std::shared_ptr<platform::ui::UIImagePickerControllerDelegate>
VipChatViewController::imagePickerDelegate() {
    if (!pickerDelegate_)
        pickerDelegate_ = std::make_shared<PickerReports>(sharedAs<VipChatViewController>());
    return pickerDelegate_;
}

void VipChatViewController::imagePickerControllerDidCancel(platform::ui::UIImagePickerController&) {
    dismissModalViewControllerAnimated(true);
    isTakePic = false;
}

void VipChatViewController::getImageUrl(const platform::ui::UIImagePtr& image) {
    if (!image) return;
    currentType = datastore::UPLOAD_IMAGE_TY;
    const std::string url = platform::Settings::instance().string("imageUploadURL");
    setupAsyncConnectorForUrl(url, datastore::UPLOAD_IMAGE_TY)
        ->uploadImage(image, url,
                      Value::dictionary({{"appId", "OSTRA_LEAGUE"}, {"moduleId", "USER_MOD_ID"}}));
}

bool VipChatViewController::sendPic() {
    if (!imageObj || !imageObj->originalUrl || imageObj->originalUrl->empty() ||
        imageName.empty())
        return false;
    TPV_LOG("sendPic:sender:%s", me().c_str());
    const std::string messageId = CommonMethod::messageIdFromUUID();
    if (!post("", *imageObj->originalUrl, messageId)) return false;
    datastore::MessageObject message;
    message.messageId = messageId;
    message.vipId = me();
    message.text = std::string();
    message.materialTypeId = 2;
    message.imageUrl = imageName;
    message.voiceUrl = message.videoUrl = message.oriUrl = std::string();
    message.createTime = CommonMethod::stringForNow();
    message.lastUpdateTime = CommonMethod::stringForNow();
    message.timestamp = CommonMethod::timestampOfCurrent();
    message.senderId = me();
    message.receiverId = vipObj.vipId;
    datastore::PelmarDBManager::instance().upinsertMyMessage(message);
    saveSelectedImage(selectedImage);
    refreshMsgList(true);
    return true;
}

void VipChatViewController::saveSelectedImage(const platform::ui::UIImagePtr& image) {
    if (!image || imageName.empty()) return;
    // Written in the background; the conversation is drawn again once the file is there, so
    // the new picture shows without waiting for the next reload.
    std::weak_ptr<VipChatViewController> weak = sharedAs<VipChatViewController>();
    CommonMethod::writeImage(image, CommonMethod::getLocalImageFolder() + "/" + imageName,
                             [weak](bool written) {
                                 if (auto self = weak.lock(); self && written)
                                     self->refreshMsgList(false);
                             });
}

// ---- Rows ----

void VipChatViewController::openImage(const platform::graphics::ImagePtr& image) {
    if (!image) return;
    auto viewer = std::make_shared<CommunicatScrollViewController>(
        MOC, std::vector<platform::ui::UIImagePtr>{image});
    viewer->parentVC = parentVC;
    CommonMethod::pushViewController(viewer, true);
}

int VipChatViewController::tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) {
    return static_cast<int>(getMsgArray().size());
}

std::shared_ptr<platform::ui::UITableViewCell> VipChatViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    return drawChatListCell(table, indexPath);
}

std::shared_ptr<platform::ui::UITableViewCell> VipChatViewController::drawChatListCell(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const auto& list = getMsgArray();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= list.size()) return nullptr;
    const ChatMessagePtr& m = list[row];
    const std::string identifier = "CellIdentifier_" + std::to_string(indexPath.row);
    // The store changed since the last reload (a message written meanwhile): decide again.
    if (headers_.size() != list.size()) computeHeaders();
    const bool showTime = showsTimeHeader(row);
    // The sender's record goes with the message: a row shown for another message (the push
    // moved the rows) takes that message's sender, name and avatar.
    auto& db = datastore::PelmarDBManager::instance();
    std::optional<datastore::UserBaseInfo> sender;
    const std::string senderId = m->senderID().value_or("");
    if (!senderId.empty() && senderId == me()) {
        sender = db.getUserInfoFromDB(static_cast<std::int32_t>(Value(senderId).intValue()));
    } else {
        datastore::UserBaseInfo customer;
        if (auto vip = db.vipObjectByVipId(senderId)) {
            customer.portraitName = vip->headImageUrl;
            customer.chName = vip->vipName;
        }
        sender = customer;
    }
    auto cell =
        std::dynamic_pointer_cast<ChatListCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (cell) {
        cell->setUserInfo(sender);
    } else {
        cell = ChatListCell::create(m, identifier, sharedAs<CommunicatChatViewController>(),
                                    senderId, indexPath.row, sender);
        cell->setChatDelegate(sharedAs<VipChatViewController>());
        cell->setBackgroundColor(platform::ui::UIColor::clear());
        cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::None);
        cell->setParentView(view());
        if (m->type() == vocen::VocenMessage::kTypeVoice && db.getVoiceMessageListened(*m))
            cell->setPlayedIcon();
    }
    cell->drawChat(m, indexPath.row, showTime);
    return cell;
}

std::optional<double> VipChatViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) {
    const auto& list = getMsgArray();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= list.size()) return 44.0;
    return ChatListCell::calculateHeightForMsg(*list[row]) + 25;
}

void VipChatViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const std::size_t fetched = fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
    if (static_cast<std::size_t>(indexPath.row) == fetched) return;
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

// ---- Requests ----

void VipChatViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    CommunicatChatViewController::connectStarted(url, contentType);
}

void VipChatViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                        std::int32_t contentType) {
    if (contentType == datastore::LOAD_VIP_MESSAGE_TY) {
        const std::int32_t result = datastore::JSONParser::parserResponseJsonData(
            data, contentType, MOC, this, url);
        if (result == 200 && envelopeSaysOK(data)) {
            fetchContentFromMOC();
            autoLoaded = true;
            if (tableView) tableView->setAlpha(1.0);
            datastore::PelmarDBManager::List<datastore::MessageList> entries;
            if (fetchedRC)
                for (const auto& object : fetchedRC->fetchedObjects())
                    if (auto entry = std::dynamic_pointer_cast<datastore::MessageList>(object))
                        entries.push_back(entry);
            auto& db = datastore::PelmarDBManager::instance();
            db.upinsertCustomer(entries);
            db.upinsertMessage(entries);
            refreshMsgList(true);
        } else {
            banner("actionFaildMsg");
        }
    } else if (contentType == datastore::UPLOAD_IMAGE_TY) {
        // A reply without a picture record posts nothing and keeps the last record.
        if (auto record = datastore::JSONParser::handleImageUploadResponseData(data, this, url)) {
            imageObj = record;
            sendPic();
        }
    }
    CommunicatChatViewController::connectDone(data, url, contentType);
}

void VipChatViewController::connectFailed(const std::optional<platform::URLError>& error,
                                          const std::string& url, std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    CommunicatChatViewController::connectFailed(error, url, contentType);
}

}  // namespace application
