#pragma once
// Reachability: whether the machine can reach the network right now, and how. On Linux an
// interface that is up and running, is not the loopback and has an address counts as Wi-Fi;
// there is no cellular link. Tests (and a run without network) pin the answer with
// setOverride().

#include <optional>

namespace platform {

class Reachability {
  public:
    enum class Status { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

    // Thread-safe; asks the system afresh unless an override is set.
    static Status currentStatus();
    static bool isReachable() { return currentStatus() != Status::NotReachable; }

    // nullopt: ask the system again.
    static void setOverride(std::optional<Status> status);
};

}  // namespace platform
