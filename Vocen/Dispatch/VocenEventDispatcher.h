#pragma once
// VocenEventDispatcher: the one object (defaultDispatcher()) that turns the kit's notifications
// into calls on the listeners the application registered. Four ordered lists, by listener type:
// 0 general (VocenGeneralDelegate), 1 one-to-one (VocenSingleChatDelegate), 2 rooms
// (VocenRoomDelegate), 3 groups (VocenGroupDelegate). Types 1 to 3 are also the target types
// of messages: a send result, a received message or a recording event goes to the list of its
// target type. A listener in a list whose interface it does not implement is skipped.
//
// The lists hold their listeners: a registered listener stays alive until it is removed (or a
// new initialize() drops every list). The same listener may be registered several times
// (called once per registration) and in several lists; calls follow registration order. A
// fan-out walks a copy of the list, so listeners added or removed from inside a callback count
// from the next event.
//
// The dispatcher is also the delegate of voice recordings (VocenVoiceDelegate: the events go
// to the list of the running recording's target type) and the progress listener of media
// downloads (the fraction goes to the application's VocenProgressDelegate of that download).
//
// Nothing is subscribed and no list exists until initialize(); a later initialize() drops every
// listener and starts over.
//
// Thread: listeners are called on the kit's thread (the main run loop). A notification posted
// on another thread (the voice uploader's failures) is read there and delivered on the kit's
// thread afterwards. The lists may be changed from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Vocen/Dispatch/VocenVoiceDelegate.h"
#include "Vocen/Network/VocenHttpRequest.h"

namespace platform {
struct Notification;
}

namespace vocen {

class VocenListener;

class VocenEventDispatcher : public VocenVoiceDelegate,
                             public VocenHttpProgressListener,
                             public std::enable_shared_from_this<VocenEventDispatcher> {
  public:
    enum ListenerType : int { kGeneral = 0, kSingleChat = 1, kRoom = 2, kGroup = 3 };
    // The running recording's target type (1, 2 or 3), or nullopt when none runs. Installed by
    // the voice recorder.
    using RecordingTargetQuery = std::function<std::optional<int>()>;

    static std::shared_ptr<VocenEventDispatcher> defaultDispatcher();
    // Drops the instance and its subscriptions; the next defaultDispatcher() makes a fresh one.
    static void resetDefault();
    static void setRecordingTargetQuery(RecordingTargetQuery query);

    VocenEventDispatcher();
    ~VocenEventDispatcher() override;
    VocenEventDispatcher(const VocenEventDispatcher&) = delete;
    VocenEventDispatcher& operator=(const VocenEventDispatcher&) = delete;

    void initialize();
    bool isInitialized() const;

    // A null listener, a type other than 0 to 3, or a call before initialize(), does nothing.
    void addDelegate(const std::shared_ptr<VocenListener>& listener, int type);
    // Every registration of that listener (by identity) in the list of the type.
    void removeDelegate(const VocenListener* listener, int type);
    void removeAllDelegates(int type);
    void removeAllDelegates();
    // The listeners of the type, in order; none for an unknown type or before initialize().
    std::optional<std::vector<std::shared_ptr<VocenListener>>> getListenerArray(int type) const;

    void applicationWillResignActive();
    void applicationDidBecomeActive();

    // VocenVoiceDelegate.
    void bufferReady(const std::shared_ptr<VocenMessage>& message) override;
    void bufferDidFilled(const std::shared_ptr<VocenMessage>& message, std::int32_t size,
                         std::int32_t duration) override;
    void voiceDidFinsh(const std::shared_ptr<VocenMessage>& message) override;
    void errorOccured(std::int32_t code) override;

    // VocenHttpProgressListener.
    void requestDidReceiveBytes(const VocenHttpRequest& request, std::int64_t received,
                                std::int64_t expected) override;

  private:
    using List = std::vector<std::shared_ptr<VocenListener>>;

    void subscribe();
    void unsubscribe();
    List snapshot(int type) const;
    List* listOf(int type);
    const List* listOf(int type) const;
    template <class Interface, class Call>
    void excuteCallbacks(int type, Call&& call) const;
    // Calls one operation on one listener, when the listener implements the interface that
    // declares it; otherwise it is skipped.
    template <class Interface, class Call>
    static void performSelectorWithTarget(const std::shared_ptr<VocenListener>& target,
                                          Call&& call);
    // Fans a chat event out to the list of a target type with that list's interface.
    template <class Call>
    void toChatList(int type, Call&& call) const;
    // Runs the delivery now on the kit's thread, or later there when posted elsewhere.
    void onKitThread(std::function<void(const VocenEventDispatcher&)> delivery) const;

    void dispatchLoginSuccess(const platform::Notification& n);
    void dispatchLoginFailed(const platform::Notification& n);
    void dispatchLoginCanceled();
    void dispatchLostConnection(const platform::Notification& n);
    void dispatchLogout();
    void dispatchGetFriendList(const platform::Notification& n);
    void dispatchAddFriend(const platform::Notification& n);
    void dispatchDelFriend(const platform::Notification& n);
    void dispatchGetRoomList(const platform::Notification& n);
    void dispatchGetVoiceFile(const platform::Notification& n);
    void dispatchGetImage(const platform::Notification& n);
    void dispatchGetRes(const platform::Notification& n);
    void dispatchGetNoticeList(const platform::Notification& n);
    void dispatchNewNotice();
    void dispatchGetHistoryMessages(const platform::Notification& n);
    void dispatchSendMessage(const platform::Notification& n);
    void dispatchReceiveMessage(const platform::Notification& n);
    void dispatchRoomReceiveMessage(const platform::Notification& n);
    void dispatchGroupReceiveMessage(const platform::Notification& n);
    void dispatchUploadFailed(const platform::Notification& n);
    void dispatchEnterRoom(const platform::Notification& n);
    void dispatchLeaveRoom(const platform::Notification& n);
    void dispatchGetRoomUserList(const platform::Notification& n);
    void dispatchSendPrivateMsg(const platform::Notification& n);
    void dispatchReceivePrivateMsg(const platform::Notification& n);
    template <class Call>
    void toRecordingList(Call&& call) const;

    mutable std::mutex mutex_;
    bool initialized_ = false;
    List generalListeners;     // type 0
    List singleChatListeners;  // type 1
    List roomListeners;        // type 2
    List groupListeners;       // type 3
};

}  // namespace vocen
