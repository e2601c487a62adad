#include "tpvlib/Location/TpvLocationManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/Value.h"
#include "platform/services/LocationManager.h"
#include "platform/uikit/UIApplication.h"
#include "tpvlib/Location/TpvLocationFetcherDelegate.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace tpvlib {

namespace {

constexpr int kErrorMessageType = 3;

// Distance of a fix's time from now in whole seconds, the fraction dropped.
long ageInSeconds(const platform::Location& location) {
    return std::labs(static_cast<long>(location.timestamp - platform::Clock::now()));
}

void showNetworkActivity(bool visible) {
    platform::ui::UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(visible);
}

}  // namespace

TpvLocationManager::TpvLocationManager(std::shared_ptr<TpvLocationFetcherDelegate> delegate,
                                       bool showAlertMsg)
    : delegate_(std::move(delegate)), showAlertMsg_(showAlertMsg) {}

std::shared_ptr<TpvLocationManager> TpvLocationManager::create(
    std::shared_ptr<TpvLocationFetcherDelegate> delegate, bool showAlertMsg) {
    platform::log("---init loc---");
    std::shared_ptr<TpvLocationManager> manager(
        new TpvLocationManager(std::move(delegate), showAlertMsg));
    manager->locationManager_ = platform::LocationManager::create();
    manager->locationManager_->setDelegate(manager);
    manager->locationManager_->setDistanceFilter(platform::LocationManager::kDistanceFilterNone);
    manager->locationManager_->setDesiredAccuracy(platform::LocationManager::kDesiredAccuracyBest);
    return manager;
}

TpvLocationManager::~TpvLocationManager() {
    platform::log("---dealloc loc---");
    if (locationManager_) {
        locationManager_->setDelegate({});
        locationManager_->stopUpdatingLocation();
    }
}

void TpvLocationManager::getCurrentLocation() {
    locationManager_->startUpdatingLocation();
    showNetworkActivity(true);
    // The timer holds the manager until it fires or is invalidated.
    auto self = shared_from_this();
    timer_ = platform::Timer::scheduled(kTimeout, false,
                                        [self](platform::Timer&) { self->locationManagerDidTimeout(); });
}

void TpvLocationManager::cancelLocation() {
    locationManager_->stopUpdatingLocation();
    locationManager_->stopUpdatingHeading();
    showNetworkActivity(false);
    // The time-out stays: the delegate counts on its one late failure report.
    if (auto d = delegate_) d->locationManagerCancelled(*this);
}

bool TpvLocationManager::validatedLocation(const platform::Location& location) {
    return ageInSeconds(location) <= kMaxFixAge && location.horizontalAccuracy <= kMaxFixAccuracy;
}

void TpvLocationManager::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void TpvLocationManager::locationManagerDidUpdateToLocation(
    platform::LocationManager&, const platform::Location& location,
    const std::optional<platform::Location>&) {
    if (hasLocationGotten_ || !validatedLocation(location)) return;
    // Reports may release this manager; keep it to the end of the step.
    auto self = shared_from_this();
    if (auto d = delegate_) {
        d->locationManagerDidUpdateLocation(*this, location);
        TpvSystemInfoManager::instance().setLocationFetched(true);
    }
    location_ = location;
    stopTimer();
    locationManager_->stopUpdatingLocation();
    showNetworkActivity(false);
    hasLocationGotten_ = true;
    if (auto d = delegate_) d->locationManagerDidReceiveLocation(*this, location);
}

void TpvLocationManager::locationManagerDidFailWithError(platform::LocationManager&,
                                                         const platform::LocationError& error) {
    locationManager_->stopUpdatingLocation();
    // Anything but a denial leaves the request to a later fix or the time-out.
    if (error.domain != platform::LocationError::kLocationErrorDomain ||
        error.code != platform::LocationError::kDenied) {
        return;
    }
    auto self = shared_from_this();
    if (!TpvSystemInfoManager::instance().locationFetched() && showAlertMsg_) {
        auto alert = platform::ui::UIAlertView::create(
            TpvTextPool::textForKey("noteTitle"), TpvTextPool::textForKey("locationSevDisabledMsg"),
            weak_from_this(), TpvTextPool::textForKey("okTitle"));
        alert->show();
    }
    stopTimer();
    location_.reset();
    if (auto d = delegate_) d->locationManagerDidFail(*this);
    showNetworkActivity(false);
}

void TpvLocationManager::locationManagerDidTimeout() {
    auto self = shared_from_this();
    timer_.reset();
    locationManager_->stopUpdatingLocation();
    showNetworkActivity(false);
    if (location_ && ageInSeconds(*location_) <= kMaxHeldFixAge &&
        location_->horizontalAccuracy < kMaxHeldFixAccuracy) {
        platform::Location held = *location_;
        if (auto d = delegate_) d->locationManagerDidReceiveLocation(*this, held);
        location_.reset();
        return;
    }
    location_.reset();
    if (!TpvSystemInfoManager::instance().locationFetched() && showAlertMsg_) {
        TpvUIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("locationTimeOutMsg"),
                                                 kErrorMessageType, true);
    }
    if (auto d = delegate_) d->locationManagerDidFail(*this);
    TPV_LOG("Location Service Error caused by timeout");
}

std::optional<std::string> TpvLocationManager::getAddress(double latitude, double longitude) {
    std::string url = platform::Settings::instance().string(kGeocodingSetting);
    char query[96];
    std::snprintf(query, sizeof query, "latlng=%.6f,%.6f&sensor=true", latitude, longitude);
    url += (url.find('?') == std::string::npos ? "?" : "&");
    url += query;

    platform::URLConnection::Result result =
        platform::URLConnection::sendSynchronousRequest(platform::URLRequest(url));
    if (result.error) {
        TPV_LOG("Get address by latitude and longitude failed: %s",
                result.error->description.c_str());
        return std::nullopt;
    }
    std::string text(result.data.begin(), result.data.end());
    std::string parseError;
    std::optional<platform::Value> reply = platform::Value::fromJSON(text, &parseError);
    if (!reply) {
        TPV_LOG("Pasing geo json result for getting address failed: %s", parseError.c_str());
        return std::nullopt;
    }
    const platform::Array* results = (*reply)["results"].arrayItems();
    if (!results || results->empty()) {
        TPV_LOG("No address for the latitude(%f) and longitude(%f)", latitude, longitude);
        return std::nullopt;
    }
    // The fourth entry is the street-level one.
    if (results->size() < 4) return std::nullopt;
    if (const std::string* address = (*results)[3]["formatted_address"].string()) return *address;
    return std::nullopt;
}

}  // namespace tpvlib
