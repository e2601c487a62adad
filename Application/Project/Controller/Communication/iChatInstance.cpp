#include "Application/Project/Controller/Communication/iChatInstance.h"

#include <algorithm>
#include <mutex>

#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/VocenProgressHud.h"
#include "Application/Project/Utils/AppManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

namespace {

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<iChatInstance>& instanceSlot() {
    static std::shared_ptr<iChatInstance> slot;
    return slot;
}

void storeAndPost(int stored, int posted) {
    AppManager::instance().setConnectionStatus(stored);
    platform::NotificationCenter::defaultCenter().post(
        iChatInstance::kNetworkStatusNotification, nullptr,
        platform::Value::dictionary({{"status", posted}}));
}

void banner(const char* key) {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(tpvlib::TpvTextPool::textForKey(key), 1, true);
}

// What a log line says of a message: its sender, type and the length of its text. The text is
// the members' private conversation and stays out of the log.
std::string describe(const vocen::VocenMessage& m) {
    return "sender:" + m.senderID().value_or("") + ", type:" + std::to_string(m.type()) +
           " text length:" + std::to_string(m.text() ? m.text()->size() : 0);
}

std::optional<std::string> groupOf(const vocen::VocenMessage& m) { return m.receiverID(); }

}  // namespace

std::shared_ptr<iChatInstance> iChatInstance::instance() {
    std::lock_guard<std::mutex> hold(instanceLock());
    if (!instanceSlot()) {
        auto made = std::make_shared<iChatInstance>();
        made->initData();
        made->initVocenApi();
        instanceSlot() = std::move(made);
    }
    return instanceSlot();
}

void iChatInstance::resetForTesting() {
    std::lock_guard<std::mutex> hold(instanceLock());
    instanceSlot().reset();
}

iChatInstance::iChatInstance() = default;

iChatInstance::~iChatInstance() = default;

void iChatInstance::initData() {
    listeners_.clear();
    index_ = 0;
}

void iChatInstance::initVocenApi() {
    const platform::Settings& settings = platform::Settings::instance();
    try {
        vocen::VocenAPI::setLoginServer(
            settings.string("messagingLoginServer"),
            static_cast<std::int32_t>(settings.value("messagingLoginPort").intValue()));
        vocen::VocenAPI::initWithAppKey(settings.string("messagingAppKey"));
    } catch (const vocen::VocenAPIException& e) {
        // Without a key the kit refuses the login that follows.
        TPV_LOG("The messaging kit refused its application key: %s", e.what());
    }
}

void iChatInstance::dologin(const std::string& userId) {
    loginUserId_ = userId;
    initVocenApi();
    VocenDataBase::initialize();
    VocenDataBase::clearDatabase();
    // The store of the member logged in before goes; the kit makes the new member's on login.
    vocen::VocenMTempData::resetDefault();
    vocen::VocenAPI::removeAllListeners();
    auto self = shared_from_this();
    vocen::VocenAPI::addSingleChatListener(self);
    vocen::VocenAPI::addGroupListener(self);
    vocen::VocenAPI::addGeneralListener(self);
    try {
        vocen::VocenAPI::loginWithUserID(userId);
    } catch (const vocen::VocenAPIException& e) {
        TPV_LOG("The messaging login was refused: %s", e.what());
    }
}

void iChatInstance::dologout() {
    vocen::VocenAPI::removeAllListeners();
    vocen::VocenAPI::stopPlayVoice();
    vocen::VocenAPI::logout();
    isInChat_ = false;
}

void iChatInstance::imRelogin() {
    vocen::VocenAPI::logout();
    try {
        vocen::VocenAPI::loginWithUserID(loginUserId_);
    } catch (const vocen::VocenAPIException& e) {
        TPV_LOG("The messaging relogin was refused: %s", e.what());
    }
}

void iChatInstance::registerListener(const std::shared_ptr<iChatListener>& listener) {
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void iChatInstance::unRegisterListener(const iChatListener* listener) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const auto& l) { return l.get() == listener; });
    if (it != listeners_.end()) listeners_.erase(it);
}

void iChatInstance::sendDeleteGroupMessage(const std::string& groupID) {
    TPV_LOG("sendDeleteGroupMessage: groupID:%s", groupID.c_str());
    vocen::VocenAPI::sendTextInGroup(std::string(GroupDeletedMarker), groupID);
}

bool iChatInstance::isGroupDeletedMarker(const vocen::VocenMessage& message) {
    return message.type() == vocen::VocenMessage::kTypeText && message.text() &&
           *message.text() == GroupDeletedMarker;
}

template <class F>
void iChatInstance::forEach(F&& visit) {
    const auto snapshot = listeners_;
    for (const auto& listener : snapshot) visit(*listener);
}

template <class K, class F>
void iChatInstance::forward(F&& call) {
    forEach([&](iChatListener& listener) {
        if (auto* kind = dynamic_cast<K*>(&listener)) call(*kind);
    });
}

// ---- Login and logout ----

void iChatInstance::onLoginSuccess(bool /*isRelogin*/) {
    storeAndPost(1, NetworkStatusChatLoggedIn);
    if (isInChat_) return;
    isInChat_ = true;
    vocen::VocenAPI::setAutoRelogin(true);
    VocenProgressHud::hideLoading();
    VocenDataBase::setLoginUserID(loginUserId_);
}

void iChatInstance::onLoginFailed(std::int32_t /*errorCode*/) {
    VocenProgressHud::hideLoading();
    storeAndPost(2, NetworkStatusLoginFailed);
    if (!isInChat_) banner("ICchatLoginFail");
}

void iChatInstance::onLoginCanceled() { VocenProgressHud::hideLoading(); }

void iChatInstance::onLogout(std::int32_t reason) {
    if (isInChat_) {
        imRelogin();
        return;
    }
    if (reason != 0) {
        vocen::VocenAPI::removeAllListeners();
        banner("ICchatLogoutFail");
    }
}

void iChatInstance::onGetFriendList(const std::optional<std::vector<std::string>>& userIDs) {
    if (userIDs) VocenDataBase::initFriendList(*userIDs);
}

// ---- Messages ----

void iChatInstance::onGetHistoryMessageList(
    const std::optional<std::vector<std::shared_ptr<vocen::VocenMessage>>>& messages,
    std::int32_t targetType, const std::string& targetID) {
    if (!messages || messages->empty()) return;
    auto& db = datastore::PelmarDBManager::instance();
    for (const auto& m : *messages) {
        // A message the chat cache holds already (received live, or an earlier page) keeps its
        // row and its read flag; one only the history has (lost on its way while the
        // connection closed) is stored now.
        if (m && !db.hasChatWithContent(*m)) db.insertChatIntoDB(*m, groupOf(*m), 0);
    }
    forward<iChatConversationListener>([&](iChatConversationListener& l) {
        l.onGetHistoryMessageList(*messages, targetType, targetID);
    });
}

void iChatInstance::onReceiveMessage(const std::shared_ptr<vocen::VocenMessage>& message) {
    if (!message) return;
    TPV_LOG("onReceiveMessage:%s", describe(*message).c_str());
    auto& db = datastore::PelmarDBManager::instance();
    if (isGroupDeletedMarker(*message)) {
        forEach([&](iChatListener& listener) {
            if (auto* list = dynamic_cast<iChatGroupListListener*>(&listener))
                list->onDeleteGroupMesssage(message);
            if (auto* chat = dynamic_cast<iChatConversationListener*>(&listener))
                chat->onDeleteGroupMesssage(message);
        });
        db.insertChatIntoDB(*message, groupOf(*message), 0);
        db.deleteGroup(static_cast<std::int32_t>(
            platform::Value(message->receiverID().value_or("")).intValue()));
        // The marker may come from a stale or a forged peer: the group list asks the server
        // again, and a group that still exists comes back unmarked.
        platform::NotificationCenter::defaultCenter().post(kRefreshGroupNotification, nullptr);
        return;
    }
    const bool picture = message->type() == vocen::VocenMessage::kTypeImage ||
                         message->type() == vocen::VocenMessage::kTypeBigImage;
    db.insertChatIntoDB(*message, groupOf(*message), picture ? 1 : 0);
    forEach([&](iChatListener& listener) {
        if (auto* list = dynamic_cast<iChatGroupListListener*>(&listener))
            list->onReceiveMessage(message);
        if (auto* chat = dynamic_cast<iChatConversationListener*>(&listener))
            chat->onReceiveMessage(message);
        if (auto* letters = dynamic_cast<iChatLetterListListener*>(&listener))
            letters->onReceiveMessage(message);
        if (auto* friends = dynamic_cast<iChatFriendListListener*>(&listener))
            friends->onReceiveMessage(message);
    });
}

void iChatInstance::onSendMessage(const std::shared_ptr<vocen::VocenMessage>& message,
                                  bool result) {
    if (!message) return;
    if (message->type() == vocen::VocenMessage::kTypeText) {
        ++index_;
        TPV_LOG("onSendMessage:index:%d, %s", index_, describe(*message).c_str());
        if (isGroupDeletedMarker(*message)) {
            platform::NotificationCenter::defaultCenter().post(
                kDeleteGroupFromOrlanNotification, nullptr,
                platform::Value::dictionary({{"groupId", message->receiverID().value_or("")}}));
            return;
        }
    }
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onSendMessage(message, result); });
}

// ---- Voice and media ----

void iChatInstance::onStartVoice(const std::shared_ptr<vocen::VocenMessage>& message) {
    forEach([&](iChatListener& listener) {
        if (auto* list = dynamic_cast<iChatGroupListListener*>(&listener))
            list->onReceiveMessage(message);
        if (auto* chat = dynamic_cast<iChatConversationListener*>(&listener))
            chat->onStartVoice(message);
        if (auto* letters = dynamic_cast<iChatLetterListListener*>(&listener))
            letters->onReceiveMessage(message);
        if (auto* friends = dynamic_cast<iChatFriendListListener*>(&listener))
            friends->onReceiveMessage(message);
    });
}

void iChatInstance::onRecording(const std::shared_ptr<vocen::VocenMessage>& message,
                                std::int32_t size, std::int32_t duration) {
    forEach([&](iChatListener& listener) {
        if (auto* list = dynamic_cast<iChatGroupListListener*>(&listener))
            list->onReceiveMessage(message);
        if (auto* chat = dynamic_cast<iChatConversationListener*>(&listener))
            chat->onRecording(message, size, duration);
    });
}

void iChatInstance::onRecordError(std::int32_t errorCode) {
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onRecordError(errorCode); });
}

void iChatInstance::onStopVoice(const std::shared_ptr<vocen::VocenMessage>& message) {
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onStopVoice(message); });
}

void iChatInstance::onGetRes(const std::shared_ptr<vocen::VocenMessage>& message, bool result) {
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onGetRes(message, result); });
}

void iChatInstance::onPlayStart() {
    forward<iChatConversationListener>([](iChatConversationListener& l) { l.onPlayStart(); });
}

void iChatInstance::onPlaying(float milliseconds) {
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onPlaying(milliseconds); });
}

void iChatInstance::onPlayStop() {
    forward<iChatConversationListener>([](iChatConversationListener& l) { l.onPlayStop(); });
}

void iChatInstance::onError() {
    forward<iChatConversationListener>([](iChatConversationListener& l) { l.onError(); });
}

void iChatInstance::onProgressUpdate(const std::shared_ptr<vocen::VocenMessage>& message,
                                     float percent) {
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onProgressUpdate(message, percent); });
}

}  // namespace application
