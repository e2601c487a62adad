#include "Application/Project/Controller/Communication/iChatInstance.h"

#include <algorithm>
#include <cmath>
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
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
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

// Whether two messages say the same (type, sender, receiver, text) on the same date.
bool sameContent(const vocen::VocenMessage& a, const vocen::VocenMessage& b) {
    return a.type() == b.type() && a.date() == b.date() && a.senderID() == b.senderID() &&
           a.receiverID() == b.receiverID() && a.text() == b.text();
}

// Others' history messages kept to recognise a late live delivery: the newest this many.
constexpr std::size_t kAwaitedLiveLimit = 1000;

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
    loginRefused_ = false;
    loggedIn_ = false;
    loggedOutElsewhere_ = false;
    activeChats_.clear();
    mergedMsgIds_.clear();
    pairedRows_.clear();
    awaitingLive_.clear();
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
    leftChatSends_.clear();
    leftChatFailures_.clear();
    vocen::VocenAPI::removeAllListeners();
    vocen::VocenAPI::stopPlayVoice();
    vocen::VocenAPI::logout();
    isInChat_ = false;
    reconnecting_ = false;
    loginRefused_ = false;
    loggedIn_ = false;
    loggedOutElsewhere_ = false;
}

void iChatInstance::imRelogin() {
    // Logged out for the member's session elsewhere: a login from here would log that one out
    // in turn. Only the member's own next login (dologin) takes the chat back.
    if (isInChat_ && loggedOutElsewhere_) return;
    // The kit is on its way back already: a login under way, or the next step of its back-off
    // waiting (after a failed attempt, or after a session lost right at its login). That login
    // is this relogin. One started now would throw it away and begin the back-off again from
    // nothing, so a server that takes every login and loses what is sent on it would get a
    // login for each text the member tries, and at once after every loss.
    if (vocen::VocenAPI::isLoggingIn()) return;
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

void iChatInstance::setListenerArray(const std::vector<std::shared_ptr<iChatListener>>& listeners) {
    listeners_.clear();
    for (const auto& listener : listeners) registerListener(listener);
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
    reconnecting_ = false;
    loginRefused_ = false;
    loggedIn_ = true;
    loggedOutElsewhere_ = false;
    storeAndPost(1, NetworkStatusChatLoggedIn);
    if (!isInChat_) {
        isInChat_ = true;
        vocen::VocenAPI::setAutoRelogin(true);
        VocenProgressHud::hideLoading();
        VocenDataBase::setLoginUserID(loginUserId_);
    }
    // Whatever was lost in flight while the connection was down is in the history.
    requestHistoryAfterLogin();
}

void iChatInstance::noteActivity(const vocen::VocenMessage& message) {
    const std::string sender = message.senderID().value_or("");
    const std::string receiver = message.receiverID().value_or("");
    if (message.isRoomMsg()) {
        if (!receiver.empty()) activeChats_.insert({receiver, 3});
        return;
    }
    const std::string& peer = sender == loginUserId_ ? receiver : sender;
    if (!peer.empty()) activeChats_.insert({peer, 0});
}

void iChatInstance::requestHistoryAfterLogin() {
    std::set<Chat> chats;
    chats.swap(activeChats_);
    forward<iChatConversationListener>([&](iChatConversationListener& l) {
        if (auto chat = l.chatForHistory()) chats.insert(*chat);
    });
    for (const auto& [target, type] : chats) {
        TPV_LOG("history after login: target:%s type:%d", target.c_str(), type);
        vocen::VocenAPI::reqHistoryMessagesByTargetID(target, type, nullptr, kHistoryAfterLogin);
    }
}

void iChatInstance::onLoginFailed(std::int32_t errorCode) {
    loggedIn_ = false;
    VocenProgressHud::hideLoading();
    if (isInChat_ && errorCode == kLoginRefused && !vocen::VocenAPI::isLoggingIn()) {
        // The servers refused a login asked of them afresh, and the kit tries no more: the
        // chat is not connected, and stays so until the member logs in again.
        reconnecting_ = false;
        loginRefused_ = true;
        storeAndPost(NetworkStatusNotConnected, NetworkStatusNotConnected);
        return;
    }
    // In chat the kit's back-off keeps trying: the chat stays down until a login succeeds.
    if (isInChat_) reconnecting_ = true;
    storeAndPost(2, NetworkStatusLoginFailed);
    if (!isInChat_) banner("ICchatLoginFail");
}

void iChatInstance::onLoginCanceled() { VocenProgressHud::hideLoading(); }

void iChatInstance::onLogout(std::int32_t reason) {
    loggedIn_ = false;
    if (isInChat_ && reason == kForcedLogout) {
        // The server logged this session out because the member logged in on another device
        // (one session per member). Logging in again here would log that one out in turn, and
        // each device the other, for ever: the chat stays out, says so, and comes back only
        // with the member's next login.
        reconnecting_ = false;
        loggedOutElsewhere_ = true;
        storeAndPost(NetworkStatusNotConnected, NetworkStatusNotConnected);
        banner("ICchatLogoutFail");
        return;
    }
    if (isInChat_) {
        // The chat is down from now until a login succeeds; screens showing the connection say
        // so at once rather than at the first failed attempt.
        reconnecting_ = true;
        storeAndPost(2, NetworkStatusLoginFailed);
        // After a session that had held, a login at once; a session lost right after its login
        // leaves the kit reconnecting with its grown back-off, which the relogin then keeps.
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
    if (messages && !messages->empty()) {
        mergeHistory(*messages);
        forward<iChatConversationListener>([&](iChatConversationListener& l) {
            l.onGetHistoryMessageList(*messages, targetType, targetID);
        });
    }
    // Every answer ends the request, an empty page and a failure too: a screen waiting on it
    // (a pull for older messages) stops waiting.
    forward<iChatConversationListener>([&](iChatConversationListener& l) {
        l.onHistoryRequestAnswered(targetType, targetID);
    });
}

void iChatInstance::mergeHistory(
    const std::vector<std::shared_ptr<vocen::VocenMessage>>& messages) {
    // Stored in the order the messages were sent: by date, and by the server's number within
    // one second, so the newest row of a chat is its last message.
    std::vector<std::shared_ptr<vocen::VocenMessage>> page;
    for (const auto& m : messages)
        if (m) page.push_back(m);
    std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& b) {
        if (a->date() != b->date()) return a->date() < b->date();
        return a->msgid() < b->msgid();
    });
    auto& db = datastore::PelmarDBManager::instance();
    tpvlib::TpvDBConnection::batchWritesUntilTurnEnds();
    for (const auto& m : page) {
        if (m->msgid() != 0 && mergedMsgIds_.count(m->msgid())) continue;
        const bool own = !loginUserId_.empty() && m->senderID() == loginUserId_;
        auto stored =
            db.chatsLike(*m, own ? std::optional<double>(kOwnDateWindow) : std::nullopt);
        // The row nearest in date that no other history message has taken.
        std::stable_sort(stored.begin(), stored.end(), [&](const auto& a, const auto& b) {
            return std::abs(a.date - m->date()) < std::abs(b.date - m->date());
        });
        // Without the server's number a message cannot be told from a repeat of itself: any
        // stored row that says the same stands for it.
        auto row = m->msgid() == 0 ? stored.begin()
                                   : std::find_if(stored.begin(), stored.end(), [&](const auto& s) {
                                         return !pairedRows_.count(s.uuid);
                                     });
        if (row != stored.end()) {
            // Received live, sent from here, or stored from an earlier page: it keeps its row
            // and its read flag.
            pairedRows_.insert(row->uuid);
        } else {
            // Only the history has it: lost on its way while the connection went.
            db.insertChatIntoDB(*m, groupOf(*m), 0);
            pairedRows_.insert(m->uuid());
            if (!own) {
                awaitingLive_.push_back(m);
                if (awaitingLive_.size() > kAwaitedLiveLimit) awaitingLive_.pop_front();
            }
        }
        if (m->msgid() != 0) mergedMsgIds_.insert(m->msgid());
    }
}

bool iChatInstance::takeAwaitedLiveDelivery(const vocen::VocenMessage& message) {
    auto it = std::find_if(awaitingLive_.begin(), awaitingLive_.end(),
                           [&](const auto& m) { return sameContent(*m, message); });
    if (it == awaitingLive_.end()) return false;
    awaitingLive_.erase(it);
    return true;
}

void iChatInstance::onReceiveMessage(const std::shared_ptr<vocen::VocenMessage>& message) {
    if (!message) return;
    TPV_LOG("onReceiveMessage:sender:%s, type:%d text length:%zu",
            message->senderID().value_or("").c_str(), message->type(),
            message->text() ? message->text()->size() : std::size_t{0});
    noteActivity(*message);
    if (takeAwaitedLiveDelivery(*message)) {
        // The history brought it first and it is stored and shown already.
        TPV_LOG("onReceiveMessage: already stored from the history, %s",
                describe(*message).c_str());
        return;
    }
    auto& db = datastore::PelmarDBManager::instance();
    // Messages come in bursts: those of one turn are stored with one commit.
    tpvlib::TpvDBConnection::batchWritesUntilTurnEnds();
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
    noteActivity(*message);
    if (message->type() == vocen::VocenMessage::kTypeText) {
        ++index_;
        // The length of the text, not the text: the log is uploaded with the error logs.
        TPV_LOG("onSendMessage:index:%d, type:%d:text length:%zu", index_, message->type(),
                message->text() ? message->text()->size() : std::size_t{0});
        if (isGroupDeletedMarker(*message)) {
            platform::NotificationCenter::defaultCenter().post(
                kDeleteGroupFromOrlanNotification, nullptr,
                platform::Value::dictionary({{"groupId", message->receiverID().value_or("")}}));
            return;
        }
    }
    // A message the server refused, or that no answer can come for any more, was not said: it
    // leaves the chat cache, so the chat list does not show it as the conversation's last
    // message, whether or not its chat is still on screen.
    if (!result) datastore::PelmarDBManager::instance().deleteChatFromDB(*message);
    forward<iChatConversationListener>(
        [&](iChatConversationListener& l) { l.onSendMessage(message, result); });
    // The chat it was sent from was left meanwhile: nothing on screen would tell it.
    if (leftChatSends_.erase(message->uuid()) && !result) {
        TPV_LOG("onSendMessage: failed after its chat was left, %s", describe(*message).c_str());
        leftChatFailures_.push_back(message->uuid());
        if (leftChatFailures_.size() > kLeftChatFailuresKept) leftChatFailures_.pop_front();
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(kSendFailedText, 0, true);
    }
}

void iChatInstance::awaitResultsOfLeftChat(const std::set<std::string>& uuids) {
    leftChatSends_.insert(uuids.begin(), uuids.end());
}

iChatInstance::TakenBack iChatInstance::takeBackResults(const std::set<std::string>& uuids) {
    TakenBack back;
    for (const auto& uuid : uuids) {
        if (leftChatSends_.erase(uuid)) {
            back.awaiting.insert(uuid);
            continue;
        }
        auto failed = std::find(leftChatFailures_.begin(), leftChatFailures_.end(), uuid);
        if (failed == leftChatFailures_.end()) continue;
        leftChatFailures_.erase(failed);
        back.failed.insert(uuid);
    }
    return back;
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
