#include "platform/services/PushService.h"

#include <deque>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    std::vector<Value> sent;
    std::deque<Value> waiting;
    bool observing = false;
};

State& state() {
    static State s;
    return s;
}

// The observer key of the launch notice.
const int kObserverKey = 0;

void deliver(const Value& payload) {
    ui::UIApplication::sharedApplication().receiveRemoteNotification(payload);
}

void deliverWaiting() {
    std::deque<Value> waiting;
    {
        std::lock_guard lock(state().mutex);
        waiting.swap(state().waiting);
    }
    for (const Value& payload : waiting) deliver(payload);
}

// Main thread: deliver now, or wait for the launch.
void arrive(const Value& payload) {
    auto& app = ui::UIApplication::sharedApplication();
    if (app.hasLaunched()) {
        deliver(payload);
        return;
    }
    bool observe = false;
    {
        std::lock_guard lock(state().mutex);
        state().waiting.push_back(payload);
        observe = !state().observing;
        state().observing = true;
    }
    if (!observe) return;
    NotificationCenter::defaultCenter().addObserver(
        &kObserverKey, ui::UIApplicationDidFinishLaunchingNotification, nullptr,
        [](const Notification&) {
            NotificationCenter::defaultCenter().removeObserver(&kObserverKey);
            {
                std::lock_guard lock(state().mutex);
                state().observing = false;
            }
            // After launch() has returned, so the app is active when the payloads arrive.
            dispatch::mainQueue()->async(deliverWaiting);
        });
}

}  // namespace

void PushService::send(const Value& payload) {
    if (!payload.isDictionary()) return;
    {
        std::lock_guard lock(state().mutex);
        state().sent.push_back(payload);
        if (state().sent.size() > kMaxKept) state().sent.erase(state().sent.begin());
    }
    dispatch::mainQueue()->async([payload] { arrive(payload); });
}

Value PushService::launchOptions() {
    std::lock_guard lock(state().mutex);
    if (state().waiting.empty()) return Value::dictionary();
    return Value::dictionary(
        {{ui::UIApplicationLaunchOptionsRemoteNotificationKey, state().waiting.front()}});
}

std::vector<Value> PushService::sentPayloads() {
    std::lock_guard lock(state().mutex);
    return state().sent;
}

void PushService::reset() {
    NotificationCenter::defaultCenter().removeObserver(&kObserverKey);
    std::lock_guard lock(state().mutex);
    state().sent.clear();
    state().waiting.clear();
    state().observing = false;
}

}  // namespace platform
