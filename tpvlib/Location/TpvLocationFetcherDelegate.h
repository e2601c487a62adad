#pragma once
// TpvLocationFetcherDelegate: what a TpvLocationManager tells its owner. The manager holds its
// delegate strongly until the delegate lets go of the manager, which it does on the final
// report (received, failed or cancelled). Every operation is optional; the defaults do nothing.

namespace platform {
struct Location;
}

namespace tpvlib {

class TpvLocationManager;

class TpvLocationFetcherDelegate {
  public:
    virtual ~TpvLocationFetcherDelegate() = default;
    // An accepted fix, before the manager stops.
    virtual void locationManagerDidUpdateLocation(TpvLocationManager& manager,
                                                  const platform::Location& location) {
        (void)manager, (void)location;
    }
    // The final report of success.
    virtual void locationManagerDidReceiveLocation(TpvLocationManager& manager,
                                                   const platform::Location& location) {
        (void)manager, (void)location;
    }
    // The final report of failure (denied or timed out). A request cancelled earlier still gets
    // this once its time-out comes.
    virtual void locationManagerDidFail(TpvLocationManager& manager) { (void)manager; }
    virtual void locationManagerCancelled(TpvLocationManager& manager) { (void)manager; }
};

}  // namespace tpvlib
