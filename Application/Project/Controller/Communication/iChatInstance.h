#pragma once
// iChatInstance: the app's bridge to the messaging kit and the kit's only listener. It points
// the kit at the messaging login server (a setting) with the application key before every
// login, logs the member in with the user id (dologin) and out again (dologout), keeps the kit
// connected while in chat (a logout the kit reports is answered by a new login), publishes the
// chat connection state (AppManager's connectionStatus and "notify.network.status"), writes
// every received and every history message into the chat cache, and hands each kit event on to
// the registered screens whose kind takes it (iChatListeners.h).
//
// The group-deleted marker is the group text GroupDeletedMarker: sent into a group that is
// deleted, recognised by exact equality on text messages only. On receipt the group is marked
// deleted in the group-list cache and the group list is asked to load the groups again, so a
// server that still has the group clears the mark.
//
// Reconnection: when the kit reports the connection lost while in chat, the bridge logs in again
// at once; that login owns the reconnection (the kit schedules none beside it, and a login that
// succeeds cancels any step the kit still had pending). A session lost within a few seconds of
// its login is the exception: the kit has its next step scheduled already, after its growing
// back-off, and the bridge leaves the next login to it. When the server logs the member out
// because he logged in on another device (the kit's forced logout), the bridge does not log in
// again: the chat is not connected (status 0, the banner "ICchatLogoutFail") until the member's
// next login, and nothing else here logs it in meanwhile. While the kit keeps trying the chat
// reads as connecting (status 2); a refusal after which the kit tries no more leaves the chat
// not connected (status 0) until the next login. After every successful login the bridge
// asks for the newest history of each open chat and of each chat that had traffic since the
// login before, so a message lost in flight while the connection went is fetched and stored.
//
// Every message is stored once, whichever way it comes and in whichever order:
//  - a history message is matched to the row of a stored message by the server's message id
//    once it is known, otherwise by what it says (type, sender, receiver, text) and its date:
//    the very date for others' messages (both ways carry the server's date), within
//    kOwnDateWindow for the member's own (stored with the device's clock when sent). Each
//    stored row answers for one history message only, so the same words sent twice are kept
//    twice;
//  - a live delivery of a message the history stored first is not stored again.
// A message of the member's whose send failed (the server refused it, its upload failed, or the
// connection went before its answer) leaves the chat cache again: it was not said. One whose
// chat was left before its result came is told here, with the chat's failed-send banner.
//
// Main thread only; the kit calls its listeners there.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenPlaybackDelegate.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"

namespace application {

class iChatInstance : public vocen::VocenGeneralDelegate,
                      public vocen::VocenGroupDelegate,
                      public vocen::VocenPlaybackDelegate,
                      public vocen::VocenProgressDelegate,
                      public std::enable_shared_from_this<iChatInstance> {
  public:
    static constexpr const char* GroupDeletedMarker = "EDDD8C6120890D04E044005056BE1CB0";
    static constexpr const char* kNetworkStatusNotification = "notify.network.status";
    static constexpr const char* kDeleteGroupFromOrlanNotification =
        "CommunicatViewControllerDeleteGroupFromOrlan";
    static constexpr const char* kRefreshGroupNotification =
        "CommunicationViewControllerRefreshGroup";

    // Values of "notify.network.status" (userInfo "status").
    enum NetworkStatus : int {
        NetworkStatusNotConnected = 0,
        NetworkStatusConnected = 1,
        NetworkStatusLoginFailed = 2,
        NetworkStatusChatLoggedIn = 3,
        NetworkStatusConnecting = 4,
    };

    // The kit's code of a login failure the servers refused.
    static constexpr std::int32_t kLoginRefused = 1;
    // The kit's logout reason when the server logged this session out.
    static constexpr std::int32_t kForcedLogout = 2;

    // How far the device's clock may be from the server's for the member's own message, as the
    // chat screen stored it when sent, to be the one the history brings back.
    static constexpr double kOwnDateWindow = 900;
    // Messages asked for per chat after a login.
    static constexpr std::int32_t kHistoryAfterLogin = 20;

    static std::shared_ptr<iChatInstance> instance();
    // Drops the bridge (its listener registrations lapse with it); the next instance() makes
    // a fresh one.
    static void resetForTesting();

    iChatInstance();
    ~iChatInstance() override;

    void initData();
    // setLoginServer:port: and initWithAppKey: of the kit; the kit's refusal is dropped.
    void initVocenApi();
    void dologin(const std::string& userId);
    void dologout();
    // Logs the kit out and in again, unless the kit is already logging in or waiting the next
    // step of its reconnection: that login is left to come.
    void imRelogin();
    // In chat, but the kit lost its connection and has not logged in again yet.
    bool isReconnecting() const { return isInChat_ && reconnecting_; }
    // In chat and logged in: from a login's success until the connection is lost, the member
    // logs out or another login starts.
    bool isChatLoggedIn() const { return isInChat_ && loggedIn_; }
    // In chat, but the servers refused it and the kit tries no more: they refused the login
    // that followed a loss, or logged the member out for his session elsewhere.
    bool isLoginRefused() const { return isInChat_ && (loginRefused_ || loggedOutElsewhere_); }
    // In chat, but logged out by the server for the member's session on another device.
    bool isLoggedOutElsewhere() const { return isInChat_ && loggedOutElsewhere_; }

    // Each screen once, in registration order; the list keeps them alive until they leave.
    void registerListener(const std::shared_ptr<iChatListener>& listener);
    void unRegisterListener(const iChatListener* listener);
    const std::vector<std::shared_ptr<iChatListener>>& listenerArray() const { return listeners_; }
    // Replaces the list; a screen given twice is kept once, at its first place.
    void setListenerArray(const std::vector<std::shared_ptr<iChatListener>>& listeners);

    void sendDeleteGroupMessage(const std::string& groupID);

    // Sends whose result a chat left before it came (by the message's uuid): a failure of one is
    // told with the failed-send banner over whatever screen shows, as the chat would have.
    void awaitResultsOfLeftChat(const std::set<std::string>& uuids);
    // A chat shown again takes its sends back: of those given, the ones still awaiting their
    // result (which the chat hears again) and the ones that failed meanwhile (told already).
    struct TakenBack {
        std::set<std::string> awaiting;
        std::set<std::string> failed;
    };
    TakenBack takeBackResults(const std::set<std::string>& uuids);
    // The failed-send banner's text.
    static constexpr const char* kSendFailedText = "未能连接到服务器，发送失败！";

    // ---- Kit events ----
    void onLoginSuccess(bool isRelogin) override;
    void onLoginFailed(std::int32_t errorCode) override;
    void onLoginCanceled() override;
    void onLogout(std::int32_t reason) override;
    void onGetFriendList(const std::optional<std::vector<std::string>>& userIDs) override;
    void onGetHistoryMessageList(
        const std::optional<std::vector<std::shared_ptr<vocen::VocenMessage>>>& messages,
        std::int32_t targetType, const std::string& targetID) override;
    void onReceiveMessage(const std::shared_ptr<vocen::VocenMessage>& message) override;
    void onSendMessage(const std::shared_ptr<vocen::VocenMessage>& message, bool result) override;
    void onStartVoice(const std::shared_ptr<vocen::VocenMessage>& message) override;
    void onRecording(const std::shared_ptr<vocen::VocenMessage>& message, std::int32_t size,
                     std::int32_t duration) override;
    void onRecordError(std::int32_t errorCode) override;
    void onStopVoice(const std::shared_ptr<vocen::VocenMessage>& message) override;
    void onGetRes(const std::shared_ptr<vocen::VocenMessage>& message, bool result) override;
    void onPlayStart() override;
    void onPlaying(float milliseconds) override;
    void onPlayStop() override;
    void onError() override;
    void onProgressUpdate(const std::shared_ptr<vocen::VocenMessage>& message,
                          float percent) override;

    const std::string& userId() const { return loginUserId_; }
    const std::string& loginUserId() const { return loginUserId_; }
    void setLoginUserId(std::string userId) { loginUserId_ = std::move(userId); }
    bool isInChat() const { return isInChat_; }
    void setIsInChat(bool inChat) { isInChat_ = inChat; }
    int index() const { return index_; }
    void setIndex(int value) { index_ = value; }

    static bool isGroupDeletedMarker(const vocen::VocenMessage& message);

  private:
    // Calls the operation on each registered screen of kind K, in list order, over a copy of
    // the list so that a screen may register or leave from inside the call.
    template <class K, class F>
    void forward(F&& call);
    template <class F>
    void forEach(F&& visit);

    // A chat (its target id and the kit's target type, 0 one-to-one, 3 group).
    using Chat = std::pair<std::string, std::int32_t>;
    void noteActivity(const vocen::VocenMessage& message);
    void requestHistoryAfterLogin();
    void mergeHistory(const std::vector<std::shared_ptr<vocen::VocenMessage>>& messages);
    // True when the live message is one the history stored first (it is then forgotten).
    bool takeAwaitedLiveDelivery(const vocen::VocenMessage& message);

    std::string loginUserId_;
    std::set<Chat> activeChats_;
    // Server message ids already merged, and the stored rows already paired with one.
    std::set<std::int32_t> mergedMsgIds_;
    std::set<std::string> pairedRows_;
    // Others' messages the history stored before their live delivery came, oldest first.
    std::deque<std::shared_ptr<vocen::VocenMessage>> awaitingLive_;
    // Sends of chats that were left, awaiting their result; and those of them that failed
    // (the newest kLeftChatFailuresKept), for a chat that shows again.
    std::set<std::string> leftChatSends_;
    std::deque<std::string> leftChatFailures_;
    static constexpr std::size_t kLeftChatFailuresKept = 100;
    bool isInChat_ = false;
    bool reconnecting_ = false;
    bool loginRefused_ = false;
    bool loggedIn_ = false;
    bool loggedOutElsewhere_ = false;
    int index_ = 0;
    std::vector<std::shared_ptr<iChatListener>> listeners_;
};

}  // namespace application
