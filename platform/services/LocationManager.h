#pragma once
// LocationManager: a client of the device's location service. While it is updating, fixes and
// failures from the LocationProvider reach its delegate on the main run loop. There is no
// positioning hardware here: what the service answers is decided by the LocationProvider (by
// default it never answers). Main thread only; create with create().

#include <memory>
#include <optional>

#include "platform/services/Location.h"

namespace platform {

class LocationManagerDelegate;
struct LocationError;

enum class LocationAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class LocationManager : public std::enable_shared_from_this<LocationManager> {
  public:
    // Report every movement.
    static constexpr double kDistanceFilterNone = -1;
    static constexpr double kDesiredAccuracyBest = -1;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Not owned.
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void stopUpdatingHeading() { updatingHeading_ = false; }
    bool isUpdatingLocation() const { return updatingLocation_; }
    bool isUpdatingHeading() const { return updatingHeading_; }
    // The last fix reported to the delegate.
    const std::optional<Location>& location() const { return last_; }

    static LocationAuthorizationStatus authorizationStatus();

  private:
    friend class LocationProvider;
    LocationManager() = default;
    void report(const Location& location);
    void report(const LocationError& error);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double distanceFilter_ = kDistanceFilterNone;
    double desiredAccuracy_ = kDesiredAccuracyBest;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    std::optional<Location> last_;
};

}  // namespace platform
