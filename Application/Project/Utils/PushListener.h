#pragma once
// PushListener: hands a received remote notification to the screen that cares about it. The
// application delegate re-posts every remote notification as kRemoteNotificationName with the
// payload as user info; while observing (addObserver), the listener reads payload["aps"]
// ["alert"] and:
//   - with no screen registered, shows the alert text as an info banner (nothing without one);
//   - otherwise gives a new customer-service message to the first registered customer-service
//     screen, a new order to the first registered order list, and nothing to anybody else.
// Screens register while they are shown and unregister when they go; the list holds them
// strongly until then. Registration takes a lock; routing runs on the posting (main) thread.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
struct Notification;
}

namespace application {

class PushListener {
  public:
    static constexpr const char* kRemoteNotificationName =
        "UIApplicationDidReceivedRomateNotificationNotification";
    static constexpr const char* kNewServiceMessageAlert = "你有一条新客服消息";
    static constexpr const char* kNewOrderAlert = "你有一笔新订单待处理";

    // What a registered screen is; the customer-service chat and list are ServiceScreens, the
    // order list an OrderScreen.
    class Listener {
      public:
        virtual ~Listener() = default;
    };
    class ServiceScreen : public virtual Listener {
      public:
        virtual void hasNewMessage() = 0;
    };
    class OrderScreen : public virtual Listener {
      public:
        virtual void hasNewOrder() = 0;
    };

    static PushListener& defaultListener();

    // The same object is registered once; removing one that is not registered does nothing.
    void registerListener(const std::shared_ptr<Listener>& screen);
    void unRegisterListener(const std::shared_ptr<Listener>& screen);
    std::vector<std::shared_ptr<Listener>> listeners() const;
    void setListeners(std::vector<std::shared_ptr<Listener>> screens);

    void addObserver();
    void removeObserver();
    void receivedRomateNotification(const platform::Notification& notification);
    void showNotification(const platform::Value& payload);

  private:
    PushListener() = default;
    void initData();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace application
