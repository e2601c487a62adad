#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::Impl {
    struct Registration {
        const void* observer;
        std::string name;
        const void* object;
        Callback callback;
        std::atomic<bool> alive{true};
    };
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> registrations;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may still remove themselves from static destructors.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() : impl_(new Impl()) {}

NotificationCenter::~NotificationCenter() { delete impl_; }

void NotificationCenter::addObserver(const void* observer, std::string name, const void* object,
                                     Callback callback) {
    auto r = std::make_shared<Impl::Registration>();
    r->observer = observer;
    r->name = std::move(name);
    r->object = object;
    r->callback = std::move(callback);
    std::lock_guard lock(impl_->mutex);
    impl_->registrations.push_back(std::move(r));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->registrations, [&](const auto& r) {
        if (r->observer != observer) return false;
        r->alive = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name,
                                        const void* object) {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->registrations, [&](const auto& r) {
        if (r->observer != observer) return false;
        if (!name.empty() && r->name != name) return false;
        if (object && r->object != object) return false;
        r->alive = false;
        return true;
    });
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo), {}});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Impl::Registration>> matching;
    {
        std::lock_guard lock(impl_->mutex);
        for (const auto& r : impl_->registrations) {
            if (!r->name.empty() && r->name != notification.name) continue;
            if (r->object && r->object != notification.object) continue;
            matching.push_back(r);
        }
    }
    for (const auto& r : matching) {
        if (r->alive) r->callback(notification);
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->registrations.size();
}

}  // namespace platform
