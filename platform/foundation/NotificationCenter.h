#pragma once
// The notification centre: observers register for a name (empty: every name) and an object
// (null: any sender); post() delivers synchronously on the posting thread, in registration
// order. An observer removed while a post is under way is not called afterwards, so an object
// that removes itself in its destructor is never called after it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;
    Value userInfo;
    // User-info entries that are objects rather than values (a view, a screen), by key; the
    // receiver knows each key's type. Held while the notification exists.
    std::map<std::string, std::shared_ptr<void>, std::less<>> userObjects;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // observer identifies the registration for removal (usually the observing object's `this`).
    void addObserver(const void* observer, std::string name, const void* object, Callback callback);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    // The observer's registrations for that name (empty: any) and object (null: any).
    void removeObserver(const void* observer, std::string_view name, const void* object = nullptr);

    void post(std::string name, const void* object = nullptr, Value userInfo = {});
    void post(const Notification& notification);

    std::size_t observerCount() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace platform
