#pragma once
// One answer the hub is waiting for.

#include <cstdint>

namespace vocen {

struct TimeoutAtom {
    std::uint32_t msgid = 0;  // the awaited answer's command (request + 1)
    bool isTimeout = false;   // it did not come within the answer time-out
    bool isNotifyed = false;  // the time-out has been reported
    double lastTime = 0;      // when the request was sent, seconds since 1970
};

}  // namespace vocen
