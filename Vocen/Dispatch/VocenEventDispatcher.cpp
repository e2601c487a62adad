#include "Vocen/Dispatch/VocenEventDispatcher.h"

#include <algorithm>

#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenListener.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "Vocen/Dispatch/VocenRoomDelegate.h"
#include "Vocen/Dispatch/VocenSingleChatDelegate.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenGroupPackets.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenRoomPackets.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"

namespace vocen {

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenEventDispatcher> gInstance;
VocenEventDispatcher::RecordingTargetQuery gRecordingTarget;

constexpr const char* kLogoutAnswer = "resp_u_logout";

bool isListType(int type) { return type >= 0 && type < 4; }
bool isTargetType(int type) { return type >= 1 && type <= 3; }

// The decoder's verdict is not needed: a content it cannot read leaves a message of no content,
// which is still worth telling the application about.
void fillContent(VocenMessage& message, std::uint8_t contentType,
                 std::span<const std::uint8_t> content) {
    const platform::Bytes copy(content.begin(), content.end());
    VocenPacketUtil::unpack(copy, contentType, &message);
}

// The downloaded file becomes the local file of the message's picture or recording.
void setResPath(VocenMessage& message, const std::optional<std::string>& path) {
    if (auto image = message.imageObject()) image->setResPath(path);
    if (auto voice = message.voiceObject()) voice->setResPath(path);
}

}  // namespace

std::shared_ptr<VocenEventDispatcher> VocenEventDispatcher::defaultDispatcher() {
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) gInstance = std::make_shared<VocenEventDispatcher>();
    return gInstance;
}

void VocenEventDispatcher::resetDefault() {
    std::shared_ptr<VocenEventDispatcher> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old.swap(gInstance);
    }
}

void VocenEventDispatcher::setRecordingTargetQuery(RecordingTargetQuery query) {
    std::lock_guard lock(gInstanceMutex);
    gRecordingTarget = std::move(query);
}

VocenEventDispatcher::VocenEventDispatcher() = default;

VocenEventDispatcher::~VocenEventDispatcher() {
    unsubscribe();
    removeAllDelegates();
}

VocenEventDispatcher::List* VocenEventDispatcher::listOf(int type) {
    switch (type) {
        case kGeneral:
            return &generalListeners;
        case kSingleChat:
            return &singleChatListeners;
        case kRoom:
            return &roomListeners;
        case kGroup:
            return &groupListeners;
        default:
            return nullptr;
    }
}

const VocenEventDispatcher::List* VocenEventDispatcher::listOf(int type) const {
    return const_cast<VocenEventDispatcher*>(this)->listOf(type);
}

void VocenEventDispatcher::initialize() {
    List dropped[4];
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < 4; ++i) dropped[i].swap(*listOf(i));
        initialized_ = true;
    }
    unsubscribe();
    subscribe();
}

bool VocenEventDispatcher::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void VocenEventDispatcher::unsubscribe() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VocenEventDispatcher::subscribe() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto on = [&](const char* name,
                  void (VocenEventDispatcher::*handler)(const platform::Notification&)) {
        center.addObserver(this, name, nullptr, [this, handler](const platform::Notification& n) {
            (this->*handler)(n);
        });
    };
    auto onBare = [&](const char* name, void (VocenEventDispatcher::*handler)()) {
        center.addObserver(this, name, nullptr,
                           [this, handler](const platform::Notification&) { (this->*handler)(); });
    };
    using D = VocenEventDispatcher;
    onBare(platform::ui::UIApplicationWillResignActiveNotification,
           &D::applicationWillResignActive);
    on(VocenMLogin::kLoginSucceed, &D::dispatchLoginSuccess);
    on(VocenMLogin::kLoginFailed, &D::dispatchLoginFailed);
    onBare(VocenMLogin::kLoginCanceled, &D::dispatchLoginCanceled);
    on(VocenMLogin::kLostConnection, &D::dispatchLostConnection);
    onBare(kLogoutAnswer, &D::dispatchLogout);
    on(note::kGetFriendList, &D::dispatchGetFriendList);
    on(note::kAddFriend, &D::dispatchAddFriend);
    on(note::kDeleteFriend, &D::dispatchDelFriend);
    on(note::kGetRoomList, &D::dispatchGetRoomList);
    on(note::kGetFile, &D::dispatchGetVoiceFile);
    on(note::kDownloadImage, &D::dispatchGetImage);
    on(note::kGetNoticeList, &D::dispatchGetNoticeList);
    onBare(VocenMSystemMsg::kPushMessage, &D::dispatchNewNotice);
    on(note::kGetHistory, &D::dispatchGetHistoryMessages);
    for (const char* name :
         {VocenMSingleChat::kSendResult, VocenMSingleChat::kSendFailed, note::kRoomSendResult,
          note::kRoomSendFailed, VocenMGroup::kSendResult, VocenMGroup::kSendFailed})
        on(name, &D::dispatchSendMessage);
    on(VocenMSingleChat::kReceived, &D::dispatchReceiveMessage);
    on(note::kRoomReceived, &D::dispatchRoomReceiveMessage);
    on(VocenMGroup::kReceived, &D::dispatchGroupReceiveMessage);
    on(note::kUploadVoiceFailed, &D::dispatchUploadFailed);
    on(note::kUploadPhotoFailed, &D::dispatchUploadFailed);
    on(note::kEnterRoom, &D::dispatchEnterRoom);
    on(note::kEnterRoomFailed, &D::dispatchEnterRoom);
    on(note::kLeaveRoom, &D::dispatchLeaveRoom);
    on(note::kLeaveRoomFailed, &D::dispatchLeaveRoom);
    on(note::kRoomUserList, &D::dispatchGetRoomUserList);
    on(note::kRoomUserListFailed, &D::dispatchGetRoomUserList);
    on(note::kRoomPrivateSend, &D::dispatchSendPrivateMsg);
    on(note::kRoomPrivateSendFailed, &D::dispatchSendPrivateMsg);
    on(note::kRoomPrivateReceived, &D::dispatchReceivePrivateMsg);
}

void VocenEventDispatcher::addDelegate(const std::shared_ptr<VocenListener>& listener, int type) {
    if (!listener || !isListType(type)) return;
    std::lock_guard lock(mutex_);
    if (!initialized_) return;
    listOf(type)->push_back(listener);
}

void VocenEventDispatcher::removeDelegate(const VocenListener* listener, int type) {
    if (!isListType(type)) return;
    List removed;
    {
        std::lock_guard lock(mutex_);
        auto& list = *listOf(type);
        auto it = std::stable_partition(list.begin(), list.end(),
                                        [&](const auto& entry) { return entry.get() != listener; });
        removed.assign(std::make_move_iterator(it), std::make_move_iterator(list.end()));
        list.erase(it, list.end());
    }
    // A listener whose last owner was this list goes here, outside the lock.
}

void VocenEventDispatcher::removeAllDelegates(int type) {
    if (!isListType(type)) return;
    List removed;
    std::lock_guard lock(mutex_);
    removed.swap(*listOf(type));
}

void VocenEventDispatcher::removeAllDelegates() {
    List removed[4];
    std::lock_guard lock(mutex_);
    for (int i = 0; i < 4; ++i) removed[i].swap(*listOf(i));
}

std::optional<std::vector<std::shared_ptr<VocenListener>>> VocenEventDispatcher::getListenerArray(
    int type) const {
    if (!isListType(type) || !isInitialized()) return std::nullopt;
    return snapshot(type);
}

VocenEventDispatcher::List VocenEventDispatcher::snapshot(int type) const {
    std::lock_guard lock(mutex_);
    return *listOf(type);
}

template <class Interface, class Call>
void VocenEventDispatcher::excuteCallbacks(int type, Call&& call) const {
    if (!isListType(type)) return;
    // The copy keeps every listener alive through its call, and changes made from inside a
    // callback wait for the next event.
    for (const auto& listener : snapshot(type))
        performSelectorWithTarget<Interface>(listener, call);
}

template <class Interface, class Call>
void VocenEventDispatcher::performSelectorWithTarget(const std::shared_ptr<VocenListener>& target,
                                                     Call&& call) {
    if (auto* listener = dynamic_cast<Interface*>(target.get())) call(*listener);
}

template <class Call>
void VocenEventDispatcher::toChatList(int type, Call&& call) const {
    switch (type) {
        case kSingleChat:
            excuteCallbacks<VocenSingleChatDelegate>(type, call);
            break;
        case kRoom:
            excuteCallbacks<VocenRoomDelegate>(type, call);
            break;
        case kGroup:
            excuteCallbacks<VocenGroupDelegate>(type, call);
            break;
        default:
            break;
    }
}

void VocenEventDispatcher::onKitThread(
    std::function<void(const VocenEventDispatcher&)> delivery) const {
    if (platform::RunLoop::isMainThread()) {
        delivery(*this);
        return;
    }
    std::weak_ptr<const VocenEventDispatcher> weak = weak_from_this();
    platform::dispatch::mainQueue()->async([weak, delivery = std::move(delivery)] {
        if (auto self = weak.lock()) delivery(*self);
    });
}

void VocenEventDispatcher::applicationWillResignActive() {
    VocenMWelcom::defaultWc()->willResignActive();
    // Exactly one subscription, however often the application resigns.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::ui::UIApplicationDidBecomeActiveNotification);
    center.addObserver(this, platform::ui::UIApplicationDidBecomeActiveNotification, nullptr,
                       [this](const platform::Notification&) { applicationDidBecomeActive(); });
}

void VocenEventDispatcher::applicationDidBecomeActive() {
    VocenMWelcom::defaultWc()->didBecomeActive();
}

// ---- Session ----

void VocenEventDispatcher::dispatchLoginSuccess(const platform::Notification& n) {
    const platform::Value& flag = n.userInfo[VocenMLogin::kIsReloginKey];
    const bool isRelogin = n.userInfo.isDictionary() && flag.isBool() && flag.boolValue();
    // Rooms are entered again before the application hears that it is back.
    if (isRelogin)
        if (auto rooms = vocenModule(VocenModuleKind::ChatRoom)) rooms->didBecomeActive();
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onLoginSuccess(isRelogin); });
}

namespace {
std::int32_t errorCodeOf(const platform::Notification& n) {
    if (!n.userInfo.isDictionary()) return 0;
    const platform::Value& code = n.userInfo[VocenMLogin::kErrorCodeKey];
    return code.isNil() ? 0 : static_cast<std::int32_t>(code.intValue());
}
}  // namespace

void VocenEventDispatcher::dispatchLoginFailed(const platform::Notification& n) {
    const std::int32_t code = errorCodeOf(n);
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [&](VocenGeneralDelegate& l) { l.onLoginFailed(code); });
}

void VocenEventDispatcher::dispatchLoginCanceled() {
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [](VocenGeneralDelegate& l) { l.onLoginCanceled(); });
}

void VocenEventDispatcher::dispatchLostConnection(const platform::Notification& n) {
    const std::int32_t code = errorCodeOf(n);
    // A listener that calls back into the kit from onLogout must already find no session.
    VocenMWelcom::defaultWc()->clear();
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [&](VocenGeneralDelegate& l) { l.onLogout(code); });
}

void VocenEventDispatcher::dispatchLogout() {
    VocenMWelcom::defaultWc()->clear();
    excuteCallbacks<VocenGeneralDelegate>(kGeneral, [](VocenGeneralDelegate& l) { l.onLogout(0); });
}

// ---- Portal ----

void VocenEventDispatcher::dispatchGetFriendList(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpFriendListResult>(n.userInfo);
    if (!record) return;
    const auto list = record->list;
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onGetFriendList(list); });
}

void VocenEventDispatcher::dispatchAddFriend(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpFriendResult>(n.userInfo);
    if (!record) return;
    const std::string id = record->friendid;
    const bool result = record->result != 0;
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onAddFriend(id, result); });
}

void VocenEventDispatcher::dispatchDelFriend(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpFriendResult>(n.userInfo);
    if (!record) return;
    const std::string id = record->friendid;
    const bool result = record->result != 0;
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onDeleteFriend(id, result); });
}

void VocenEventDispatcher::dispatchGetRoomList(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpRoomListResult>(n.userInfo);
    if (!record) return;
    const auto list = record->list;
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [&](VocenGeneralDelegate& l) { l.onGetRoomList(list); });
}

void VocenEventDispatcher::dispatchGetVoiceFile(const platform::Notification& n) {
    dispatchGetRes(n);
}

void VocenEventDispatcher::dispatchGetImage(const platform::Notification& n) { dispatchGetRes(n); }

// A voice file or a picture: the same record, the same report.
void VocenEventDispatcher::dispatchGetRes(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpDownloadResult>(n.userInfo);
    if (!record) return;
    std::shared_ptr<VocenMessage> message =
        record->details ? record->details->vocen_message : nullptr;
    if (message) setResPath(*message, record->path);
    const bool result = record->path.has_value();
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onGetRes(message, result); });
}

void VocenEventDispatcher::dispatchGetNoticeList(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpNoticeListResult>(n.userInfo);
    if (!record) return;
    const auto list = record->list;
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onGetNoticeList(list); });
}

void VocenEventDispatcher::dispatchNewNotice() {
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [](VocenGeneralDelegate& l) { l.onNewNotice(); });
}

void VocenEventDispatcher::dispatchGetHistoryMessages(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpHistoryResult>(n.userInfo);
    if (!record) return;
    const auto list = record->messages;
    const std::int32_t type = record->targetType;
    const std::string id = record->targetID;
    excuteCallbacks<VocenGeneralDelegate>(
        kGeneral, [&](VocenGeneralDelegate& l) { l.onGetHistoryMessageList(list, type, id); });
}

// ---- Chats ----

void VocenEventDispatcher::dispatchSendMessage(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<SendResultParam>(n.userInfo);
    if (!record || !isTargetType(record->type)) return;
    const int type = record->type;
    auto message = record->message;
    const bool result = record->result;
    onKitThread([type, message, result](const VocenEventDispatcher& self) {
        self.toChatList(type,
                        [&](VocenSingleChatDelegate& l) { l.onSendMessage(message, result); });
    });
}

void VocenEventDispatcher::dispatchUploadFailed(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<HttpPhotoUploadResult>(n.userInfo);
    if (!record || !isTargetType(static_cast<int>(record->receiverType))) return;
    const int type = static_cast<int>(record->receiverType);
    auto message = record->message;
    onKitThread([type, message](const VocenEventDispatcher& self) {
        self.toChatList(type, [&](VocenSingleChatDelegate& l) { l.onSendMessage(message, false); });
    });
}

void VocenEventDispatcher::dispatchReceiveMessage(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_NOTIFY_SHORT_MSG_T>(n.userInfo);
    if (!record) return;
    auto message = std::make_shared<VocenMessage>();
    message->setDate(static_cast<std::int32_t>(record->time));
    message->setSenderID(record->senderID);
    message->setReceiverID(VocenMLogin::sharedInstance()->userID());
    fillContent(*message, record->contentType, record->content.bytes());
    excuteCallbacks<VocenSingleChatDelegate>(
        kSingleChat, [&](VocenSingleChatDelegate& l) { l.onReceiveMessage(message); });
}

void VocenEventDispatcher::dispatchRoomReceiveMessage(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_NOTIFY_ROOM_RECVTMSG_T>(n.userInfo);
    if (!record) return;
    auto message = std::make_shared<VocenMessage>();
    message->setDate(static_cast<std::int32_t>(record->time));
    message->setIsRoomMsg(true);
    message->setReceiverID(std::to_string(static_cast<std::int32_t>(record->roomID)));
    message->setSenderID(record->senderID);
    fillContent(*message, record->contentType, record->content.bytes());
    excuteCallbacks<VocenRoomDelegate>(kRoom,
                                       [&](VocenRoomDelegate& l) { l.onReceiveMessage(message); });
}

void VocenEventDispatcher::dispatchGroupReceiveMessage(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_NOTIFY_GROUP_RECVTMSG_T>(n.userInfo);
    if (!record) return;
    auto message = std::make_shared<VocenMessage>();
    message->setDate(static_cast<std::int32_t>(record->time));
    message->setIsRoomMsg(true);
    message->setReceiverID(record->groupID);
    message->setSenderID(record->senderID);
    fillContent(*message, record->contentType, record->content.bytes());
    excuteCallbacks<VocenGroupDelegate>(
        kGroup, [&](VocenGroupDelegate& l) { l.onReceiveMessage(message); });
}

// ---- Rooms ----

void VocenEventDispatcher::dispatchEnterRoom(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_RESP_ROOM_T>(n.userInfo);
    if (!record) return;
    const auto room = static_cast<std::int32_t>(record->roomID);
    const bool result = record->succeeded();
    excuteCallbacks<VocenRoomDelegate>(kRoom,
                                       [&](VocenRoomDelegate& l) { l.onEnterRoom(room, result); });
}

void VocenEventDispatcher::dispatchLeaveRoom(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_RESP_ROOM_T>(n.userInfo);
    if (!record) return;
    const auto room = static_cast<std::int32_t>(record->roomID);
    const bool result = record->succeeded();
    excuteCallbacks<VocenRoomDelegate>(kRoom,
                                       [&](VocenRoomDelegate& l) { l.onLeaveRoom(room, result); });
}

void VocenEventDispatcher::dispatchGetRoomUserList(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<U2C_RESP_USER_LIST_T>(n.userInfo);
    if (!record) return;
    const auto room = static_cast<std::int32_t>(record->roomID);
    std::optional<std::vector<std::string>> users;
    if (record->succeeded()) users = record->userIDs;
    excuteCallbacks<VocenRoomDelegate>(
        kRoom, [&](VocenRoomDelegate& l) { l.onGetRoomUserList(room, users); });
}

void VocenEventDispatcher::dispatchSendPrivateMsg(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<VocenPrivateSendParam>(n.userInfo);
    if (!record) return;
    const std::int32_t number = record->target;
    const bool result = record->result;
    auto message = record->message;
    excuteCallbacks<VocenRoomDelegate>(
        kRoom, [&](VocenRoomDelegate& l) { l.onSendPrivateMsg(number, result, message); });
}

void VocenEventDispatcher::dispatchReceivePrivateMsg(const platform::Notification& n) {
    const auto* record =
        VocenMFoundation::paramRecord<U2C_NOTIFY_ROOM_PRIVATE_RECVTMSG_API_T>(n.userInfo);
    if (!record) return;
    auto message = std::make_shared<VocenMessage>();
    message->setDate(static_cast<std::int32_t>(record->time));
    message->setPrivate(true);
    message->setSenderID(record->senderID);
    message->setReceiverID(VocenMLogin::sharedInstance()->userID());
    fillContent(*message, record->contentType, record->content.bytes());
    const auto room = static_cast<std::int32_t>(record->roomID);
    excuteCallbacks<VocenRoomDelegate>(
        kRoom, [&](VocenRoomDelegate& l) { l.onReceivePrivateMsg(room, message); });
}

// ---- Recordings ----

template <class Call>
void VocenEventDispatcher::toRecordingList(Call&& call) const {
    RecordingTargetQuery query;
    {
        std::lock_guard lock(gInstanceMutex);
        query = gRecordingTarget;
    }
    const std::optional<int> type = query ? query() : std::nullopt;
    if (!type || !isTargetType(*type)) return;
    const int target = *type;
    onKitThread(
        [target, call](const VocenEventDispatcher& self) { self.toChatList(target, call); });
}

void VocenEventDispatcher::bufferReady(const std::shared_ptr<VocenMessage>& message) {
    toRecordingList([message](VocenSingleChatDelegate& l) { l.onStartVoice(message); });
}

void VocenEventDispatcher::bufferDidFilled(const std::shared_ptr<VocenMessage>& message,
                                           std::int32_t size, std::int32_t duration) {
    toRecordingList([message, size, duration](VocenSingleChatDelegate& l) {
        l.onRecording(message, size, duration);
    });
}

void VocenEventDispatcher::voiceDidFinsh(const std::shared_ptr<VocenMessage>& message) {
    toRecordingList([message](VocenSingleChatDelegate& l) { l.onStopVoice(message); });
}

void VocenEventDispatcher::errorOccured(std::int32_t code) {
    toRecordingList([code](VocenSingleChatDelegate& l) { l.onRecordError(code); });
}

// ---- Download progress ----

void VocenEventDispatcher::requestDidReceiveBytes(const VocenHttpRequest& request,
                                                  std::int64_t received, std::int64_t expected) {
    // Without an announced length there is no fraction to tell.
    if (expected <= 0) return;
    const double fraction = static_cast<double>(received) / static_cast<double>(expected);
    const auto& details = request.details;
    auto message = details ? details->vocen_message : nullptr;
    if (fraction >= 1.0 && message &&
        (message->type() == VocenMessage::kTypeBigImage ||
         message->type() == VocenMessage::kTypeVoice))
        setResPath(*message, request.username);
    if (details && details->vocen_download_delegate)
        details->vocen_download_delegate->onProgressUpdate(message, static_cast<float>(fraction));
}

}  // namespace vocen
