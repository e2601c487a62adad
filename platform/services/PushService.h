#pragma once
// PushService: stand-in for the platform's push service, the one way remote notifications
// reach the app here (the sandbox and tests send them). A payload is a dictionary as the push
// service delivers it, e.g. {"aps": {"alert": "...", "badge": 1, "sound": "default"}}.
//
// send() may be called from any thread; delivery always happens on the main run loop:
//   - once the application has launched, the payload goes to its delegate as a received
//     remote notification;
//   - before that, it waits: launchOptions() shows the first waiting payload under
//     UIApplicationLaunchOptionsRemoteNotificationKey (for a launch caused by a notification),
//     and every waiting payload is delivered as received, in order, right after the launch.
// A payload that is not a dictionary is dropped. sentPayloads() keeps what was sent (the most
// recent kMaxKept) for tests and the sandbox.

#include <cstddef>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class PushService {
  public:
    static constexpr std::size_t kMaxKept = 100;

    static void send(const Value& payload);
    // Launch options naming the first payload that waits for the launch (empty when none).
    static Value launchOptions();
    static std::vector<Value> sentPayloads();
    static void reset();
};

}  // namespace platform
