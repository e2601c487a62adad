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
// History pages are stored once: a message the chat cache already holds by its content (the kit
// makes history messages anew, with new uuids) is not stored again.
//
// Main thread only; the kit calls its listeners there.

#include <cstdint>
#include <memory>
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
    void imRelogin();

    // Each screen once, in registration order; the list keeps them alive until they leave.
    void registerListener(const std::shared_ptr<iChatListener>& listener);
    void unRegisterListener(const iChatListener* listener);
    const std::vector<std::shared_ptr<iChatListener>>& listenerArray() const { return listeners_; }

    void sendDeleteGroupMessage(const std::string& groupID);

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

    std::string loginUserId_;
    bool isInChat_ = false;
    int index_ = 0;
    std::vector<std::shared_ptr<iChatListener>> listeners_;
};

}  // namespace application
