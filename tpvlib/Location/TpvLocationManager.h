#pragma once
// TpvLocationManager: one current position for a screen. getCurrentLocation() starts the
// location service; the first fix that is recent (at most 29 s off the clock) and accurate
// (at most 2000 m) is reported to the delegate and ends the request. An access denial ends it
// at once with a failure; otherwise 31 s after the start the time-out ends it, with a held fix
// that is still good enough, or with a failure. A cancel reports at once but leaves the time-out
// running, so the delegate hears one late failure too.
//
// Ownership: the manager holds its delegate until it is destroyed, and the delegate is expected
// to drop the manager on its final report; the running time-out keeps the manager alive.
// Failures are shown to the user (alert or banner) only when asked for and only while no
// position has been fetched in this run. One request per manager. Main thread only, except
// getAddress, which blocks and belongs on a worker thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/services/Location.h"
#include "platform/services/LocationManagerDelegate.h"
#include "platform/uikit/UIAlertView.h"

namespace platform {
class LocationManager;
class Timer;
}  // namespace platform

namespace tpvlib {

class TpvLocationFetcherDelegate;

class TpvLocationManager : public platform::LocationManagerDelegate,
                           public platform::ui::UIAlertViewDelegate,
                           public std::enable_shared_from_this<TpvLocationManager> {
  public:
    static constexpr double kTimeout = 31;
    static constexpr long kMaxFixAge = 29;
    static constexpr double kMaxFixAccuracy = 2000;
    static constexpr long kMaxHeldFixAge = 35;
    static constexpr double kMaxHeldFixAccuracy = 10000;
    // The setting naming the reverse-geocoding service.
    static constexpr const char* kGeocodingSetting = "reverseGeocodingBaseURL";

    // initWithDelegate:showAlertMsg:
    static std::shared_ptr<TpvLocationManager> create(
        std::shared_ptr<TpvLocationFetcherDelegate> delegate, bool showAlertMsg);
    ~TpvLocationManager() override;
    TpvLocationManager(const TpvLocationManager&) = delete;
    TpvLocationManager& operator=(const TpvLocationManager&) = delete;

    void getCurrentLocation();
    void cancelLocation();

    // Recent and accurate enough to be taken.
    static bool validatedLocation(const platform::Location& location);
    // The street address of a position (the fourth address the service gives), or nullopt.
    // Blocks for the exchange.
    static std::optional<std::string> getAddress(double latitude, double longitude);

    // The location service's reports and the time-out.
    void locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                            const platform::Location& location,
                                            const std::optional<platform::Location>& previous)
        override;
    void locationManagerDidFailWithError(platform::LocationManager& manager,
                                         const platform::LocationError& error) override;
    void locationManagerDidTimeout();

    const std::shared_ptr<platform::LocationManager>& locationManager() const {
        return locationManager_;
    }
    const std::optional<platform::Location>& location() const { return location_; }
    const std::shared_ptr<TpvLocationFetcherDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<TpvLocationFetcherDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
    bool hasLocationGotten() const { return hasLocationGotten_; }
    bool showAlertMsg() const { return showAlertMsg_; }

  private:
    TpvLocationManager(std::shared_ptr<TpvLocationFetcherDelegate> delegate, bool showAlertMsg);
    void stopTimer();

    std::shared_ptr<TpvLocationFetcherDelegate> delegate_;
    std::shared_ptr<platform::LocationManager> locationManager_;
    std::optional<platform::Location> location_;
    std::shared_ptr<platform::Timer> timer_;
    bool hasLocationGotten_ = false;
    bool showAlertMsg_ = false;
};

}  // namespace tpvlib
