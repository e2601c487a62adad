#include "platform/services/LocationManager.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocationManagerDelegate.h"
#include "platform/services/LocationProvider.h"

namespace platform {

namespace {

enum class Answer { Nothing, Fix, Error };

struct ProviderState {
    Answer answer = Answer::Nothing;
    Location fix;
    LocationError error;
    LocationAuthorizationStatus status = LocationAuthorizationStatus::Authorized;
    std::vector<std::weak_ptr<LocationManager>> updating;
};

ProviderState& state() {
    static ProviderState s;
    return s;
}

void forEachUpdating(const std::function<void(LocationManager&)>& action) {
    auto managers = state().updating;
    for (const auto& weak : managers) {
        if (auto manager = weak.lock(); manager && manager->isUpdatingLocation()) action(*manager);
    }
}

}  // namespace

// ---- LocationManager ----

std::shared_ptr<LocationManager> LocationManager::create() {
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() {
    if (updatingLocation_) LocationProvider::stopped(*this);
}

void LocationManager::startUpdatingLocation() {
    if (updatingLocation_) return;
    updatingLocation_ = true;
    LocationProvider::started(*this);
}

void LocationManager::stopUpdatingLocation() {
    if (!updatingLocation_) return;
    updatingLocation_ = false;
    LocationProvider::stopped(*this);
}

LocationAuthorizationStatus LocationManager::authorizationStatus() {
    return LocationProvider::authorizationStatus();
}

void LocationManager::report(const Location& location) {
    // Reports were posted; a manager stopped since then hears nothing more.
    if (!updatingLocation_) return;
    std::optional<Location> previous = last_;
    last_ = location;
    if (auto delegate = delegate_.lock()) {
        delegate->locationManagerDidUpdateToLocation(*this, location, previous);
    }
}

void LocationManager::report(const LocationError& error) {
    if (!updatingLocation_) return;
    if (auto delegate = delegate_.lock()) delegate->locationManagerDidFailWithError(*this, error);
}

// ---- LocationProvider ----

void LocationProvider::answerWithNothing() { state().answer = Answer::Nothing; }

void LocationProvider::answerWithFix(double latitude, double longitude,
                                     double horizontalAccuracy) {
    state().answer = Answer::Fix;
    state().fix = Location{latitude, longitude, horizontalAccuracy, 0};
}

void LocationProvider::answerWithError(const LocationError& error) {
    state().answer = Answer::Error;
    state().error = error;
}

void LocationProvider::setAuthorizationStatus(LocationAuthorizationStatus status) {
    state().status = status;
}

LocationAuthorizationStatus LocationProvider::authorizationStatus() { return state().status; }

void LocationProvider::deliverFix(const Location& location) {
    RunLoop::main().post([location] {
        forEachUpdating([&](LocationManager& manager) { manager.report(location); });
    });
}

void LocationProvider::deliverError(const LocationError& error) {
    RunLoop::main().post([error] {
        forEachUpdating([&](LocationManager& manager) { manager.report(error); });
    });
}

std::size_t LocationProvider::updatingManagerCount() {
    std::size_t count = 0;
    forEachUpdating([&](LocationManager&) { ++count; });
    return count;
}

void LocationProvider::reset() { state() = ProviderState{}; }

void LocationProvider::started(LocationManager& manager) {
    auto& s = state();
    std::weak_ptr<LocationManager> weak = manager.weak_from_this();
    s.updating.push_back(weak);
    auto post = [weak](std::function<void(LocationManager&)> action) {
        RunLoop::main().post([weak, action = std::move(action)] {
            if (auto m = weak.lock()) action(*m);
        });
    };
    if (s.status == LocationAuthorizationStatus::Denied) {
        LocationError denied;
        denied.code = LocationError::kDenied;
        post([denied](LocationManager& m) { m.report(denied); });
        return;
    }
    switch (s.answer) {
        case Answer::Nothing:
            break;
        case Answer::Fix:
            post([fix = s.fix](LocationManager& m) {
                Location stamped = fix;
                stamped.timestamp = Clock::now();
                m.report(stamped);
            });
            break;
        case Answer::Error:
            post([error = s.error](LocationManager& m) { m.report(error); });
            break;
    }
}

void LocationProvider::stopped(LocationManager& manager) {
    auto& list = state().updating;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<LocationManager>& weak) {
                                  auto locked = weak.lock();
                                  return !locked || locked.get() == &manager;
                              }),
               list.end());
}

}  // namespace platform
