#include "platform/foundation/Dates.h"

#include "platform/foundation/Clock.h"

namespace platform {

Date dateNow() { return Date{Clock::now()}; }

}  // namespace platform
