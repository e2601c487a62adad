#pragma once
// LocationManagerDelegate: where a LocationManager reports its fixes and failures. Reports
// arrive on the main run loop, never from inside the call that started the updates.

#include <optional>
#include <string>

#include "platform/services/Location.h"

namespace platform {

class LocationManager;

// A failure of the location service. Code 1 of kLocationErrorDomain means access was denied.
struct LocationError {
    static constexpr const char* kLocationErrorDomain = "kCLErrorDomain";
    static constexpr int kLocationUnknown = 0;
    static constexpr int kDenied = 1;

    std::string domain = kLocationErrorDomain;
    int code = kLocationUnknown;
};

class LocationManagerDelegate {
  public:
    virtual ~LocationManagerDelegate() = default;
    // A new fix; previous is the fix the manager reported before it, if any.
    virtual void locationManagerDidUpdateToLocation(LocationManager& manager,
                                                    const Location& location,
                                                    const std::optional<Location>& previous) {
        (void)manager, (void)location, (void)previous;
    }
    virtual void locationManagerDidFailWithError(LocationManager& manager,
                                                 const LocationError& error) {
        (void)manager, (void)error;
    }
};

}  // namespace platform
