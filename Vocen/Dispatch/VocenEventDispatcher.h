#pragma once
// VocenEventDispatcher: the one object (defaultDispatcher()) that turns the kit's notifications
// into calls on the listeners the application registered. Four ordered lists, by listener type:
// 0 general (VocenGeneralDelegate), 1 one-to-one (VocenSingleChatDelegate), 2 rooms, 3 groups
// (VocenGroupDelegate). Types 1 to 3 are also the target types of messages: a send result or a
// received message goes to the list of its target type.
//
// Listeners are held weakly: the application keeps its listener alive, and one that has gone is
// simply not called. The same listener may be registered several times (called once per
// registration) and in several lists; calls follow registration order. A fan-out walks a copy
// of the list, so listeners added or removed from inside a callback count from the next event.
//
// Nothing is subscribed and no list exists until initialize(); a later initialize() drops every
// listener and starts over. Room notifications are not dispatched yet: list 2 accepts listeners
// but nothing is told to it until the room service exists.
//
// Thread: notifications are handled on the posting thread (the kit's thread); the lists may be
// changed from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
struct Notification;
}

namespace vocen {

class VocenListener;

class VocenEventDispatcher {
  public:
    enum ListenerType : int { kGeneral = 0, kSingleChat = 1, kRoom = 2, kGroup = 3 };

    static std::shared_ptr<VocenEventDispatcher> defaultDispatcher();
    // Drops the instance and its subscriptions; the next defaultDispatcher() makes a fresh one.
    static void resetDefault();

    VocenEventDispatcher();
    ~VocenEventDispatcher();
    VocenEventDispatcher(const VocenEventDispatcher&) = delete;
    VocenEventDispatcher& operator=(const VocenEventDispatcher&) = delete;

    void initialize();
    bool isInitialized() const;

    // A type other than 0 to 3, or a call before initialize(), does nothing.
    void addDelegate(const std::shared_ptr<VocenListener>& listener, int type);
    // Every registration of that listener (by identity) in the list of the type.
    void removeDelegate(const VocenListener* listener, int type);
    void removeAllDelegates(int type);
    void removeAllDelegates();
    // The live listeners of the type, in order; none for an unknown type or before initialize().
    std::optional<std::vector<std::shared_ptr<VocenListener>>> getListenerArray(int type) const;

    void applicationWillResignActive();
    void applicationDidBecomeActive();

  private:
    using List = std::vector<std::weak_ptr<VocenListener>>;

    void subscribe();
    void unsubscribe();
    std::vector<std::shared_ptr<VocenListener>> snapshot(int type) const;
    template <class Interface, class Call>
    void excuteCallbacks(int type, Call&& call) const;

    void dispatchLoginSuccess(const platform::Notification& n);
    void dispatchLoginFailed(const platform::Notification& n);
    void dispatchLoginCanceled();
    void dispatchLostConnection(const platform::Notification& n);
    void dispatchLogout();
    void dispatchNewNotice();
    void dispatchSendMessage(const platform::Notification& n);
    void dispatchReceiveMessage(const platform::Notification& n);
    void dispatchGroupReceiveMessage(const platform::Notification& n);

    mutable std::mutex mutex_;
    bool initialized_ = false;
    List lists_[4];
};

}  // namespace vocen
