#include "Application/Project/Utils/PushListener.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

namespace {

std::optional<std::string> alertOf(const platform::Value& payload) {
    const platform::Value& alert = payload["aps"]["alert"];
    if (!alert.isString()) return std::nullopt;
    return alert.stringValue();
}

}  // namespace

PushListener& PushListener::defaultListener() {
    static PushListener* instance = [] {
        auto* listener = new PushListener();
        listener->initData();
        return listener;
    }();
    return *instance;
}

void PushListener::initData() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
}

void PushListener::registerListener(const std::shared_ptr<Listener>& screen) {
    if (!screen) return;
    std::lock_guard lock(mutex_);
    if (std::find(listeners_.begin(), listeners_.end(), screen) == listeners_.end())
        listeners_.push_back(screen);
}

void PushListener::unRegisterListener(const std::shared_ptr<Listener>& screen) {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), screen), listeners_.end());
}

std::vector<std::shared_ptr<PushListener::Listener>> PushListener::listeners() const {
    std::lock_guard lock(mutex_);
    return listeners_;
}

void PushListener::setListeners(std::vector<std::shared_ptr<Listener>> screens) {
    std::lock_guard lock(mutex_);
    listeners_ = std::move(screens);
}

void PushListener::addObserver() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kRemoteNotificationName, nullptr,
        [this](const platform::Notification& n) { receivedRomateNotification(n); });
}

void PushListener::removeObserver() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, kRemoteNotificationName);
}

void PushListener::receivedRomateNotification(const platform::Notification& notification) {
    const platform::Value& payload = notification.userInfo;
    const auto alert = alertOf(payload);
    // Routing runs on the main thread, where screens register, so the walk takes no lock.
    if (listeners_.empty()) {
        if (alert) showNotification(payload);
        return;
    }
    if (!alert) return;
    // The walk ends with the one screen it tells, which may then unregister itself: it is held
    // here while it is told, and the list is not looked at again.
    for (const auto& screen : listeners_) {
        if (*alert == kNewServiceMessageAlert) {
            if (auto service = std::dynamic_pointer_cast<ServiceScreen>(screen)) {
                service->hasNewMessage();
                return;
            }
        } else if (*alert == kNewOrderAlert) {
            if (auto orders = std::dynamic_pointer_cast<OrderScreen>(screen)) {
                orders->hasNewOrder();
                return;
            }
        }
    }
}

void PushListener::showNotification(const platform::Value& payload) {
    if (auto alert = alertOf(payload))
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(*alert, 1, false, [] {});
}

}  // namespace application
