#pragma once
// LocationProvider: what the location service answers, the same for every LocationManager of
// the process. A manager that starts updating gets the standing answer: nothing (the default,
// as on a machine without positioning), a fix stamped with the time of delivery, or an error.
// While access is denied every start gets the denial error instead. deliverFix/deliverError
// push a report to every manager updating at that moment. Reports are posted to the main run
// loop, so they arrive after the call that caused them returns. Main thread only.

#include <cstddef>

#include "platform/services/Location.h"
#include "platform/services/LocationManager.h"
#include "platform/services/LocationManagerDelegate.h"

namespace platform {

class LocationProvider {
  public:
    static void answerWithNothing();
    // latitude, longitude and accuracy of the fix; its timestamp is the clock at delivery.
    static void answerWithFix(double latitude, double longitude, double horizontalAccuracy);
    static void answerWithError(const LocationError& error);

    static void setAuthorizationStatus(LocationAuthorizationStatus status);
    static LocationAuthorizationStatus authorizationStatus();

    static void deliverFix(const Location& location);
    static void deliverError(const LocationError& error);

    // Managers updating now.
    static std::size_t updatingManagerCount();
    // Nothing, authorised, no managers remembered.
    static void reset();

  private:
    friend class LocationManager;
    static void started(LocationManager& manager);
    static void stopped(LocationManager& manager);
};

}  // namespace platform
