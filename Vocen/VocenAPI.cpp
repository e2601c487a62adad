#include "Vocen/VocenAPI.h"

#include <algorithm>
#include <mutex>

#include "Vocen/Audio/VocenWhineOption.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenRoomDelegate.h"
#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenMChatRoom.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMRoomSession.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenRoomPackets.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMImageUtil.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageIO.h"

namespace vocen {
namespace {

std::mutex gMutex;
std::string gAppKey;
VocenVoiceServices gVoice;

using D = VocenEventDispatcher;

// The work of a call, done on the kit's thread.
template <class F>
auto onKit(F&& work) -> decltype(work()) {
    if (platform::RunLoop::isMainThread()) return work();
    if constexpr (std::is_void_v<decltype(work())>) {
        platform::dispatch::mainQueue()->sync([&] { work(); });
    } else {
        decltype(work()) result{};
        platform::dispatch::mainQueue()->sync([&] { result = work(); });
        return result;
    }
}

bool keySet() {
    std::lock_guard lock(gMutex);
    return !gAppKey.empty();
}

VocenVoiceServices voice() {
    std::lock_guard lock(gMutex);
    return gVoice;
}

bool loggedIn() { return VocenMLogin::sharedInstance()->state() == VocenMLogin::kLoggedIn; }

std::string me() { return VocenMLogin::sharedInstance()->userID(); }

std::int32_t now() { return static_cast<std::int32_t>(platform::Clock::now()); }

// The most plain body bytes whose enciphered form (padded to whole 8-byte blocks, always at
// least one pad byte) a peer still accepts behind one head.
constexpr std::size_t kMostPlainBody = (MsgSn::kMaxBodyLength - 8) / 8 * 8 + 7;

// The text bytes left in a body that also holds `fields` bytes of other fields.
std::size_t textRoom(std::size_t fields) {
    return fields < kMostPlainBody ? kMostPlainBody - fields : 0;
}

std::string quoted(const VocenAPI::Text& text) { return text ? *text : "(null)"; }

void addListener(const std::shared_ptr<VocenListener>& listener, int type) {
    if (!keySet()) return;
    D::defaultDispatcher()->addDelegate(listener, type);
}
void removeListener(const VocenListener* listener, int type) {
    if (!keySet()) return;
    D::defaultDispatcher()->removeDelegate(listener, type);
}
void removeListeners(int type) {
    if (!keySet()) return;
    D::defaultDispatcher()->removeAllDelegates(type);
}

VocenAPI::MessagePtr newMessage(std::int32_t type, const std::string& receiver, bool inRoom) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(type);
    message->setDate(now());
    message->setReceiverID(receiver);
    message->setSenderID(me());
    message->setIsRoomMsg(inRoom);
    return message;
}

bool startTalk(const std::string& receiver, int type, std::int32_t whineMode) {
    auto services = voice();
    if (!services.startTalk) return false;
    auto option = whineMode >= 0 ? VocenWhineOption::builtInOption(static_cast<unsigned>(whineMode))
                                 : nullptr;
    return services.startTalk(receiver, D::defaultDispatcher(), type, option);
}

}  // namespace

// ---- Set-up ----

void VocenAPI::initWithAppKey(const Text& key) {
    if (!key || key->empty()) throw VocenAPIException("无效的appKey：" + quoted(key));
    {
        std::lock_guard lock(gMutex);
        gAppKey = *key;
    }
    onKit([&] {
        VocenMWelcom::defaultWc()->setAppKey(*key);
        VocenMLogin::sharedInstance();
        // The services run from the start: none waits for its first use.
        VocenMHttp::defalutHttp();
        VocenMHttp::installSessionHooks();
        VocenMSingleChat::defalutSc();
        VocenMSystemMsg::defaultSys();
        VocenMGroup::defaultGroup();
        VocenMChatRoom::defaultMroom();
        D::defaultDispatcher()->initialize();
        if (auto services = voice(); services.initAudioDevice) services.initAudioDevice();
    });
}

void VocenAPI::setLoginServer(const Text& host, std::int32_t port) {
    onKit([&] {
        auto session = VocenMWelcom::defaultWc();
        session->setConfigServer(host.value_or(""));
        session->setConfigPort(port);
    });
}

void VocenAPI::setVoiceServices(VocenVoiceServices services) {
    std::lock_guard lock(gMutex);
    gVoice = std::move(services);
}

void VocenAPI::reset() {
    std::lock_guard lock(gMutex);
    gAppKey.clear();
    gVoice = {};
}

std::string VocenAPI::appKey() {
    std::lock_guard lock(gMutex);
    return gAppKey;
}

// ---- Listeners ----

void VocenAPI::addGeneralListener(const std::shared_ptr<VocenGeneralDelegate>& l) {
    addListener(l, D::kGeneral);
}
void VocenAPI::removeGeneralListener(const VocenGeneralDelegate* l) {
    removeListener(l, D::kGeneral);
}
void VocenAPI::removeGeneralListeners() { removeListeners(D::kGeneral); }
void VocenAPI::addSingleChatListener(const std::shared_ptr<VocenSingleChatDelegate>& l) {
    addListener(l, D::kSingleChat);
}
void VocenAPI::removeSingleChatListener(const VocenSingleChatDelegate* l) {
    removeListener(l, D::kSingleChat);
}
void VocenAPI::removeSingleChatListeners() { removeListeners(D::kSingleChat); }
void VocenAPI::addRoomListener(const std::shared_ptr<VocenRoomDelegate>& l) {
    addListener(l, D::kRoom);
}
void VocenAPI::removeRoomListener(const VocenRoomDelegate* l) { removeListener(l, D::kRoom); }
void VocenAPI::removeRoomListeners() { removeListeners(D::kRoom); }
void VocenAPI::addGroupListener(const std::shared_ptr<VocenGroupDelegate>& l) {
    addListener(l, D::kGroup);
}
void VocenAPI::removeGroupListener(const VocenGroupDelegate* l) { removeListener(l, D::kGroup); }
void VocenAPI::removeGroupListeners() { removeListeners(D::kGroup); }
void VocenAPI::removeAllListeners() {
    if (!keySet()) return;
    D::defaultDispatcher()->removeAllDelegates();
}

// ---- Session ----

void VocenAPI::setAutoRelogin(bool on) {
    onKit([&] { VocenMLogin::sharedInstance()->setAutoRelogin(on); });
}

void VocenAPI::loginWithUserID(const Text& userID) {
    if (!keySet()) throw VocenAPIException("无效的appKey无效：(null)");
    if (!userID || userID->empty()) throw VocenAPIException("无效的userID：" + quoted(userID));
    onKit([&] {
        auto login = VocenMLogin::sharedInstance();
        login->setIsRelogin(false);
        login->loginWithUserID(*userID);
    });
}

void VocenAPI::cancelLogin() {
    if (!keySet()) return;
    onKit([] { VocenMLogin::sharedInstance()->cancelLogin(); });
}

void VocenAPI::logout() {
    onKit([] {
        VocenMLogin::sharedInstance()->logout();
        VocenMWelcom::defaultWc()->clear();
    });
}

bool VocenAPI::isLoggedIn() {
    return onKit([] { return loggedIn(); });
}

bool VocenAPI::isLoggingIn() {
    return onKit([] {
        const int state = VocenMLogin::sharedInstance()->state();
        return state == VocenMLogin::kLoggingIn || state == VocenMLogin::kReconnecting;
    });
}

// ---- Portal ----

bool VocenAPI::reqNoticeList() {
    return onKit([] { return loggedIn() && VocenMHttp::defalutHttp()->getNoticeList(); });
}

std::int32_t VocenAPI::reqHistoryMessagesByTargetID(const std::string& targetID,
                                                    std::int32_t targetType,
                                                    const MessagePtr& lastMessage,
                                                    std::int32_t count) {
    return onKit([&]() -> std::int32_t {
        if (!loggedIn()) return 0;
        return VocenMHttp::defalutHttp()->getHistoryMessagesByTargetID(targetID, targetType,
                                                                       lastMessage, count)
                   ? 1
                   : 0;
    });
}

bool VocenAPI::reqFriendList() {
    return onKit([] {
        VocenMHttp::UserListParam param{0, 0};
        return loggedIn() && VocenMHttp::defalutHttp()->getUserList(&param);
    });
}

bool VocenAPI::reqAddFriendWithID(const std::string& friendID) {
    return onKit([&] {
        VocenMHttp::FriendParam param{0, friendID};
        return loggedIn() && VocenMHttp::defalutHttp()->addFriend(&param);
    });
}

bool VocenAPI::reqDeleteFriendWithID(const std::string& friendID) {
    return onKit([&] {
        VocenMHttp::FriendParam param{0, friendID};
        return loggedIn() && VocenMHttp::defalutHttp()->delFriend(&param);
    });
}

bool VocenAPI::reqRoomListAtPage(std::uint32_t page) {
    return onKit([&] {
        VocenMHttp::PageParam param{static_cast<std::int32_t>(page)};
        return loggedIn() && VocenMHttp::defalutHttp()->getRoomList(&param);
    });
}

// ---- Rooms ----

bool VocenAPI::enterRoomWithID(long roomID) {
    return onKit([&] {
        if (!loggedIn()) return false;
        C2U_REQ_ENTER_ROOM_T request(static_cast<std::uint32_t>(roomID));
        VocenMChatRoom::defaultMroom()->enterRoom(&request);
        return true;
    });
}

bool VocenAPI::leaveRoomWithID(long roomID) {
    return onKit([&] {
        auto rooms = VocenMChatRoom::defaultMroom();
        if (!loggedIn() || !rooms->getRoomSession(roomID)) return false;
        C2U_REQ_LEAVE_ROOM_T request(static_cast<std::uint32_t>(roomID));
        rooms->leaveRoom(&request);
        return true;
    });
}

bool VocenAPI::isRoomEntered(long roomID) {
    return onKit([&] { return VocenMChatRoom::defaultMroom()->getRoomSession(roomID) != nullptr; });
}

// ---- Sending ----

std::size_t VocenAPI::maxTextBytesToUser(const std::string& userID) {
    // Sent: receiver (string), content type (u8), content (u16 buffer). Delivered: sender
    // (string), content type, time (u32), content.
    return onKit([&] {
        const std::size_t sent = 1 + userID.size() + 1 + 2;
        const std::size_t delivered = 1 + me().size() + 1 + 4 + 2;
        return textRoom(std::max(sent, delivered));
    });
}

std::size_t VocenAPI::maxTextBytesInGroup(const std::string& groupID) {
    // Sent: group (string), content type (u8), content (u16 buffer). Delivered: group, content
    // type, sender (string), time (u32), content.
    return onKit([&] {
        const std::size_t sent = 1 + groupID.size() + 1 + 2;
        const std::size_t delivered = 1 + groupID.size() + 1 + 1 + me().size() + 4 + 2;
        return textRoom(std::max(sent, delivered));
    });
}

std::size_t VocenAPI::maxTextBytesInRoom(long) {
    // Sent: room (u32), content type (u8), content (u16 buffer). Delivered: room, content type,
    // sender (string), time (u32), content.
    return onKit([&] {
        const std::size_t sent = 4 + 1 + 2;
        const std::size_t delivered = 4 + 1 + 1 + me().size() + 4 + 2;
        return textRoom(std::max(sent, delivered));
    });
}

VocenAPI::MessagePtr VocenAPI::sendTextToUser(const Text& text, const Text& toUser) {
    return onKit([&]() -> MessagePtr {
        if (!loggedIn() || !text) return nullptr;
        // A text no packet can take, or whose delivery the receiver could not read.
        if (text->size() > maxTextBytesToUser(toUser.value_or(""))) return nullptr;
        // Nobody writes to himself.
        if (toUser && *toUser == me()) return nullptr;
        auto message = newMessage(VocenMessage::kTypeText, toUser.value_or(""), false);
        message->setReceiverID(toUser);
        message->setText(text);
        return VocenMSingleChat::defalutSc()->sendMessage(message) == 1 ? message : nullptr;
    });
}

VocenAPI::MessagePtr VocenAPI::sendTextInRoom(const Text& text, long roomID) {
    return onKit([&]() -> MessagePtr {
        auto rooms = VocenMChatRoom::defaultMroom();
        if (!loggedIn() || !rooms->getRoomSession(roomID)) return nullptr;
        if (text && text->size() > maxTextBytesInRoom(roomID)) return nullptr;
        auto message = newMessage(VocenMessage::kTypeText, std::to_string(roomID), true);
        message->setText(text);
        return rooms->sendMessage(message) == 1 ? message : nullptr;
    });
}

VocenAPI::MessagePtr VocenAPI::sendTextInGroup(const Text& text, const Text& groupID) {
    return onKit([&]() -> MessagePtr {
        if (!loggedIn() || !groupID || !text) return nullptr;
        if (text->size() > maxTextBytesInGroup(*groupID)) return nullptr;
        auto message = newMessage(VocenMessage::kTypeText, *groupID, true);
        message->setText(text);
        return VocenMGroup::defaultGroup()->sendMessage(message) == 1 ? message : nullptr;
    });
}

VocenAPI::MessagePtr VocenAPI::sendPicToUser(const platform::graphics::ImagePtr& image,
                                             const Text& toUser) {
    return onKit([&]() -> MessagePtr {
        if (!loggedIn() || !image || (toUser && *toUser == me())) return nullptr;
        return sendImage(image, toUser.value_or(""), VocenMSingleChat::defalutSc(),
                         SendResultParam::kTargetUser);
    });
}

VocenAPI::MessagePtr VocenAPI::sendPicInRoom(const platform::graphics::ImagePtr& image,
                                             long roomID) {
    return onKit([&]() -> MessagePtr {
        auto rooms = VocenMChatRoom::defaultMroom();
        if (!loggedIn() || !image || !rooms->getRoomSession(roomID)) return nullptr;
        return sendImage(image, std::to_string(roomID), rooms, SendResultParam::kTargetRoom);
    });
}

VocenAPI::MessagePtr VocenAPI::sendPicInGroup(const platform::graphics::ImagePtr& image,
                                              const Text& groupID) {
    return onKit([&]() -> MessagePtr {
        if (!loggedIn() || !image || !groupID) return nullptr;
        return sendImage(image, *groupID, VocenMGroup::defaultGroup(),
                         SendResultParam::kTargetGroup);
    });
}

VocenAPI::MessagePtr VocenAPI::sendImage(const platform::graphics::ImagePtr& image,
                                         const std::string& receiverID,
                                         const std::shared_ptr<VocenMModule>& sender,
                                         std::int32_t targetType) {
    return onKit([&]() -> MessagePtr {
        auto data = VocenMImageUtil::ConpressImageToJPEGData(image, kJPEGMaxSize);
        if (!data) return nullptr;
        auto message = newMessage(VocenMessage::kTypeNone, receiverID,
                                  targetType == SendResultParam::kTargetRoom ||
                                      targetType == SendResultParam::kTargetGroup);
        auto picture = std::make_shared<VocenImageObject>();
        message->setMediaObject(picture);
        if (data->size() >= kBigPicture) {
            message->setType(VocenMessage::kTypeBigImage);
            std::string path;
            auto file = VocenMLFileHelper::OpenResFileFromDocument(message->uuid(), me(),
                                                                   std::string("image"), &path);
            if (!file || !file->writeData(*data)) return nullptr;
            file->closeFile();
            auto decoded = platform::graphics::ImageIO::decode(*data);
            auto thumb = decoded ? VocenMImageUtil::ConpressImageToJPEGData(decoded, kThumbMaxSize)
                                 : std::nullopt;
            if (thumb) picture->setThumbData(std::make_shared<platform::Bytes>(std::move(*thumb)));
            picture->setResPath(path);
            VocenMHttp::UploadPhotoParam upload{std::move(*data),
                                                static_cast<std::uint32_t>(targetType), message};
            if (!VocenMHttp::defalutHttp()->uploadPhoto(&upload)) return nullptr;
            return message;
        }
        message->setType(VocenMessage::kTypeImage);
        picture->setThumbData(std::make_shared<platform::Bytes>(std::move(*data)));
        if (!sender) return nullptr;
        return sender->sendMessage(message) == 1 ? message : nullptr;
    });
}

// ---- Voice ----

bool VocenAPI::startVoiceToUser(const Text& userID, std::int32_t whineMode) {
    return onKit([&] {
        return loggedIn() &&
               startTalk(userID.value_or(""), SendResultParam::kTargetUser, whineMode);
    });
}

bool VocenAPI::startVoiceInRoom(long roomID, std::int32_t whineMode) {
    return onKit([&] {
        return loggedIn() && VocenMChatRoom::defaultMroom()->getRoomSession(roomID) &&
               startTalk(std::to_string(roomID), SendResultParam::kTargetRoom, whineMode);
    });
}

bool VocenAPI::startVoiceInGroup(const Text& groupID, std::int32_t whineMode) {
    return onKit([&] {
        return loggedIn() && groupID &&
               startTalk(*groupID, SendResultParam::kTargetGroup, whineMode);
    });
}

void VocenAPI::stopVoice() {
    if (auto services = voice(); services.endTalk) onKit([&] { services.endTalk(); });
}

// ---- Media ----

bool VocenAPI::downloadRes(const MessagePtr& message, const std::string& savePath,
                           const std::shared_ptr<VocenProgressDelegate>& progressDelegate) {
    return onKit([&] {
        if (!keySet() || !loggedIn() || !message) return false;
        VocenMHttp::DownloadParam param;
        param.path = savePath;
        param.details = std::make_shared<VocenDownloadDetails>();
        param.details->vocen_message = message;
        param.details->vocen_download_delegate = progressDelegate;
        param.progress = D::defaultDispatcher();
        if (message->type() == VocenMessage::kTypeBigImage) {
            auto picture = message->imageObject();
            if (!picture) return false;
            param.url = picture->resURL();
            return VocenMHttp::defalutHttp()->downloadImage(&param);
        }
        if (message->type() == VocenMessage::kTypeVoice) {
            auto recording = message->voiceObject();
            if (!recording) return false;
            param.FileID = recording->resID();
            return VocenMHttp::defalutHttp()->getFile(&param);
        }
        return false;
    });
}

bool VocenAPI::startPlayVoice(const Text& path,
                              const std::shared_ptr<VocenPlaybackDelegate>& playbackDelegate) {
    if (!path || path->empty()) return false;
    auto services = voice();
    if (!services.startPlay) return false;
    return onKit([&] { return services.startPlay(*path, playbackDelegate); });
}

void VocenAPI::stopPlayVoice() {
    if (auto services = voice(); services.stopPlay) onKit([&] { services.stopPlay(); });
}

}  // namespace vocen
