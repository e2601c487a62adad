#include "Vocen/Dispatch/VocenEventDispatcher.h"

#include <algorithm>

#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenListener.h"
#include "Vocen/Dispatch/VocenSingleChatDelegate.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenGroupPackets.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace vocen {

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenEventDispatcher> gInstance;

constexpr const char* kLogoutAnswer = "resp_u_logout";

bool isListType(int type) { return type >= 0 && type < 4; }

// The decoder's verdict is not needed: a content it cannot read leaves a message of no content,
// which is still worth telling the application about.
void fillContent(VocenMessage& message, std::uint8_t contentType,
                 std::span<const std::uint8_t> content) {
    const platform::Bytes copy(content.begin(), content.end());
    VocenPacketUtil::unpack(copy, contentType, &message);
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

VocenEventDispatcher::VocenEventDispatcher() = default;

VocenEventDispatcher::~VocenEventDispatcher() { unsubscribe(); }

void VocenEventDispatcher::initialize() {
    {
        std::lock_guard lock(mutex_);
        for (auto& list : lists_) list.clear();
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
    auto on = [&](const char* name, void (VocenEventDispatcher::*handler)(
                                        const platform::Notification&)) {
        center.addObserver(this, name, nullptr,
                           [this, handler](const platform::Notification& n) { (this->*handler)(n); });
    };
    auto onBare = [&](const char* name, void (VocenEventDispatcher::*handler)()) {
        center.addObserver(this, name, nullptr,
                           [this, handler](const platform::Notification&) { (this->*handler)(); });
    };
    onBare(platform::ui::UIApplicationWillResignActiveNotification,
           &VocenEventDispatcher::applicationWillResignActive);
    on(VocenMLogin::kLoginSucceed, &VocenEventDispatcher::dispatchLoginSuccess);
    on(VocenMLogin::kLoginFailed, &VocenEventDispatcher::dispatchLoginFailed);
    onBare(VocenMLogin::kLoginCanceled, &VocenEventDispatcher::dispatchLoginCanceled);
    on(VocenMLogin::kLostConnection, &VocenEventDispatcher::dispatchLostConnection);
    onBare(kLogoutAnswer, &VocenEventDispatcher::dispatchLogout);
    onBare(VocenMSystemMsg::kPushMessage, &VocenEventDispatcher::dispatchNewNotice);
    for (const char* name : {VocenMSingleChat::kSendResult, VocenMSingleChat::kSendFailed,
                             VocenMGroup::kSendResult, VocenMGroup::kSendFailed})
        on(name, &VocenEventDispatcher::dispatchSendMessage);
    on(VocenMSingleChat::kReceived, &VocenEventDispatcher::dispatchReceiveMessage);
    on(VocenMGroup::kReceived, &VocenEventDispatcher::dispatchGroupReceiveMessage);
}

void VocenEventDispatcher::addDelegate(const std::shared_ptr<VocenListener>& listener, int type) {
    if (!listener || !isListType(type)) return;
    std::lock_guard lock(mutex_);
    if (!initialized_) return;
    lists_[type].push_back(listener);
}

void VocenEventDispatcher::removeDelegate(const VocenListener* listener, int type) {
    if (!isListType(type)) return;
    std::lock_guard lock(mutex_);
    auto& list = lists_[type];
    // Gone listeners are swept too: nothing can call them any more.
    std::erase_if(list, [&](const std::weak_ptr<VocenListener>& entry) {
        auto alive = entry.lock();
        return !alive || alive.get() == listener;
    });
}

void VocenEventDispatcher::removeAllDelegates(int type) {
    if (!isListType(type)) return;
    std::lock_guard lock(mutex_);
    lists_[type].clear();
}

void VocenEventDispatcher::removeAllDelegates() {
    std::lock_guard lock(mutex_);
    for (auto& list : lists_) list.clear();
}

std::optional<std::vector<std::shared_ptr<VocenListener>>> VocenEventDispatcher::getListenerArray(
    int type) const {
    if (!isListType(type) || !isInitialized()) return std::nullopt;
    return snapshot(type);
}

std::vector<std::shared_ptr<VocenListener>> VocenEventDispatcher::snapshot(int type) const {
    std::vector<std::shared_ptr<VocenListener>> out;
    std::lock_guard lock(mutex_);
    for (const auto& entry : lists_[type])
        if (auto alive = entry.lock()) out.push_back(std::move(alive));
    return out;
}

template <class Interface, class Call>
void VocenEventDispatcher::excuteCallbacks(int type, Call&& call) const {
    if (!isListType(type)) return;
    // The copy keeps every listener alive through its call, and changes made from inside a
    // callback wait for the next event.
    for (const auto& listener : snapshot(type))
        if (auto* target = dynamic_cast<Interface*>(listener.get())) call(*target);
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

void VocenEventDispatcher::dispatchLoginSuccess(const platform::Notification& n) {
    const platform::Value& flag = n.userInfo[VocenMLogin::kIsReloginKey];
    const bool isRelogin = n.userInfo.isDictionary() && flag.isBool() && flag.boolValue();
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
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [](VocenGeneralDelegate& l) { l.onLogout(0); });
}

void VocenEventDispatcher::dispatchNewNotice() {
    excuteCallbacks<VocenGeneralDelegate>(kGeneral,
                                          [](VocenGeneralDelegate& l) { l.onNewNotice(); });
}

void VocenEventDispatcher::dispatchSendMessage(const platform::Notification& n) {
    const auto* record = VocenMFoundation::paramRecord<SendResultParam>(n.userInfo);
    if (!record) return;
    const int type = record->type;
    if (type != kSingleChat && type != kRoom && type != kGroup) return;
    const auto message = record->message;
    const bool result = record->result;
    if (type == kGroup) {
        excuteCallbacks<VocenGroupDelegate>(
            type, [&](VocenGroupDelegate& l) { l.onSendMessage(message, result); });
    } else {
        excuteCallbacks<VocenSingleChatDelegate>(
            type, [&](VocenSingleChatDelegate& l) { l.onSendMessage(message, result); });
    }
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

}  // namespace vocen
