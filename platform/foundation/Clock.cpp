#include "platform/foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

struct RealAnchor {
    double wall;
    std::chrono::steady_clock::time_point steady;
};

const RealAnchor& anchor() {
    static const RealAnchor a{
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(),
        std::chrono::steady_clock::now()};
    return a;
}

double realNow() {
    const RealAnchor& a = anchor();
    return a.wall +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - a.steady).count();
}

std::atomic<bool> gManual{false};
std::atomic<double> gManualNow{0};
std::atomic<double> gDrift{0};
std::atomic<int> gSleepers{0};

}  // namespace

double Clock::now() {
    if (!gManual.load(std::memory_order_acquire)) return realNow();
    const double drift = gDrift.load(std::memory_order_relaxed);
    if (!(drift > 0)) return gManualNow.load();
    double current = gManualNow.load();
    while (!gManualNow.compare_exchange_weak(current, current + drift)) {
    }
    return current + drift;
}

bool Clock::isManual() { return gManual.load(std::memory_order_acquire); }

void Clock::setManual(double secondsSince1970) {
    gDrift.store(0);
    gManualNow.store(secondsSince1970);
    gManual.store(true, std::memory_order_release);
}

void Clock::setManual() { setManual(now()); }

void Clock::setReal() {
    gDrift.store(0);
    gManual.store(false, std::memory_order_release);
}

void Clock::setDriftPerRead(double seconds) { gDrift.store(seconds > 0 ? seconds : 0); }

void Clock::advanceTo(double secondsSince1970) {
    double current = gManualNow.load();
    while (secondsSince1970 > current &&
           !gManualNow.compare_exchange_weak(current, secondsSince1970)) {
    }
}

void Clock::sleepUntil(double until, const std::function<bool()>& stop) {
    gSleepers.fetch_add(1);
    while (!(stop && stop())) {
        const double left = until - now();
        if (!(left > 0)) break;
        // A manual clock moves only when a test moves it: look again soon. A real one is
        // waited on in short steps so that `stop` is heard.
        const double step = isManual() ? 0.001 : std::min(left, 0.05);
        std::this_thread::sleep_for(std::chrono::duration<double>(step));
    }
    gSleepers.fetch_sub(1);
}

int Clock::sleepers() { return gSleepers.load(); }

}  // namespace platform
