#pragma once
// Reachability: whether the internet can be reached, and how (Wi-Fi, cellular, not at all),
// with callbacks when that changes.
//
// On Linux the answer is "via Wi-Fi" when a non-loopback interface is up with an address, and
// changes are heard from the kernel's routing socket. Tests replace the answer for every
// watcher with simulateStatus(); started watchers then report the change on their run loops.
//
// Callbacks run on the run loop of the thread that called startNotifier(); startNotifier(),
// stopNotifier() and destruction belong on that thread too. Only changes are reported: the
// status at start is read with currentStatus(), not delivered.

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class Reachability : public std::enable_shared_from_this<Reachability> {
  public:
    // The platform's numbering.
    enum class Status { NotReachable = 0, ViaWiFi = 1, ViaWWAN = 2 };
    using Callback = std::function<void(Reachability&)>;

    static std::shared_ptr<Reachability> forInternetConnection();
    ~Reachability();

    // The status every watcher answers: the simulated one when set, else the system's.
    // Thread-safe; needs no watcher.
    static Status currentStatus();
    static bool isReachable() { return currentStatus() != Status::NotReachable; }
    static bool isReachableViaWiFi() { return currentStatus() == Status::ViaWiFi; }
    static bool isReachableViaWWAN() { return currentStatus() == Status::ViaWWAN; }

    void setReachableCallback(Callback callback);
    void setUnreachableCallback(Callback callback);
    // True when watching; false when the watcher was already started.
    bool startNotifier();
    void stopNotifier();

    // Test control: every watcher answers this status until useSystemStatus().
    static void simulateStatus(Status status);
    static void useSystemStatus();
    // What the machine's interfaces say, whatever is simulated.
    static Status systemStatus();

  private:
    Reachability();
    void recheck();
    static void setSimulated(std::optional<Status> status);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
